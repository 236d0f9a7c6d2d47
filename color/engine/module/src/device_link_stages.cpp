// Two-profile chains between three-channel devices and devices, sampled as
// one mapping. A last stage over the connection space cannot follow a
// destination's encoded tone curve across a cell: a channel rising from 0
// bends further inside one Lab cell than linear interpolation can follow.
// Over the source's own device axes the mapping is nearly linear, so the
// first stage hands the source pixels on (v * 257, exact) and the last
// stage holds the whole chain on the grid its evaluator reads them on.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "color_module/color_module.h"

using namespace transform_block;

namespace {

constexpr int kFirstGrid = 17;
constexpr float kStayWeight = 1e-3f;  // pull of a node towards the chain's own value there
// Colours the destination cannot show count less than those it can: their
// nodes are clipped, and in-gamut colours beside them must come out right.
constexpr float kOutOfGamutImportance = 0.05f;
constexpr float kInGamutDeltaE2 = 1.0f;

bool EncodedSpace(uint32_t space) {
  return space == icc::kSigLab || space == icc::kSigXYZ;
}

bool Plain(ICC_Profile* p) {
  return p != nullptr && dynamic_cast<ICC_ccmProfile*>(p) == nullptr;
}

// Lab of device colours through the profile (XYZ turned with its illuminant).
bool DeviceToLab(ICC_Profile* p, float* s, int n) {
  const int r = p->toPCS(p->getColorSpace(), s, n, p->getPCS());
  if (r == 1) return false;
  if (r != 6 && p->getPCS() == icc::kSigXYZ) {
    float white[3];
    p->getIlluminant(white);
    XYZToLab(s, n, white);
  }
  return true;
}

// Source device values (0..1) through the chain; lab receives the colours
// between the profiles.
bool RunChain(ICC_Profile* src, ICC_Profile* dst, float* s, float* lab, int n) {
  if (!DeviceToLab(src, s, n)) return false;
  SnapWhiteAndBlack(s, n);
  std::copy(s, s + size_t(n) * 4, lab);
  return dst->fromPCS(transform_block::kSpaceLab, s, n, dst->getColorSpace()) != 1;
}

void Clamp01(float* s, int n) {
  for (int i = 0; i < n * 4; ++i) s[i] = !(s[i] > 0.0f) ? 0.0f : s[i] > 1.0f ? 1.0f : s[i];
}

// Matrix destinations: a colour is in gamut when its device values show it.
bool MatrixDestination(ICC_Profile* dst) {
  const ProfileClassCode kind = dst->getClassCode();
  return (kind == MatrixDisplay || kind == MatrixInput) && ChannelCount(dst->getColorSpace()) == 3;
}

void FillStage(TransformStage& st, int sampleSize, uint32_t outputs, int g, uint32_t inSpace,
               uint32_t outSpace) {
  st.sampleSize = sampleSize;
  st.inputChannels = 3;
  st.outputChannels = outputs;
  st.gridPoints = g;
  st.inputSpace = inSpace;
  st.outputSpace = outSpace;
  st.lutBytes = int32_t(LutBytesFor(sampleSize, 3, g));
  ComputeCornerOffsets(g, 3, st.cornerOffsets);
}

// Node k of the first stage stands for pixel 16 k (255 for the last).
void FillPassStage(TransformStage& st, uint32_t space) {
  FillStage(st, 2, 3, kFirstGrid, space, space);
  auto* out = reinterpret_cast<uint16_t*>(st.lutData);
  auto level = [](int k) { return uint16_t(257 * std::min(16 * k, 255)); };
  for (int i = 0; i < kFirstGrid; ++i)
    for (int j = 0; j < kFirstGrid; ++j)
      for (int k = 0; k < kFirstGrid; ++k, out += 4) {
        out[0] = level(i);
        out[1] = level(j);
        out[2] = level(k);
        out[3] = 0;
      }
}

// Pixel levels of the fit's samples on each axis: both ends and the middle
// of every half cell; on the smaller grid, taken only for quick builds, of
// every cell.
std::vector<int> SampleLevels(int g) {
  const int step = g == 33 ? 4 : 256 / (g - 1);
  std::vector<int> levels = {0};
  for (int v = step / 2; v < 255; v += step) levels.push_back(v);
  levels.push_back(255);
  return levels;
}

bool MakeSamples(ICC_Profile* src, ICC_Profile* dst, int channels, std::vector<NodeSample>& samples) {
  const int g = ChainLastGridPoints();
  const std::vector<int> levels = SampleLevels(g);
  const size_t per = levels.size();
  const int n = int(per * per * per);
  std::unique_ptr<float[]> s(new (std::nothrow) float[size_t(n) * 4]);
  std::unique_ptr<float[]> lab(new (std::nothrow) float[size_t(n) * 4]);
  std::unique_ptr<float[]> back(new (std::nothrow) float[size_t(n) * 4]);
  if (!s || !lab || !back) return false;
  samples.resize(size_t(n));
  size_t i = 0;
  for (int r : levels)
    for (int gr : levels)
      for (int b : levels) {
        const uint16_t in[3] = {uint16_t(257 * r), uint16_t(257 * gr), uint16_t(257 * b)};
        LocateNodeSample(in, g, samples[i]);
        float* p = s.get() + 4 * i;
        p[0] = float(r) / 255.0f;
        p[1] = float(gr) / 255.0f;
        p[2] = float(b) / 255.0f;
        p[3] = 0.0f;
        ++i;
      }
  if (!RunChain(src, dst, s.get(), lab.get(), n)) return false;
  Clamp01(s.get(), n);
  const bool gamutKnown = MatrixDestination(dst);
  if (gamutKnown) {
    std::copy(s.get(), s.get() + size_t(n) * 4, back.get());
    if (!DeviceToLab(dst, back.get(), n)) return false;
  }
  for (i = 0; i < size_t(n); ++i) {
    NodeSample& sample = samples[i];
    for (int c = 0; c < 4; ++c) sample.target[c] = c < channels ? s[4 * i + c] : 0.0f;
    sample.importance = 1.0f;
    if (!gamutKnown) continue;
    float d2 = 0.0f;
    for (int c = 0; c < 3; ++c) {
      const float d = back[4 * i + c] - lab[4 * i + c];
      d2 += d * d;
    }
    if (!(d2 < kInGamutDeltaE2)) sample.importance = kOutOfGamutImportance;
  }
  return true;
}

bool FillLinkStage(ICC_Profile* src, ICC_Profile* dst, TransformStage& st) {
  const uint32_t device = dst->getColorSpace();
  const int channels = ChannelCount(device);
  const int g = ChainLastGridPoints();
  const int count = g * g * g;
  std::unique_ptr<float[]> nodes(new (std::nothrow) float[size_t(count) * 4]);
  std::unique_ptr<float[]> lab(new (std::nothrow) float[size_t(count) * 4]);
  if (!nodes || !lab) return false;
  // Node k lies where the evaluator puts 16-bit input 65536 k / (g - 1).
  const int cell = 65536 / (g - 1);
  auto at = [cell](int k) { return float(std::min(cell * k, 65535)) / 65535.0f; };
  float* p = nodes.get();
  for (int i = 0; i < g; ++i)
    for (int j = 0; j < g; ++j)
      for (int k = 0; k < g; ++k, p += 4) {
        p[0] = at(i);
        p[1] = at(j);
        p[2] = at(k);
        p[3] = 0.0f;
      }
  if (!RunChain(src, dst, nodes.get(), lab.get(), count)) return false;
  Clamp01(nodes.get(), count);
  std::vector<NodeSample> samples;
  if (!MakeSamples(src, dst, channels, samples)) return false;
  // Where the mapping is smooth the chain's own values, half a step up for
  // the truncating evaluators, are what a fit would give. Nodes of cells
  // that hold colours the destination cannot show are fitted, so that
  // in-gamut colours beside them come out right; for a destination whose
  // gamut is not known, every node. White and black are hit exactly and
  // keep the chain's own values.
  const bool gamutKnown = MatrixDestination(dst);
  std::vector<bool> fitted(size_t(count), !gamutKnown);
  if (gamutKnown)
    for (const NodeSample& s : samples)
      if (s.importance < 1.0f)
        for (int k = 0; k < 4; ++k)
          if (s.weight[k] > 0.0f) fitted[size_t(s.node[k])] = true;
  fitted.front() = fitted.back() = false;
  for (int i = 1; i + 1 < count; ++i)
    if (!fitted[size_t(i)])
      for (int c = 0; c < channels; ++c) nodes[size_t(4 * i + c)] += kNodeTruncationBias;
  FitNodes(samples, count, channels, fitted, kStayWeight, nodes.get());

  FillStage(st, 1, uint32_t(channels), g, src->getColorSpace(), device);
  uint8_t* out = st.lutData;
  for (int i = 0; i < count * 4; ++i) {
    const float v = (i % 4) < channels ? nodes[size_t(i)] : 0.0f;
    out[i] = uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  return true;
}

}  // namespace

bool IsDeviceLinkChain(ICC_Profile** profiles, int count) {
  if (profiles == nullptr || count != 2 || !Plain(profiles[0]) || !Plain(profiles[1])) return false;
  const uint32_t from = profiles[0]->getColorSpace(), to = profiles[1]->getColorSpace();
  if (EncodedSpace(from) || EncodedSpace(to) || ChannelCount(from) != 3) return false;
  const int out = ChannelCount(to);
  return out == 3 || out == 4;
}

bool SampleDeviceLinkStages(ICC_Profile* source, int sourceIntent, ICC_Profile* destination,
                            int destinationIntent, TransformStage& first, TransformStage& last) {
  if (first.lutData == nullptr || last.lutData == nullptr) return false;
  const int previousSource = source->setIntent(sourceIntent);
  const int previousDestination = destination->setIntent(destinationIntent);
  const bool ok = FillLinkStage(source, destination, last);
  source->setIntent(previousSource);
  destination->setIntent(previousDestination);
  if (!ok) return false;
  FillPassStage(first, source->getColorSpace());
  return true;
}
