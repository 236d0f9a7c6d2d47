// A band of a page without N-up into 1-bit plane blocks: the colour module
// converts and halftones up to a block's worth of lines at a time, the
// overlay is laid on them, and every full block is written.
#include "band_internal.h"
#include "render_core/color_calls.h"
#include "render_core/halftone.h"
#include "render_core/overlay.h"

using namespace banding;

namespace {

// The screens of the job, upright.
HalftoneSet* BandScreens(DriverPdev* pdev) {
  return ColorJob(pdev) ? &pdev->htColor : &pdev->htMono;
}

// Advances the phase y of the job's screens by cLines.
void AdvanceScreenPhase(DriverPdev* pdev, HalftoneSet* set, LONG cLines) {
  for (DWORD i = ColorJob(pdev) ? 0 : 3; i < 4; ++i) {
    HalftoneScreen& s = set->screen[i];
    if (s.cy != 0) s.yPhase = (s.yPhase + DWORD(cLines) % s.cy) % s.cy;
  }
}

void AdvanceBlocks(DriverPdev* pdev, LONG cLines) {
  PlaneBlockBuffer* blocks[4];
  Blocks(pdev, blocks);
  for (DWORD plane = FirstPlane(pdev); plane <= PLANE_BLACK; ++plane) {
    blocks[plane]->pWrite += size_t(cLines) * pdev->cbPlaneLine;
    blocks[plane]->cbUsed += DWORD(cLines) * pdev->cbPlaneLine;
  }
  pdev->cBlockLinesUsed += DWORD(cLines);
}

// One piece: B source lines from pSrc into A output lines of the blocks.
DWORD ConvertPiece(DriverPdev* pdev, const BandSource& src, const BYTE* pSrc, LONG cSrcLines, LONG cOutLines,
                   LONG xShift, LONG cxOut, HalftoneSet* screens) {
  BITMAPINFOHEADER bih;
  MakeBandBitmapHeader(src.cx, cSrcLines, &bih);
  bih.biSizeImage = DWORD(cSrcLines) * DWORD(src.cbStride);
  RECTL rclSrc = {0, 0, src.cx, cSrcLines};
  RECTL rclDst = {xShift, 0, xShift + cxOut, cOutLines};
  OutputPlaneSet planes = {};
  planes.cx = pdev->cxPlane;
  planes.cLines = DWORD(cOutLines);
  planes.cbLine = pdev->cbPlaneLine;
  planes.cPlanes = ColorJob(pdev) ? 4 : 1;
  planes.cBitsPerPixel = 1;
  if (ColorJob(pdev)) {
    planes.pPlane[0] = pdev->blockC.pWrite;
    planes.pPlane[1] = pdev->blockM.pWrite;
    planes.pPlane[2] = pdev->blockY.pWrite;
  }
  planes.pPlane[3] = pdev->blockK.pWrite;
  return StretchToPlanes(pdev, pdev->ahTransform[0], pSrc, &bih, &rclSrc, &rclDst, &planes, &rclDst, screens);
}

}  // namespace

BOOL ConvertBandToPlanes(DriverPdev* pdev, SURFOBJ* psoBand) {
  if (pdev->ahTransform[0] == nullptr) return TRUE;
  BandSource src;
  if (!FetchBandSource(pdev, psoBand, &src)) return FALSE;
  const LONG scale = LineScale(pdev);
  const LONG xShift = pdev->xBindingShift * WidthScale(pdev);
  const LONG cxOut = src.cx * WidthScale(pdev);
  HalftoneSet* screens = BandScreens(pdev);
  BOOL ok = TRUE;

  if (pdev->cDoneUnits == 0) {
    ok = EmitTopMargin(pdev, pdev->yBindingShift * scale);
    SetHalftonePhase(screens, xShift, pdev->yBindingShift * scale);
  }
  LONG outLeft = src.cLines * scale;
  const BYTE* pSrc = src.pBits;
  while (ok && outLeft > 0) {
    LONG a = LONG(pdev->cBlockLines) - LONG(pdev->cBlockLinesUsed);
    if (a > outLeft) a = outLeft;
    if (scale == 2) a &= ~1L;  // whole source lines
    if (a <= 0) {
      ok = FALSE;
      break;
    }
    const LONG b = a / scale;
    const DWORD r = ConvertPiece(pdev, src, pSrc, b, a, xShift, cxOut, screens);
    if (!ModuleOk(r)) {
      ok = FALSE;
      break;
    }
    BYTE* targets[4] = {pdev->blockC.pWrite, pdev->blockM.pWrite, pdev->blockY.pWrite, pdev->blockK.pWrite};
    if (!ColorJob(pdev)) targets[0] = targets[1] = targets[2] = nullptr;
    OverlayBand(pdev, LONG(pdev->cBandLinesDone), LONG(pdev->cBandLinesDone) + b, cxOut, targets);
    pdev->cBandLinesDone += DWORD(b);
    AdvanceScreenPhase(pdev, screens, a);
    AdvanceBlocks(pdev, a);
    pSrc += size_t(b) * size_t(src.cbStride);
    outLeft -= a;
    if (pdev->cBlockLinesUsed >= pdev->cBlockLines) {
      ok = WriteAllBlocks(pdev);
      SetBlockLines(pdev, 0);
    }
  }
  ReleaseBandSource(pdev, &src);
  if (ok && src.bLast) return EndPageOutput(pdev);
  return ok;
}
