// The IPT-like space in which the CCM engine maps gamuts.
#include <cmath>

#include "color_engine/color_math.h"

namespace {

// Converts XYZ to the mapping space by a matrix, a signed power, a second matrix and a scale, and
// converts back by undoing these in reverse order. The double versions do the work, and the float
// versions widen, call them and narrow the result. Each forward constant has an inverse partner,
// so changing one alone breaks the round trip.
constexpr double kM1[9] = {0.382226, 0.7075, -0.065, -0.228, 1.15, 0.0612, 0.0, 0.0, 0.9184};
constexpr double kM1Inverse[9] = {1.913891842477,
                                  -1.177459546567,
                                  0.213919309681,
                                  0.379449860943,
                                  0.636121063811,
                                  -0.015533937439,
                                  0.0,
                                  0.0,
                                  1.088850174216};
// The first row sums to 1 and the other two to 0. XYZ (0.9505, 1, 1.089) leaves kM1 as about (1,
// 1, 1), so the result is about (13.8, 0, 0) after scaling.
constexpr double kM2[9] = {0.4, 0.4, 0.2, 4.455, -4.851, 0.396, 0.8056, 0.3572, -1.1628};
constexpr double kM2Inverse[9] = {1.0, 0.0975689305146139, 0.205226433164592,
                                  1.0, -0.113876485473147, 0.133217158369998,
                                  1.0, 0.0326151099170664, -0.676887183069179};
constexpr double kScale = 13.804062195636826;
constexpr double kExponent = 0.43;
// 1 / 0.43, the reciprocal of kExponent.
constexpr double kInverseExponent = 2.3255813953488373;

// std::pow gives NaN for a negative base with a fractional exponent. The power is taken of the
// magnitude and the sign put back, which also keeps the step invertible.
double SignedPow(double v, double e) {
  return v < 0.0 ? -std::pow(-v, e) : std::pow(v, e);
}

}  // namespace

int XYZToIPT(const double xyz[3], double ipt[3]) {
  double lms[3];
  MulMatrix3(kM1, xyz, lms);
  for (double& v : lms) v = SignedPow(v, kExponent);
  MulMatrix3(kM2, lms, ipt);
  for (int i = 0; i < 3; ++i) ipt[i] *= kScale;
  return 0;
}

int IPTToXYZ(const double ipt[3], double xyz[3]) {
  const double scaled[3] = {ipt[0] / kScale, ipt[1] / kScale, ipt[2] / kScale};
  double lms[3];
  MulMatrix3(kM2Inverse, scaled, lms);
  for (double& v : lms) v = SignedPow(v, kInverseExponent);
  MulMatrix3(kM1Inverse, lms, xyz);
  return 0;
}

int XYZToIPT(const float xyz[3], float ipt[3]) {
  const double in[3] = {xyz[0], xyz[1], xyz[2]};
  double out[3];
  // The double arrays select the double overload, so this does not call itself.
  XYZToIPT(in, out);
  for (int i = 0; i < 3; ++i) ipt[i] = static_cast<float>(out[i]);
  return 0;
}

int IPTToXYZ(const float ipt[3], float xyz[3]) {
  const double in[3] = {ipt[0], ipt[1], ipt[2]};
  double out[3];
  IPTToXYZ(in, out);
  for (int i = 0; i < 3; ++i) xyz[i] = static_cast<float>(out[i]);
  return 0;
}
