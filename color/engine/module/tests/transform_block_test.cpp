// Transform block layout, relocation, validation and copy.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "module_fixture.h"

using namespace cmsc_test;

namespace {

// Byte view of a block, so that expected addresses can be written as offsets from its start.
uint8_t* Base(TransformBlock* b) {
  return reinterpret_cast<uint8_t*>(b);
}

// The two-stage CCM shape: 3 x 17 16-bit, then 3 x 17 8-bit.
constexpr int32_t kCcmLuts[2] = {39304, 19652};

// Fills in shapes that agree with kCcmLuts: 17^3 = 4913 nodes of four slots take 39304 bytes at
// two bytes per sample and 19652 at one. Three or four outputs make no difference to the size, as
// a node has four slots either way.
void ShapeCcmStages(TransformBlock* b, int outputs) {
  TransformStage* s = b->stages;
  s[0].sampleSize = 2, s[0].inputChannels = 3, s[0].outputChannels = 3, s[0].gridPoints = 17;
  s[1].sampleSize = 1, s[1].inputChannels = 3, s[1].outputChannels = uint32_t(outputs), s[1].gridPoints = 17;
  for (int i = 0; i < 2; ++i) transform_block::ComputeCornerOffsets(17, 3, s[i].cornerOffsets);
}

TEST(TransformBlockLayout, EmptyBlockHasOneStageAndNoTables) {
  OwnedBlock b = MakeBlock({0}, {});
  // 4848 bytes of fixed part, one stage record of 128 and 76800 of work area.
  EXPECT_EQ(b.size, 81776u);
  EXPECT_EQ(b.block->totalSize, 81776u);
  EXPECT_EQ(b.block->stageCount, 1u);
  EXPECT_EQ(b.block->lutValid, 0);
  EXPECT_EQ(b.block->stages[0].lutData, nullptr);
  EXPECT_EQ(b.block->stages[0].paramBlock, nullptr);
  EXPECT_EQ(b.block->stages[0].inputSpace, 0x52474220u);  // 'RGB '
  // Without adjustments both tone tables are the identity.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(b.block->lightnessTable[i], i);
    EXPECT_EQ(b.block->contrastTable[i], i);
  }
  EXPECT_EQ(ValidateTransformBlock(b.block, b.size), BlockCheck::kOk);
}

// The expected addresses follow the block's order: fixed part, stage records, tables, parameter
// blocks, work areas. Without parameters the total is 4848 + 256 + 39304 + 19652 + 76800 = 140860,
// and two parameter blocks of 60 bytes add 120.
TEST(TransformBlockLayout, TwoStageCcmSizesAndOffsets) {
  const struct {
    std::vector<int32_t> params;
    uint32_t total;
  } cases[] = {{{}, 140860}, {{60, 60}, 140980}};
  for (const auto& c : cases) {
    OwnedBlock b = MakeBlock({kCcmLuts[0], kCcmLuts[1]}, c.params);
    EXPECT_EQ(b.size, c.total);
    uint8_t* base = Base(b.block);
    // The 256 bytes are the two stage records of 128 bytes each.
    EXPECT_EQ(b.block->stages[0].lutData, base + 4848 + 256);
    EXPECT_EQ(b.block->stages[1].lutData, base + 4848 + 256 + 39304);
    const uint32_t refs = 4848 + 256 + 39304 + 19652;
    if (!c.params.empty()) {
      EXPECT_EQ(b.block->stages[0].paramBlock, base + refs);
      EXPECT_EQ(b.block->stages[1].paramBlock, base + refs + 60);
    }
    // The work areas move up by the size of the parameter blocks and start right after the tables
    // when there are none.
    const uint32_t work = refs + (c.params.empty() ? 0 : 120);
    EXPECT_EQ(b.block->workA, base + work);
    EXPECT_EQ(b.block->workB, base + work + 19200);
    // workA and workB take 19200 bytes each, and workC fills the remaining 38400 of the 76800.
    EXPECT_EQ(b.block->stages[1].workC, base + work + 38400);
    EXPECT_EQ(work + 76800, c.total);
    EXPECT_EQ(b.block->channelMap[3], base + 3568);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(b.block->blackCurve), base + 3824);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(b.block->blackLimits), base + 4336);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(b.block->stages), base + 4848);
  }
}

TEST(TransformBlockLayout, CornerOffsetsOfThreeInputs33Points) {
  int32_t corners[15];
  transform_block::ComputeCornerOffsets(33, 3, corners);
  // Entry k belongs to the axis mask k + 1. The single strides are 4 * 33 * 33 = 4356, 4 * 33 =
  // 132 and 4, and the rest are their sums: mask 3 gives 4356 + 132 = 4488 and mask 7 gives 4492.
  // Masks above 7 need a fourth input and stay 0.
  const int32_t expected[15] = {4356, 132, 4488, 4, 4360, 136, 4492, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 15; ++k) EXPECT_EQ(corners[k], expected[k]) << k;
  transform_block::ComputeCornerOffsets(17, 4, corners);
  EXPECT_EQ(corners[0], 4 * 17 * 17 * 17);
  // Mask 8 is the fourth input alone, the fastest axis, whose stride is one node of four samples.
  EXPECT_EQ(corners[7], 4);
  EXPECT_EQ(corners[14], 4 * (4913 + 289 + 17 + 1));
}

TEST(TransformBlockRelocation, CopyElsewhereShiftsEveryPointerByTheDistance) {
  OwnedBlock a = MakeBlock({kCcmLuts[0], kCcmLuts[1]}, {60, 60});
  // Starting three words in moves the block by 24 bytes within the buffer while keeping it aligned
  // to 8 bytes.
  std::vector<uint64_t> other(a.storage.size() + 3);
  uint8_t* dest = reinterpret_cast<uint8_t*>(other.data() + 3);
  std::memcpy(dest, a.block, a.size);
  TransformBlock* copy = reinterpret_cast<TransformBlock*>(dest);
  // A non-zero mark shows that the fixup clears this field instead of merely leaving a 0 in place.
  copy->reserved2776 = 77;
  FixupTransformPointers(copy);
  // After the memcpy the copy's pointers still lead into the first block. The fixup has to move
  // each of them by this same distance, so that all offsets within the block are preserved.
  const ptrdiff_t d = dest - Base(a.block);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copy->channelMap[i] - a.block->channelMap[i], d);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(copy->stages) - reinterpret_cast<uint8_t*>(a.block->stages), d);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(copy->stages[i].lutData - a.block->stages[i].lutData, d);
    EXPECT_EQ(copy->stages[i].paramBlock - a.block->stages[i].paramBlock, d);
    EXPECT_EQ(copy->stages[i].workC - a.block->stages[i].workC, d);
  }
  EXPECT_EQ(copy->workA - a.block->workA, d);
  EXPECT_EQ(copy->reserved2776, 0u);
  FixupTransformPointers(nullptr);  // ignored
}

// A stage with 0 table bytes gets a null pointer and takes no room: the third table starts at 100,
// right after the first, and the work area at 100 + 0 + 200 = 300.
TEST(TransformBlockRelocation, EmptyStageBetweenTablesDoesNotShiftLaterTables) {
  OwnedBlock b = MakeBlock({100, 0, 200}, {});
  uint8_t* tables = Base(b.block) + 4848 + 3 * 128;
  EXPECT_EQ(b.block->stages[0].lutData, tables);
  EXPECT_EQ(b.block->stages[1].lutData, nullptr);
  EXPECT_EQ(b.block->stages[2].lutData, tables + 100);
  EXPECT_EQ(b.block->workA, tables + 300);
}

TEST(TransformBlockTone, AdjustmentsStoreValuesAndCurves) {
  OwnedBlock b = MakeBlock({0}, {});
  ApplyToneAdjustments(b.block, 0, 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(b.block->lightnessTable[i], i);
  ApplyToneAdjustments(b.block, 40, -30);
  EXPECT_EQ(b.block->lightness, 40);
  EXPECT_EQ(b.block->contrast, -30);
  int changed = 0;
  // Counts the entries that leave the identity; the exact curve is not fixed here, only that it
  // changes.
  for (int i = 0; i < 256; ++i) changed += b.block->lightnessTable[i] != i;
  EXPECT_GT(changed, 0);
}

// Corruptions of a valid two-stage block and what the validator says.
TEST(TransformBlockValidation, RefusesEveryBrokenField) {
  struct Case {
    const char* name;
    void (*spoil)(TransformBlock*);
    BlockCheck want;
  };
  const Case cases[] = {
      {"intact", [](TransformBlock*) {}, BlockCheck::kOk},
      {"no stages", [](TransformBlock* b) { b->stageCount = 0; }, BlockCheck::kNoStages},
      {"huge stage count", [](TransformBlock* b) { b->stageCount = 0x40000000; }, BlockCheck::kNoStages},
      {"stage count 3", [](TransformBlock* b) { b->stageCount = 3; }, BlockCheck::kBadStage},
      {"lut bytes off by one", [](TransformBlock* b) { b->stages[1].lutBytes += 1; }, BlockCheck::kBadStage},
      {"negative lut bytes", [](TransformBlock* b) { b->stages[0].lutBytes = -39304; },
       BlockCheck::kBadStage},
      {"grid 9", [](TransformBlock* b) { b->stages[0].gridPoints = 9; }, BlockCheck::kBadStage},
      {"five inputs", [](TransformBlock* b) { b->stages[0].inputChannels = 5; }, BlockCheck::kBadStage},
      {"8-bit first stage", [](TransformBlock* b) { b->stages[0].sampleSize = 1; }, BlockCheck::kBadStage},
      {"corner outside", [](TransformBlock* b) { b->stages[1].cornerOffsets[6] = 1 << 30; },
       BlockCheck::kBadStage},
      {"references 40 on a first stage",
       [](TransformBlock* b) {
         // 40 + 80 equals the original 60 + 60, so the total size still adds up and only the check
         // of the parameter sizes themselves can refuse the block.
         b->stages[0].paramBytes = 40;
         b->stages[1].paramBytes = 80;
       },
       BlockCheck::kBadReferences},
      {"total one more", [](TransformBlock* b) { b->totalSize += 1; }, BlockCheck::kSizeMismatch},
  };
  for (const Case& c : cases) {
    // Every case gets a new block, so it carries exactly one corruption and the verdict can be
    // tied to it.
    OwnedBlock b = MakeBlock({kCcmLuts[0], kCcmLuts[1]}, {60, 60});
    ShapeCcmStages(b.block, 4);
    c.spoil(b.block);
    EXPECT_EQ(ValidateTransformBlock(b.block, b.size), c.want) << c.name;
  }
}

TEST(TransformBlockValidation, TotalSizeBeyondTheBytesHeldIsRefused) {
  OwnedBlock b = MakeBlock({kCcmLuts[0], kCcmLuts[1]}, {});
  ShapeCcmStages(b.block, 3);
  EXPECT_EQ(ValidateTransformBlock(b.block, b.size), BlockCheck::kOk);
  // The block is unchanged, but it claims one byte more than the caller holds.
  EXPECT_EQ(ValidateTransformBlock(b.block, b.size - 1), BlockCheck::kSizeMismatch);
  // 4000 bytes do not even cover the fixed part of 4848, which is reported separately from a size
  // that merely disagrees.
  EXPECT_EQ(ValidateTransformBlock(b.block, 4000), BlockCheck::kTooSmall);
  EXPECT_EQ(ValidateTransformBlock(nullptr, 1 << 20), BlockCheck::kTooSmall);
  // An identity that only holds with 32-bit wrap-around.
  b.block->stages[0].lutBytes = 0x7FFFFFFF;
  // Only the refusal is required; which check catches the huge table size is left open.
  EXPECT_NE(ValidateTransformBlock(b.block, b.size), BlockCheck::kOk);
}

TEST(TransformBlockCopy, CopyIsRelocatedWithItsConsumerAreaZeroed) {
  OwnedBlock a = MakeBlock({kCcmLuts[0], kCcmLuts[1]}, {60, 60});
  ShapeCcmStages(a.block, 4);
  // A non-zero fill makes the zeroing visible in the copy.
  std::memset(a.block->consumerArea, 0x5A, sizeof a.block->consumerArea);
  a.block->stages[1].lutData[7] = 99;
  std::vector<uint64_t> dest(a.storage.size());
  // One byte too little room must be refused. The full size is then accepted with the same
  // destination.
  ASSERT_FALSE(CopyTransformBlock(a.block, dest.data(), a.size - 1));
  ASSERT_TRUE(CopyTransformBlock(a.block, dest.data(), a.size));
  TransformBlock* copy = reinterpret_cast<TransformBlock*>(dest.data());
  for (uint8_t v : copy->consumerArea) ASSERT_EQ(v, 0);
  // The stage pointer must lead into the copy itself, at the usual offset, and not back into the
  // source.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(copy->stages), reinterpret_cast<uint8_t*>(copy) + 4848);
  EXPECT_EQ(copy->stages[1].lutData[7], 99);
  EXPECT_EQ(a.block->consumerArea[0], 0x5A);  // the source is untouched
}

}  // namespace
