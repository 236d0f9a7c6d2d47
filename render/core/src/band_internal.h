// Shared pieces of the band converters.
#pragma once

#include "render_core/banding.h"
#include "render_core/page_records.h"

namespace banding {

// Vertical bands: the logical page is turned on the raster and bands run
// along x.
inline bool VerticalBands(const DriverPdev* pdev) {
  return pdev->fLandscapeTurn != 0;
}
// Page extent along the band direction, in dots.
inline LONG PageExtent(const DriverPdev* pdev) {
  return VerticalBands(pdev) ? pdev->cxPageArea : pdev->cyPageArea;
}
inline bool ColorJob(const DriverPdev* pdev) {
  return pdev->devmode.wColorMode == 1;
}
inline bool FineMode(const DriverPdev* pdev) {
  return pdev->wResolution == 600 && (pdev->wResMode & RESMODE_600_FINE) != 0;
}
inline bool Doubled300(const DriverPdev* pdev) {
  return pdev->wResolution == 300 && (pdev->wResMode & RESMODE_300_DOUBLED) != 0;
}
inline bool TwoBit(const DriverPdev* pdev) {
  return (pdev->wResMode & RESMODE_2BPP) != 0;
}
// Output lines per source line.
inline LONG LineScale(const DriverPdev* pdev) {
  return FineMode(pdev) || Doubled300(pdev) ? 2 : 1;
}
inline LONG WidthScale(const DriverPdev* pdev) {
  return Doubled300(pdev) ? 2 : 1;
}
inline LONG CellCount(const DriverPdev* pdev) {
  return pdev->devmode.dwNupColumns * pdev->devmode.dwNupRows;
}
inline bool NupActive(const DriverPdev* pdev) {
  return (pdev->fNup & NUP_ACTIVE) != 0;
}
// The module's result word: bit 0 success, bits 1..4 ink in C, M, Y, K.
inline bool ModuleOk(DWORD r) {
  return (r & 1u) != 0;
}
inline DWORD InkBits(DWORD r) {
  return r & 0x1Eu;
}

// The four plane blocks in stream order.
inline void Blocks(DriverPdev* pdev, PlaneBlockBuffer* out[4]) {
  out[0] = &pdev->blockC;
  out[1] = &pdev->blockM;
  out[2] = &pdev->blockY;
  out[3] = &pdev->blockK;
}
// First plane written for the job: cyan in colour, black alone in mono.
inline DWORD FirstPlane(const DriverPdev* pdev) {
  return ColorJob(pdev) ? PLANE_CYAN : PLANE_BLACK;
}

// The band's pixels as the colour module reads them: the band bitmap or
// its turned copy, rows top-down of cbStride bytes.
struct BandSource {
  LONG cLines;  // source lines of this band (L)
  bool bLast;   // the band reaches the page end
  const BYTE* pBits;
  LONG cbStride;
  LONG cx;       // pixels a row
  BYTE* pOwned;  // a turned copy to free, or null
};
// Lines of the current band and its pixels; FALSE when a turned copy is
// needed and cannot be had. With bLogical, the last band is judged on the
// logical page (N-up) rather than the page area.
BOOL FetchBandSource(DriverPdev* pdev, SURFOBJ* psoBand, BandSource* src);
void ReleaseBandSource(DriverPdev* pdev, BandSource* src);

// Writes every block of the job's planes (mono: black only) with the block
// line count as it stands.
BOOL WriteAllBlocks(DriverPdev* pdev);
// Top margin of cMargin output lines before the page's first band: whole
// blocks written empty, the rest skipped in the current block.
BOOL EmitTopMargin(DriverPdev* pdev, LONG cMargin);
// Moves every block's write position to line cLines of the block.
void SetBlockLines(DriverPdev* pdev, DWORD cLines);

template <typename T>
void FreeOwned(T** p) {
  if (*p) GlobalFree(*p);
  *p = nullptr;
}
// The document's own copy of its name.
BOOL CopyDocName(DriverPdev* pdev, LPCWSTR pwszDocName);
void FreeCompressModule(DriverPdev* pdev);
// Flushes the output buffer; a failure sticks to the job.
BOOL FlushOrFail(DriverPdev* pdev);
// The public resolution field back to the device resolution.
void ResetPublicResolution(DriverPdev* pdev);
// The start of a document in either mode: flags, name, the mode's buffers
// (allocate), the compression and colour modules; everything undone on
// failure.
BOOL StartDocument(DriverPdev* pdev, LPWSTR pwszDocName, BOOL (*allocate)(DriverPdev*));

}  // namespace banding
