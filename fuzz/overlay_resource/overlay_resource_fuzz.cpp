// The permanent overlay is bitmap 420 of the model's dialog module, which
// comes from outside the package: the input is that resource. It is packed
// from an exact-size copy, and then written into the dialog module the job
// start loads (a copy of a small module built for the purpose, its resource
// section rewritten around the input) and sent as the job start sends it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver_root.h"
#include "elf_module.h"
#include "ui_core/document_events.h"
#include "ui_core/overlay_bitmap.h"
#include "ui_core/process_state.h"

namespace {

std::vector<uint8_t> g_module;  // the template module file
size_t g_section = 0, g_sectionSize = 0;
std::string g_target;
HDC g_dc;

// The template's resource section: found by its magic, checked by its size.
bool FindSection() {
  const char magic[] = "PLATRES1";
  for (size_t at = 0; at + fuzz::kSectionHeader <= g_module.size(); ++at) {
    if (std::memcmp(g_module.data() + at, magic, 8) != 0) continue;
    uint32_t size = 0, count = 0;
    std::memcpy(&size, g_module.data() + at + 8, 4);
    std::memcpy(&count, g_module.data() + at + 12, 4);
    if (count == 2 && size <= g_module.size() - at) {
      g_section = at;
      g_sectionSize = size;
      return true;
    }
  }
  return false;
}

void PutEntry(std::vector<uint8_t>& s, size_t at, uint16_t type, uint16_t name, uint32_t offset, uint32_t size) {
  const uint16_t head[4] = {0, type, name, 0};
  const uint32_t tail[4] = {0, 0, offset, size};
  std::memcpy(s.data() + at, head, sizeof head);
  std::memcpy(s.data() + at + sizeof head, tail, sizeof tail);
}

// The section of the same size holding the input as bitmap 420 and the
// rest as the filler.
std::vector<uint8_t> SectionWith(const uint8_t* data, size_t size) {
  std::vector<uint8_t> s(g_section + g_module.begin(), g_section + g_sectionSize + g_module.begin());
  const size_t first = fuzz::kSectionHeader + 2 * fuzz::kSectionEntry;
  const size_t second = (first + size + 7) & ~size_t(7);
  std::memset(s.data() + fuzz::kSectionHeader, 0, s.size() - fuzz::kSectionHeader);
  PutEntry(s, fuzz::kSectionHeader, 2, 420, uint32_t(first), uint32_t(size));  // RT_BITMAP
  PutEntry(s, fuzz::kSectionHeader + fuzz::kSectionEntry, 10, 1, uint32_t(second),
           uint32_t(s.size() - second));  // RT_RCDATA
  if (size) std::memcpy(s.data() + first, data, size);
  fuzz::SealSection(s);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpDriverRoot();
  InitializeCriticalSection(&DriverLock);
  std::ifstream in(FUZZ_OVERLAY_MODULE, std::ios::binary);
  g_module.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!FindSection()) {
    std::fprintf(stderr, "no resource section in %s\n", FUZZ_OVERLAY_MODULE);
    std::abort();
  }
  // The dialog module of a model the driver data file names no module for.
  g_target = fuzz::HostPath("C/Windows/System32/VRDXRLOC.DLL");
  g_dc = CreateCompatibleDC(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t room = g_sectionSize - fuzz::kSectionHeader - 2 * fuzz::kSectionEntry - 8;
  if (size > room) return 0;
  // An exact copy, so reading past the resource is caught.
  std::vector<BYTE> resource(data, data + size);
  const DWORD packed = PackOverlayBitmap(resource.data(), DWORD(size), nullptr, 0);
  if (packed) {
    std::vector<BYTE> out(packed);
    if (PackOverlayBitmap(resource.data(), DWORD(size), out.data(), packed) != packed) std::abort();
    if (PackOverlayBitmap(resource.data(), DWORD(size), out.data(), packed - 1) != packed) std::abort();
  }

  std::vector<uint8_t> file(g_module);
  const std::vector<uint8_t> section = SectionWith(data, size);
  std::memcpy(file.data() + g_section, section.data(), section.size());
  fuzz::WriteHostFile(g_target, file.data(), file.size());
  SendPermanentOverlay(g_dc, fuzz::kModelName);
  return 0;
}
