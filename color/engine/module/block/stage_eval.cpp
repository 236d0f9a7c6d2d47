// Stage evaluation: integer tetrahedral interpolation over a stage's grid.
// Eight kernels, (3 or 4 inputs) x (3 or 4 outputs) x (8- or 16-bit samples),
// each with a one-pixel result cache.
#include <cstring>

#include "transform_block/transform_block.h"

using namespace transform_block;

namespace {

// Fraction bits for an input width and a grid.
int FractionBits(bool input16, int32_t g) {
  if (input16) return g == 17 ? 12 : 11;
  return g == 17 ? 4 : 3;
}

template <int IN, int OUT, typename Sample, typename PixIn, typename PixOut>
void RunKernel(const TransformStage& st, const PixIn* in, PixOut* out, int count) {
  const Sample* lut = reinterpret_cast<const Sample*>(st.lutData);
  const int32_t* corners = st.cornerOffsets;
  const int s = FractionBits(sizeof(PixIn) == 2, st.gridPoints);
  const int32_t top = sizeof(PixIn) == 2 ? 65535 : 255;
  const int32_t mask = (1 << s) - 1;
  const int32_t cellTop = st.gridPoints - 2;
  int32_t stride[IN];
  for (int j = 0; j < IN; ++j) stride[j] = corners[(1 << j) - 1];

  bool havePrevious = false;
  PixIn previousIn[4] = {0, 0, 0, 0};
  PixOut previousOut[4] = {0, 0, 0, 0};
  for (int i = 0; i < count; ++i, in += 4, out += 4) {
    // Read the pixel first: the lone stage writes over its input.
    const PixIn px[4] = {in[0], in[1], in[2], in[3]};
    if (havePrevious && std::memcmp(px, previousIn, sizeof px) == 0) {
      for (int c = 0; c < 4; ++c) out[c] = previousOut[c];
      continue;
    }
    int32_t origin = 0;
    int32_t frac[IN];
    int axis[IN];
    for (int j = 0; j < IN; ++j) {
      const int32_t v = px[j];
      int32_t cell, f;
      if (v == top) {
        cell = cellTop;
        f = 1 << s;
      } else {
        cell = v >> s;
        f = v & mask;
      }
      origin += cell * stride[j];
      // Insert axis j, fractions in decreasing order.
      int k = j;
      while (k > 0 && frac[k - 1] < f) {
        frac[k] = frac[k - 1];
        axis[k] = axis[k - 1];
        --k;
      }
      frac[k] = f;
      axis[k] = j;
    }
    const Sample* c0 = lut + origin;
    int32_t acc[OUT];
    for (int c = 0; c < OUT; ++c) acc[c] = int32_t(c0[c]) << s;
    const Sample* previous = c0;
    int bits = 0;
    for (int k = 0; k < IN; ++k) {
      bits |= 1 << axis[k];
      const Sample* corner = c0 + corners[bits - 1];
      for (int c = 0; c < OUT; ++c) acc[c] += (int32_t(corner[c]) - int32_t(previous[c])) * frac[k];
      previous = corner;
    }
    PixOut result[4] = {0, 0, 0, 0};
    for (int c = 0; c < OUT; ++c) result[c] = PixOut(acc[c] >> s);
    for (int c = 0; c < 4; ++c) {
      out[c] = result[c];
      previousOut[c] = result[c];
      previousIn[c] = px[c];
    }
    havePrevious = true;
  }
}

template <typename Sample, typename PixIn, typename PixOut>
void Dispatch(const TransformStage& st, const PixIn* in, PixOut* out, int count) {
  const bool in4 = st.inputChannels == 4, out4 = st.outputChannels == 4;
  if (in4) {
    if (out4)
      RunKernel<4, 4, Sample>(st, in, out, count);
    else
      RunKernel<4, 3, Sample>(st, in, out, count);
  } else {
    if (out4)
      RunKernel<3, 4, Sample>(st, in, out, count);
    else
      RunKernel<3, 3, Sample>(st, in, out, count);
  }
}

// The stage's shape suits an evaluator with that sample size.
bool Usable(const TransformStage* st, int32_t sampleSize, int count) {
  if (st == nullptr || st->lutData == nullptr || count < 0) return false;
  if (st->gridPoints != 17 && st->gridPoints != 33) return false;
  if (st->inputChannels != 3 && st->inputChannels != 4) return false;
  if (st->outputChannels != 3 && st->outputChannels != 4) return false;
  if (st->sampleSize != sampleSize) return false;
  if (int64_t(st->lutBytes) < LutBytesFor(sampleSize, st->inputChannels, st->gridPoints)) return false;
  int32_t corners[15];
  ComputeCornerOffsets(st->gridPoints, st->inputChannels, corners);
  return std::memcmp(corners, st->cornerOffsets, sizeof corners) == 0;
}

}  // namespace

int EvaluateLoneStage(const TransformStage* st, uint8_t* pixels, int count) {
  if (!Usable(st, 1, count) || (pixels == nullptr && count > 0)) return -1;
  Dispatch<uint8_t>(*st, pixels, pixels, count);
  return count;
}

int EvaluateFirstStage(const TransformStage* st, const uint8_t* in, uint16_t* out, int count) {
  if (!Usable(st, 2, count) || ((in == nullptr || out == nullptr) && count > 0)) return -1;
  Dispatch<uint16_t>(*st, in, out, count);
  return count;
}

int EvaluateMiddleStage(const TransformStage* st, const uint16_t* in, uint16_t* out, int count) {
  if (!Usable(st, 2, count) || ((in == nullptr || out == nullptr) && count > 0)) return -1;
  Dispatch<uint16_t>(*st, in, out, count);
  return count;
}

int EvaluateLastStage(const TransformStage* st, const uint16_t* in, uint8_t* out, int count) {
  if (!Usable(st, 1, count) || ((in == nullptr || out == nullptr) && count > 0)) return -1;
  Dispatch<uint8_t>(*st, in, out, count);
  return count;
}

namespace {

// Five (input, output) pairs: white, then black four times.
void StoreReferences(TransformStage& st, const void* whiteIn, const void* blackIn, size_t inBytes,
                     const void* whiteOut, const void* blackOut, size_t outBytes) {
  if (st.paramBytes == 0 || st.paramBlock == nullptr) return;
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

void EvaluateWhiteBlack(TransformStage* stages, uint32_t count) {
  if (stages == nullptr || count == 0) return;
  if (count == 1) {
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
  uint16_t a[kChunk * 4], b[kChunk * 4];
  for (int done = 0; done < count; done += kChunk) {
    const int m = count - done < kChunk ? count - done : kChunk;
    const uint8_t* src = in + size_t(done) * 4;
    uint8_t* dst = out + size_t(done) * 4;
    if (n == 1) {
      std::memmove(dst, src, size_t(m) * 4);
      if (EvaluateLoneStage(&st[0], dst, m) < 0) return false;
      continue;
    }
    if (EvaluateFirstStage(&st[0], src, a, m) < 0) return false;
    uint16_t* cur = a;
    uint16_t* nxt = b;
    for (uint32_t i = 1; i + 1 < n; ++i) {
      if (EvaluateMiddleStage(&st[i], cur, nxt, m) < 0) return false;
      uint16_t* t = cur;
      cur = nxt;
      nxt = t;
    }
    if (EvaluateLastStage(&st[n - 1], cur, dst, m) < 0) return false;
  }
  return true;
}
