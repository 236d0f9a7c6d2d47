// The number grammars of the data files, the settings file and the pages:
// any text parses without reading past its end, and every number written
// reads back as itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driverdata/numbers.h"

namespace {

std::vector<WCHAR> Text(const uint8_t* data, size_t size) {
  std::vector<WCHAR> text;
  for (size_t i = 0; i < size; ++i) text.push_back(WCHAR(data[i] < 0x80 ? data[i] : 0xFF00 | data[i]));
  text.push_back(0);
  return text;
}

void CheckRoundTrip(int value, int digits) {
  WCHAR text[32];
  if (IntToDecimalText(value, text, 32) == 0 || DecimalTextToInt(text) != value) std::abort();
  WCHAR small[4];
  int n = IntToDecimalText(value, small, 4);
  if (n == 0 ? small[0] != 0 : DecimalTextToInt(small) != value) std::abort();
  if (value < 0) return;
  int read = -1;
  if (FormatScaledNumber(text, 32, value, digits) == 0) std::abort();
  if (ParseScaledDecimal(text, digits, &read) != 0 || read != value) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WCHAR> text = Text(data, size);
  int value = 0;
  ParseDecimalPrefix(text.data(), &value);
  DecimalTextToInt(text.data());
  for (int digits = -1; digits <= 10; ++digits) {
    int v = 0;
    SHORT s = 0;
    ParseScaledDecimal(text.data(), digits, &v);
    ParseScaledDecimalShort(text.data(), digits, &s);
  }
  for (DWORD cch : {1u, 2u, 8u, 64u}) {
    std::vector<WCHAR> out(cch);  // exact size so overruns are caught
    FormatKeyWithNumber(text.data(), int(size) - 3, out.data(), cch);
    FormatScaledNumber(out.data(), cch, int(size) * 7919 - 50000, int(size % 12) - 1);
  }

  if (size >= 5) {
    int32_t v;
    std::memcpy(&v, data, 4);
    CheckRoundTrip(v, data[4] % 10);
  }
  return 0;
}
