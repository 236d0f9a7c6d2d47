// The ROP4 mask of an engine, fetched for the mapped rectangle and
// described as one mask bit per plane bit.
#include <algorithm>
#include <cstdint>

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

// The stream's rows from buffer row y on, a row every stride bytes, from
// bit x * bitsPerPixel of a row on. A start off the buffer (a position far
// off the mask, before its first row or pixel or past its last row) reads
// as empty rows; bits past a row's end read as 0 wherever they start, so a
// far start is kept at the row's end and overflows nothing.
void SetRows(MaskStream* ms, BYTE* bits, LONG stride, LONG y, LONG rows, LONG x, int bitsPerPixel) {
  const int64_t bit = int64_t(x) * bitsPerPixel;
  const bool inside = y >= 0 && y <= rows && bit >= 0;
  ms->row0 = inside ? bits + ptrdiff_t(y) * stride : bits;
  ms->lStride = stride;
  ms->cbRow = inside ? AbsLong(stride) : 0;
  ms->xBit = LONG(std::min<int64_t>(inside ? bit : 0, int64_t(ms->cbRow) * 8));
}

LONG Twice(LONG v) {
  return LONG(std::clamp<int64_t>(2 * int64_t(v), INT32_MIN, INT32_MAX));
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
  SetRows(ms, bits, stride, pos.y, psoMask->sizlBitmap.cy, pos.x, bitsPerPixel);
  return true;
}

bool FetchMaskStream2bpp(DriverPdev* pdev, SURFOBJ* psoMask, POINTL org, const RECTL& sheet, MaskStream* ms,
                         BYTE** owned) {
  // Two-bit planes have no doubling: the rectangle is doubled here so the
  // doubling fetch, which halves it, works on the sheet rectangle itself.
  const RECTL twice = {Twice(sheet.left), Twice(sheet.top), Twice(sheet.right), Twice(sheet.bottom)};
  LONG stride = 0;
  POINTL pos = org;
  *ms = MaskStream{};
  BYTE* bits = FetchMaskBitsDoubled(pdev, psoMask, &stride, &pos, &twice);
  if (bits == nullptr) return false;
  *owned = bits != psoMask->pvScan0 ? bits : nullptr;
  SetRows(ms, bits, stride, pos.y, psoMask->sizlBitmap.cy, pos.x, 2);
  return true;
}
