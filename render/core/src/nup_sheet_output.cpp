// A complete N-up sheet: frame lines and the overlay on the sheet planes,
// then the planes written as raster blocks and the sheet closed.
#include <cstring>

#include "band_internal.h"
#include "band_split_2bpp.h"
#include "render_core/imposition.h"
#include "render_core/overlay.h"

using namespace banding;

namespace {

DWORD SheetOutputLines(const DriverPdev* pdev) {
  DWORD lines = DWORD(pdev->cyRaster);
  if (FineMode(pdev)) lines *= 2;
  if (TwoBit(pdev)) lines *= 4;
  if (Doubled300(pdev)) lines *= 2;
  return lines;
}

void SheetPlanes(DriverPdev* pdev, BYTE* planes[4]) {
  planes[0] = pdev->pPlaneC;
  planes[1] = pdev->pPlaneM;
  planes[2] = pdev->pPlaneY;
  planes[3] = pdev->pPlaneK;
}

// The fine mode's doubled lines are one-bit lines: its frames are the
// one-bit painter's, which draws them two lines thick. Two-bit sheets hold
// each raster line as its low and high one-bit lines.
void DrawFrames(DriverPdev* pdev, DWORD lines) {
  if (CellCount(pdev) <= 1 || pdev->pPlaneK == nullptr) return;
  const LONG pitch = LONG(pdev->cbPlaneLine);
  if (TwoBit(pdev))
    DrawNupFramesSplit2bpp(pdev, pdev->pPlaneK, pitch, LONG(pdev->cxPlane),
                           LONG(lines / kBlockLinesPer2bppLine), 0);
  else if (Doubled300(pdev))
    DrawNupFramesDoubled(pdev, pdev->pPlaneK, pitch, LONG(pdev->cxPlane), LONG(lines), 0);
  else
    DrawNupFrames(pdev, pdev->pPlaneK, pitch, LONG(pdev->cxPlane), LONG(lines), 0);
}

// Compressed: each plane coded in one go; two-bit sheets shorter than the
// page's whole blocks get their missing lines as a coded block of zeros.
BOOL WriteSheetCoded(DriverPdev* pdev, BYTE* const planes[4], DWORD lines) {
  const DWORD pitch = pdev->cbPlaneLine;
  for (DWORD p = FirstPlane(pdev); p < 4; ++p) {
    pdev->cBlockLinesUsed = lines;
    if (!WriteRasterBlock(pdev, RASTER_BLOCK_PLANE(p), nullptr, planes[p], lines * pitch)) return FALSE;
    if (TwoBit(pdev) && lines < pdev->cPageLinesRounded) {
      const DWORD missing = pdev->cPageLinesRounded - lines;
      BYTE* zeros = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(missing) * pitch));
      if (zeros == nullptr) return FALSE;
      pdev->cBlockLinesUsed = missing;
      BOOL ok = WriteRasterBlock(pdev, RASTER_BLOCK_PLANE(p), nullptr, zeros, missing * pitch);
      GlobalFree(zeros);
      if (!ok) return FALSE;
    }
  }
  return TRUE;
}

// Raw: the sheet through the blocks a block at a time; the last, shorter
// piece still goes out as a whole block.
BOOL WriteSheetRaw(DriverPdev* pdev, BYTE* const planes[4], DWORD lines) {
  const DWORD pitch = pdev->cbPlaneLine;
  const DWORD block = pdev->cBlockLines;
  PlaneBlockBuffer* blocks[4];
  Blocks(pdev, blocks);
  for (DWORD y = 0; y < lines; y += block) {
    const DWORD n = lines - y < block ? lines - y : block;
    for (DWORD p = FirstPlane(pdev); p < 4; ++p)
      if (blocks[p]->pBase && planes[p])
        memcpy(blocks[p]->pBase, planes[p] + size_t(y) * pitch, size_t(n) * pitch);
    SetBlockLines(pdev, block);
    if (!WriteAllBlocks(pdev)) return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL OutputNupSheet(DriverPdev* pdev) {
  const DWORD lines = SheetOutputLines(pdev);
  BYTE* planes[4];
  SheetPlanes(pdev, planes);
  if (pdev->pPlaneK == nullptr) return FALSE;
  DrawFrames(pdev, lines);
  RECTL page = {0, 0, pdev->cxRaster, pdev->cyRaster};
  BYTE* targets[4] = {planes[0], planes[1], planes[2], planes[3]};
  if (!ColorJob(pdev)) targets[0] = targets[1] = targets[2] = nullptr;
  OverlayPage(pdev, &page, targets);
  BOOL ok = pdev->fCompress ? WriteSheetCoded(pdev, planes, lines) : WriteSheetRaw(pdev, planes, lines);
  SetBlockLines(pdev, 0);
  for (DWORD p = FirstPlane(pdev); p < 4; ++p)
    if (planes[p]) memset(planes[p], 0, size_t(lines) * pdev->cbPlaneLine);
  BOOL closed = EndPageOutput(pdev);
  return ok && closed;
}
