// An INI value of the colour-correction records: the input as UTF-16 text.
// A value is taken only when every character is a hexadecimal digit, their
// count even and at most 510; the bytes are the pairs' values, and nothing
// is written past the 255 of a record.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui_core/color_correction_records.h"

namespace {

int Digit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WCHAR> text(size / 2 + 1, 0);
  if (size >= sizeof(WCHAR)) std::memcpy(text.data(), data, (size / 2) * sizeof(WCHAR));
  size_t cch = 0;
  while (text[cch]) ++cch;
  std::vector<BYTE> out(CCM_RECORD_DATA_MAX + 16, 0xCD);
  int n = ParseCcmHexRecord(text.data(), out.data());
  bool valid = cch > 0 && cch % 2 == 0 && cch / 2 <= CCM_RECORD_DATA_MAX;
  for (size_t i = 0; valid && i < cch; ++i) valid = Digit(text[i]) >= 0;
  if (valid != (n >= 0)) __builtin_trap();
  if (valid && size_t(n) != cch / 2) __builtin_trap();
  for (int i = 0; i < n; ++i)
    if (out[size_t(i)] != BYTE(Digit(text[2 * size_t(i)]) << 4 | Digit(text[2 * size_t(i) + 1])))
      __builtin_trap();
  for (size_t i = CCM_RECORD_DATA_MAX; i < out.size(); ++i)
    if (out[i] != 0xCD) __builtin_trap();
  return 0;
}
