/*
 * Turns integers into decimal text and back, optionally with a fixed number of fraction digits,
 * and puts a number into a key pattern. The two formatters collect digits from the right, reverse
 * them and leave the bounds to Emit, so a result that does not fit gives an empty text and 0. The
 * scaled parsers return 0 for success and 1 for failure, and set the output only on success.
 */
#include "driverdata/numbers.h"

#include <cstdint>

namespace {

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// Copies src (n characters) and a NUL; false when it does not fit.
bool Emit(LPWSTR out, DWORD cchOut, const WCHAR* src, DWORD n) {
  if (!out || cchOut == 0) return false;
  if (n + 1 > cchOut) {
    out[0] = 0;
    return false;
  }
  for (DWORD i = 0; i < n; ++i) out[i] = src[i];
  out[n] = 0;
  return true;
}

}  // namespace

int HexDigitValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The returned digit count tells a text without digits from a real 0.
int ParseDecimalPrefix(LPCWSTR text, int* value) {
  uint32_t v = 0;
  int n = 0;
  if (text) {
    while (IsDigit(text[n])) {
      v = v * 10u + uint32_t(text[n] - u'0');
      ++n;
    }
  }
  if (value) *value = int32_t(v);
  return n;
}

int IntToDecimalText(int value, LPWSTR out, DWORD cchOut) {
  WCHAR tmp[16];
  int n = 0;
  // Negated as unsigned, because the magnitude of -2147483648 does not fit an int.
  uint32_t mag = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  do {
    tmp[n++] = WCHAR(u'0' + mag % 10u);
    mag /= 10u;
  } while (mag);
  if (value < 0) tmp[n++] = u'-';
  WCHAR text[16];
  for (int i = 0; i < n; ++i) text[i] = tmp[n - 1 - i];
  return Emit(out, cchOut, text, DWORD(n)) ? n : 0;
}

int DecimalTextToInt(LPCWSTR text) {
  if (!text) return 0;
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') {
    negative = *text == u'-';
    ++text;
  }
  uint32_t v = 0;
  while (IsDigit(*text)) v = v * 10u + uint32_t(*text++ - u'0');
  return int32_t(negative ? 0u - v : v);
}

// Value 5 with 2 digits gives 0.05, and 2970 with 1 digit gives 297.0.
int FormatScaledNumber(LPWSTR out, DWORD cchOut, int value, int digits) {
  if (digits < 0) digits = 0;
  WCHAR tmp[24];
  int n = 0;
  uint32_t mag = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  // Digits from the right, at least one before the point.
  for (int i = 0; mag || i <= digits; ++i) {
    if (i == digits && digits > 0) tmp[n++] = u'.';
    tmp[n++] = WCHAR(u'0' + mag % 10u);
    mag /= 10u;
    // Stops at 22 or 23 characters, leaving room for the sign in the 24 places.
    if (n >= 22) break;
  }
  if (value < 0) tmp[n++] = u'-';
  WCHAR text[24];
  for (int i = 0; i < n; ++i) text[i] = tmp[n - 1 - i];
  return Emit(out, cchOut, text, DWORD(n)) ? n : 0;
}

// With 2 digits, 12.5 gives 1250 and 12.567 gives 1256, cut and not rounded. Signs and blanks are
// refused.
int ParseScaledDecimal(LPCWSTR text, int digits, int* out) {
  if (!text || digits < 0 || digits > 9) return 1;
  int64_t v = 0;
  int fraction = -1;  // fraction digits taken; -1 before the point
  for (; *text; ++text) {
    WCHAR c = *text;
    if (c == u'.') {
      if (fraction >= 0) return 1;
      fraction = 0;
      continue;
    }
    if (!IsDigit(c)) return 1;
    if (fraction >= 0) {
      if (fraction >= digits) continue;  // checked, then dropped
      ++fraction;
    }
    v = v * 10 + (c - u'0');
    // Tested after each digit, so the 64-bit value cannot overflow either.
    if (v > INT32_MAX) return 1;
  }
  for (int i = fraction < 0 ? 0 : fraction; i < digits; ++i) {
    v *= 10;
    if (v > INT32_MAX) return 1;
  }
  if (out) *out = int(v);
  return 0;
}

int ParseScaledDecimalShort(LPCWSTR text, int digits, SHORT* out) {
  int v = 0;
  if (ParseScaledDecimal(text, digits, &v) != 0 || v > 0x7FFF) return 1;
  if (out) *out = SHORT(v);
  return 0;
}

// Replaces the first %d only; a later one is copied as it stands.
BOOL FormatKeyWithNumber(LPCWSTR pattern, int id, LPWSTR out, DWORD cchOut) {
  if (!pattern || !out || cchOut == 0) return FALSE;
  WCHAR number[16];
  IntToDecimalText(id, number, 16);
  DWORD n = 0;
  bool done = false;
  auto put = [&](WCHAR c) {
    // Keeps the last place for the NUL.
    if (n + 1 >= cchOut) return false;
    out[n++] = c;
    return true;
  };
  for (LPCWSTR p = pattern; *p; ++p) {
    if (!done && p[0] == u'%' && p[1] == u'd') {
      for (const WCHAR* q = number; *q; ++q)
        if (!put(*q)) goto overflow;
      done = true;
      ++p;
      continue;
    }
    if (!put(*p)) goto overflow;
  }
  out[n] = 0;
  return TRUE;
overflow:
  out[0] = 0;
  return FALSE;
}
