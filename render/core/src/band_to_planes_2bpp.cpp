// A band of a two-bit page without N-up: converted in pieces of at most a
// block's worth of lines into 2-bit scratch lines, each line split into the
// block layout, and the blocks written after every piece.
#include <cstring>

#include "band_internal.h"
#include "band_split_2bpp.h"
#include "render_core/color_calls.h"
#include "render_core/halftone.h"
#include "render_core/overlay.h"

using namespace banding;

namespace {

// Scratch line of 2-bit pixels for a plane.
DWORD Line2Bytes(const DriverPdev* pdev) {
  return pdev->cbPlaneLine * 2;
}

BYTE* ScratchPlane(DriverPdev* pdev, DWORD plane) {
  return pdev->pBandWork1 + size_t(plane) * kLinesPer2bppPiece * Line2Bytes(pdev);
}

DWORD ConvertPiece2bpp(DriverPdev* pdev, const BandSource& src, const BYTE* pSrc, LONG cLines, LONG xShift,
                       LONG cxOut, HalftoneSet* screens) {
  memset(pdev->pBandWork1, 0, BandWorkSize(pdev));
  BITMAPINFOHEADER bih;
  MakeBandBitmapHeader(src.cx, cLines, &bih);
  bih.biSizeImage = DWORD(cLines) * DWORD(src.cbStride);
  RECTL rclSrc = {0, 0, src.cx, cLines};
  RECTL rclDst = {xShift, 0, xShift + cxOut, cLines};
  OutputPlaneSet planes = {};
  planes.cx = pdev->cxPlane;
  planes.cLines = DWORD(cLines);
  planes.cbLine = Line2Bytes(pdev);
  planes.cPlanes = ColorJob(pdev) ? 4 : 1;
  planes.cBitsPerPixel = 2;
  for (DWORD p = FirstPlane(pdev); p < 4; ++p) planes.pPlane[p] = ScratchPlane(pdev, p);
  return StretchToPlanes(pdev, pdev->ahTransform[0], pSrc, &bih, &rclSrc, &rclDst, &planes, &rclDst, screens);
}

// Copies the inked planes' lines into the blocks from block line first.
void SplitIntoBlocks(DriverPdev* pdev, DWORD ink, LONG cLines, DWORD first, LONG x0, LONG x1) {
  PlaneBlockBuffer* blocks[4];
  Blocks(pdev, blocks);
  const DWORD pitch = pdev->cbPlaneLine;
  for (DWORD p = FirstPlane(pdev); p < 4; ++p) {
    if ((ink & (2u << p)) == 0 || blocks[p]->pBase == nullptr) continue;
    const BYTE* line = ScratchPlane(pdev, p);
    for (LONG i = 0; i < cLines; ++i, line += Line2Bytes(pdev)) {
      BYTE* low = blocks[p]->pBase + size_t(first + DWORD(i) * kBlockLinesPer2bppLine) * pitch;
      Split2bppLine(line, Line2Bytes(pdev), low, low + pitch, x0, x1);
    }
  }
}

// The overlay's part in the piece's lines, which start the blocks.
void LayOverlay(DriverPdev* pdev, LONG cLines, LONG cxOut) {
  BYTE* targets[4] = {pdev->blockC.pBase, pdev->blockM.pBase, pdev->blockY.pBase, pdev->blockK.pBase};
  if (!ColorJob(pdev)) targets[0] = targets[1] = targets[2] = nullptr;
  const LONG first = LONG(pdev->cBandLinesDone);
  OverlayBand(pdev, first, first + cLines, cxOut, targets);
  pdev->cBandLinesDone += DWORD(cLines);
}

}  // namespace

BOOL ConvertBandToPlanes2bpp(DriverPdev* pdev, SURFOBJ* psoBand) {
  if (pdev->ahTransform[0] == nullptr) return TRUE;
  if (pdev->pBandWork1 == nullptr) return FALSE;
  BandSource src;
  if (!FetchBandSource(pdev, psoBand, &src)) return FALSE;
  const LONG xShift = pdev->xBindingShift;
  const LONG cxOut = src.cx;
  HalftoneSet* screens = ColorJob(pdev) ? &pdev->htColor : &pdev->htMono;
  const DWORD block = pdev->cBlockLines;
  BOOL ok = TRUE;
  // The running line count of the page's blocks, modulo a block.
  DWORD total = pdev->cBlockLinesUsed;

  if (pdev->cDoneUnits == 0) {
    LONG margin = pdev->yBindingShift;
    for (; ok && margin >= LONG(kLinesPer2bppPiece); margin -= LONG(kLinesPer2bppPiece)) {
      SetBlockLines(pdev, block);
      ok = WriteAllBlocks(pdev);
    }
    if (ok && margin > 0) {
      SetBlockLines(pdev, DWORD(margin) * kBlockLinesPer2bppLine);
      ok = WriteAllBlocks(pdev);
    }
    total = DWORD(margin > 0 ? margin : 0) * kBlockLinesPer2bppLine % block;
    pdev->cBandLinesDone2 += DWORD(margin > 0 ? margin : 0);
  }
  SetHalftonePhase(screens, VerticalBands(pdev) ? pdev->yBandOrigin : pdev->xBandOrigin,
                   LONG(pdev->cBandLinesDone2));

  const BYTE* pSrc = src.pBits;
  for (LONG left = src.cLines; ok && left > 0;) {
    const LONG n = left < LONG(kLinesPer2bppPiece) ? left : LONG(kLinesPer2bppPiece);
    const DWORD r = ConvertPiece2bpp(pdev, src, pSrc, n, xShift, cxOut, screens);
    if (!ModuleOk(r)) {
      ok = FALSE;
      break;
    }
    SplitIntoBlocks(pdev, InkBits(r), n, 0, xShift, xShift + cxOut);
    pdev->fInkPlanes |= InkBits(r);
    LayOverlay(pdev, n, cxOut);
    SetBlockLines(pdev, DWORD(n) * kBlockLinesPer2bppLine);
    ok = WriteAllBlocks(pdev);
    total = (total + DWORD(n) * kBlockLinesPer2bppLine) % block;
    // Later pieces carry on the screens where this one ended.
    for (HalftoneScreen& s : screens->screen)
      if (s.cy != 0) s.yPhase = (s.yPhase + DWORD(n) % s.cy) % s.cy;
    pSrc += size_t(n) * size_t(src.cbStride);
    left -= n;
  }
  pdev->cBandLinesDone2 += DWORD(src.cLines);
  SetBlockLines(pdev, 0);
  pdev->cBlockLinesUsed = total;
  ReleaseBandSource(pdev, &src);
  if (ok && src.bLast) return EndPageOutput(pdev);
  return ok;
}
