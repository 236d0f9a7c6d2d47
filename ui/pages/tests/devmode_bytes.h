// Writes the working DEVMODE's fields by the byte offsets the pages name
// them at, independent of the record's field names.
#pragma once

#include <cstring>

#include "driverdata/devmode.h"

namespace pagestest {

inline void PutI32(DriverDevmode* dm, size_t offset, LONG v) {
  std::memcpy(reinterpret_cast<BYTE*>(dm) + offset, &v, sizeof v);
}
inline void PutI16(DriverDevmode* dm, size_t offset, SHORT v) {
  std::memcpy(reinterpret_cast<BYTE*>(dm) + offset, &v, sizeof v);
}
inline LONG GetI32(const DriverDevmode* dm, size_t offset) {
  LONG v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + offset, sizeof v);
  return v;
}

// Offsets of the fields the preview and summary read.
enum : size_t {
  kLayoutType = 220,
  kNupPages = 224,
  kNupRows = 228,
  kNupColumns = 232,
  kNupOrder = 236,
  kSignature = 252,
  kBookletFlags = 256,
  kOutputPaper = 268,
  kOutputFlags = 272,
  kOutputWidth = 276,
  kOutputLength = 278,
  kPosterSheets = 288,
  kCustomX = 292,
  kCustomY = 296,
  kPosterFlags = 300,
  kOverlapWidth = 308,
  kLandscapeDirection = 808,
  kBandAreaNup = 892,
  kBandAreaBooklet = 894,
  kBandWidthNup = 898,
  kBandWidthBooklet = 900,
  kColorEnabled = 902,
  kColorMode = 940,
  kPortDirect = 1062,
  kFinishingPunch = 1072,
};

}  // namespace pagestest
