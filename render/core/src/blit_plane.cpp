// The plane mode's blit rewrites: two source-chosen ROPs as a masked brush
// blit, and copies out of the device surface.
#include <cstring>
#include <utility>

#include "render_core/draw_hooks.h"
#include "render_core/plane_mode.h"

namespace {

// A 1-bit source whose palette runs (white, black).
bool InvertedOneBit(SURFOBJ* psoSrc, XLATEOBJ* pxlo) {
  // Only bits through a translation can be inverted here: deeper sources are judged by their
  // translated values in BuildSourceMask, and without a translation a set bit counts as white.
  if (psoSrc->iBitmapFormat != BMF_1BPP || pxlo == nullptr) return false;
  return XLATEOBJ_iXlate(pxlo, 0) == 0xFFFFFFu && XLATEOBJ_iXlate(pxlo, 1) == 0;
}

ULONG BitsPerPixel(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

}  // namespace

// Turns the source into a 1-bit mask of the same size, so the source point serves unchanged as the
// mask origin, and passes the blit on as a brush blit. FALSE comes back before anything is drawn
// when the source is empty or the mask cannot be made.
BOOL BlitBrushThroughSource(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                            POINTL* pptlSrc, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (psoSrc == nullptr || psoSrc->sizlBitmap.cx <= 0 || psoSrc->sizlBitmap.cy <= 0) return FALSE;
  HBITMAP hbm = EngCreateBitmap(psoSrc->sizlBitmap, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (hbm == nullptr) return FALSE;
  SURFOBJ* psoMask = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  if (psoMask == nullptr) {
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    return FALSE;
  }
  // ROP B8 takes the brush where the source is 0, so the mask has to be set on zero pixels. An
  // inverted palette flips this again: with B8 and (white, black), set bits are already the black
  // ones and the mask is a plain copy.
  BOOL invert = rop4 == 0xB8B8 ? TRUE : FALSE;
  if (InvertedOneBit(psoSrc, pxlo)) invert = !invert;
  BuildSourceMask(psoSrc, psoMask, pxlo, invert);
  POINTL maskAt = pptlSrc ? *pptlSrc : POINTL{0, 0};
  // Brush where the mask is set, destination elsewhere.
  const BOOL ok =
      DeviceBitBlt(psoTrg, nullptr, psoMask, pco, pxlo, prclTrg, nullptr, &maskAt, pbo, pptlBrush, 0xAAF0);
  // The lock has to be given up before the surface is deleted, also when the blit failed.
  EngUnlockSurface(psoMask);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  return ok;
}

// No device pixels are read back: the clipped rectangle is filled with one bits, which is white in
// a 24-bit destination. A missing or unknown destination and an empty rectangle count as success
// with nothing written.
BOOL CopyFromDeviceSurface(SURFOBJ* psoDest, RECTL* prclDest) {
  if (psoDest == nullptr || psoDest->pvScan0 == nullptr || prclDest == nullptr) return TRUE;
  const ULONG bpp = BitsPerPixel(psoDest->iBitmapFormat);
  if (bpp == 0) return TRUE;
  RECTL r = *prclDest;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > psoDest->sizlBitmap.cx) r.right = psoDest->sizlBitmap.cx;
  if (r.bottom > psoDest->sizlBitmap.cy) r.bottom = psoDest->sizlBitmap.cy;
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  const ULONGLONG bit0 = ULONGLONG(r.left) * bpp, bit1 = ULONGLONG(r.right) * bpp;
  for (LONG y = r.top; y < r.bottom; ++y) {
    BYTE* row = static_cast<BYTE*>(psoDest->pvScan0) + ptrdiff_t(y) * psoDest->lDelta;
    for (ULONGLONG b = bit0; b < bit1;) {
      // Bits before and after the whole bytes are set one at a time, so neighbouring pixels in a
      // shared byte survive. At 4 bits a pixel, columns 1 to 5 are bits 4 to 23: four single bits,
      // then two bytes by memset.
      if ((b & 7) == 0 && bit1 - b >= 8) {
        const ULONGLONG n = (bit1 - b) / 8;
        memset(row + b / 8, 0xFF, size_t(n));
        b += n * 8;
      } else {
        row[b / 8] |= BYTE(0x80u >> (b & 7));
        ++b;
      }
    }
  }
  return TRUE;
}
