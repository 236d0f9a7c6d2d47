#include "driverdata/value_fields.h"

#include <cstdint>

#include "driverdata/numbers.h"

namespace {

// Steps the cursor past the field's end: behind a comma, or onto the end
// of the text (a semicolon ends it and becomes a NUL).
void FinishField(LPWSTR* cursor, LPWSTR p) {
  while (*p && *p != u',' && *p != u';') ++p;
  if (*p == u',') {
    *cursor = p + 1;
    return;
  }
  *p = 0;
  *cursor = p;
}

// Reads the number of one field; *negative tells whether it held a minus.
uint32_t ReadNumberField(LPWSTR* cursor, bool* negative) {
  LPWSTR p = *cursor;
  uint32_t v = 0;
  bool any = false;
  *negative = false;
  while (*p && *p != u',' && *p != u';') {
    if (*p == u'-') {
      *negative = true;
      ++p;
      continue;
    }
    if (!any && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && HexDigitValue(p[2]) >= 0) {
      p += 2;
      while (HexDigitValue(*p) >= 0) v = v * 16u + uint32_t(HexDigitValue(*p++));
      any = true;
      continue;
    }
    if (*p >= u'0' && *p <= u'9') {
      if (any) {
        // a second run of digits in one field is skipped
        while (*p >= u'0' && *p <= u'9') ++p;
        continue;
      }
      while (*p >= u'0' && *p <= u'9') v = v * 10u + uint32_t(*p++ - u'0');
      any = true;
      continue;
    }
    ++p;
  }
  FinishField(cursor, p);
  return v;
}

}  // namespace

DWORD ParseUnsignedField(LPWSTR* cursor) {
  bool negative;
  return ReadNumberField(cursor, &negative);
}

LONG ParseSignedField(LPWSTR* cursor) {
  bool negative;
  uint32_t v = ReadNumberField(cursor, &negative);
  return int32_t(negative ? 0u - v : v);
}

LPWSTR ParseQuotedField(LPWSTR* cursor, int* pcch) {
  // Shared and never written: callers only read the text handed back.
  static const WCHAR kEmpty[1] = {0};
  if (pcch) *pcch = 0;
  LPWSTR p = *cursor;
  while (*p && *p != u'"' && *p != u',' && *p != u';') ++p;
  if (*p != u'"') {
    FinishField(cursor, p);
    return const_cast<LPWSTR>(kEmpty);
  }
  LPWSTR start = ++p;
  LPWSTR dst = start;
  while (*p && *p != u'"') {
    if (p[0] == u'\\' && (p[1] == u'x' || p[1] == u'X') && HexDigitValue(p[2]) >= 0) {
      int v = HexDigitValue(p[2]);
      p += 3;
      if (HexDigitValue(*p) >= 0) v = v * 16 + HexDigitValue(*p++);
      *dst++ = WCHAR(v);
      continue;
    }
    *dst++ = *p++;
  }
  if (pcch) *pcch = int(dst - start);
  bool closed = *p == u'"';
  *dst = 0;
  if (closed) ++p;
  FinishField(cursor, p);
  return start;
}
