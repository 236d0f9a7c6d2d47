// Stage evaluation: integer tetrahedral interpolation over a stage's grid.
// Eight kernels, (3 or 4 inputs) x (3 or 4 outputs) x (8- or 16-bit samples),
// each with a one-pixel result cache.
#include <cstring>

#include "stage_kernels.h"
#include "transform_block/transform_block.h"

using namespace transform_block;

namespace {

// The stage's shape suits an evaluator with that sample size.
bool Usable(const TransformStage* st, int32_t sampleSize, int count) {
  // A count of 0 is accepted. The null tests must precede the field reads below.
  if (st == nullptr || st->lutData == nullptr || count < 0) return false;
  if (st->gridPoints != 17 && st->gridPoints != 33) return false;
  if (st->inputChannels != 3 && st->inputChannels != 4) return false;
  if (st->outputChannels != 3 && st->outputChannels != 4) return false;
  if (st->sampleSize != sampleSize) return false;
  // The table may be larger than needed but not smaller. For 3 inputs, 17 grid points and 8-bit
  // samples it needs 17^3 * 4 = 19652 bytes; four samples are held per node even with 3 outputs.
  if (int64_t(st->lutBytes) < LutBytesFor(sampleSize, st->inputChannels, st->gridPoints)) return false;
  int32_t corners[15];
  ComputeCornerOffsets(st->gridPoints, st->inputChannels, corners);
  // All 15 stored offsets must match those recomputed from the grid and input count, including the
  // unused entries, so a stage with stale offsets is refused.
  return std::memcmp(corners, st->cornerOffsets, sizeof corners) == 0;
}

}  // namespace

int EvaluateLoneStage(const TransformStage* st, uint8_t* pixels, int count) {
  // Null pixels are allowed when count is 0, and the call then returns 0.
  if (!Usable(st, 1, count) || (pixels == nullptr && count > 0)) return -1;
  RunStageKernel(*st, pixels, pixels, count);
  return count;
}

int EvaluateFirstStage(const TransformStage* st, const uint8_t* in, uint16_t* out, int count) {
  // The sample size follows the output width: 16-bit here and in middle stages, 8-bit in lone and
  // last stages.
  if (!Usable(st, 2, count) || ((in == nullptr || out == nullptr) && count > 0)) return -1;
  RunStageKernel(*st, in, out, count);
  return count;
}

int EvaluateMiddleStage(const TransformStage* st, const uint16_t* in, uint16_t* out, int count) {
  if (!Usable(st, 2, count) || ((in == nullptr || out == nullptr) && count > 0)) return -1;
  RunStageKernel(*st, in, out, count);
  return count;
}

int EvaluateLastStage(const TransformStage* st, const uint16_t* in, uint8_t* out, int count) {
  if (!Usable(st, 1, count) || ((in == nullptr || out == nullptr) && count > 0)) return -1;
  RunStageKernel(*st, in, out, count);
  return count;
}

namespace {

// Five (input, output) pairs: white, then black four times.
void StoreReferences(TransformStage& st, const void* whiteIn, const void* blackIn, size_t inBytes,
                     const void* whiteOut, const void* blackOut, size_t outBytes) {
  if (st.paramBytes == 0 || st.paramBlock == nullptr) return;
  // The size must match exactly, or nothing is written: a first stage takes 4 bytes in and 8 out,
  // so 5 * 12 = 60, and a middle stage 5 * 16 = 80. This keeps the copies below inside the block.
  if (size_t(st.paramBytes) != 5 * (inBytes + outBytes)) return;
  uint8_t* p = st.paramBlock;
  for (int k = 0; k < 5; ++k) {
    std::memcpy(p, k == 0 ? whiteIn : blackIn, inBytes);
    p += inBytes;
    std::memcpy(p, k == 0 ? whiteOut : blackOut, outBytes);
    p += outBytes;
  }
}

}  // namespace

// Sends both pixels through together, each stage reading the previous stage's output. A failing
// stage ends the run, so earlier stages keep their new references and later ones are not touched.
void EvaluateWhiteBlack(TransformStage* stages, uint32_t count) {
  if (stages == nullptr || count == 0) return;
  if (count == 1) {
    // The lone stage overwrites px in place, so the inputs are kept separately for the references.
    const uint8_t white[4] = {255, 255, 255, 0}, black[4] = {0, 0, 0, 0};
    uint8_t px[8] = {255, 255, 255, 0, 0, 0, 0, 0};
    if (EvaluateLoneStage(&stages[0], px, 2) < 0) return;
    StoreReferences(stages[0], white, black, 4, px, px + 4, 4);
    return;
  }
  const uint8_t in8[8] = {255, 255, 255, 0, 0, 0, 0, 0};
  uint16_t cur[8], next[8];
  if (EvaluateFirstStage(&stages[0], in8, cur, 2) < 0) return;
  StoreReferences(stages[0], in8, in8 + 4, 4, cur, cur + 4, 8);
  // Empty for a two-stage chain, where the first stage's output goes straight to the last.
  for (uint32_t i = 1; i + 1 < count; ++i) {
    if (EvaluateMiddleStage(&stages[i], cur, next, 2) < 0) return;
    StoreReferences(stages[i], cur, cur + 4, 8, next, next + 4, 8);
    std::memcpy(cur, next, sizeof cur);
  }
  uint8_t out8[8];
  if (EvaluateLastStage(&stages[count - 1], cur, out8, 2) < 0) return;
  StoreReferences(stages[count - 1], cur, cur + 4, 8, out8, out8 + 4, 4);
}

bool EvaluateBlock(const TransformBlock* block, const uint8_t* in, uint8_t* out, int count) {
  if (block == nullptr || block->stages == nullptr || block->stageCount == 0 || count < 0) return false;
  const uint32_t n = block->stageCount;
  const TransformStage* st = block->stages;
  constexpr int kChunk = 512;
  // Two 4096-byte stack buffers carry the 16-bit values between stages, so the block itself stays
  // unmodified. 1000 pixels run as chunks of 512 and 488.
  uint16_t a[kChunk * 4], b[kChunk * 4];
  for (int done = 0; done < count; done += kChunk) {
    const int m = count - done < kChunk ? count - done : kChunk;
    const uint8_t* src = in + size_t(done) * 4;
    uint8_t* dst = out + size_t(done) * 4;
    if (n == 1) {
      // The lone evaluator works in place, so the pixels are moved to the output first. memmove
      // also copes with in and out being the same buffer.
      std::memmove(dst, src, size_t(m) * 4);
      if (EvaluateLoneStage(&st[0], dst, m) < 0) return false;
      continue;
    }
    if (EvaluateFirstStage(&st[0], src, a, m) < 0) return false;
    uint16_t* cur = a;
    uint16_t* nxt = b;
    for (uint32_t i = 1; i + 1 < n; ++i) {
      if (EvaluateMiddleStage(&st[i], cur, nxt, m) < 0) return false;
      // Swapping the pointers makes the newest result the next input without copying. After the
      // loop cur holds the last stage's input, whether the number of middle stages was odd, even
      // or zero.
      uint16_t* t = cur;
      cur = nxt;
      nxt = t;
    }
    if (EvaluateLastStage(&st[n - 1], cur, dst, m) < 0) return false;
  }
  return true;
}
