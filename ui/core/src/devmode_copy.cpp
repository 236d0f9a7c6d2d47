#include <cstring>

#include "ui_core/property_sheet.h"

void CopyDevmodeChecked(DriverDevmode* dst, const DEVMODEW* src) {
  if (!dst || !src) return;
  size_t pub = src->dmSize < DRIVER_DEVMODE_PUBLIC ? src->dmSize : DRIVER_DEVMODE_PUBLIC;
  std::memcpy(&dst->dm, src, pub);
  if (src->dmSize != DRIVER_DEVMODE_PUBLIC || src->dmDriverExtra < DEVMODE_MIN_PRIVATE) return;
  size_t extra = src->dmDriverExtra < dst->dm.dmDriverExtra ? src->dmDriverExtra : dst->dm.dmDriverExtra;
  if (extra > DRIVER_DEVMODE_EXTRA) extra = DRIVER_DEVMODE_EXTRA;
  std::memcpy(reinterpret_cast<BYTE*>(dst) + DRIVER_DEVMODE_PUBLIC,
              reinterpret_cast<const BYTE*>(src) + DRIVER_DEVMODE_PUBLIC, extra);
}

LPWSTR CopyBoundedText(LPWSTR dst, LPCWSTR src, size_t n) {
  if (!src || !dst) return nullptr;
  if (n == 0) return dst;
  size_t i = 0;
  for (; i + 1 < n && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}
