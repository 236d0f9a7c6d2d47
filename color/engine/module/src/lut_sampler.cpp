// Samples a chain of profiles into the lookup-table stages of a block.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "color_module/color_module.h"

using namespace transform_block;

namespace {

constexpr int kResultFailure = 1;
constexpr int kResultLab = 6;

// Grid of the last stage: 17 for a CCM printer profile with a 17-point table.
int LastGridPoints(ICC_Profile* profile) {
  if (dynamic_cast<ICC_ccmProfile*>(profile) != nullptr && profile->getDeviceClass() == icc::kClassPrinter &&
      profile->getLutGridPoints() == 17)
    return 17;
  return 33;
}

struct StagePlan {
  int32_t lutBytes = 0;
  int32_t paramBytes = 0;
};

bool PlanStages(ICC_Profile** profiles, int count, bool references, std::vector<StagePlan>& plan) {
  plan.assign(size_t(count), StagePlan{});
  for (int i = 0; i < count; ++i) {
    ICC_Profile* p = profiles[i];
    if (p == nullptr) return false;
    const StagePosition position = PositionOf(uint32_t(i), uint32_t(count));
    const int device = ChannelCount(p->getColorSpace());
    int64_t bytes = 0;
    switch (position) {
      case StagePosition::kLone:
        bytes = LutBytesFor(1, uint32_t(device), 17);
        break;
      case StagePosition::kFirst:
        bytes = LutBytesFor(2, uint32_t(device), 17);
        break;
      case StagePosition::kMiddle:
        bytes = LutBytesFor(2, 3, 17);
        break;
      case StagePosition::kLast:
        if (device != 3 && device != 4) return false;
        bytes = LutBytesFor(1, 3, LastGridPoints(p));
        break;
    }
    if (bytes == 0) return false;
    plan[size_t(i)].lutBytes = int32_t(bytes);
    if (references) {
      // Every link must have three or four channels on both sides.
      const int pcs = ChannelCount(p->getPCS());
      if ((device != 3 && device != 4) || (i > 0 && pcs != 3 && pcs != 4)) return false;
      plan[size_t(i)].paramBytes = ReferenceBytes(position);
    }
  }
  return true;
}

// Connection-space results as Lab (XYZ turned with the profile's illuminant).
void ToLab(ICC_Profile* p, int result, float* samples, int n) {
  if (result == kResultLab || p->getPCS() != icc::kSigXYZ) return;
  float white[3];
  p->getIlluminant(white);
  XYZToLab(samples, n, white);
}

uint32_t LabSpace(ICC_Profile* p, int result) {
  return result == kResultLab || p->getPCS() == icc::kSigXYZ ? kSpaceLab : p->getPCS();
}

void EncodeDevice8(const float* s, uint8_t* out, int n, int channels) {
  for (int i = 0; i < n; ++i, s += 4, out += 4) {
    for (int c = 0; c < 4; ++c) {
      float v = c < channels ? s[c] : 0.0f;
      if (!(v > 0.0f)) v = 0.0f;
      if (v > 1.0f) v = 1.0f;
      out[c] = uint8_t(v * 255.0f + 0.5f);
    }
  }
}

void FillStage(TransformStage& st, int sampleSize, uint32_t in, uint32_t out, int g, uint32_t inSpace,
               uint32_t outSpace) {
  st.sampleSize = sampleSize;
  st.inputChannels = in;
  st.outputChannels = out;
  st.gridPoints = g;
  st.inputSpace = inSpace;
  st.outputSpace = outSpace;
  st.lutBytes = int32_t(LutBytesFor(sampleSize, in, g));
  ComputeCornerOffsets(g, in, st.cornerOffsets);
}

// Lab grid of g points per axis from the 16-bit connection-space grid.
std::unique_ptr<float[]> LabGrid(int g, int* n) {
  std::unique_ptr<float[]> grid(MakeDeviceGrid16(3, g, n));
  if (grid) ScaleLabFrom16(grid.get(), *n);
  return grid;
}

bool SampleStage(ICC_Profile* p, int intent, StagePosition position, TransformStage& st) {
  const uint32_t device = p->getColorSpace();
  const int channels = ChannelCount(device);
  const int previous = p->setIntent(intent);
  bool ok = false;
  int n = 0;
  if (position == StagePosition::kLone || position == StagePosition::kFirst) {
    std::unique_ptr<float[]> grid(MakeDeviceGrid(channels, 17, &n));
    if (grid) {
      const int r = p->toPCS(device, grid.get(), n, p->getPCS());
      if (r != kResultFailure) {
        ToLab(p, r, grid.get(), n);
        const bool lone = position == StagePosition::kLone;
        FillStage(st, lone ? 1 : 2, uint32_t(channels), 3, 17, device, LabSpace(p, r));
        if (lone)
          EncodeLab8(grid.get(), st.lutData, n);
        else
          EncodeLab16(grid.get(), reinterpret_cast<uint16_t*>(st.lutData), n);
        ok = true;
      }
    }
  } else if (position == StagePosition::kMiddle) {
    std::unique_ptr<float[]> grid = LabGrid(17, &n);
    if (grid && p->fromPCS(kSpaceLab, grid.get(), n, device) != kResultFailure) {
      const int r = p->toPCS(device, grid.get(), n, p->getPCS());
      if (r != kResultFailure) {
        ToLab(p, r, grid.get(), n);
        FillStage(st, 2, 3, 3, 17, kSpaceLab, kSpaceLab);
        EncodeLab16(grid.get(), reinterpret_cast<uint16_t*>(st.lutData), n);
        ok = true;
      }
    }
  } else {
    const int g = LastGridPoints(p);
    std::unique_ptr<float[]> grid = LabGrid(g, &n);
    if (grid && p->fromPCS(kSpaceLab, grid.get(), n, device) != kResultFailure) {
      FillStage(st, 1, 3, uint32_t(channels), g, kSpaceLab, device);
      EncodeDevice8(grid.get(), st.lutData, n, channels);
      ok = true;
    }
  }
  p->setIntent(previous);
  return ok;
}

}  // namespace

int BuildTransformStages(ICC_Profile** profiles, int count, const int* intents, TransformStage* first) {
  if (profiles == nullptr || intents == nullptr || first == nullptr || count <= 0) return 0;
  for (int i = 0; i < count; ++i) {
    TransformStage& st = first[i];
    const int32_t reserved = st.lutBytes;
    if (st.lutData == nullptr) return 0;
    if (!SampleStage(profiles[i], intents[i], PositionOf(uint32_t(i), uint32_t(count)), st)) return 0;
    // The table must be exactly the one the block was laid out for.
    if (st.lutBytes != reserved) return 0;
  }
  return 1;
}

HGLOBAL CreateTransformBlock(ICC_Profile** profiles, int count, const int* intents, int references) {
  std::vector<StagePlan> plan;
  if (count > 0) {
    if (profiles == nullptr || intents == nullptr) return nullptr;
    if (!PlanStages(profiles, count, references != 0, plan)) return nullptr;
  } else {
    plan.assign(1, StagePlan{});
  }
  uint64_t lutSum = 0, paramSum = 0;
  std::vector<int32_t> lutBytes, paramBytes;
  for (const StagePlan& s : plan) {
    lutSum += uint32_t(s.lutBytes);
    paramSum += uint32_t(s.paramBytes);
    lutBytes.push_back(s.lutBytes);
    paramBytes.push_back(s.paramBytes);
  }
  const uint64_t total = uint64_t(kFixedSize) + uint64_t(kStageSize) * plan.size() + lutSum + paramSum;
  if (total > 0xFFFFFFFFull) return nullptr;
  HGLOBAL handle = GlobalAlloc(GMEM_FIXED, SIZE_T(total));
  if (handle == nullptr) return nullptr;
  TransformBlock* block = static_cast<TransformBlock*>(GlobalLock(handle));
  if (block == nullptr) {
    GlobalFree(handle);
    return nullptr;
  }
  InitTransformBlock(block, uint32_t(plan.size()), uint32_t(total), uint32_t(lutSum), lutBytes.data(),
                     references != 0 && count > 0, paramBytes.data());
  block->evaluateWhiteBlack = references != 0 ? 1u : 0u;
  if (lutSum != 0) {
    if (!BuildTransformStages(profiles, count, intents, block->stages)) {
      GlobalUnlock(handle);
      GlobalFree(handle);
      return nullptr;
    }
    block->lutValid = 1;
  }
  GlobalUnlock(handle);
  return handle;
}
