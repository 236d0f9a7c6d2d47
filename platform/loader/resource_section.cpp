/*
 * Gets a module's resources out of its ELF file in two steps. ReadResourceSection finds the
 * section through libelf and copies its raw bytes to the caller; ParseResourceSection checks the
 * header and CRC, then turns each entry into a ResourceItem pointing into those bytes. Offsets and
 * counts read from the file are compared with the real size before they are used. The caller has
 * to keep the byte vector alive and unchanged while it uses the items.
 */
#include "resource_section.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>

namespace plat_loader {

namespace {

uint16_t Get16(const BYTE* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Get32(const BYTE* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// libelf wants elf_version called before elf_begin; the static makes that happen once.
bool LibelfReady() {
  static const bool ready = elf_version(EV_CURRENT) != EV_NONE;
  return ready;
}

struct ElfFile {
  int fd = -1;
  Elf* elf = nullptr;
  uint64_t size = 0;
  ~ElfFile() {
    // The Elf handle reads through fd, so it ends before the descriptor closes.
    if (elf) elf_end(elf);
    if (fd >= 0) ::close(fd);
  }
};

// Whether the file holds its header tables whole (a file cut short does
// not: the section headers come last).
bool WithinFile(ElfFile& f) {
  struct stat st;
  GElf_Ehdr eh;
  if (::fstat(f.fd, &st) != 0 || !gelf_getehdr(f.elf, &eh)) return false;
  f.size = uint64_t(st.st_size);
  auto fits = [&](uint64_t offset, uint64_t count, uint64_t entry) {
    // Dividing the space left avoids overflow in count * entry. With size 1000, offset 900 and
    // 64-byte entries, 100 / 64 = 1, so a count of 2 fails.
    return offset <= f.size && (entry == 0 || count <= (f.size - offset) / entry);
  };
  return eh.e_shoff != 0 && fits(eh.e_shoff, eh.e_shnum, eh.e_shentsize) &&
         fits(eh.e_phoff, eh.e_phnum, eh.e_phentsize);
}

// A name at an offset: its count and units lie within the section.
bool ReadName(const std::vector<BYTE>& bytes, uint32_t offset, std::u16string& out) {
  // The offset is compared first because the unsigned subtraction would wrap if it lay past the
  // end.
  if (offset > bytes.size() || bytes.size() - offset < 2) return false;
  size_t count = Get16(bytes.data() + offset);
  if (count == 0 || (bytes.size() - offset - 2) / 2 < count) return false;
  out.resize(count);
  for (size_t i = 0; i < count; ++i) out[i] = char16_t(Get16(bytes.data() + offset + 2 + 2 * i));
  return true;
}

bool ParseEntry(const std::vector<BYTE>& bytes, const BYTE* e, ResourceItem& r) {
  uint16_t flags = Get16(e);
  // An unknown flag bit makes the entry, and with it the whole section, count as damaged.
  if (flags & ~(kResourceTypeNamed | kResourceNameNamed)) return false;
  r.typeIsId = !(flags & kResourceTypeNamed);
  r.typeId = Get16(e + 2);
  r.nameIsId = !(flags & kResourceNameNamed);
  r.nameId = Get16(e + 4);
  r.language = Get16(e + 6);
  if (!r.typeIsId && !ReadName(bytes, Get32(e + 8), r.typeName)) return false;
  if (!r.nameIsId && !ReadName(bytes, Get32(e + 12), r.name)) return false;
  uint32_t offset = Get32(e + 16), size = Get32(e + 20);
  if (offset > bytes.size() || bytes.size() - offset < size) return false;
  r.data = bytes.data() + offset;
  r.size = size;
  return true;
}

}  // namespace

uint32_t ResourceSectionCrc(const BYTE* data, size_t size) {
  uLong crc = crc32(0, nullptr, 0);
  // The checksum skips its own four bytes, so writer and reader agree whatever the field holds.
  // size must be at least kResourceCrcOffset + 4.
  crc = crc32(crc, data, uInt(kResourceCrcOffset));
  crc = crc32(crc, data + kResourceCrcOffset + 4, uInt(size - kResourceCrcOffset - 4));
  return uint32_t(crc);
}

SectionRead ReadResourceSection(const std::string& hostPath, std::vector<BYTE>& bytes) {
  bytes.clear();
  if (!LibelfReady()) return SectionRead::kNotModule;
  ElfFile f;
  f.fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) return SectionRead::kNotModule;
  f.elf = elf_begin(f.fd, ELF_C_READ, nullptr);
  size_t names = 0;
  if (!f.elf || elf_kind(f.elf) != ELF_K_ELF || !WithinFile(f) || elf_getshdrstrndx(f.elf, &names) != 0)
    return SectionRead::kNotModule;
  for (Elf_Scn* scn = elf_nextscn(f.elf, nullptr); scn; scn = elf_nextscn(f.elf, scn)) {
    GElf_Shdr shdr;
    if (!gelf_getshdr(scn, &shdr)) return SectionRead::kNotModule;
    // SHT_NOBITS sections take no room in the file, so their size is not held against it.
    if (shdr.sh_type != SHT_NOBITS && (shdr.sh_offset > f.size || f.size - shdr.sh_offset < shdr.sh_size))
      return SectionRead::kNotModule;  // cut short
    const char* name = elf_strptr(f.elf, names, shdr.sh_name);
    if (!name || std::strcmp(name, kResourceSectionName) != 0) continue;
    if (shdr.sh_type == SHT_NOBITS) return SectionRead::kNotModule;
    Elf_Data* data = elf_rawdata(scn, nullptr);
    if (!data || (data->d_size && !data->d_buf)) return SectionRead::kNotModule;
    const BYTE* p = static_cast<const BYTE*>(data->d_buf);
    // Copied out because libelf's buffer goes away with f on return.
    bytes.assign(p, p + data->d_size);
    return SectionRead::kFound;
  }
  // elf_nextscn returns null both after the last section and on an error; elf_errno tells the two
  // apart.
  return elf_errno() == 0 ? SectionRead::kAbsent : SectionRead::kNotModule;
}

bool ParseResourceSection(const std::vector<BYTE>& bytes, std::vector<ResourceItem>& items) {
  items.clear();
  if (bytes.size() < kResourceHeaderSize ||
      std::memcmp(bytes.data(), kResourceSectionMagic, sizeof kResourceSectionMagic) != 0)
    return false;
  const BYTE* h = bytes.data();
  uint32_t size = Get32(h + 8), count = Get32(h + 12), crc = Get32(h + 16);
  // The count is bounded before items is resized, so a damaged one cannot cause a huge allocation:
  // 72 bytes allow at most (72 - 24) / 24 = 2 entries. The CRC comes last, as it walks the whole
  // section.
  if (size != bytes.size() || Get32(h + 20) != 0 ||
      count > (bytes.size() - kResourceHeaderSize) / kResourceEntrySize ||
      ResourceSectionCrc(bytes.data(), bytes.size()) != crc)
    return false;
  items.resize(count);
  for (uint32_t i = 0; i < count; ++i)
    if (!ParseEntry(bytes, h + kResourceHeaderSize + size_t(i) * kResourceEntrySize, items[i])) {
      // One bad entry drops them all, so the caller never sees a partial list.
      items.clear();
      return false;
    }
  return true;
}

}  // namespace plat_loader
