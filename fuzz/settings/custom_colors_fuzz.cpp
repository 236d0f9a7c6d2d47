// Arbitrary bytes as a custom colour's value of the settings file (UTF-16
// units): it reads as a colour within 24 bits, and the colour written as
// "%u,%u,%u" reads back the same.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui_pages/watermark_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WCHAR> text(size / 2 + 1, 0);
  if (size >= 2) std::memcpy(text.data(), data, (size / 2) * 2);
  const COLORREF c = ParseCustomColorValue(text.data());
  if (c > 0xFFFFFF) __builtin_trap();
  WCHAR again[48] = {};
  wsprintfW(again, u"%u,%u,%u", UINT(GetRValue(c)), UINT(GetGValue(c)), UINT(GetBValue(c)));
  if (ParseCustomColorValue(again) != c) __builtin_trap();
  return 0;
}
