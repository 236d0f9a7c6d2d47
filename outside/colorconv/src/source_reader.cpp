// Source bitmaps: header, palette and masks, and rows fetched as RGBx words.
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "colorconv_internal.h"

namespace colorconv {

namespace {

// Reads bitmaps of 1 to 32 bits per pixel into words with red in the lowest byte, then green, then
// blue, and a zero top byte. DescribeSource must succeed first: it fills the SourceFormat on which
// both fetch functions rely, and they do not check rows or columns against its size. FetchRow
// takes a list of columns, as scaling needs, and FetchSpan a contiguous stretch with a faster path
// for 24 bits. Both locate the row through RowOf, which hides the storage order.
uint32_t Rgbx(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

// A mask channel's value widened or narrowed to 8 bits.
uint32_t Channel(uint32_t value, uint32_t mask) {
  // The bit-count builtins below are undefined for zero, so a missing channel reads as 0 here.
  if (mask == 0) return 0;
  const int shift = __builtin_ctz(mask);
  const int width = 32 - __builtin_clz(mask >> shift);
  uint32_t v = (value & mask) >> shift;
  if (width >= 8) return v >> (width - 8);
  uint32_t out = 0;
  // Narrow values are repeated until at least 8 bits are filled, then the surplus is dropped, so
  // full scale maps to 255. A 5-bit 16 becomes 1000010000 in binary after two rounds; total is 10,
  // and shifting right by 2 gives 132.
  for (int filled = 0; filled < 8; filled += width) out = (out << width) | v;
  const int total = ((8 + width - 1) / width) * width;
  return out >> (total - 8);
}

bool ReadPalette(const BITMAPINFOHEADER* h, SourceFormat* f) {
  const uint32_t max = 1u << f->bitCount;
  // Zero means a full palette, and larger counts are cut to what the depth can index, at most the
  // 256 entries of the table. With 4 bits and biClrUsed 0, 16 entries are read.
  uint32_t used = h->biClrUsed == 0 || h->biClrUsed > max ? max : h->biClrUsed;
  const auto* quads = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(h) + h->biSize);
  std::memset(f->palette, 0, sizeof f->palette);  // indexes past the palette read black
  for (uint32_t i = 0; i < used; ++i)
    f->palette[i] = Rgbx(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
  return true;
}

void ReadMasks(const BITMAPINFOHEADER* h, SourceFormat* f) {
  const bool fields = h->biCompression == BI_BITFIELDS;
  if (fields) {
    // Masks follow a 40-byte header; larger headers carry them inside.
    const uint8_t* m = reinterpret_cast<const uint8_t*>(h) + 40;
    std::memcpy(f->mask, m, sizeof f->mask);
  }
  // Without bit fields, or with three zero masks, the usual layouts apply: 5-5-5 for 16 bits and
  // 8-8-8 for 32.
  if (!fields || (f->mask[0] == 0 && f->mask[1] == 0 && f->mask[2] == 0)) {
    if (f->bitCount == 16) {
      f->mask[0] = 0x7C00, f->mask[1] = 0x03E0, f->mask[2] = 0x001F;
    } else {
      f->mask[0] = 0xFF0000, f->mask[1] = 0x00FF00, f->mask[2] = 0x0000FF;
    }
  }
}

}  // namespace

// Every check precedes the first store, so a refused header leaves the output untouched.
bool DescribeSource(const BITMAPINFOHEADER* h, const void* bits, SourceFormat* f) {
  if (h == nullptr || bits == nullptr || f == nullptr || h->biSize < 40) return false;
  if (h->biWidth <= 0 || h->biHeight == 0 || h->biHeight == INT32_MIN) return false;
  const int bpp = h->biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  const DWORD comp = h->biCompression;
  const bool plain = comp == BI_RGB || comp == COLORCONV_BI_DRIVER;
  if (!plain && !(comp == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return false;
  f->bits = static_cast<const uint8_t*>(bits);
  f->width = h->biWidth;
  f->topDown = h->biHeight < 0;
  f->height = f->topDown ? -h->biHeight : h->biHeight;
  f->bitCount = bpp;
  // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, hence 12 bytes.
  f->stride = ((uint64_t(f->width) * uint64_t(bpp) + 31) / 32) * 4;
  if (bpp <= 8) return ReadPalette(h, f);
  if (bpp == 16 || bpp == 32) ReadMasks(h, f);
  return true;
}

namespace {

const uint8_t* RowOf(const SourceFormat& s, int32_t y) {
  // Bottom-up bitmaps store the last image row first, so row 0 of a height of 10 is stored row 9.
  const int32_t stored = s.topDown ? y : s.height - 1 - y;
  return s.bits + uint64_t(stored) * s.stride;
}

uint32_t PixelAt(const SourceFormat& s, const uint8_t* row, int32_t x) {
  switch (s.bitCount) {
    case 1:
      // The leftmost pixel is in the top bit: x = 10 reads byte 1, bit 5.
      return s.palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 4:
      // Even columns are in the high half of the byte, odd ones in the low half.
      return s.palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
    case 8:
      return s.palette[row[x]];
    case 16: {
      const uint32_t v = uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
      return Rgbx(Channel(v, s.mask[0]), Channel(v, s.mask[1]), Channel(v, s.mask[2]));
    }
    case 24:
      // The bytes are stored blue, green, red.
      return Rgbx(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      // The common layout skips the general mask arithmetic.
      if (s.mask[0] == 0xFF0000 && s.mask[1] == 0xFF00 && s.mask[2] == 0xFF)
        return Rgbx(v >> 16 & 255, v >> 8 & 255, v & 255);
      return Rgbx(Channel(v, s.mask[0]), Channel(v, s.mask[1]), Channel(v, s.mask[2]));
    }
  }
}

}  // namespace

void FetchRow(const SourceFormat& s, int32_t y, const int32_t* columns, int count, uint32_t* rgbx) {
  const uint8_t* row = RowOf(s, y);
  for (int i = 0; i < count; ++i) rgbx[i] = PixelAt(s, row, columns[i]);
}

namespace {

void Span24(const uint8_t* p, int count, uint32_t* rgbx) {
  for (int i = 0; i < count; ++i, p += 3) rgbx[i] = Rgbx(p[2], p[1], p[0]);
}

#if defined(__x86_64__)
// Four pixels a step by one byte shuffle; the load reads four bytes past
// them, so the last steps go plainly.
__attribute__((target("ssse3"))) void Span24Ssse3(const uint8_t* p, int count, uint32_t* rgbx) {
  // The -1 entries make the shuffle write zero into the fourth byte of each word.
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  int i = 0;
  // The 16-byte load needs six pixels (18 bytes) left; five would give only 15 and the load would
  // run past the span.
  for (; i + 6 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * size_t(i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgbx + i), _mm_shuffle_epi8(v, order));
  }
  Span24(p + 3 * size_t(i), count - i, rgbx + i);
}
#endif

}  // namespace

void FetchSpan(const SourceFormat& s, int32_t y, int32_t x, int count, uint32_t* rgbx) {
  const uint8_t* row = RowOf(s, y);
  if (s.bitCount == 24) {
#if defined(__x86_64__)
    // The processor is asked once, on the first 24-bit span.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return Span24Ssse3(row + 3 * uint64_t(x), count, rgbx);
#endif
    return Span24(row + 3 * uint64_t(x), count, rgbx);
  }
  for (int i = 0; i < count; ++i) rgbx[i] = PixelAt(s, row, x + i);
}

}  // namespace colorconv
