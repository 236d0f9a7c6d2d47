// "LastDCSData": the last delivered text, kept in the printer's data and
// handed back, marked as stored, when a live inquiry gets no answer.
#include <cstring>

#include "sensorload_internal.h"

namespace sensorload {

namespace {

// The whole value, or false. An empty value reads as an empty one.
bool ReadStoredValue(HANDLE printer, BYTE* out, DWORD size, DWORD* length) {
  DWORD type = 0, needed = 0;
  *length = 0;
  DWORD r = GetPrinterDataA(printer, const_cast<LPSTR>(kLastDensityValue), &type, nullptr, 0, &needed);
  if (r == ERROR_SUCCESS) return true;
  if (r != ERROR_MORE_DATA || needed == 0) return false;
  // Read whole, then keep what fits: a longer value is not refused.
  auto* whole = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, needed));
  if (!whole) return false;
  r = GetPrinterDataA(printer, const_cast<LPSTR>(kLastDensityValue), &type, whole, needed, &needed);
  if (r == ERROR_SUCCESS) {
    *length = needed < size ? needed : size;
    std::memcpy(out, whole, *length);
  }
  GlobalFree(whole);
  return r == ERROR_SUCCESS;
}

}  // namespace

BOOL ReadLastDensity(HANDLE printer, char* text) {
  DWORD length = 0;
  if (!ReadStoredValue(printer, reinterpret_cast<BYTE*>(text), DCS_TEXT_BYTES - 1, &length)) return FALSE;
  text[length] = '\0';
  return TRUE;
}

void StoreLastDensity(HANDLE printer, const char* text) {
  DWORD length = DWORD(std::strlen(text));
  BYTE stored[DCS_TEXT_BYTES];
  DWORD storedLength = 0;
  // Unchanged when both length and bytes agree.
  if (ReadStoredValue(printer, stored, sizeof stored, &storedLength) && storedLength == length &&
      std::memcmp(stored, text, length) == 0)
    return;
  SetPrinterDataA(printer, const_cast<LPSTR>(kLastDensityValue), REG_BINARY,
                  reinterpret_cast<LPBYTE>(const_cast<char*>(text)), length);
}

}  // namespace sensorload
