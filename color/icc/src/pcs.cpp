// PCS conversions between CIE XYZ and L*a*b*, and the sample grids.
#include <cmath>
#include <new>

#include "icc/icc_base.h"

// Converts samples between XYZ and L*a*b* and builds the grids of sample points for PCS and device
// spaces. The constructor stores the D50 white, but convertPCS() works with the white passed to
// it. The conversions run in place on four floats a sample. Grids are allocated with new[] and
// handed to the caller, who releases them with delete[]; a null result means unsupported arguments
// or no memory.
ICC_ColorConversion::ICC_ColorConversion() : white{icc::kD50X, icc::kD50Y, icc::kD50Z} {}
ICC_ColorConversion::~ICC_ColorConversion() = default;

// Returns 1 for a pair other than XYZ and Lab and leaves the samples unchanged. Equal spaces count
// as success.
int ICC_ColorConversion::convertPCS(float* samples, int count, uint32_t from, uint32_t to, const float w[3]) {
  if (from == to) return 0;
  if (from == icc::kSigXYZ && to == icc::kSigLab) {
    XYZToLab(samples, count, w);
    return 0;
  }
  if (from == icc::kSigLab && to == icc::kSigXYZ) {
    LabToXYZ(samples, count, w);
    return 0;
  }
  return 1;
}

namespace {
float LabF(float t) {
  if (t > 0.008856f) return static_cast<float>(std::pow(static_cast<double>(t), 0.333333));
  // Near black the cube root becomes too steep, so a straight line replaces it; 0.137931 is 16 /
  // 116, which gives L = 0 for t = 0.
  return 7.787f * t + 0.137931f;
}
float LabFInverse(float f) {
  // The limit is about the cube root of 0.008856, so this changes branch where LabF() does.
  if (f > 0.20689271f) return f * f * f;
  return (f - 0.13793103f) / 7.787f;
}
}  // namespace

void XYZToLab(float* s, int count, const float w[3]) {
  for (int i = 0; i < count; ++i, s += 4) {
    // Each white component is a divisor and must not be 0. A sample equal to the white gives 1
    // three times, hence L = 100 and a = b = 0.
    float fx = LabF(s[0] / w[0]);
    float fy = LabF(s[1] / w[1]);
    float fz = LabF(s[2] / w[2]);
    float l = 116.0f * fy - 16.0f;
    // Only L is limited; a and b come from the unclamped fx, fy and fz.
    if (l < 0) l = 0;
    if (l > 100) l = 100;
    s[0] = l;
    s[1] = 500.0f * (fx - fy);
    s[2] = 200.0f * (fy - fz);
  }
}

void LabToXYZ(float* s, int count, const float w[3]) {
  for (int i = 0; i < count; ++i, s += 4) {
    float l = s[0];
    if (l < 0) l = 0;
    if (l > 100) l = 100;
    s[0] = l;
    float fy, yr;
    // The limit is about 903.29 * 0.008856, the L at which LabF() changes branch. Above it, L = 50
    // gives fy = 66 / 116, about 0.569, and yr of about 0.184.
    if (l > 7.9995365f) {
      fy = (l + 16.0f) / 116.0f;
      yr = fy * fy * fy;
    } else {
      yr = l / 903.29f;
      fy = 7.787f * yr + 0.13793103f;
    }
    float fx = s[1] / 500.0f + fy;
    float fz = fy - s[2] / 200.0f;
    s[0] = w[0] * LabFInverse(fx);
    s[1] = w[1] * yr;
    s[2] = w[2] * LabFInverse(fz);
  }
}

// Grids ---------------------------------------------------------------------------

float* MakePcsGrid(uint32_t pcs, int precision) {
  if (precision != 1 && precision != 2) return nullptr;
  if (pcs != icc::kSigXYZ && pcs != icc::kSigLab) return nullptr;
  float axis[3][17];
  if (pcs == icc::kSigXYZ) {
    float top = precision == 2 ? 1.999969f : 1.992188f;
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 17; ++k) axis[c][k] = k == 16 ? top : k * (top / 16.0f);
  } else {
    float lmax = precision == 1 ? 100.0f : 100.390625f;
    float amax = precision == 1 ? 127.0f : 127.99609f;
    for (int k = 0; k < 17; ++k) {
      // The last point is set to the limit itself, so rounding in the multiplication cannot move
      // the end of the axis.
      axis[0][k] = k == 16 ? lmax : k * (lmax / 16.0f);
      // The axis starts at -128, so 0 is not a grid point: at precision 1, k = 8 gives 8 * 255 /
      // 16 - 128 = -0.5.
      float ab = k == 16 ? amax : k * ((amax + 128.0f) / 16.0f) - 128.0f;
      axis[1][k] = ab;
      axis[2][k] = ab;
    }
  }
  float* grid = new (std::nothrow) float[4913 * 4];
  if (!grid) return nullptr;
  float* p = grid;
  auto put = [&](int i0, int i1, int i2) {
    p[0] = axis[0][i0];
    p[1] = axis[1][i1];
    p[2] = axis[2][i2];
    p[3] = 0;
    p += 4;
  };
  // The points are not in plain 17-cube order. The 16 * 16 * 16 block comes first, then the three
  // faces with one index at 16, the three edges and the corner, 4096 + 768 + 48 + 1 = 4913. Code
  // that uses the grid has to index it in this order.
  for (int i2 = 0; i2 < 16; ++i2)
    for (int i1 = 0; i1 < 16; ++i1)
      for (int i0 = 0; i0 < 16; ++i0) put(i0, i1, i2);
  for (int i2 = 0; i2 < 16; ++i2)
    for (int i1 = 0; i1 < 16; ++i1) put(16, i1, i2);
  for (int i2 = 0; i2 < 16; ++i2)
    for (int i0 = 0; i0 < 16; ++i0) put(i0, 16, i2);
  for (int i1 = 0; i1 < 16; ++i1)
    for (int i0 = 0; i0 < 16; ++i0) put(i0, i1, 16);
  for (int i2 = 0; i2 < 16; ++i2) put(16, 16, i2);
  for (int i1 = 0; i1 < 16; ++i1) put(16, i1, 16);
  for (int i0 = 0; i0 < 16; ++i0) put(i0, 16, 16);
  put(16, 16, 16);
  return grid;
}

namespace {
// Shared by both device grids; coordinate(k) maps a digit to its value.
template <typename Coord>
float* DeviceGrid(int channels, int g, int* count, Coord coordinate) {
  if (channels != 3 && channels != 4) return nullptr;
  if (g < 1 || g > 255) return nullptr;
  long long n = 1;
  for (int c = 0; c < channels; ++c) n *= g;
  float* grid = new (std::nothrow) float[size_t(n) * 4];
  if (!grid) return nullptr;
  // The digits of k, last channel fastest, counted up rather than divided out.
  float values[256];
  for (int d = 0; d < g; ++d) values[d] = coordinate(d);
  int digit[4] = {0, 0, 0, 0};
  for (long long k = 0; k < n; ++k) {
    float* s = grid + k * 4;
    for (int c = 0; c < channels; ++c) s[c] = values[digit[c]];
    if (channels == 3) s[3] = 0;
    // The condition does the stepping: a digit still below g ends the loop, while one that reaches
    // g is reset and carries into the channel before it. With g = 2, the digits 0 1 1 become 1 0
    // 0.
    for (int c = channels - 1; c >= 0 && ++digit[c] == g; --c) digit[c] = 0;
  }
  if (count) *count = int(n);
  return grid;
}
}  // namespace

float* MakeDeviceGrid(int channels, int g, int* count) {
  // A grid of one point would divide by 0 here, so its only coordinate is 0.
  return DeviceGrid(channels, g, count, [g](int d) { return g > 1 ? float(d) / float(g - 1) : 0.0f; });
}

float* MakeDeviceGrid16(int channels, int g, int* count) {
  if (g != 17 && g != 33) return nullptr;
  // 16 steps of 4096 or 32 steps of 2048 both end at 65536, one above the largest code, which is
  // why the last point is cut to 65535 below.
  int step = g == 17 ? 4096 : 2048;
  return DeviceGrid(channels, g, count, [step](int d) {
    int v = d * step;
    return float(v > 65535 ? 65535 : v);
  });
}
