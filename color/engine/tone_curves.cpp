// Lightness and contrast curves of a transform block.
#include <algorithm>

#include "color_engine/color_math.h"

namespace {

uint8_t ToByte(double v) {
  v = std::clamp(v + 0.5, 0.0, 255.0);
  return static_cast<uint8_t>(v);
}

// Value at x of the line through (x0, y0) and (x1, y1).
double Line(double x0, double y0, double x1, double y1, double x) {
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

}  // namespace

void MakeLightnessCurve(int n, uint8_t curve[256]) {
  const double x = std::clamp(n, -100, 100) / 100.0;
  for (int i = 0; i < 256; ++i) {
    if (n == 0) {
      curve[i] = static_cast<uint8_t>(i);
    } else if (x < 0.0) {
      curve[i] = ToByte(i * (1.0 + x));
    } else {
      curve[i] = ToByte(i * (1.0 - x) + 255.0 * x);
    }
  }
}

void MakeContrastCurve(int n, uint8_t curve[256]) {
  if (n <= -100) {
    std::fill(curve, curve + 256, uint8_t{127});
    return;
  }
  if (n >= 100) {
    std::fill(curve, curve + 127, uint8_t{0});
    std::fill(curve + 127, curve + 256, uint8_t{255});
    return;
  }
  constexpr double kMid = 127.5;
  const double k = 0.6375 * n;
  const double ax = 63.75 + k;
  const double ay = 63.75 - k;
  const double bx = 191.25 - k;
  const double by = 191.25 + k;
  const int nA = static_cast<int>(ax + 0.5);
  const int nB = static_cast<int>(bx + 0.5);
  for (int i = 1; i < 255; ++i) {
    double v;
    if (i < nA || (i == nA && nA <= ax)) {
      v = Line(0.0, 0.0, ax, ay, i);
    } else if (i < kMid) {
      v = Line(ax, ay, kMid, kMid, i);
    } else if (i < nB || (i == nB && nB <= bx)) {
      v = Line(kMid, kMid, bx, by, i);
    } else {
      v = Line(bx, by, 255.0, 255.0, i);
    }
    curve[i] = ToByte(v);
  }
  // The fixed points win over any segment that reaches them (at n = 99 entry
  // nA is 127 itself).
  curve[0] = 0;
  curve[127] = 127;
  curve[255] = 255;
}
