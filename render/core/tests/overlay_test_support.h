// Small DIBs and BMP files for the overlay tests, built byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/windows.h"

namespace overlay_test {

inline void Put32(std::vector<BYTE>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = BYTE(x >> (8 * i));
}
inline void Put16(std::vector<BYTE>& v, size_t at, uint16_t x) {
  v[at] = BYTE(x);
  v[at + 1] = BYTE(x >> 8);
}

inline uint32_t StrideOf(int32_t w, int bits) {
  return uint32_t((int64_t(w) * bits + 31) / 32 * 4);
}

// A DIB: 40-byte header, nColors palette entries (or 3 masks when
// bitfields), then the rows given top-down in pixel values; stored
// bottom-up unless topDown.
inline std::vector<BYTE> MakeDib(int bits, int32_t w, int32_t h, const std::vector<uint32_t>& pix,
                                 uint32_t clrUsed = 0, bool topDown = false, bool bitfields = false) {
  const uint32_t nColors = bitfields ? 3 : (bits <= 8 ? (clrUsed ? clrUsed : 1u << bits) : clrUsed);
  const uint32_t stride = StrideOf(w, bits);
  std::vector<BYTE> d(40 + 4 * nColors + size_t(stride) * size_t(h), 0);
  Put32(d, 0, 40);
  Put32(d, 4, uint32_t(w));
  Put32(d, 8, uint32_t(topDown ? -h : h));
  Put16(d, 12, 1);
  Put16(d, 14, uint16_t(bits));
  Put32(d, 16, bitfields ? 3 : 0);
  Put32(d, 32, clrUsed);
  for (uint32_t i = 0; i < nColors; ++i)
    Put32(d, 40 + 4 * i, bitfields ? (0xFF0000u >> (8 * i)) : 0x010101u * (i * 37 % 256));
  BYTE* bitsAt = d.data() + 40 + 4 * nColors;
  for (int32_t y = 0; y < h; ++y) {
    BYTE* row = bitsAt + size_t(stride) * size_t(topDown ? y : h - 1 - y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = pix.empty() ? uint32_t(x * 7 + y * 13) : pix[size_t(y * w + x)];
      if (bits == 1) {
        if (v & 1) row[x / 8] |= BYTE(0x80 >> (x % 8));
      } else if (bits == 4) {
        row[x / 2] |= x % 2 ? BYTE(v & 15) : BYTE((v & 15) << 4);
      } else {
        for (int k = 0; k < bits / 8; ++k) row[x * (bits / 8) + k] = BYTE(v >> (8 * k));
      }
    }
  }
  return d;
}

// A BMP file around a DIB; gap extra bytes between palette and bits, the
// offset to the bits pointing past them.
inline std::vector<BYTE> MakeBmp(const std::vector<BYTE>& dib, size_t cbBeforeBits, size_t gap = 0) {
  std::vector<BYTE> f(14 + dib.size() + gap, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, uint32_t(f.size()));
  Put32(f, 10, uint32_t(14 + cbBeforeBits + gap));
  memcpy(f.data() + 14, dib.data(), cbBeforeBits);
  memcpy(f.data() + 14 + cbBeforeBits + gap, dib.data() + cbBeforeBits, dib.size() - cbBeforeBits);
  return f;
}

}  // namespace overlay_test
