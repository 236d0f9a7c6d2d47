// A module's resources as its file carries them: the ELF section
// ".plat_res", written after the link from the module's declared table (see
// resgen/) and read here without running any of the module's code.
//
// Layout (little endian): a 24-byte header "PLATRES1", u32 size of the
// whole section, u32 entry count, u32 CRC-32 (over the section with this
// field left out), u32 0; then per entry 24 bytes: u16 flags (1: the type is
// a name, 2: the name is a name), u16 type id, u16 name id, u16 language,
// u32 offset of the type name, u32 offset of the name, u32 offset and u32
// size of the bytes. A name is a u16 count and that many UTF-16 units,
// upper case. Bytes start on 8-byte boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "module_table.h"

namespace plat_loader {

inline constexpr char kResourceSectionName[] = ".plat_res";
inline constexpr char kResourceSectionMagic[8] = {'P', 'L', 'A', 'T', 'R', 'E', 'S', '1'};
inline constexpr size_t kResourceHeaderSize = 24;
inline constexpr size_t kResourceEntrySize = 24;
inline constexpr size_t kResourceCrcOffset = 16;
enum : uint16_t { kResourceTypeNamed = 1, kResourceNameNamed = 2 };

enum class SectionRead {
  kFound,      // bytes holds the section
  kAbsent,     // an ELF file without resources
  kNotModule,  // no ELF file, or one too damaged to read
};
// Reads the resource section from a module file.
SectionRead ReadResourceSection(const std::string& hostPath, std::vector<BYTE>& bytes);

// The section's resources, pointing into bytes (which must outlive them);
// false when the section is damaged.
bool ParseResourceSection(const std::vector<BYTE>& bytes, std::vector<ResourceItem>& items);

// CRC-32 of a section as its header carries it.
uint32_t ResourceSectionCrc(const BYTE* data, size_t size);

}  // namespace plat_loader
