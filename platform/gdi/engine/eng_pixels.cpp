// Pixel rows of engine bitmaps in every format, and rectangle fills.
#include <cstring>

#include "engine.h"

namespace plat::gdi {

// Moves pixels between bitmap rows of any depth and arrays with one 32-bit value per pixel, and
// fills rectangles. ReadRow and WriteRow hold the knowledge of each format's layout; the
// single-pixel functions are rows of length 1, and FillRect uses WriteRow for depths below a byte
// but writes whole bytes itself otherwise. Nothing here clips, so callers must pass coordinates
// within the bitmap. FormatMask treats 32 bits apart because a 32-bit value cannot be shifted by
// its full width.
ULONG FormatMask(ULONG iFormat) {
  ULONG bpp = BitsPerPixel(iFormat);
  return bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
}

void ReadRow(const SURFOBJ* pso, LONG x, LONG y, LONG n, uint32_t* out) {
  const uint8_t* row = RowAt(pso, y);
  switch (pso->iBitmapFormat) {
    case BMF_1BPP:
      for (LONG i = 0; i < n; ++i) {
        LONG px = x + i;
        // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
        out[i] = (row[px >> 3] >> (7 - (px & 7))) & 1;
      }
      break;
    case BMF_4BPP:
      for (LONG i = 0; i < n; ++i) {
        LONG px = x + i;
        // Of the two pixels in a byte, the even one is the high half.
        out[i] = (px & 1) ? row[px >> 1] & 0x0F : row[px >> 1] >> 4;
      }
      break;
    case BMF_8BPP:
      for (LONG i = 0; i < n; ++i) out[i] = row[x + i];
      break;
    case BMF_16BPP: {
      const uint8_t* p = row + 2 * static_cast<ptrdiff_t>(x);
      // Pixels are stored low byte first, whatever the byte order of the machine.
      for (LONG i = 0; i < n; ++i, p += 2) out[i] = p[0] | (p[1] << 8);
      break;
    }
    case BMF_24BPP: {
      const uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
      for (LONG i = 0; i < n; ++i, p += 3) out[i] = p[0] | (p[1] << 8) | (p[2] << 16);
      break;
    }
    case BMF_32BPP:
      std::memcpy(out, row + 4 * static_cast<ptrdiff_t>(x), 4 * static_cast<size_t>(n));
      break;
    default:
      // Formats without plain pixel rows read as zeros, so out is filled in every case.
      std::memset(out, 0, 4 * static_cast<size_t>(n));
  }
}

void WriteRow(SURFOBJ* pso, LONG x, LONG y, LONG n, const uint32_t* in) {
  uint8_t* row = RowAt(pso, y);
  switch (pso->iBitmapFormat) {
    case BMF_1BPP:
      for (LONG i = 0; i < n; ++i) {
        LONG px = x + i;
        // Eight pixels share a byte, so only this bit is set or cleared and the neighbours outside
        // the run keep their values.
        uint8_t bit = static_cast<uint8_t>(0x80 >> (px & 7));
        if (in[i] & 1)
          row[px >> 3] |= bit;
        else
          row[px >> 3] &= static_cast<uint8_t>(~bit);
      }
      break;
    case BMF_4BPP:
      for (LONG i = 0; i < n; ++i) {
        LONG px = x + i;
        uint8_t& b = row[px >> 1];
        // Rewrites one half of the byte and keeps the other, which may belong to a pixel outside
        // the run.
        b = (px & 1) ? static_cast<uint8_t>((b & 0xF0) | (in[i] & 0x0F))
                     : static_cast<uint8_t>((b & 0x0F) | ((in[i] & 0x0F) << 4));
      }
      break;
    case BMF_8BPP:
      // Bits above the pixel's depth are dropped without notice, here and in the other formats.
      for (LONG i = 0; i < n; ++i) row[x + i] = static_cast<uint8_t>(in[i]);
      break;
    case BMF_16BPP: {
      uint8_t* p = row + 2 * static_cast<ptrdiff_t>(x);
      for (LONG i = 0; i < n; ++i, p += 2) {
        p[0] = static_cast<uint8_t>(in[i]);
        p[1] = static_cast<uint8_t>(in[i] >> 8);
      }
      break;
    }
    case BMF_24BPP: {
      uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
      for (LONG i = 0; i < n; ++i, p += 3) {
        p[0] = static_cast<uint8_t>(in[i]);
        p[1] = static_cast<uint8_t>(in[i] >> 8);
        p[2] = static_cast<uint8_t>(in[i] >> 16);
      }
      break;
    }
    case BMF_32BPP:
      std::memcpy(row + 4 * static_cast<ptrdiff_t>(x), in, 4 * static_cast<size_t>(n));
      break;
    default:
      break;
  }
}

ULONG ReadPixel(const SURFOBJ* pso, LONG x, LONG y) {
  uint32_t v;
  ReadRow(pso, x, y, 1, &v);
  return v;
}

void WritePixel(SURFOBJ* pso, LONG x, LONG y, ULONG v) {
  uint32_t w = v;
  WriteRow(pso, x, y, 1, &w);
}

namespace {

// Fills n bytes with a repeating unit of `unit` bytes by doubling copies.
void FillRepeating(uint8_t* dst, size_t n, const uint8_t* unit, size_t unitBytes) {
  if (n == 0) return;
  size_t first = unitBytes < n ? unitBytes : n;
  std::memcpy(dst, unit, first);
  size_t done = first;
  while (done < n) {
    // Copies what is already there, at most as much as has been written, so source and target do
    // not overlap. A 3-byte unit over 15 bytes grows 3, 6, 12, 15; each copy starts on a unit
    // boundary, which keeps the pattern in step.
    size_t chunk = done < n - done ? done : n - done;
    std::memcpy(dst + done, dst, chunk);
    done += chunk;
  }
}

}  // namespace

void FillRect(SURFOBJ* pso, const RECTL& r, ULONG value) {
  if (RectEmpty(r)) return;
  ULONG bpp = BitsPerPixel(pso->iBitmapFormat);
  LONG w = r.right - r.left;
  // Pixels smaller than a byte may share their first and last bytes with pixels outside the
  // rectangle, which WriteRow preserves.
  if (bpp < 8) {
    std::vector<uint32_t> row(static_cast<size_t>(w), value);
    for (LONG y = r.top; y < r.bottom; ++y) WriteRow(pso, r.left, y, w, row.data());
    return;
  }
  size_t bytes = bpp / 8;
  uint8_t unit[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  size_t rowBytes = bytes * static_cast<size_t>(w);
  bool uniform = true;
  // Compares only the bytes the format stores, so 0xFFFFFF at 24 bits is uniform although unit[3]
  // is 0; memset can then fill the rows.
  for (size_t i = 1; i < bytes; ++i) uniform = uniform && unit[i] == unit[0];
  uint8_t* first = RowAt(pso, r.top) + bytes * static_cast<size_t>(r.left);
  if (uniform) {
    for (LONG y = r.top; y < r.bottom; ++y) std::memset(RowAt(pso, y) + bytes * r.left, unit[0], rowBytes);
    return;
  }
  // The top row is built once and then serves as the source for every row below it.
  FillRepeating(first, rowBytes, unit, bytes);
  for (LONG y = r.top + 1; y < r.bottom; ++y) std::memcpy(RowAt(pso, y) + bytes * r.left, first, rowBytes);
}

}  // namespace plat::gdi
