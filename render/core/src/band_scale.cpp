// Driver scaling of a band: nearest-pixel resampling on the whole page's
// grid, so that bands meet without a seam whatever their height.
#include "band_scale.h"

#include <cstring>

#include "render_core/imposition.h"
#include "render_raster/source_turn.h"

namespace banding {

LONG FirstScaledPixel(LONG s, LONG cSrc, LONG cDst) {
  // (2j + 1) cSrc >= 2 cDst s
  const LONGLONG num = 2 * LONGLONG(cDst) * s - cSrc;
  if (num <= 0) return 0;
  const LONGLONG j = (num + 2 * LONGLONG(cSrc) - 1) / (2 * LONGLONG(cSrc));
  return j > cDst ? cDst : LONG(j);
}

namespace {

// Source indices of the output pixels [first, first + n) of an axis,
// relative to the band's own first source pixel.
BOOL AxisMap(LONG first, LONG n, LONG cSrc, LONG cDst, LONG bandStart, LONG bandLimit, LONG** ppMap) {
  *ppMap = static_cast<LONG*>(GlobalAlloc(GPTR, SIZE_T(n > 0 ? n : 1) * sizeof(LONG)));
  if (*ppMap == nullptr) return FALSE;
  for (LONG i = 0; i < n; ++i) {
    LONG s = ScaledSourcePixel(first + i, cSrc, cDst) - bandStart;
    if (s < 0) s = 0;
    if (s >= bandLimit) s = bandLimit - 1;
    (*ppMap)[i] = s;
  }
  return TRUE;
}

// Nearest-pixel copy of the band bitmap through the two axis maps.
void Resample(const SURFOBJ* pso, const LONG* xMap, LONG cx, const LONG* yMap, LONG cy, BYTE* out,
              LONG stride) {
  const BYTE* bits = static_cast<const BYTE*>(pso->pvScan0);
  for (LONG y = 0; y < cy; ++y) {
    const BYTE* row = bits + LONGLONG(yMap[y]) * pso->lDelta;
    BYTE* d = out + LONGLONG(y) * stride;
    for (LONG x = 0; x < cx; ++x, d += 3) memcpy(d, row + 3 * LONGLONG(xMap[x]), 3);
  }
}

// The band's lines of the natural page, as the unscaled fetch counts them.
LONG BandLines(const DriverPdev* pdev, bool* pbLast) {
  const LONG extent = PageExtent(pdev);
  const LONG done = LONG(pdev->cDoneUnits) * 8;
  LONG lines = LONG(pdev->cBandUnits) * 8;
  *pbLast = false;
  if (done + lines >= extent) {
    lines = extent - done;
    *pbLast = true;
  }
  return lines < 0 ? 0 : lines;
}

}  // namespace

BOOL FetchScaledBand(DriverPdev* pdev, SURFOBJ* psoBand, ScaledBand* out) {
  memset(out, 0, sizeof *out);
  bool last = false;
  const LONG lines = BandLines(pdev, &last);
  out->src.bLast = last;
  if (lines == 0) return TRUE;
  if (psoBand == nullptr || psoBand->pvScan0 == nullptr || psoBand->lDelta <= 0 ||
      psoBand->iBitmapFormat != BMF_24BPP)
    return FALSE;

  // Along the bands and across them, from the natural page to the sheet's.
  const bool vertical = VerticalBands(pdev);
  const LONG alongSrc = PageExtent(pdev), alongDst = vertical ? pdev->cxNupPage : pdev->cyNupPage;
  const LONG acrossSrc = vertical ? pdev->cyLogical : pdev->cxLogical;
  const LONG acrossDst = vertical ? pdev->cyNupPage : pdev->cxNupPage;
  if (alongSrc <= 0 || alongDst <= 0 || acrossSrc <= 0 || acrossDst <= 0) return FALSE;
  const LONG start = vertical ? pdev->xBandOrigin : pdev->yBandOrigin;
  const LONG d0 = FirstScaledPixel(start, alongSrc, alongDst);
  const LONG d1 = FirstScaledPixel(start + lines, alongSrc, alongDst);
  if (d1 <= d0) return TRUE;  // no sheet pixel falls in this band

  const LONG cx = vertical ? d1 - d0 : acrossDst, cy = vertical ? acrossDst : d1 - d0;
  const LONG bandCx = vertical ? lines : psoBand->sizlBitmap.cx;
  const LONG bandCy = vertical ? psoBand->sizlBitmap.cy : lines;
  LONG *xMap = nullptr, *yMap = nullptr;
  BOOL ok = vertical ? AxisMap(d0, cx, alongSrc, alongDst, start, bandCx, &xMap) &&
                           AxisMap(0, cy, acrossSrc, acrossDst, 0, bandCy, &yMap)
                     : AxisMap(0, cx, acrossSrc, acrossDst, 0, bandCx, &xMap) &&
                           AxisMap(d0, cy, alongSrc, alongDst, start, bandCy, &yMap);
  const LONG stride = (cx * 3 + 3) & ~3;
  if (ok) {
    out->pScaled = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(stride) * SIZE_T(cy)));
    ok = out->pScaled != nullptr;
  }
  if (ok) Resample(psoBand, xMap, cx, yMap, cy, out->pScaled, stride);
  if (xMap) GlobalFree(xMap);
  if (yMap) GlobalFree(yMap);
  if (!ok) return FALSE;
  out->rclPage = vertical ? RECTL{d0, 0, d1, acrossDst} : RECTL{0, d0, acrossDst, d1};

  // Turned like the page; a quarter turn makes each column a row.
  SURFOBJ scaled = {};
  scaled.sizlBitmap = {cx, cy};
  scaled.pvBits = scaled.pvScan0 = out->pScaled;
  scaled.lDelta = stride;
  scaled.cjBits = ULONG(stride) * ULONG(cy);
  scaled.iBitmapFormat = BMF_24BPP;
  RECTL all = {0, 0, cx, cy};
  const TurnKind kind = SourceTurnKind(pdev);
  LONG turnedStride = 0;
  BYTE* turned = RotateSourceBitmap(pdev, &scaled, &all, &turnedStride);
  if (kind != TURN_NONE && turned == nullptr) {
    ReleaseScaledBand(pdev, out);
    return FALSE;
  }
  const bool quarter = kind == TURN_CW90 || kind == TURN_CCW90;
  out->src.cx = quarter ? cy : cx;
  out->src.cLines = quarter ? cx : cy;
  if (turned == nullptr) {
    out->src.pBits = out->pScaled;
    out->src.cbStride = stride;
  } else {
    out->src.pBits = turned;
    out->src.cbStride = turnedStride;
    if (turned != pdev->pWork) out->src.pOwned = turned;
  }
  return TRUE;
}

void ReleaseScaledBand(DriverPdev* pdev, ScaledBand* band) {
  ReleaseBandSource(pdev, &band->src);
  if (band->pScaled) GlobalFree(band->pScaled);
  band->pScaled = nullptr;
}

}  // namespace banding
