// Repeating a brush pattern across and down into a new surface.
#include "render_raster/pattern_tile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render_raster/source_turn.h"

namespace {

// Enlarges a pattern bitmap by whole repeats, keeping its pixel format. The source is validated
// and the sizes bounded before two zeroed blocks are allocated, one for the SURFOBJ and one for
// its bits. One band of source height is filled across first, then copied down. The caller owns
// the result and releases it through FreeTiledSurface.
const ULONG kBitsPerPixel[] = {0, 1, 4, 8, 16, 24, 32};

// Pixel x of a 1- or 4-bit row.
unsigned SubBytePixel(const BYTE* row, LONG x, ULONG bpp) {
  if (bpp == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
}

// ORs into the row without clearing, so the target pixel must still be 0; the GPTR allocation
// provides that.
void OrSubBytePixel(BYTE* row, LONG x, ULONG bpp, unsigned v) {
  if (bpp == 1)
    row[x >> 3] |= BYTE(v << (7 - (x & 7)));
  else
    row[x >> 1] |= (x & 1) ? BYTE(v) : BYTE(v << 4);
}

}  // namespace

SURFOBJ* TilePatternSurface(const SURFOBJ* pso, const SIZEL* psizRepeat) {
  if (pso == nullptr || pso->pvScan0 == nullptr) return nullptr;
  if (pso->iBitmapFormat < BMF_1BPP || pso->iBitmapFormat > BMF_32BPP) return nullptr;
  const LONG across = psizRepeat ? psizRepeat->cx : 1, down = psizRepeat ? psizRepeat->cy : 1;
  const LONG pw = pso->sizlBitmap.cx, ph = pso->sizlBitmap.cy;
  if (across < 1 || down < 1 || pw < 1 || ph < 1) return nullptr;
  const int64_t w = int64_t(across) * pw, h = int64_t(down) * ph;
  if (w > 0x100000 || h > 0x100000) return nullptr;
  const LONG stride = PackedStride(pso->iBitmapFormat, LONG(w));
  const uint64_t cb = uint64_t(stride) * uint64_t(h);
  if (stride <= 0 || cb > 0x7FFFFFFFu) return nullptr;

  auto* out = static_cast<SURFOBJ*>(GlobalAlloc(GPTR, sizeof(SURFOBJ)));
  BYTE* bits = out ? static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(cb))) : nullptr;
  if (bits == nullptr) {
    if (out) GlobalFree(out);
    return nullptr;
  }
  *out = *pso;
  // The struct copy above still describes the source's bits, so size, stride and pointers are
  // replaced here.
  out->sizlBitmap = {LONG(w), LONG(h)};
  out->lDelta = stride;
  out->cjBits = ULONG(cb);
  out->pvBits = out->pvScan0 = bits;
  out->fjBitmap |= BMF_TOPDOWN;

  const ULONG bpp = kBitsPerPixel[pso->iBitmapFormat];
  // Copies can start mid-byte: a 3-pixel 4-bit row is 12 bits, so copy 1 begins in the low half of
  // byte 1 and needs the pixel loop.
  const bool wholeBytes = (int64_t(pw) * bpp) % 8 == 0;
  const size_t rowBytes = size_t((int64_t(pw) * bpp) / 8);
  for (LONG y = 0; y < ph; ++y) {
    // Stepping by the signed lDelta reads bottom-up sources top row first.
    const BYTE* src = static_cast<const BYTE*>(pso->pvScan0) + ptrdiff_t(y) * pso->lDelta;
    BYTE* dst = bits + size_t(y) * size_t(stride);
    for (LONG k = 0; k < across; ++k) {
      if (wholeBytes) {
        memcpy(dst + size_t(k) * rowBytes, src, rowBytes);
      } else {
        for (LONG x = 0; x < pw; ++x) OrSubBytePixel(dst, LONG(k) * pw + x, bpp, SubBytePixel(src, x, bpp));
      }
    }
  }
  const size_t block = size_t(stride) * size_t(ph);
  for (LONG k = 1; k < down; ++k) memcpy(bits + block * size_t(k), bits, block);
  return out;
}

// The bits go first, as their pointer lives in the struct.
void FreeTiledSurface(SURFOBJ* pso) {
  if (pso == nullptr) return;
  if (pso->pvBits != nullptr) GlobalFree(pso->pvBits);
  GlobalFree(pso);
}
