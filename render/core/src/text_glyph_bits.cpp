// The text mask: its column span, glyph images ORed into it at any bit
// alignment, and the opaque rectangle's ROP from the text's mix.
#include "render_core/plane_mode.h"

namespace {

LONG MaxOf(LONG a, LONG b) {
  return a > b ? a : b;
}
LONG MinOf(LONG a, LONG b) {
  return a < b ? a : b;
}

// Bits q .. q + 7 of a row of n bytes, most significant first; bits outside
// the row read as 0.
unsigned FetchByte(const BYTE* row, LONG n, LONG q) {
  if (q < 0) return n > 0 ? unsigned(row[0]) >> unsigned(-q) : 0u;
  const LONG i = q >> 3;
  const unsigned s = unsigned(q & 7);
  const unsigned hi = i < n ? row[i] : 0u;
  const unsigned lo = i + 1 < n ? row[i + 1] : 0u;
  return ((hi << s) | (lo >> (8 - s))) & 0xFFu;
}

constexpr BYTE kRop2ToRop3[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                  0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};

}  // namespace

void OrGlyphBits(const BYTE* pjGlyph, const RECTL* prclClip, SURFOBJ* psoMask, const RECTL* prclGlyph) {
  if (pjGlyph == nullptr || psoMask == nullptr || psoMask->pvScan0 == nullptr) return;
  const LONG x0 = MaxOf(MaxOf(prclClip->left, prclGlyph->left), 0);
  const LONG x1 = MinOf(MinOf(prclClip->right, prclGlyph->right), psoMask->sizlBitmap.cx);
  const LONG y0 = MaxOf(MaxOf(prclClip->top, prclGlyph->top), 0);
  const LONG y1 = MinOf(MinOf(prclClip->bottom, prclGlyph->bottom), psoMask->sizlBitmap.cy);
  if (x0 >= x1 || y0 >= y1) return;
  const LONG rowBytes = (prclGlyph->right - prclGlyph->left + 7) / 8;
  for (LONG y = y0; y < y1; ++y) {
    const BYTE* src = pjGlyph + ptrdiff_t(y - prclGlyph->top) * rowBytes;
    BYTE* dst = static_cast<BYTE*>(psoMask->pvScan0) + ptrdiff_t(y) * psoMask->lDelta;
    for (LONG b = x0 >> 3; b <= (x1 - 1) >> 3; ++b) {
      const LONG lo = MaxOf(x0, b * 8) - b * 8, hi = MinOf(x1, b * 8 + 8) - b * 8;
      const unsigned keep = (0xFFu >> lo) & (0xFFu << (8 - hi));
      dst[b] |= BYTE(FetchByte(src, rowBytes, b * 8 - prclGlyph->left) & keep);
    }
  }
}

TextMaskSpan TextMaskColumns(LONG left, LONG right) {
  const LONGLONG l = LONGLONG(left) >> 5 << 5;  // floor to 32
  const LONGLONG r = (LONGLONG(right) + 31) >> 5 << 5;
  TextMaskSpan span;
  span.xLeft = LONG(l);
  span.cx = LONG(r - l);
  span.xPoint = LONG(LONGLONG(left) - l);
  return span;
}

ROP4 OpaqueRopFromMix(MIX mix) {
  return ROP4(kRop2ToRop3[(mix >> 8) & 0xFu]) << 8 | ROP4(kRop2ToRop3[mix & 0xFu]);
}
