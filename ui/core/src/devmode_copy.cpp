/*
 * Copies DEVMODE records and texts between callers and the driver within fixed bounds. Sizes
 * declared by an incoming record are checked or capped before they govern a copy, and a record
 * bound for a caller is staged locally first.
 */
#include <cstddef>
#include <cstring>

#include "ui_core/property_sheet.h"

// dmFields starts at byte 72, after the 32-character name and four WORDs, so a dmSize of 72 or
// more passes.
const DEVMODEW* ReadableCallerDevmode(const DEVMODEW* pdm) {
  constexpr WORD kHeaderBytes = offsetof(DEVMODEW, dmFields);
  return pdm && pdm->dmSize >= kHeaderBytes ? pdm : nullptr;
}

BOOL CopyDevmodeToCaller(const DriverDevmode* pdm, const DEVMODEW* pdmRef, DEVMODEW* pdmOut) {
  if (!pdm || !pdmOut) return FALSE;
  DriverDevmode staged{};
  // pdmOut is written only after this succeeds; a failure leaves it untouched.
  if (!CopyDevmodeOut(&pdm->dm, pdmRef, &staged.dm)) return FALSE;
  std::memcpy(pdmOut, &staged, size_t(staged.dm.dmSize) + staged.dm.dmDriverExtra);
  return TRUE;
}

void CopyDevmodeChecked(DriverDevmode* dst, const DEVMODEW* src) {
  if (!dst || !src) return;
  // The destination keeps its own sizes: they describe where its private
  // part lies, whatever the source's public part declares.
  WORD size = dst->dm.dmSize, extra = dst->dm.dmDriverExtra;
  size_t pub = src->dmSize < DRIVER_DEVMODE_PUBLIC ? src->dmSize : DRIVER_DEVMODE_PUBLIC;
  std::memcpy(&dst->dm, src, pub);
  dst->dm.dmSize = size;
  dst->dm.dmDriverExtra = extra;
  // The private part is taken only when the source's public part has the driver's own length; with
  // another length it would start elsewhere.
  if (src->dmSize != DRIVER_DEVMODE_PUBLIC || src->dmDriverExtra < DEVMODE_MIN_PRIVATE) return;
  size_t n = src->dmDriverExtra < extra ? src->dmDriverExtra : extra;
  if (n > DRIVER_DEVMODE_EXTRA) n = DRIVER_DEVMODE_EXTRA;
  std::memcpy(reinterpret_cast<BYTE*>(dst) + DRIVER_DEVMODE_PUBLIC,
              reinterpret_cast<const BYTE*>(src) + DRIVER_DEVMODE_PUBLIC, n);
}

// With n of 4, "ABCDE" becomes "ABC"; with n of 0 nothing is written, not even a terminator.
LPWSTR CopyBoundedText(LPWSTR dst, LPCWSTR src, size_t n) {
  if (!src || !dst) return nullptr;
  if (n == 0) return dst;
  size_t i = 0;
  for (; i + 1 < n && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}
