// Hue angles in units of pi and chroma.
#include <cmath>

#include "color_engine/color_math.h"

namespace {
// Converts between an a, b pair and chroma with hue, where hue runs from 0 to 2 in units of pi.
// The axes are handled as exact cases in both directions, which keeps tan away from its poles.
constexpr double kPi = 3.141593;
}

float PowScaled(float a, float b, float c) {
  return std::pow(a * c, b);
}

float Chroma(float a, float b) {
  return std::sqrt(a * a + b * b);
}

float HueAngle(float a, float b) {
  // A neutral colour has no hue; -1 marks that.
  if (a == 0.0f && b == 0.0f) return -1.0f;
  if (a == 0.0f) return b > 0.0f ? 0.5f : 1.5f;
  if (b == 0.0f) return a > 0.0f ? 0.0f : 1.0f;
  double h = std::atan2(static_cast<double>(b), static_cast<double>(a)) / kPi;
  // Moves the lower half plane from -1..0 to 1..2: a = 1, b = -1 gives -0.25, then 1.75.
  if (h < 0.0) h += 2.0;
  return static_cast<float>(h);
}

int HueToAB(float hue, float chroma, float* a, float* b) {
  if (hue == 0.0f) {
    *a = chroma;
    *b = 0.0f;
  } else if (hue == 0.5f) {
    *a = 0.0f;
    *b = chroma;
  } else if (hue == 1.0f) {
    *a = -chroma;
    *b = 0.0f;
  } else if (hue == 1.5f) {
    *a = 0.0f;
    *b = -chroma;
  } else {
    const double t = std::tan(kPi * hue);
    const double c = chroma;
    // For hue 0.75 and chroma 1, t is about -1, so x is 0.707 and y -0.707; the sign choice below
    // turns them into a = -0.707, b = 0.707.
    const double x = std::sqrt(c * c / (t * t + 1.0));
    const double y = x * t;
    // tan repeats every half turn: pick the half that holds the hue.
    const bool positive = hue < 1.0f ? t > 0.0 : t < 0.0;
    *a = static_cast<float>(positive ? x : -x);
    *b = static_cast<float>(positive ? y : -y);
  }
  return 0;
}
