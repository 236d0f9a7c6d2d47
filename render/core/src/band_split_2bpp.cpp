/*
 * Splits packed 2-bit pixels into two 1-bit lines, setting bits but never clearing those already
 * there.
 */
#include "band_split_2bpp.h"

namespace banding {

void Split2bppLine(const BYTE* pSrc, DWORD cbLine2, BYTE* pLow, BYTE* pHigh, LONG x0, LONG x1) {
  const LONG cx = LONG(cbLine2) * 4;
  if (x0 < 0) x0 = 0;
  if (x1 > cx) x1 = cx;
  for (LONG x = x0; x < x1; ++x) {
    // Pixel 5 is byte 1 shifted by 4; its output bit is 0x04 of byte 0.
    const DWORD v = (pSrc[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
    const BYTE bit = BYTE(0x80u >> (x & 7));
    if (v & 1u) pLow[x >> 3] |= bit;
    if (v & 2u) pHigh[x >> 3] |= bit;
  }
}

}  // namespace banding
