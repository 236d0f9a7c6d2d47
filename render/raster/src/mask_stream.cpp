// The ROP4 mask of an engine, fetched for the mapped rectangle and
// described as one mask bit per plane bit.
#include "render_raster/engine_kind.h"
#include "render_raster/mask_fetch.h"
#include "render_raster/rop_engine.h"

namespace {

bool Doubled300(const DriverPdev* pdev) {
  return pdev->wResolution == 300 && (pdev->wResMode & RESMODE_300_DOUBLED) != 0;
}

LONG AbsLong(LONG v) {
  return v < 0 ? -v : v;
}

}  // namespace

bool FetchMaskStream1bpp(DriverPdev* pdev, SURFOBJ* psoMask, POINTL org, const RECTL& sheet, MaskStream* ms,
                         BYTE** owned) {
  LONG stride = 0;
  POINTL pos = org;
  BYTE* bits;
  LONG bitsPerPixel = 1;
  *ms = MaskStream{};
  if (Doubled300(pdev)) {
    // The doubling fetch halves the sheet rectangle itself.
    bits = FetchMaskBitsDoubled(pdev, psoMask, &stride, &pos, &sheet);
    bitsPerPixel = 2;
    ms->rowShift = 1;
  } else if ((pdev->wResMode & RESMODE_600_FINE) != 0) {
    const RECTL half = {sheet.left, sheet.top / 2, sheet.right, sheet.bottom / 2};
    bits = FetchMaskBits(pdev, psoMask, &stride, &pos, &half);
    ms->rowShift = 1;
  } else {
    bits = FetchMaskBits(pdev, psoMask, &stride, &pos, &sheet);
  }
  if (bits == nullptr) return false;
  *owned = bits != psoMask->pvScan0 ? bits : nullptr;
  ms->row0 = bits + ptrdiff_t(pos.y) * stride;
  ms->lStride = stride;
  ms->cbRow = AbsLong(stride);
  ms->xBit = pos.x * bitsPerPixel;
  return true;
}

bool FetchMaskStream2bpp(DriverPdev* pdev, SURFOBJ* psoMask, POINTL org, const RECTL& sheet, MaskStream* ms,
                         BYTE** owned) {
  // Two-bit planes have no doubling: the rectangle is doubled here so the
  // doubling fetch, which halves it, works on the sheet rectangle itself.
  const RECTL twice = {2 * sheet.left, 2 * sheet.top, 2 * sheet.right, 2 * sheet.bottom};
  LONG stride = 0;
  POINTL pos = org;
  *ms = MaskStream{};
  BYTE* bits = FetchMaskBitsDoubled(pdev, psoMask, &stride, &pos, &twice);
  if (bits == nullptr) return false;
  *owned = bits != psoMask->pvScan0 ? bits : nullptr;
  ms->row0 = bits + ptrdiff_t(pos.y) * stride;
  ms->lStride = stride;
  ms->cbRow = AbsLong(stride);
  ms->xBit = 2 * pos.x;
  return true;
}
