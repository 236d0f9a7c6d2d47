// Layout, relocation, validation and copy of transform blocks.
#include "transform_block/transform_block.h"

#include <cstring>

#include "color_engine/color_math.h"

namespace transform_block {

// A count of 0 is treated like 1. With three stages the indexes 0, 1, 2 give first, middle, last;
// with two there is no middle.
StagePosition PositionOf(uint32_t index, uint32_t count) {
  if (count <= 1) return StagePosition::kLone;
  if (index == 0) return StagePosition::kFirst;
  if (index + 1 == count) return StagePosition::kLast;
  return StagePosition::kMiddle;
}

// The result depends on position alone: 40 bytes for a lone stage, 80 for a middle one, 60 for a
// first or last one. ValidateTransformBlock accepts a nonzero paramBytes only if it equals this
// number.
int32_t ReferenceBytes(StagePosition position) {
  switch (position) {
    case StagePosition::kLone:
      return 5 * (4 + 4);
    case StagePosition::kMiddle:
      return 5 * (8 + 8);
    default:
      return 5 * (4 + 8);
  }
}

// Each grid point takes four samples even when a stage has three outputs. A three-input grid of 17
// with 1-byte samples has 4913 points and so 19652 bytes. Unsupported combinations return 0
// instead of a size.
int64_t LutBytesFor(int32_t sampleSize, uint32_t inputs, int32_t gridPoints) {
  if ((sampleSize != 1 && sampleSize != 2) || (inputs != 3 && inputs != 4) ||
      (gridPoints != 17 && gridPoints != 33))
    return 0;
  int64_t points = 1;
  for (uint32_t i = 0; i < inputs; ++i) points *= gridPoints;
  return int64_t(sampleSize) * points * 4;
}

// Entry k - 1 is the offset, in samples, of the cell corner whose set bits in k name the axes that
// move up one grid point. For g = 17 and n = 3 the steps are 1156, 68 and 4, so k = 5 (axes 0 and
// 2) stores 1160 in out[4]. Corners that need an axis beyond n are stored as 0.
void ComputeCornerOffsets(int32_t g, uint32_t n, int32_t out[15]) {
  int32_t step[4] = {0, 0, 0, 0};
  for (uint32_t j = 0; j < n && j < 4; ++j) {
    int32_t s = 4;
    for (uint32_t k = j + 1; k < n; ++k) s *= g;
    step[j] = s;
  }
  for (int k = 1; k <= 15; ++k) {
    int32_t offset = 0;
    bool inside = true;
    for (int j = 0; j < 4; ++j) {
      if ((k >> j) & 1) {
        if (uint32_t(j) >= n) inside = false;
        offset += step[j];
      }
    }
    out[k - 1] = inside ? offset : 0;
  }
}

}  // namespace transform_block

using namespace transform_block;

namespace {

uint8_t* Bytes(TransformBlock* block) {
  return reinterpret_cast<uint8_t*>(block);
}

}  // namespace

// Rebuilds the block's internal pointers from its own address, stageCount and the stages' byte
// sizes. Those sizes must be final before the call, because each area starts where the running sum
// of the earlier ones ends: header, stages, tables, reference data, work areas. It must run again
// whenever the block's bytes land at a new address.
void FixupTransformPointers(TransformBlock* block) {
  if (block == nullptr) return;
  uint8_t* base = Bytes(block);
  for (int i = 0; i < 4; ++i) block->channelMap[i] = base + 2800 + 256 * i;
  block->blackCurve = block->blackCurveData;
  block->blackLimits = block->blackLimitData;
  TransformStage* stages = reinterpret_cast<TransformStage*>(base + kHeaderSize);
  block->stages = stages;
  const uint32_t n = block->stageCount;
  uint8_t* tables = base + kHeaderSize + uint64_t(kStageSize) * n;
  uint64_t lutSum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // A stage without a table gets a null pointer and adds nothing to the sum, so the next table
    // starts at the same place.
    stages[i].lutData = stages[i].lutBytes != 0 ? tables + lutSum : nullptr;
    lutSum += uint32_t(stages[i].lutBytes);
  }
  uint8_t* refs = tables + lutSum;
  uint64_t paramSum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    stages[i].paramBlock = stages[i].paramBytes != 0 ? refs + paramSum : nullptr;
    paramSum += uint32_t(stages[i].paramBytes);
  }
  block->workA = refs + paramSum;
  block->workB = block->workA + kWorkSize;
  // The stages share one workC area, so its contents belong to no single stage.
  for (uint32_t i = 0; i < n; ++i) stages[i].workC = block->workA + 2 * kWorkSize;
  block->reserved2776 = 0;
}

// The buffer must hold totalSize bytes, and that size must already cover the tables, reference
// data and work areas, since nothing here checks it. lutBytes, and paramBytes when references are
// wanted, need one entry per stage.
void InitTransformBlock(TransformBlock* block, uint32_t stageCount, uint32_t totalSize, uint32_t /*lutSum*/,
                        const int32_t* lutBytes, bool references, const int32_t* paramBytes) {
  std::memset(block, 0, totalSize);
  block->totalSize = totalSize;
  block->stageCount = stageCount;
  // The memset left block->stages null. This first pass sets it so the loop below can reach the
  // stages; the other positions are provisional while the sizes are still 0.
  FixupTransformPointers(block);
  for (uint32_t i = 0; i < stageCount; ++i) {
    TransformStage& s = block->stages[i];
    s.lutBytes = lutBytes[i];
    s.inputSpace = kSpaceRGB;
    s.outputSpace = kSpaceRGB;
    if (references && paramBytes != nullptr) s.paramBytes = paramBytes[i];
  }
  // With the sizes filled in, the second pass puts tables, reference data and work areas at their
  // final places.
  FixupTransformPointers(block);
  block->lutValid = 0;
  block->outputChannels = 0;
  block->reserved12 = 0;
  block->lightness = 0;
  block->contrast = 0;
  // Identity tables: each value maps to itself until ApplyToneAdjustments replaces them.
  for (int i = 0; i < 256; ++i) {
    block->lightnessTable[i] = uint8_t(i);
    block->contrastTable[i] = uint8_t(i);
  }
}

void ApplyToneAdjustments(TransformBlock* block, int32_t lightness, int32_t contrast) {
  if (block == nullptr) return;
  block->lightness = lightness;
  block->contrast = contrast;
  MakeLightnessCurve(lightness, block->lightnessTable);
  MakeContrastCurve(contrast, block->contrastTable);
}

namespace {

// One stage against the kind its place in the chain demands.
bool StageFits(const TransformStage& s, StagePosition position) {
  // An empty stage is accepted at any position without looking at its other fields, but it may not
  // carry reference data.
  if (s.lutBytes == 0) return s.paramBytes == 0;  // an empty stage
  uint32_t wantIn = 0, wantOut = 0;               // 0: 3 or 4
  // The default of 1 holds for lone and last stages, whose samples are 8-bit; first and middle
  // stages hand 16-bit samples to the next stage.
  int32_t wantSize = 1;
  bool grid33 = false;
  switch (position) {
    case StagePosition::kLone:
      wantOut = 3;
      break;
    case StagePosition::kFirst:
      wantSize = 2;
      wantOut = 3;
      break;
    case StagePosition::kMiddle:
      wantSize = 2;
      wantIn = wantOut = 3;
      break;
    case StagePosition::kLast:
      wantIn = 3;
      grid33 = true;
      break;
  }
  if (s.sampleSize != wantSize) return false;
  if (s.inputChannels != 3 && s.inputChannels != 4) return false;
  if (s.outputChannels != 3 && s.outputChannels != 4) return false;
  if (wantIn != 0 && s.inputChannels != wantIn) return false;
  if (wantOut != 0 && s.outputChannels != wantOut) return false;
  // A grid of 33 passes only in the last stage of a chain; a lone stage must use 17.
  if (s.gridPoints != 17 && !(grid33 && s.gridPoints == 33)) return false;
  if (int64_t(s.lutBytes) != LutBytesFor(s.sampleSize, s.inputChannels, s.gridPoints)) return false;
  // The kernels work out their steps from the grid size and channel count and do not read
  // cornerOffsets, so a table laid out in another way has to be refused here.
  int32_t corners[15];
  ComputeCornerOffsets(s.gridPoints, s.inputChannels, corners);
  return std::memcmp(corners, s.cornerOffsets, sizeof corners) == 0;
}

}  // namespace

BlockCheck ValidateTransformBlock(const void* bytes, uint64_t available) {
  if (bytes == nullptr || available < uint64_t(kHeaderSize) + kStageSize) return BlockCheck::kTooSmall;
  // Read through copies: the bytes may sit at any alignment.
  uint32_t totalSize = 0, stageCount = 0;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  std::memcpy(&totalSize, p, 4);
  std::memcpy(&stageCount, p + offsetof(TransformBlock, stageCount), 4);
  // Spare bytes after the block are allowed, so available may be larger than totalSize but not
  // smaller.
  if (uint64_t(totalSize) > available) return BlockCheck::kSizeMismatch;
  if (stageCount == 0) return BlockCheck::kNoStages;
  // Computed in 64 bits, so a huge stageCount cannot wrap. The test below then keeps the stage
  // records read in the loop within totalSize.
  const uint64_t stageEnd = uint64_t(kHeaderSize) + uint64_t(kStageSize) * stageCount;
  if (stageEnd + 4ull * kWorkSize > totalSize) return BlockCheck::kNoStages;

  uint64_t lutSum = 0, paramSum = 0;
  bool anyTable = false, anyEmpty = false;
  for (uint32_t i = 0; i < stageCount; ++i) {
    TransformStage s;
    std::memcpy(&s, p + kHeaderSize + uint64_t(kStageSize) * i, sizeof s);
    // Must come before the sums: a negative size cast to uint64_t would become an enormous one.
    if (s.lutBytes < 0 || s.paramBytes < 0) return BlockCheck::kBadStage;
    const StagePosition position = PositionOf(i, stageCount);
    if (!StageFits(s, position)) return BlockCheck::kBadStage;
    if (s.paramBytes != 0 && s.paramBytes != ReferenceBytes(position)) return BlockCheck::kBadReferences;
    (s.lutBytes != 0 ? anyTable : anyEmpty) = true;
    lutSum += uint64_t(s.lutBytes);
    paramSum += uint64_t(s.paramBytes);
  }
  // A chain is either all tables or one empty stage.
  if (anyTable && anyEmpty) return BlockCheck::kBadStage;
  // The sizes must add up exactly, since FixupTransformPointers places the areas from these same
  // sums.
  if (uint64_t(kFixedSize) + uint64_t(kStageSize) * stageCount + lutSum + paramSum != totalSize)
    return BlockCheck::kSizeMismatch;
  return BlockCheck::kOk;
}

// The source's own totalSize serves as the available size, so the caller must know that many bytes
// are readable. A refused copy leaves dest untouched.
bool CopyTransformBlock(const TransformBlock* source, void* dest, uint64_t capacity) {
  if (source == nullptr || dest == nullptr) return false;
  const uint32_t size = source->totalSize;
  if (ValidateTransformBlock(source, size) != BlockCheck::kOk || capacity < size) return false;
  std::memcpy(dest, source, size);
  TransformBlock* copy = static_cast<TransformBlock*>(dest);
  // After the memcpy the pointers still lead into the source block; this turns them to the copy's
  // own areas.
  FixupTransformPointers(copy);
  std::memset(copy->consumerArea, 0, kConsumerAreaSize);
  return true;
}
