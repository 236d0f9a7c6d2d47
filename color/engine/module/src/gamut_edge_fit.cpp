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

constexpr float kStayWeight = 1e-3f;  // pull of a free node towards its own clipped colour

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

// Device colours per axis: three every two cells and the last (49 for 33
// points).
bool MakeSamples(ICC_Profile* p, int g, std::vector<NodeSample>& samples) {
  const int per = (g - 1) * 3 / 2 + 1;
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
    NodeSample& s = samples[size_t(i)];
    LocateNodeSample(lab16.get() + 4 * i, g, s);
    for (int c = 0; c < 3; ++c) s.target[c] = grid[size_t(4 * i + c)];
    s.target[3] = 0.0f;
    s.importance = 1.0f;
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
  std::vector<NodeSample> samples;
  if (!MakeSamples(p, g, samples)) return 0;
  // Every node is free but the white and black ones, which stay exact.
  std::vector<bool> fitted(size_t(count), true);
  for (int i = 0; i < count; ++i) {
    const float* l = labNodes + 4 * i;
    const bool neutral = std::fabs(l[1]) < 0.01f && std::fabs(l[2]) < 0.01f;
    if (neutral && (l[0] < 0.01f || l[0] > 99.99f)) fitted[size_t(i)] = false;
  }
  FitNodes(samples, count, 3, fitted, kStayWeight, deviceNodes);
  return 1;
}
