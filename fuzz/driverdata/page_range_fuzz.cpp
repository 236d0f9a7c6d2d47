// Feeds arbitrary text to the page-range parser and normaliser; a text that
// normalises must parse again to the same pages. Page 0 is read but never
// printed, so the normal form drops it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driverdata/page_range.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WCHAR> text;
  for (size_t i = 0; i < size && i < 300; ++i) text.push_back(WCHAR(data[i] < 0x80 ? data[i] : data[i] << 4));
  text.push_back(0);
  PAGE_SET pages = {};
  ParsePageRange(text.data(), pages);
  std::vector<WCHAR> buffer(text);
  DWORD result = NormalizePageRange(buffer.data(), DWORD(buffer.size()));
  if ((result & 0xFFFF) == PAGE_RANGE_OK) {
    PAGE_SET again = {};
    ParsePageRange(buffer.data(), again);
    pages[0] &= WORD(~1u);
    if (std::memcmp(pages, again, sizeof(PAGE_SET)) != 0) std::abort();
  }
  return 0;
}
