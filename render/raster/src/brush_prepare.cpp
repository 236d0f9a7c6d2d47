// Preparing brush patterns and masks: scale, turn, phase, replicate.
#include "render_raster/brush_prepare.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "render_core/brush.h"
#include "render_core/driver_pdev.h"
#include "render_raster/source_turn.h"

namespace {

// Turns a brush's pattern or mask into a new surface at device scale, turned with the page and
// shifted so that its tiling starts at the brush origin. PrepareBrushPattern and PrepareBrushMask
// both go through Prepare, which keeps the two aligned pixel for pixel. Prepare gets the turned
// bits first, works out the phase in scaled pixels, then fills one period by sampling. If it
// cannot make new bits it returns a description that still points at the brush's own, and
// FreePreparedSurface recognises that case by address.
const ULONG kBitsPerPixel[] = {0, 1, 4, 8, 16, 24, 32};
constexpr WORD kJobOptionBit = 0x0008;  // DRVESC_SET_JOB_OPTION

struct Scale {
  // Output pixels per pattern pixel, d across and v down.
  LONG d, v;
};

Scale ScaleOf(const DriverPdev* pdev, bool hatch) {
  LONG d = 1;
  if (!hatch) {
    d = pdev->devmode.UDfHbrMode > 0 ? pdev->devmode.UDfHbrMode : 1;
    // The division is whole: 600 gives 2 and 1200 gives 4. With UDfHbrMode 2 at 600 and the option
    // bit clear, d is 4, and RESMODE_600_FINE then raises v alone to 8.
    if ((pdev->devmode.wJobOption & kJobOptionBit) == 0 && pdev->wResolution >= 300)
      d *= pdev->wResolution / 300;
  }
  Scale s{d, d};
  if (pdev->wResMode & RESMODE_300_DOUBLED) {
    s.d *= 2;
    s.v *= 2;
  } else if (pdev->wResMode & RESMODE_600_FINE) {
    s.v *= 2;
  }
  return s;
}

LONG Mod(int64_t a, int64_t m) {
  // The % operator keeps the sign of a, so a negative remainder is lifted into range: Mod(-3, 8)
  // is 5.
  const int64_t r = a % m;
  return LONG(r < 0 ? r + m : r);
}

// m - ((m - r) mod m), 0 for a remainder of 0.
LONG Back(int64_t a, int64_t m) {
  // This is the distance up to the next multiple of m: Back(3, 8) is 5 and Back(8, 8) is 0.
  const LONG r = Mod(a, m);
  return r == 0 ? 0 : LONG(m - r);
}

unsigned GetPixel(const BYTE* row, LONG x, ULONG bpp) {
  if (bpp == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  if (bpp == 4) return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
  return 0;
}

// Bits are only ever set, never cleared, so the target row must start out zeroed.
void OrPixel(BYTE* row, LONG x, ULONG bpp, unsigned v) {
  if (bpp == 1)
    row[x >> 3] |= BYTE(v << (7 - (x & 7)));
  else
    row[x >> 1] |= (x & 1) ? BYTE(v) : BYTE(v << 4);
}

SURFOBJ* NewDescription(const SURFOBJ& from) {
  auto* so = static_cast<SURFOBJ*>(GlobalAlloc(GPTR, sizeof(SURFOBJ)));
  // The copy is shallow: its bits still belong to the surface it was taken from.
  if (so != nullptr) *so = from;
  return so;
}

// The own pattern or mask, scaled, turned and phased into new bits.
SURFOBJ* Prepare(DriverPdev* pdev, const SURFOBJ& own, bool hatch, const POINTL* origin) {
  SURFOBJ* out = NewDescription(own);
  if (out == nullptr) return nullptr;
  const ULONG fmt = own.iBitmapFormat;
  // An unsupported format or an empty surface comes back as the plain description, neither scaled
  // nor turned.
  if (fmt < BMF_1BPP || fmt > BMF_32BPP || own.pvScan0 == nullptr || own.sizlBitmap.cx < 1 ||
      own.sizlBitmap.cy < 1)
    return out;
  const ULONG bpp = kBitsPerPixel[fmt];
  const Scale s = ScaleOf(pdev, hatch);
  const TurnKind kind = SourceTurnKind(pdev);
  const bool quarter = kind == TURN_CW90 || kind == TURN_CCW90;

  // The turned pattern: m x n pixels, rows of `stride` from `bits`.
  const RECTL all{0, 0, own.sizlBitmap.cx, own.sizlBitmap.cy};
  LONG stride = own.lDelta;
  const BYTE* bits = static_cast<const BYTE*>(own.pvScan0);
  BYTE* turned = kind == TURN_NONE ? nullptr : RotateSourceBitmap(pdev, &own, &all, &stride);
  LONG m = own.sizlBitmap.cx, n = own.sizlBitmap.cy;
  if (turned != nullptr) {
    bits = turned;
    if (quarter) m = own.sizlBitmap.cy, n = own.sizlBitmap.cx;
  } else {
    // The rotation was handed the address of stride, so the original value is restored before the
    // unturned bits are read.
    stride = own.lDelta;
  }

  int64_t u = origin ? origin->x : 0, o = origin ? origin->y : 0;
  if (quarter) std::swap(u, o);
  const int64_t W = int64_t(s.d) * m, Hh = int64_t(s.v) * n;
  // The phase is the pattern pixel under output pixel 0, in scaled units. With m = 8, u = 3 and d
  // = 2, cx is 2 * 5 = 10, so pattern pixel 0 lands at X = 6, which is u * d.
  int64_t cx = int64_t(s.d) * Mod(m - Mod(u, m), m), ry = int64_t(s.v) * Mod(n - Mod(o, n), n);
  switch (kind) {
    case TURN_CW90:
      // Columns run against the page's y here as they do against its x on
      // the half turn, so the column phase is taken from the far end.
      cx = Back(cx + pdev->cyPageArea, W);
      ry = Mod(ry, Hh);
      break;
    case TURN_HALF:
      // On the half turn both axes run backwards, so both phases are measured from the far page
      // edges.
      cx = Back(cx + pdev->cxPageArea, W);
      ry = Back(ry + pdev->cyPageArea, Hh);
      break;
    case TURN_CCW90:
      cx = Mod(cx, W);
      ry = Back(ry + pdev->cxPageArea, Hh);
      break;
    default:
      cx = Mod(cx, W);
      ry = Mod(ry, Hh);
      break;
  }

  // The limits on width, height and byte count keep the narrowing casts in range; a stride of 0
  // means no new bits are made.
  const LONG outStride = W <= 0x100000 ? PackedStride(fmt, LONG(W)) : 0;
  const uint64_t cb = uint64_t(outStride) * uint64_t(Hh);
  BYTE* dst = outStride > 0 && Hh <= 0x100000 && cb <= 0x7FFFFFFFu
                  ? static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(cb)))
                  : nullptr;
  if (dst != nullptr) {
    const LONG bytesPx = LONG(bpp / 8);
    for (int64_t Y = 0; Y < Hh; ++Y) {
      const BYTE* srcRow = bits + ptrdiff_t((Y + ry) % Hh / s.v) * stride;
      BYTE* row = dst + size_t(Y) * size_t(outStride);
      for (int64_t X = 0; X < W; ++X) {
        // Dividing after the wrap repeats each pattern pixel d times. With W = 16, cx = 10 and d =
        // 2, X = 0 and 1 read pixel 5, and X = 6 and 7 read pixel 0.
        const LONG sx = LONG((X + cx) % W / s.d);
        if (bytesPx > 0)
          memcpy(row + X * bytesPx, srcRow + ptrdiff_t(sx) * bytesPx, size_t(bytesPx));
        else
          OrPixel(row, LONG(X), bpp, GetPixel(srcRow, sx, bpp));
      }
    }
    // The description changes only once the new bits exist, so size, stride and pointer always
    // agree.
    out->sizlBitmap = {LONG(W), LONG(Hh)};
    out->lDelta = outStride;
    out->cjBits = ULONG(cb);
    out->pvBits = out->pvScan0 = dst;
    out->fjBitmap |= BMF_TOPDOWN;
  }
  // The turned copy may lie in the pdev's work buffer, which is not freed here.
  if (turned != nullptr && turned != pdev->pWork) GlobalFree(turned);
  return out;
}

BYTE* OwnPatternBits(const RealizedBrush* brush) {
  // The pattern rows follow directly behind the RealizedBrush structure in the same block.
  return reinterpret_cast<BYTE*>(const_cast<RealizedBrush*>(brush)) + sizeof(RealizedBrush);
}

}  // namespace

SURFOBJ* PrepareBrushPattern(DriverPdev* pdev, const RealizedBrush* pBrush, const POINTL* pptlOrigin) {
  if (pdev == nullptr || pBrush == nullptr || pBrush->cxPattern == 0 || pBrush->cyPattern == 0)
    return nullptr;
  SURFOBJ own{};
  // Supplies the remaining fields; size, format, stride, flags and bits are then set from the
  // brush itself.
  if (pBrush->psoPattern != nullptr) own = *pBrush->psoPattern;
  own.sizlBitmap = {LONG(pBrush->cxPattern), LONG(pBrush->cyPattern)};
  own.iBitmapFormat = pBrush->iPatternFormat;
  own.lDelta = LONG(pBrush->cbPatternRow);
  own.cjBits = pBrush->cbPatternRow * pBrush->cyPattern;
  own.pvBits = own.pvScan0 = OwnPatternBits(pBrush);
  own.fjBitmap = USHORT(pBrush->fPatternFlags);
  const bool hatch = pBrush->dwColor < 6;  // HS_HORIZONTAL .. HS_DIAGCROSS
  return Prepare(pdev, own, hatch, pptlOrigin);
}

SURFOBJ* PrepareBrushMask(DriverPdev* pdev, const RealizedBrush* pBrush, const POINTL* pptlOrigin) {
  if (pdev == nullptr || pBrush == nullptr || pBrush->psoMask == nullptr) return nullptr;
  return Prepare(pdev, *pBrush->psoMask, pBrush->dwColor < 6, pptlOrigin);
}

void FreePreparedSurface(const RealizedBrush* pBrush, SURFOBJ* pso) {
  if (pso == nullptr) return;
  const bool own =
      pBrush != nullptr && (pso->pvBits == OwnPatternBits(pBrush) ||
                            (pBrush->psoMask != nullptr && pso->pvBits == pBrush->psoMask->pvBits) ||
                            (pBrush->psoPattern != nullptr && pso->pvBits == pBrush->psoPattern->pvBits));
  // Bits that belong to the brush are left alone and only the description is freed.
  if (!own && pso->pvBits != nullptr) GlobalFree(pso->pvBits);
  GlobalFree(pso);
}
