// Source pixels as the blit hooks read them: a 1-bit mask from a source,
// the black-and-white test and the translated 24-bit test.
#include <cstring>

#include "render_core/plane_mode.h"

namespace {

// Reads the pixel values of one source row; small formats go through a
// table of their translated palette.
class SourceReader {
 public:
  // The palette is translated once here, so formats up to 8 bits cost a table read per pixel;
  // wider formats have no table and call the translation for each pixel. The surface must not be
  // null, but its format may be unsupported, which leaves the table empty.
  SourceReader(SURFOBJ* pso, XLATEOBJ* pxlo) : pso_(pso), pxlo_(pxlo) {
    const ULONG n = Entries();
    for (ULONG i = 0; i < n; ++i) table_[i] = Xlate(i);
  }
  // Has to hold before Row or Pixel is used: Pixel treats a format it does not list as 32-bit and
  // would read four bytes a pixel from it.
  bool Supported() const {
    switch (pso_->iBitmapFormat) {
      case BMF_1BPP:
      case BMF_4BPP:
      case BMF_8BPP:
      case BMF_16BPP:
      case BMF_24BPP:
      case BMF_32BPP:
        return pso_->pvScan0 != nullptr;
      default:
        return false;
    }
  }
  const BYTE* Row(LONG y) const {
    return static_cast<const BYTE*>(pso_->pvScan0) + ptrdiff_t(y) * pso_->lDelta;
  }
  // Translated value of pixel x of a row.
  ULONG Pixel(const BYTE* row, LONG x) const {
    switch (pso_->iBitmapFormat) {
      case BMF_1BPP:
        // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
        return table_[(row[x >> 3] >> (7 - (x & 7))) & 1u];
      case BMF_4BPP:
        // Even pixels lie in the high half of the byte, odd ones in the low half.
        return table_[(x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4];
      case BMF_8BPP:
        return table_[row[x]];
      case BMF_16BPP:
        return Xlate(ULONG(row[2 * x]) | ULONG(row[2 * x + 1]) << 8);
      case BMF_24BPP: {
        const BYTE* p = row + 3 * x;
        return Xlate(ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16);
      }
      default: {
        const BYTE* p = row + 4 * x;
        return Xlate(ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24);
      }
    }
  }

 private:
  ULONG Entries() const {
    switch (pso_->iBitmapFormat) {
      case BMF_1BPP:
        return 2;
      case BMF_4BPP:
        return 16;
      case BMF_8BPP:
        return 256;
      default:
        return 0;
    }
  }
  ULONG Xlate(ULONG v) const { return pxlo_ ? XLATEOBJ_iXlate(pxlo_, v) : v; }

  SURFOBJ* pso_;
  XLATEOBJ* pxlo_;
  ULONG table_[256] = {};
};

LONG AbsLong(LONG v) {
  return v < 0 ? -v : v;
}

void CopyOneBitRows(SURFOBJ* psoSrc, SURFOBJ* psoMask, BOOL fInvert) {
  // The shorter of the two strides bounds the copy, so neither row is overrun. Strides may be
  // negative for bottom-up bitmaps, hence the absolute values; the padding bits are copied or
  // inverted along with the pixels.
  const size_t cb = size_t(AbsLong(psoSrc->lDelta) < AbsLong(psoMask->lDelta) ? AbsLong(psoSrc->lDelta)
                                                                              : AbsLong(psoMask->lDelta));
  const LONG rows =
      psoSrc->sizlBitmap.cy < psoMask->sizlBitmap.cy ? psoSrc->sizlBitmap.cy : psoMask->sizlBitmap.cy;
  for (LONG y = 0; y < rows; ++y) {
    const BYTE* s = static_cast<const BYTE*>(psoSrc->pvScan0) + ptrdiff_t(y) * psoSrc->lDelta;
    BYTE* d = static_cast<BYTE*>(psoMask->pvScan0) + ptrdiff_t(y) * psoMask->lDelta;
    if (fInvert)
      for (size_t i = 0; i < cb; ++i) d[i] = BYTE(~s[i]);
    else
      memcpy(d, s, cb);
  }
}

}  // namespace

// Sets a mask bit for each pixel whose translated value is not 0, or with fInvert for each that is
// 0. Only the area common to both bitmaps is written, and missing bits or an unsupported format
// leave the mask as it was.
void BuildSourceMask(SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, BOOL fInvert) {
  if (psoSrc == nullptr || psoMask == nullptr || psoMask->pvScan0 == nullptr || psoSrc->pvScan0 == nullptr)
    return;
  // One-bit rows are copied raw and the translation is not consulted, so the caller has to work a
  // reversed palette into fInvert, as BlitBrushThroughSource does.
  if (psoSrc->iBitmapFormat == BMF_1BPP) {
    CopyOneBitRows(psoSrc, psoMask, fInvert);
    return;
  }
  SourceReader src(psoSrc, pxlo);
  if (!src.Supported()) return;
  const LONG cx =
      psoSrc->sizlBitmap.cx < psoMask->sizlBitmap.cx ? psoSrc->sizlBitmap.cx : psoMask->sizlBitmap.cx;
  const LONG cy =
      psoSrc->sizlBitmap.cy < psoMask->sizlBitmap.cy ? psoSrc->sizlBitmap.cy : psoMask->sizlBitmap.cy;
  for (LONG y = 0; y < cy; ++y) {
    const BYTE* row = src.Row(y);
    BYTE* d = static_cast<BYTE*>(psoMask->pvScan0) + ptrdiff_t(y) * psoMask->lDelta;
    memset(d, 0, size_t((cx + 7) / 8));
    for (LONG x = 0; x < cx; ++x) {
      const bool zero = src.Pixel(row, x) == 0;
      // The row was cleared first, so only set bits need writing. With fInvert a zero pixel gives
      // true == true and sets its bit; without it, a pixel that is not zero gives false == false.
      if (zero == (fInvert != FALSE)) d[x >> 3] |= BYTE(0x80u >> (x & 7));
    }
  }
}

// The first pixel that is neither 0 nor FFFFFF after translation ends the scan. A 32-bit value
// with a nonzero top byte therefore fails too, unless the translation clears that byte. A bitmap
// without pixels passes.
BOOL IsSourceBlackAndWhite(SURFOBJ* psoSrc, XLATEOBJ* pxlo) {
  if (psoSrc == nullptr) return FALSE;
  SourceReader src(psoSrc, pxlo);
  if (!src.Supported()) return FALSE;
  for (LONG y = 0; y < psoSrc->sizlBitmap.cy; ++y) {
    const BYTE* row = src.Row(y);
    for (LONG x = 0; x < psoSrc->sizlBitmap.cx; ++x) {
      const ULONG v = src.Pixel(row, x);
      if (v != 0 && v != 0xFFFFFFu) return FALSE;
    }
  }
  return TRUE;
}

BOOL IsTranslated24BppSource(SURFOBJ* psoSrc, XLATEOBJ* pxlo) {
  if (psoSrc == nullptr || psoSrc->iBitmapFormat != BMF_24BPP || pxlo == nullptr) return FALSE;
  // One probe colour decides. Its three bytes differ, so a swap of red and blue shows up as
  // 0x563412.
  return XLATEOBJ_iXlate(pxlo, 0x123456) != 0x123456;
}
