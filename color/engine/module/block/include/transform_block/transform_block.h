// The relocatable transform block: one whole colour transform in a single
// memory block (header, tone and black tables, stage records, sampled lookup
// tables, white and black references, consumer scratch areas). Internal
// pointers are recomputed from sizes kept in the block, so a byte copy at
// any address is made usable by one relocation pass.
//
// This is the format both sides share: the colour management module builds
// blocks, receivers (the colour conversion module, the printer interface DLL)
// copy, validate, relocate and evaluate them.
#pragma once

#include <cstddef>
#include <cstdint>

struct TransformStage {
  int32_t lutBytes;
  uint32_t pad4;
  uint8_t* lutData;
  int32_t sampleSize;  // 1: 8-bit samples, 2: 16-bit samples
  uint32_t inputChannels;
  uint32_t outputChannels;
  int32_t gridPoints;
  uint32_t inputSpace;
  uint32_t outputSpace;
  int32_t cornerOffsets[15];  // in samples, corners 1..15 of a cell
  uint32_t pad100;
  uint8_t* paramBlock;  // white and black references
  int32_t paramBytes;
  uint32_t pad116;
  uint8_t* workC;
};
static_assert(sizeof(TransformStage) == 128);
static_assert(offsetof(TransformStage, lutData) == 8);
static_assert(offsetof(TransformStage, sampleSize) == 16);
static_assert(offsetof(TransformStage, inputChannels) == 20);
static_assert(offsetof(TransformStage, outputChannels) == 24);
static_assert(offsetof(TransformStage, gridPoints) == 28);
static_assert(offsetof(TransformStage, inputSpace) == 32);
static_assert(offsetof(TransformStage, outputSpace) == 36);
static_assert(offsetof(TransformStage, cornerOffsets) == 40);
static_assert(offsetof(TransformStage, paramBlock) == 104);
static_assert(offsetof(TransformStage, paramBytes) == 112);
static_assert(offsetof(TransformStage, workC) == 120);

struct TransformBlock {
  uint32_t totalSize;
  int32_t lutValid;
  int32_t outputChannels;
  int32_t reserved12;
  int32_t lightness;
  uint8_t lightnessTable[256];
  int32_t contrast;
  uint8_t contrastTable[256];
  uint8_t* channelMap[4];
  uint16_t* blackCurve;
  uint16_t* blackLimits;
  uint32_t blackFlags;
  uint32_t reserved588;
  uint8_t consumerArea[2160];
  uint32_t stageCount;
  uint32_t pad2756;
  TransformStage* stages;
  uint32_t evaluateWhiteBlack;
  uint32_t pad2772;
  uint64_t reserved2776;
  uint8_t* workA;
  uint8_t* workB;
  uint8_t channelMapData[4][256];
  uint16_t blackCurveData[256];
  uint16_t blackLimitData[256];
  // TransformStage records follow at offset 4848.
};
static_assert(offsetof(TransformBlock, lutValid) == 4);
static_assert(offsetof(TransformBlock, outputChannels) == 8);
static_assert(offsetof(TransformBlock, lightness) == 16);
static_assert(offsetof(TransformBlock, lightnessTable) == 20);
static_assert(offsetof(TransformBlock, contrast) == 276);
static_assert(offsetof(TransformBlock, contrastTable) == 280);
static_assert(offsetof(TransformBlock, channelMap) == 536);
static_assert(offsetof(TransformBlock, blackCurve) == 568);
static_assert(offsetof(TransformBlock, blackLimits) == 576);
static_assert(offsetof(TransformBlock, blackFlags) == 584);
static_assert(offsetof(TransformBlock, consumerArea) == 592);
static_assert(offsetof(TransformBlock, stageCount) == 2752);
static_assert(offsetof(TransformBlock, stages) == 2760);
static_assert(offsetof(TransformBlock, evaluateWhiteBlack) == 2768);
static_assert(offsetof(TransformBlock, reserved2776) == 2776);
static_assert(offsetof(TransformBlock, workA) == 2784);
static_assert(offsetof(TransformBlock, workB) == 2792);
static_assert(offsetof(TransformBlock, channelMapData) == 2800);
static_assert(offsetof(TransformBlock, blackCurveData) == 3824);
static_assert(offsetof(TransformBlock, blackLimitData) == 4336);
static_assert(sizeof(TransformBlock) == 4848);

namespace transform_block {
constexpr uint32_t kHeaderSize = 4848;
constexpr uint32_t kStageSize = 128;
constexpr uint32_t kWorkSize = 19200;                         // workA and workB; workC is twice that
constexpr uint32_t kFixedSize = kHeaderSize + 4 * kWorkSize;  // 81,648
constexpr uint32_t kConsumerAreaOffset = 592;
constexpr uint32_t kConsumerAreaSize = 2160;
constexpr uint32_t kConsumerHandle1Offset = 2720;
constexpr uint32_t kConsumerHandle2Offset = 2728;
static_assert(kFixedSize == 81648);

constexpr uint32_t Sig(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}
constexpr uint32_t kSpaceRGB = Sig('R', 'G', 'B', ' ');
constexpr uint32_t kSpaceLab = Sig('L', 'a', 'b', ' ');

// A stage's place in its chain; it fixes the pixel widths on either side.
enum class StagePosition { kLone, kFirst, kMiddle, kLast };
StagePosition PositionOf(uint32_t index, uint32_t count);
// Reference bytes of a stage at that place: 40, 60, 80 or 60.
int32_t ReferenceBytes(StagePosition position);
// Lookup-table bytes of a stage: sample size * g^inputs * 4; 0 for bad values.
int64_t LutBytesFor(int32_t sampleSize, uint32_t inputs, int32_t gridPoints);
// Corner offsets of a cell for g grid points and n inputs (entries past
// 2^n - 1 are 0).
void ComputeCornerOffsets(int32_t gridPoints, uint32_t inputs, int32_t out[15]);
}  // namespace transform_block

// Zeroes the block, sets its sizes and stage kinds, relocates it and resets
// the tone tables. lutBytes and paramBytes have stageCount entries
// (paramBytes may be NULL when no references are wanted).
void InitTransformBlock(TransformBlock* block, uint32_t stageCount, uint32_t totalSize, uint32_t lutSum,
                        const int32_t* lutBytes, bool references, const int32_t* paramBytes);
// Recomputes every internal pointer for the block's current address.
void FixupTransformPointers(TransformBlock* block);
// Stores the adjustments and fills both tone tables.
void ApplyToneAdjustments(TransformBlock* block, int32_t lightness, int32_t contrast);

// Why a block was refused.
enum class BlockCheck {
  kOk = 0,
  kTooSmall,       // fewer bytes than a header with one stage
  kSizeMismatch,   // totalSize differs from the bytes given or the size identity
  kNoStages,       // stageCount 0 or more than the bytes can hold
  kBadStage,       // a stage's kind, sizes or corner offsets do not fit its place
  kBadReferences,  // reference bytes that do not fit the stage's place
};
// Checks bytes received from outside before anything relocates or reads
// them: size identity in 64-bit arithmetic, stage kinds, offsets inside the
// block. available is the number of bytes the caller really holds.
BlockCheck ValidateTransformBlock(const void* bytes, uint64_t available);

// Copies a block to dest (capacity bytes), relocates the copy and zeroes its
// consumer area. false when the source is not a valid block or does not fit.
bool CopyTransformBlock(const TransformBlock* source, void* dest, uint64_t capacity);

// Stage evaluators, pixels of four channels. Each returns the number of
// pixels, or -1 for a stage whose grid, channel counts or sample size do not
// suit it (the pixels are left alone).
int EvaluateLoneStage(const TransformStage* stage, uint8_t* pixels, int count);
int EvaluateFirstStage(const TransformStage* stage, const uint8_t* in, uint16_t* out, int count);
int EvaluateMiddleStage(const TransformStage* stage, const uint16_t* in, uint16_t* out, int count);
int EvaluateLastStage(const TransformStage* stage, const uint16_t* in, uint8_t* out, int count);

// Runs white (255, 255, 255, 0) and black (0, 0, 0, 0) through the chain and
// stores each stage's references.
void EvaluateWhiteBlack(TransformStage* stages, uint32_t count);

// Runs 8-bit pixels through the whole chain of a validated, relocated block
// (work buffers of the caller's own); false for a block without tables.
bool EvaluateBlock(const TransformBlock* block, const uint8_t* in, uint8_t* out, int count);
