// A finished page (or N-up sheet) of the plane mode: the blank-sheet skip,
// the page start, the spare black plane, frame lines, four-colour-black
// thinning, and the planes written as raster blocks.
#include <cstdint>
#include <cstring>

#include "band_internal.h"
#include "band_split_2bpp.h"
#include "render_core/imposition.h"
#include "render_core/pdev_enable.h"
#include "render_core/pjl.h"
#include "render_core/plane_mode.h"

using namespace banding;

namespace {

constexpr DWORD kInkCmy = 0x0Eu;

// Output lines of the page planes.
DWORD DeviceOutputLines(const DriverPdev* pdev) {
  const DWORD cy = DWORD(pdev->cyRaster > 0 ? pdev->cyRaster : 0);
  return cy * DWORD(LineScale(pdev));
}

void PagePlanes(DriverPdev* pdev, BYTE* planes[4]) {
  planes[0] = pdev->pPlaneC;
  planes[1] = pdev->pPlaneM;
  planes[2] = pdev->pPlaneY;
  planes[3] = pdev->pPlaneK;
}

bool BlankSkipAsked(const DriverPdev* pdev) {
  const DriverDevmode& dm = pdev->devmode;
  return dm.UDdwFinishingMode == 0 && dm.dm.dmDuplex == DMDUP_SIMPLEX && dm.dwNupPages > 1 &&
         dm.UDBlankPaper_Skip != 0;
}

// Zeroes cb bytes, writing only the chunks that hold ink: paper is left
// untouched, so memory no drawing reached is never written.
void ZeroInk(BYTE* p, size_t cb) {
  constexpr size_t kChunk = 4096;
  for (size_t at = 0; at < cb; at += kChunk) {
    const size_t n = cb - at < kChunk ? cb - at : kChunk;
    BYTE* chunk = p + at;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      memcpy(&w, chunk + i, 8);
      if (w != 0) break;
    }
    while (i < n && chunk[i] == 0) ++i;
    if (i < n) memset(chunk, 0, n);
  }
}

void ClearPlanes(DriverPdev* pdev, DWORD lines) {
  BYTE* planes[4];
  PagePlanes(pdev, planes);
  for (BYTE* p : planes)
    if (p) ZeroInk(p, size_t(lines) * pdev->cbPlaneLine);
}

// The job header before the first page, then the page start.
BOOL StartPageInStream(DriverPdev* pdev) {
  BOOL headerNow = FALSE;
  if ((pdev->dwJobFlags & JOB_FIRST_PAGE) != 0 && pdev->cPagesOut == 0) {
    if (!WritePjlJobHeader(pdev)) return FALSE;
    pdev->dwJobFlags |= JOB_PJL_HEADER_SENT;
    headerNow = TRUE;
  }
  pdev->dwJobFlags &= ~JOB_FIRST_PAGE;
  if (pdev->cDoneUnits == 0 && !BeginPageOutput(pdev, headerNow)) return FALSE;
  return TRUE;
}

// The set-aside black plane prints; what was drawn in its place goes.
void TakeSpareBlack(DriverPdev* pdev) {
  if (pdev->pSparePlaneK == nullptr) return;
  if (pdev->pPlaneK) GlobalFree(pdev->pPlaneK);
  pdev->pPlaneK = pdev->pSparePlaneK;
  pdev->pSparePlaneK = nullptr;
}

void DrawFrames(DriverPdev* pdev, DWORD lines) {
  if (CellCount(pdev) <= 1 || pdev->pPlaneK == nullptr) return;
  const LONG pitch = LONG(pdev->cbPlaneLine);
  const LONG cx = LONG(pdev->cxPlane);
  if (TwoBit(pdev))
    DrawNupFrames2bpp(pdev, pdev->pPlaneK, pitch, cx, LONG(lines), 0);
  else if (Doubled300(pdev))
    DrawNupFramesDoubled(pdev, pdev->pPlaneK, pitch, cx, LONG(lines), 0);
  else
    DrawNupFrames(pdev, pdev->pPlaneK, pitch, cx, LONG(lines), 0);
}

// Planes written: all four with colour output, black alone otherwise.
DWORD FirstOutputPlane(bool colorOut) {
  return colorOut ? PLANE_CYAN : PLANE_BLACK;
}

// One-bit planes through the encoders, each in one go.
BOOL WriteCoded1bpp(DriverPdev* pdev, BYTE* const planes[4], DWORD lines, bool colorOut) {
  pdev->cBlockLinesUsed = lines;
  for (DWORD p = FirstOutputPlane(colorOut); p < 4; ++p) {
    if (planes[p] == nullptr) return FALSE;
    if (!WriteRasterBlock(pdev, RASTER_BLOCK_PLANE(p), nullptr, planes[p], lines * pdev->cbPlaneLine))
      return FALSE;
  }
  return TRUE;
}

// Two-bit lines as block lines of the plane pitch: for every raster line
// the low bits, the high bits (each in the first half of its line) and two
// empty lines.
void Split2bppPiece(const DriverPdev* pdev, const BYTE* src, DWORD lines, BYTE* block) {
  const DWORD pitch = pdev->cbPlaneLine;
  for (DWORD i = 0; i < lines; ++i) {
    BYTE* low = block + size_t(i) * kBlockLinesPer2bppLine * pitch;
    Split2bppLine(src + size_t(i) * pitch, pitch, low, low + pitch, 0, LONG(pitch) * 4);
  }
}

// Two-bit planes, 64 raster lines to a block of 256 block lines. Coded and
// raw blocks alike hold lines of the plane pitch, so a raw block is as long
// as the block size the job header announces.
BOOL Write2bpp(DriverPdev* pdev, BYTE* const planes[4], DWORD lines, bool colorOut) {
  PlaneBlockBuffer* blocks[4];
  Blocks(pdev, blocks);
  const DWORD first = FirstOutputPlane(colorOut);
  const DWORD pitch = pdev->cbPlaneLine;
  for (DWORD y = 0; y < lines; y += kLinesPer2bppPiece) {
    const DWORD n = lines - y < kLinesPer2bppPiece ? lines - y : kLinesPer2bppPiece;
    for (DWORD p = first; p < 4; ++p) {
      if (planes[p] == nullptr || blocks[p]->pBase == nullptr) return FALSE;
      Split2bppPiece(pdev, planes[p] + size_t(y) * pitch, n, blocks[p]->pBase);
      blocks[p]->cbUsed = pdev->cBlockLines * pitch;
      blocks[p]->pWrite = blocks[p]->pBase + blocks[p]->cbUsed;
      pdev->cBlockLinesUsed = pdev->cBlockLines;
      if (!WriteRasterBlock(pdev, RASTER_BLOCK_PLANE(p), blocks[p], nullptr, 0)) return FALSE;
    }
  }
  return TRUE;
}

// One-bit planes through the blocks, a block at a time; the last, shorter
// piece still goes out as a whole block.
BOOL WriteRaw1bpp(DriverPdev* pdev, BYTE* const planes[4], DWORD lines, bool colorOut) {
  PlaneBlockBuffer* blocks[4];
  Blocks(pdev, blocks);
  const DWORD first = FirstOutputPlane(colorOut);
  const DWORD pitch = pdev->cbPlaneLine;
  const DWORD block = pdev->cBlockLines;
  for (DWORD y = 0; y < lines; y += block) {
    const DWORD n = lines - y < block ? lines - y : block;
    for (DWORD p = first; p < 4; ++p) {
      if (planes[p] == nullptr || blocks[p]->pBase == nullptr) return FALSE;
      memcpy(blocks[p]->pBase, planes[p] + size_t(y) * pitch, size_t(n) * pitch);
      blocks[p]->cbUsed = block * pitch;
      blocks[p]->pWrite = blocks[p]->pBase + blocks[p]->cbUsed;
      pdev->cBlockLinesUsed = block;
      if (!WriteRasterBlock(pdev, RASTER_BLOCK_PLANE(p), blocks[p], nullptr, 0)) return FALSE;
    }
  }
  return TRUE;
}

}  // namespace

BOOL IsPageBlank(DriverPdev* pdev, const BYTE* pC, const BYTE* pM, const BYTE* pY, const BYTE* pK, DWORD cb) {
  const BYTE* planes[4] = {pC, pM, pY, pK};
  for (DWORD p = 0; p < 4; ++p) {
    if ((pdev->fInkPlanes & (2u << p)) == 0 || planes[p] == nullptr) continue;
    for (DWORD i = 0; i < cb; ++i)
      if (planes[p][i] != 0) return FALSE;
  }
  return TRUE;
}

BOOL OutputDevicePage(DriverPdev* pdev) {
  if (!PdevTagsGood(pdev)) return FALSE;
  const DWORD lines = DeviceOutputLines(pdev);
  const DWORD cbPage = lines * pdev->cbPlaneLine;
  if (BlankSkipAsked(pdev) &&
      IsPageBlank(pdev, pdev->pPlaneC, pdev->pPlaneM, pdev->pPlaneY, pdev->pPlaneK, cbPage)) {
    // Nothing reaches the stream; the next sheet starts clean.
    ClearPlanes(pdev, lines);
    pdev->fPlanesDrawn = 0;
    pdev->fInkPlanes = 0;
    return TRUE;
  }
  if (!StartPageInStream(pdev)) return FALSE;
  TakeSpareBlack(pdev);
  DrawFrames(pdev, lines);

  BYTE* planes[4];
  PagePlanes(pdev, planes);
  const bool colorOut = ColorJob(pdev) && (pdev->fInkPlanes & kInkCmy) != 0;
  if (colorOut && pdev->fPlanesDrawn && planes[0] && planes[1] && planes[2] && planes[3]) {
    if (TwoBit(pdev))
      ThinFourColorBlack2bpp(pdev, planes[0], planes[1], planes[2], planes[3], cbPage);
    else
      ThinFourColorBlack(pdev, planes[0], planes[1], planes[2], planes[3], cbPage);
  }
  BOOL ok;
  if (TwoBit(pdev))
    ok = Write2bpp(pdev, planes, lines, colorOut);
  else if (pdev->fCompress)
    ok = WriteCoded1bpp(pdev, planes, lines, colorOut);
  else
    ok = WriteRaw1bpp(pdev, planes, lines, colorOut);

  pdev->fPlanesDrawn = 0;
  pdev->cBlockLinesUsed = 0;
  ClearPlanes(pdev, lines);
  if (!ok) return FALSE;
  return EndPageOutput(pdev);
}
