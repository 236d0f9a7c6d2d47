// A module file made around resource bytes: a small ELF file holding only
// the ".plat_res" section, as the build writes it after the link. Targets
// whose input is resource content use it to reach the loader as a module
// file from outside would.
#pragma once

#include <elf.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz {

template <typename T>
void PutRaw(std::vector<uint8_t>& out, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

// ELF header, the section bytes, the section names, three section headers.
inline std::vector<uint8_t> WrapInElf(const uint8_t* data, size_t size) {
  static const char kNames[] = "\0.plat_res\0.shstrtab";
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_DYN;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof(Elf64_Ehdr);
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = 3;
  eh.e_shstrndx = 2;
  size_t names = sizeof(Elf64_Ehdr) + size;
  eh.e_shoff = (names + sizeof kNames + 7) & ~size_t(7);
  std::vector<uint8_t> out;
  PutRaw(out, eh);
  out.insert(out.end(), data, data + size);
  out.insert(out.end(), kNames, kNames + sizeof kNames);
  out.resize(eh.e_shoff, 0);
  Elf64_Shdr none{}, res{}, str{};
  res.sh_name = 1;
  res.sh_type = SHT_PROGBITS;
  res.sh_offset = sizeof(Elf64_Ehdr);
  res.sh_size = size;
  res.sh_addralign = 1;
  str.sh_name = 11;
  str.sh_type = SHT_STRTAB;
  str.sh_offset = names;
  str.sh_size = sizeof kNames;
  str.sh_addralign = 1;
  PutRaw(out, none);
  PutRaw(out, res);
  PutRaw(out, str);
  return out;
}

// Section layout: 24-byte header ("PLATRES1", size, count, CRC-32 over the
// section without the CRC field, 0), 24-byte entries, bytes on 8-byte
// boundaries.
constexpr size_t kSectionHeader = 24, kSectionEntry = 24, kSectionCrcAt = 16;

// Writes the size and CRC the section's header must carry, so that content
// changed by the fuzzer passes the checks and reaches the parser behind them.
inline void SealSection(std::vector<uint8_t>& s) {
  if (s.size() < kSectionHeader) return;
  for (int i = 0; i < 4; ++i) s[8 + i] = uint8_t(s.size() >> (8 * i));
  uLong crc = crc32(0, nullptr, 0);
  crc = crc32(crc, s.data(), uInt(kSectionCrcAt));
  crc = crc32(crc, s.data() + kSectionCrcAt + 4, uInt(s.size() - kSectionCrcAt - 4));
  for (int i = 0; i < 4; ++i) s[kSectionCrcAt + i] = uint8_t(crc >> (8 * i));
}

// A sealed section holding one resource with numeric type and name.
inline std::vector<uint8_t> SectionWithOne(uint16_t type, uint16_t name, uint16_t language, const uint8_t* data,
                                           size_t size) {
  std::vector<uint8_t> s;
  s.insert(s.end(), {'P', 'L', 'A', 'T', 'R', 'E', 'S', '1'});
  const uint32_t offset = kSectionHeader + kSectionEntry;
  PutRaw(s, uint32_t(offset + size));
  PutRaw(s, uint32_t(1));
  PutRaw(s, uint32_t(0));
  PutRaw(s, uint32_t(0));
  PutRaw(s, uint16_t(0));
  PutRaw(s, type);
  PutRaw(s, name);
  PutRaw(s, language);
  PutRaw(s, uint32_t(0));
  PutRaw(s, uint32_t(0));
  PutRaw(s, offset);
  PutRaw(s, uint32_t(size));
  s.insert(s.end(), data, data + size);
  SealSection(s);
  return s;
}

}  // namespace fuzz
