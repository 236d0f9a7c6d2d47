// Samples a chain of profiles into the lookup-table stages of a block.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "color_module/color_module.h"

using namespace transform_block;

namespace {

constexpr int kResultFailure = 1;
constexpr int kResultLab = 6;

bool IsCcmProfile(ICC_Profile* profile) {
  return dynamic_cast<ICC_ccmProfile*>(profile) != nullptr;
}

int g_chainLastGrid = 33;

// Grid of the last stage: 17 for a CCM printer profile with a 17-point table.
int LastGridPoints(ICC_Profile* profile) {
  if (IsCcmProfile(profile) && profile->getDeviceClass() == icc::kClassPrinter &&
      profile->getLutGridPoints() == 17)
    return 17;
  return IsCcmProfile(profile) ? 33 : g_chainLastGrid;
}

// Whether the profile really converts in the direction its place in the
// chain needs: the classes below leave samples as they are (or have no
// table for that direction), which would sample a wrong table.
bool ConvertsToPCS(ICC_Profile* p) {
  if (IsCcmProfile(p)) return true;
  switch (p->getClassCode()) {
    case DeviceLink:
    case ColorSpaceConversion:
    case AbstractProfile:
    case NamedColor:
      return false;
    default:
      return true;
  }
}

bool ConvertsFromPCS(ICC_Profile* p) {
  return ConvertsToPCS(p) && (IsCcmProfile(p) || p->getClassCode() != LutInput);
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
    const bool fromPcs = position == StagePosition::kMiddle || position == StagePosition::kLast;
    if (!ConvertsToPCS(p) || (fromPcs && !ConvertsFromPCS(p))) return false;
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

// Float error leaves the white and black of a profile a few thousandths
// off the connection space's white and black, enough for the truncating
// interpolation to miss a whole 8-bit step; they are put back exactly.
}  // namespace

void SnapWhiteAndBlack(float* samples, int n) {
  constexpr float kNear = 0.01f;
  for (int i = 0; i < n; ++i, samples += 4) {
    if (!(std::fabs(samples[1]) < kNear && std::fabs(samples[2]) < kNear)) continue;
    if (std::fabs(samples[0] - 100.0f) < kNear) {
      samples[0] = 100.0f;
    } else if (std::fabs(samples[0]) < kNear) {
      samples[0] = 0.0f;
    } else {
      continue;
    }
    samples[1] = samples[2] = 0.0f;
  }
}

namespace {

uint32_t LabSpace(ICC_Profile* p, int result) {
  return result == kResultLab || p->getPCS() == icc::kSigXYZ ? kSpaceLab : p->getPCS();
}

// Device values of Lab and XYZ spaces are colours, not 0..1 fractions: the
// 8-bit pixels of either end carry them in the profile model's 8-bit Lab
// (L * 2.55, a + 128) and XYZ (u1.7) encodings.
bool EncodedDeviceSpace(uint32_t space) {
  return space == icc::kSigLab || space == icc::kSigXYZ;
}

// The evaluators read an 8-bit input v as grid position v / 16, the top
// value 255 as the last node: node k stands for the pixel value 16 k (255
// for the last), and is sampled there.
void PlaceNodesOnPixels(float* s, int n) {
  for (int i = 0; i < n * 4; ++i) {
    const int k = int(s[i] * 16.0f + 0.5f);
    s[i] = k >= 16 ? 1.0f : float(16 * k) / 255.0f;
  }
}

// Grid coordinates 0..1 read as the 8-bit pixels of a Lab or XYZ device.
void DecodeDeviceGrid(uint32_t space, float* s, int n) {
  if (!EncodedDeviceSpace(space)) return;
  for (int i = 0; i < n * 4; ++i) s[i] *= 255.0f;
  if (space == icc::kSigLab) {
    for (int i = 0; i < n; ++i) {
      float* p = s + 4 * i;
      p[0] *= 100.0f / 255.0f;
      p[1] -= 128.0f;
      p[2] -= 128.0f;
      p[3] = 0;
    }
  } else {
    DecodeXYZ(s, n, 1);
  }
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

void EncodeDeviceSamples(uint32_t space, float* s, uint8_t* out, int n, int channels) {
  if (space == icc::kSigLab) {
    EncodeLab8(s, out, n);
  } else if (space == icc::kSigXYZ) {
    for (int i = 0; i < n; ++i, s += 4, out += 4) {
      for (int c = 0; c < 3; ++c) {
        const float v = s[c] * 128.0f;
        out[c] = !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : uint8_t(v + 0.5f);
      }
      out[3] = 0;
    }
  } else {
    EncodeDevice8(s, out, n, channels);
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
      if (!IsCcmProfile(p)) PlaceNodesOnPixels(grid.get(), n);
      DecodeDeviceGrid(device, grid.get(), n);
      const int r = p->toPCS(device, grid.get(), n, p->getPCS());
      if (r != kResultFailure) {
        ToLab(p, r, grid.get(), n);
        if (!IsCcmProfile(p)) SnapWhiteAndBlack(grid.get(), n);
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
        if (!IsCcmProfile(p)) SnapWhiteAndBlack(grid.get(), n);
        FillStage(st, 2, 3, 3, 17, kSpaceLab, kSpaceLab);
        EncodeLab16(grid.get(), reinterpret_cast<uint16_t*>(st.lutData), n);
        ok = true;
      }
    }
  } else {
    const int g = LastGridPoints(p);
    std::unique_ptr<float[]> grid = LabGrid(g, &n);
    std::unique_ptr<float[]> lab(grid ? new (std::nothrow) float[size_t(n) * 4] : nullptr);
    if (lab) std::copy(grid.get(), grid.get() + size_t(n) * 4, lab.get());
    if (lab && p->fromPCS(kSpaceLab, grid.get(), n, device) != kResultFailure) {
      // Profiles of the CCM engine bring their own gamut mapping.
      if (!IsCcmProfile(p) && !EncodedDeviceSpace(device)) FitLastStageNodes(p, g, lab.get(), grid.get());
      FillStage(st, 1, 3, uint32_t(channels), g, kSpaceLab, device);
      EncodeDeviceSamples(device, grid.get(), st.lutData, n, channels);
      ok = true;
    }
  }
  p->setIntent(previous);
  return ok;
}

}  // namespace

void SetChainLastGridPoints(int gridPoints) {
  g_chainLastGrid = gridPoints == 17 ? 17 : 33;
}

int ChainLastGridPoints() {
  return g_chainLastGrid;
}

int BuildTransformStages(ICC_Profile** profiles, int count, const int* intents, TransformStage* first) {
  if (profiles == nullptr || intents == nullptr || first == nullptr || count <= 0) return 0;
  if (IsDeviceLinkChain(profiles, count)) {
    const int32_t reserved[2] = {first[0].lutBytes, first[1].lutBytes};
    if (!SampleDeviceLinkStages(profiles[0], intents[0], profiles[1], intents[1], first[0], first[1])) return 0;
    return first[0].lutBytes == reserved[0] && first[1].lutBytes == reserved[1] ? 1 : 0;
  }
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
