// Packing halftoned pixels into plane rows: whole bytes are stored 64 bits
// at a time, the bytes at either end keep the bits outside the span.
#include <cstring>

#include "colorconv_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace colorconv {

namespace {

constexpr int kChunk = 64;  // pixels packed before a store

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

// Packs n (a multiple of 8) pixels: bit set where the level exceeds the threshold.
void Pack1(const uint8_t* levels, const uint8_t* thresholds, int n, uint8_t* out) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + i));
    const __m128i none = _mm_cmpeq_epi8(_mm_subs_epu8(l, t), zero);
    const uint32_t bits = ~uint32_t(_mm_movemask_epi8(none)) & 0xFFFF;
    out[i / 8] = kReverse.v[bits & 255];
    out[i / 8 + 1] = kReverse.v[bits >> 8];
  }
#endif
  for (; i < n; i += 8) {
    uint32_t b = 0;
    for (int k = 0; k < 8; ++k) b = (b << 1) | uint32_t(levels[i + k] > thresholds[i + k]);
    out[i / 8] = uint8_t(b);
  }
}

// Stores packed bytes whose first byte starts lead pixels early; the
// partial first and last bytes are merged under masks.
bool Store(uint8_t* row, const uint8_t* packed, int bytes, uint8_t firstKeep, uint8_t lastKeep) {
  if (bytes == 0) return false;
  if (bytes == 1) {
    const uint8_t keep = firstKeep | lastKeep;
    row[0] = uint8_t((row[0] & keep) | (packed[0] & ~keep));
    return (packed[0] & ~keep) != 0;
  }
  uint8_t ink = uint8_t((packed[0] & ~firstKeep) | (packed[bytes - 1] & ~lastKeep));
  for (int i = 1; i + 1 < bytes; ++i) ink |= packed[i];
  row[0] = uint8_t((row[0] & firstKeep) | (packed[0] & ~firstKeep));
  std::memcpy(row + 1, packed + 1, size_t(bytes - 2));
  row[bytes - 1] = uint8_t((row[bytes - 1] & lastKeep) | (packed[bytes - 1] & ~lastKeep));
  return ink != 0;
}

}  // namespace

bool WriteRow1(uint8_t* row, int32_t x0, int count, const uint8_t* levels, const uint8_t* thresholds) {
  // Pixels are taken in chunks that start on a byte of the row.
  bool ink = false;
  int done = 0;
  while (done < count) {
    const int32_t x = x0 + done;
    const int lead = int(x & 7);
    const int take = count - done < kChunk - lead ? count - done : kChunk - lead;
    uint8_t lv[kChunk], th[kChunk], packed[kChunk / 8];
    std::memset(lv, 0, size_t(lead));
    std::memcpy(lv + lead, levels + done, size_t(take));
    std::memcpy(th + lead, thresholds + done, size_t(take));
    const int end = lead + take, padded = (end + 7) & ~7;
    std::memset(lv + end, 0, size_t(padded - end));
    std::memset(th, 255, size_t(lead));
    std::memset(th + end, 255, size_t(padded - end));
    Pack1(lv, th, padded, packed);
    const uint8_t firstKeep = uint8_t(~(0xFFu >> lead));
    const uint8_t lastKeep = uint8_t(0xFFu >> (8 - (padded - end)) & 0xFF);
    ink |= Store(row + (x >> 3), packed, padded / 8, firstKeep, padded == end ? 0 : lastKeep);
    done += take;
  }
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
