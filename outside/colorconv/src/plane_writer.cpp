// Packing halftoned pixels into plane rows: whole bytes are packed sixteen
// pixels at a time straight into the row; the bytes at either end keep the
// bits outside the span.
#include <cstring>

#include "colorconv_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace colorconv {

namespace {

// Bit i of each byte of the mask word to bit 7 - i.
uint8_t Reverse(uint32_t b) {
  b = ((b & 0xF0) >> 4) | ((b & 0x0F) << 4);
  b = ((b & 0xCC) >> 2) | ((b & 0x33) << 2);
  b = ((b & 0xAA) >> 1) | ((b & 0x55) << 1);
  return uint8_t(b);
}

struct ReverseTable {
  uint8_t v[256];
  ReverseTable() {
    for (int i = 0; i < 256; ++i) v[i] = Reverse(uint32_t(i));
  }
};
const ReverseTable kReverse;

// Packs n (a multiple of 8) pixels: bit set where the level exceeds the
// threshold. Returns whether any bit was set.
bool Pack1(const uint8_t* levels, const uint8_t* thresholds, int n, uint8_t* out) {
  int i = 0;
  uint32_t any = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + i));
    const __m128i none = _mm_cmpeq_epi8(_mm_subs_epu8(l, t), zero);
    const uint32_t bits = ~uint32_t(_mm_movemask_epi8(none)) & 0xFFFF;
    any |= bits;
    out[i / 8] = kReverse.v[bits & 255];
    out[i / 8 + 1] = kReverse.v[bits >> 8];
  }
#endif
  for (; i < n; i += 8) {
    uint32_t b = 0;
    for (int k = 0; k < 8; ++k) b = (b << 1) | uint32_t(levels[i + k] > thresholds[i + k]);
    out[i / 8] = uint8_t(b);
    any |= b;
  }
  return any != 0;
}

// count pixels from bit position first (0 = the top bit) of one byte, the
// byte's other bits kept.
bool WriteBits(uint8_t* byte, int first, int count, const uint8_t* levels, const uint8_t* thresholds) {
  uint32_t b = 0;
  for (int k = 0; k < count; ++k) b = (b << 1) | uint32_t(levels[k] > thresholds[k]);
  const int shift = 8 - first - count;
  const uint32_t mask = ((1u << count) - 1) << shift;
  *byte = uint8_t((*byte & ~mask) | (b << shift));
  return b != 0;
}

}  // namespace

bool WriteRow1(uint8_t* row, int32_t x0, int count, const uint8_t* levels, const uint8_t* thresholds) {
  bool ink = false;
  int done = 0;
  const int lead = int(x0 & 7);
  if (lead != 0) {
    done = count < 8 - lead ? count : 8 - lead;
    ink = WriteBits(row + (x0 >> 3), lead, done, levels, thresholds);
  }
  // Whole bytes straight into the row.
  const int whole = (count - done) & ~7;
  if (whole > 0) {
    ink |= Pack1(levels + done, thresholds + done, whole, row + ((x0 + done) >> 3));
    done += whole;
  }
  if (done < count)
    ink |= WriteBits(row + ((x0 + done) >> 3), 0, count - done, levels + done, thresholds + done);
  return ink;
}

bool WriteRow2(uint8_t* row, int32_t x0, int count, const uint8_t* levels, const uint8_t* cells,
               const uint8_t* levelTable, uint32_t nLevels) {
  bool ink = false;
  for (int i = 0; i < count; ++i) {
    const int32_t x = x0 + i;
    const uint32_t cell = cells[i] < nLevels ? cells[i] : nLevels - 1;
    const uint8_t v = uint8_t(levelTable[uint32_t(levels[i]) * nLevels + cell] & 3);
    const int shift = 6 - 2 * int(x & 3);
    uint8_t& b = row[x >> 2];
    b = uint8_t((b & ~(3u << shift)) | (uint32_t(v) << shift));
    ink |= v != 0;
  }
  return ink;
}

}  // namespace colorconv
