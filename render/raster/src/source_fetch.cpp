// Source pixels of any format read as 24-bit rows.
#include <cstddef>
#include <cstdint>

#include "render_raster/source_turn.h"

namespace {

// Copies a rectangle of source pixels into 24-bit rows, low byte first. FetchSourceRgb reads each
// pixel through ReadPixel, passes it through the colour translation if there is one, and stores
// the low three bytes.
ULONG ReadPixel(const BYTE* row, LONG x, ULONG bpp) {
  switch (bpp) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8:
      return row[x];
    case 16: {
      const BYTE* p = row + 2 * ptrdiff_t(x);
      return ULONG(p[0]) | ULONG(p[1]) << 8;
    }
    case 24: {
      const BYTE* p = row + 3 * ptrdiff_t(x);
      return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16;
    }
    default: {
      const BYTE* p = row + 4 * ptrdiff_t(x);
      return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
    }
  }
}

}  // namespace

void FetchSourceRgb(const SURFOBJ* pso, BYTE* pOut, XLATEOBJ* pxlo, const POINTL* pptlSrc,
                    ULONG cBitsPerPixel, const SIZEL* psize) {
  if (pso == nullptr || pOut == nullptr || pptlSrc == nullptr || psize == nullptr) return;
  // Output rows are padded to four bytes: 5 pixels take 15 bytes and a stride of 16. The pad byte
  // is not written.
  const ptrdiff_t outStride = (3 * ptrdiff_t(psize->cx) + 3) & ~ptrdiff_t(3);
  // lDelta is signed, so a bottom-up bitmap is walked with the same additions.
  const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + ptrdiff_t(pptlSrc->y) * pso->lDelta;
  for (LONG r = 0; r < psize->cy; ++r, row += pso->lDelta, pOut += outStride) {
    BYTE* q = pOut;
    for (LONG i = 0; i < psize->cx; ++i, q += 3) {
      ULONG v = ReadPixel(row, pptlSrc->x + i, cBitsPerPixel);
      if (pxlo != nullptr) v = XLATEOBJ_iXlate(pxlo, v);
      q[0] = BYTE(v);
      q[1] = BYTE(v >> 8);
      q[2] = BYTE(v >> 16);
    }
  }
}
