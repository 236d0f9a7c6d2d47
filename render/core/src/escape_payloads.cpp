// Checks of the escape payloads that are read as records: colour data
// blobs and the overlay DIB.
#include <cstdint>
#include <cstring>

#include "render_core/escape.h"

namespace {

// Layout of a transform block as far as its sizes go.
constexpr uint64_t kBlockHeader = 4848;
constexpr uint64_t kBlockStage = 128;
// Comes to 81648 bytes: the 4848-byte header plus 76800 bytes that are present whatever the stage
// count.
constexpr uint64_t kBlockFixed = kBlockHeader + 4 * 19200;
constexpr uint64_t kStageCountAt = 2752;
constexpr uint64_t kStageLutBytesAt = 0;
constexpr uint64_t kStageParamBytesAt = 112;

// Copied with memcpy because a field inside a byte buffer need not be aligned for a direct 32-bit
// load.
uint32_t U32(const BYTE* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
int32_t I32(const BYTE* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return v;
}
uint16_t U16(const BYTE* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}

}  // namespace

bool ColorBlobLooksValid(const BYTE* pBlob, DWORD cb) {
  if (pBlob == nullptr || cb < kBlockHeader + kBlockStage) return false;
  if (U32(pBlob) != cb) return false;
  const uint64_t stages = U32(pBlob + kStageCountAt);
  // Must pass before the loop below reads any stage record. The 64-bit product keeps a huge count
  // from wrapping into a small size.
  if (stages == 0 || kBlockHeader + kBlockStage * stages > cb) return false;
  // Fixed part, stage records, tables and references make up the block.
  uint64_t sum = kBlockFixed + kBlockStage * stages;
  for (uint64_t i = 0; i < stages; ++i) {
    const BYTE* s = pBlob + kBlockHeader + kBlockStage * i;
    const int32_t lut = I32(s + kStageLutBytesAt), param = I32(s + kStageParamBytesAt);
    // A negative length would turn into a huge unsigned value and could wrap the sum back to cb.
    if (lut < 0 || param < 0) return false;
    sum += uint64_t(lut) + uint64_t(param);
  }
  // Equality leaves no room for slack: one stage with lengths 1000 and 24 needs cb to be exactly
  // 81648 + 128 + 1024 = 82800.
  return sum == cb;
}

bool OverlayDibLooksValid(const BYTE* pDib, DWORD cb) {
  constexpr uint64_t kInfoHeader = 40;
  constexpr int64_t kMaxSide = 65535;
  if (pDib == nullptr || cb < kInfoHeader) return false;
  const uint64_t headerSize = U32(pDib);
  const int64_t width = I32(pDib + 4), height = I32(pDib + 8);
  const uint32_t bits = U16(pDib + 14), compression = U32(pDib + 16);
  const uint64_t clrUsed = U32(pDib + 32);
  if (headerSize < kInfoHeader || headerSize > cb) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  // A negative height marks a top-down DIB. Being 64-bit, the negation holds even for the smallest
  // 32-bit value.
  const int64_t lines = height < 0 ? -height : height;
  if (width <= 0 || width > kMaxSide || lines == 0 || lines > kMaxSide) return false;

  uint64_t palette;
  if (compression == BI_RGB) {
    if (bits <= 8) {
      // A zero clrUsed stands for the full table, so 8 bits give 256 entries and 1024 bytes.
      const uint64_t most = uint64_t(1) << bits;
      if (clrUsed > most) return false;
      palette = 4 * (clrUsed == 0 ? most : clrUsed);
    } else {
      if (clrUsed > 256) return false;
      palette = 4 * clrUsed;
    }
  } else if (compression == BI_BITFIELDS && bits == 32) {
    palette = 12;
  } else {
    return false;
  }
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, giving a stride of 32. Unlike
  // the colour blob, a DIB may have bytes left over after the last row.
  const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
  return headerSize + palette + uint64_t(lines) * stride <= cb;
}
