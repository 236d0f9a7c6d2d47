// Last-stage nodes of a matrix/TRC destination. The evaluators blend nodes
// outside the gamut with in-gamut nodes for every colour near the gamut's
// surface, so their own (clipped) colours would pull those colours off; and
// a steep device curve bends between in-gamut nodes. The nodes are fitted
// instead: the destination's own device colours, taken through the profile
// into the 16-bit Lab the earlier stages produce and back through the table
// as the evaluators interpolate it, come out as they went in. The white and
// black nodes keep their samples.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "color_module/color_module.h"

namespace {

constexpr int kDeviceSteps = 48;      // device colours per axis - 1
constexpr float kStayWeight = 1e-3f;  // pull of a free node towards its own clipped colour
constexpr int kSweeps = 40;
// The evaluators truncate: the fit aims half an 8-bit step above the colour.
constexpr float kTruncationBias = 0.5f / 255.0f;

struct Sample {
  int32_t node[4];
  float weight[4];
  float device[3];
};

// Corners and weights of the simplex the evaluators pick for a 16-bit Lab
// input, as in the stage interpolation (fraction bits s, top value on the
// last node).
void Locate(const uint16_t lab[3], int g, Sample& out) {
  const int s = g == 17 ? 12 : 11;
  const int32_t one = 1 << s;
  int32_t cell[3], frac[3];
  for (int j = 0; j < 3; ++j) {
    if (lab[j] == 65535) {
      cell[j] = g - 2;
      frac[j] = one;
    } else {
      cell[j] = lab[j] >> s;
      frac[j] = lab[j] & (one - 1);
    }
  }
  int order[3] = {0, 1, 2};
  std::stable_sort(order, order + 3, [&](int a, int b) { return frac[a] > frac[b]; });
  const int32_t stride[3] = {g * g, g, 1};
  int32_t index = cell[0] * stride[0] + cell[1] * stride[1] + cell[2] * stride[2];
  out.node[0] = index;
  int32_t previous = one;
  for (int k = 0; k < 3; ++k) {
    const int32_t f = frac[order[k]];
    out.weight[k] = float(previous - f) / float(one);
    index += stride[order[k]];
    out.node[k + 1] = index;
    previous = f;
  }
  out.weight[3] = float(previous) / float(one);
}

// Lab of device colours through the profile, as the first stage samples them.
bool DeviceToLab(ICC_Profile* p, float* samples, int n) {
  const int r = p->toPCS(p->getColorSpace(), samples, n, p->getPCS());
  if (r == 1) return false;
  if (r != 6 && p->getPCS() == icc::kSigXYZ) {
    float white[3];
    p->getIlluminant(white);
    XYZToLab(samples, n, white);
  }
  return true;
}

bool MakeSamples(ICC_Profile* p, int g, std::vector<Sample>& samples) {
  const int per = kDeviceSteps + 1;
  int n = 0;
  std::unique_ptr<float[]> grid(MakeDeviceGrid(3, per, &n));
  if (!grid || n != per * per * per) return false;
  std::unique_ptr<float[]> lab(new (std::nothrow) float[size_t(n) * 4]);
  if (!lab) return false;
  std::copy(grid.get(), grid.get() + size_t(n) * 4, lab.get());
  if (!DeviceToLab(p, lab.get(), n)) return false;
  std::unique_ptr<uint16_t[]> lab16(new (std::nothrow) uint16_t[size_t(n) * 4]);
  if (!lab16) return false;
  EncodeLab16(lab.get(), lab16.get(), n);
  samples.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    Locate(lab16.get() + 4 * i, g, samples[size_t(i)]);
    for (int c = 0; c < 3; ++c) samples[size_t(i)].device[c] = grid[size_t(4 * i + c)];
  }
  return true;
}

}  // namespace

int FitLastStageNodes(ICC_Profile* p, int g, const float* labNodes, float* deviceNodes) {
  if (p == nullptr || labNodes == nullptr || deviceNodes == nullptr || (g != 17 && g != 33)) return 0;
  // Matrix/TRC profiles only: their conversions are colorimetric both ways.
  // A table's conversion from the connection space may map the gamut on
  // purpose, and keeps its own samples.
  const ProfileClassCode kind = p->getClassCode();
  if ((kind != MatrixDisplay && kind != MatrixInput) || ChannelCount(p->getColorSpace()) != 3) return 0;
  const int count = g * g * g;
  std::vector<Sample> samples;
  if (!MakeSamples(p, g, samples)) return 0;
  // Every node is free but the white and black ones, which stay exact.
  std::vector<bool> fitted(size_t(count), true);
  for (int i = 0; i < count; ++i) {
    const float* l = labNodes + 4 * i;
    const bool neutral = std::fabs(l[1]) < 0.01f && std::fabs(l[2]) < 0.01f;
    if (neutral && (l[0] < 0.01f || l[0] > 99.99f)) fitted[size_t(i)] = false;
  }

  // The samples each free node takes part in (sample index, corner).
  std::vector<int32_t> start(size_t(count) + 1, 0);
  for (const Sample& s : samples)
    for (int k = 0; k < 4; ++k)
      if (fitted[size_t(s.node[k])] && s.weight[k] > 0.0f) ++start[size_t(s.node[k]) + 1];
  for (int i = 0; i < count; ++i) start[size_t(i) + 1] += start[size_t(i)];
  std::vector<int32_t> fill(start.begin(), start.end() - 1);
  std::vector<int32_t> members(size_t(start.back()));
  for (size_t si = 0; si < samples.size(); ++si)
    for (int k = 0; k < 4; ++k) {
      const int32_t node = samples[si].node[k];
      if (fitted[size_t(node)] && samples[si].weight[k] > 0.0f)
        members[size_t(fill[size_t(node)]++)] = int32_t(si) * 4 + k;
    }

  std::vector<float> value(static_cast<size_t>(count)), own(static_cast<size_t>(count));
  std::vector<float> predicted(samples.size());
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < count; ++i) {
      const float v = deviceNodes[4 * i + c];
      own[size_t(i)] = value[size_t(i)] = !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v;
    }
    for (size_t si = 0; si < samples.size(); ++si) {
      const Sample& s = samples[si];
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += s.weight[k] * value[size_t(s.node[k])];
      predicted[si] = sum;
    }
    // Projected Gauss-Seidel on the least-squares error of the samples.
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
      for (int node = 0; node < count; ++node) {
        if (start[size_t(node)] == start[size_t(node) + 1]) continue;
        const float current = value[size_t(node)];
        float num = kStayWeight * own[size_t(node)], den = kStayWeight;
        for (int32_t m = start[size_t(node)]; m < start[size_t(node) + 1]; ++m) {
          const Sample& s = samples[size_t(members[size_t(m)] / 4)];
          const float w = s.weight[members[size_t(m)] % 4];
          num += w * (s.device[c] + kTruncationBias - (predicted[size_t(members[size_t(m)] / 4)] - w * current));
          den += w * w;
        }
        float next = num / den;
        next = !(next > 0.0f) ? 0.0f : next > 1.0f ? 1.0f : next;
        if (next == current) continue;
        value[size_t(node)] = next;
        for (int32_t m = start[size_t(node)]; m < start[size_t(node) + 1]; ++m) {
          const Sample& s = samples[size_t(members[size_t(m)] / 4)];
          predicted[size_t(members[size_t(m)] / 4)] += s.weight[members[size_t(m)] % 4] * (next - current);
        }
      }
    }
    for (int i = 0; i < count; ++i)
      if (fitted[size_t(i)]) deviceNodes[4 * i + c] = value[size_t(i)];
  }
  return 1;
}
