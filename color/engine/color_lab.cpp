// CIE 1976 L*a*b* <-> XYZ.
#include <cmath>

#include "color_engine/color_math.h"

namespace {

// Converts between XYZ and Lab relative to a given white, using a cube root for lighter values and
// a straight line near black. XYZ is divided by the white on the way in and multiplied by it on
// the way out, so the white's components must not be zero.
constexpr double kEpsilon = 0.008856;
constexpr double kSlope = 7.787;
constexpr double kKappa = 903.29;
constexpr double kOffset = 0.13793103;  // 16 / 116

// The two pieces meet at the threshold: both give about 0.2069 at t = 0.008856.
double LabF(double t) {
  return t > kEpsilon ? std::cbrt(t) : kSlope * t + kOffset;
}

double LabFInverse(double f) {
  const double f3 = f * f * f;
  // Cubing first lets the same threshold choose the branch as in LabF.
  return f3 > kEpsilon ? f3 : (f - kOffset) / kSlope;
}

}  // namespace

void XYZToLab(const float xyz[3], const float white[3], float lab[3]) {
  const double tx = static_cast<double>(xyz[0]) / white[0];
  const double ty = static_cast<double>(xyz[1]) / white[1];
  const double tz = static_cast<double>(xyz[2]) / white[2];
  const double L = ty > kEpsilon ? 116.0 * std::cbrt(ty) - 16.0 : kKappa * ty;
  const double fy = LabF(ty);
  lab[0] = static_cast<float>(L);
  lab[1] = static_cast<float>(500.0 * (LabF(tx) - fy));
  lab[2] = static_cast<float>(200.0 * (fy - LabF(tz)));
}

int LabToXYZ(const float lab[3], const float white[3], float xyz[3]) {
  const double L = lab[0];
  const double q = (L + 16.0) / 116.0;
  const double p = q * q * q;
  double y;
  double fy;
  // The split falls at about L = 8, where (24 / 116) cubed is 0.008856. L = 0 gives p = 0.0026 and
  // takes the linear branch.
  if (p > kEpsilon) {
    y = p;
    fy = std::cbrt(p);
  } else {
    // The dark branch works on the relative Y, whatever the white's scale.
    y = L / kKappa;
    fy = kSlope * y + kOffset;
  }
  const double fx = lab[1] / 500.0 + fy;
  const double fz = fy - lab[2] / 200.0;
  xyz[0] = static_cast<float>(LabFInverse(fx) * white[0]);
  xyz[1] = static_cast<float>(y * white[1]);
  xyz[2] = static_cast<float>(LabFInverse(fz) * white[2]);
  return 0;
}
