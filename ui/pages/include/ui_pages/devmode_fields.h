// The working DEVMODE's fields as the pages name them, read by their
// offsets in the private part.
#pragma once

#include "driverdata/devmode.h"

// Punch bits of the finishing word: the left group and the top group.
#define PUNCH_LEFT_GROUP 0x1110000u
#define PUNCH_TOP_GROUP 0x2220000u

namespace pages {

// N-up grid: rows at offset 228, columns at 232.
inline LONG NupRows(const DriverDevmode* dm) {
  return dm->dwNupColumns;
}
inline LONG NupColumns(const DriverDevmode* dm) {
  return dm->dwNupRows;
}
inline LONG NupPages(const DriverDevmode* dm) {
  return dm->dwNupPages;
}
inline DWORD NupOrder(const DriverDevmode* dm) {
  return dm->dwNupOrder;
}
inline DWORD BookletFlags(const DriverDevmode* dm) {
  return dm->dwLayoutFlags;
}
inline LONG OutputPaper(const DriverDevmode* dm) {
  return dm->dwOutputPaper;
}
inline DWORD OutputPaperFlags(const DriverDevmode* dm) {
  return dm->dwFitFlags;
}
inline SHORT OutputPaperWidth(const DriverDevmode* dm) {
  return dm->wOutputCustomWidth;
}
inline SHORT OutputPaperLength(const DriverDevmode* dm) {
  return dm->wOutputCustomLength;
}
inline LONG PosterSheets(const DriverDevmode* dm) {
  return dm->dwPosterPages;
}
inline SHORT CustomPaperWidth(const DriverDevmode* dm) {
  return dm->wCustomWidth;
}
inline SHORT CustomPaperLength(const DriverDevmode* dm) {
  return dm->wCustomLength;
}
inline SHORT MediaType(const DriverDevmode* dm) {
  return dm->wMediaType;
}
inline SHORT LandscapeDirection(const DriverDevmode* dm) {
  return dm->wNoLandDirect;
}
inline SHORT ColorEnabled(const DriverDevmode* dm) {
  return dm->wColorMode;
}
inline SHORT ColorMode(const DriverDevmode* dm) {
  return dm->wColorSelect;
}
inline SHORT QualityOption(const DriverDevmode* dm) {
  return dm->wMultiColorRop;
}
inline SHORT PortDirect(const DriverDevmode* dm) {
  return dm->wPortDirect;
}
inline DWORD FinishingPunch(const DriverDevmode* dm) {
  return dm->dwFinishing;
}

// Fit to page, bit 0 of the output paper flags.
#define OUTPUT_FIT_TO_PAGE 0x1
// Option mask bit of a paper printed through an output paper.
#define PAPER_MASK_OUTPUT_PAPER 0x200
// posterFlags bits.
#define POSTER_PORTRAIT_DIRECTION 0x2
#define POSTER_REGISTRATION_MARKS 0x4
#define POSTER_OVERLAP 0x8

}  // namespace pages
