// 3 x 3 matrices, chromaticities and the RGB primaries matrix.
#include "color_engine/color_math.h"

namespace {

// Multiplies triples by row-major 3 x 3 matrices, scales them between whites, and derives RGB to
// XYZ matrices, or their inverses, from chromaticities. RgbToXyz finds how much of each primary is
// needed to add up to the white, and the public functions built on it compute in double and narrow
// at the end. Functions that can fail return -1 and leave their output unwritten.
template <typename Out, typename M, typename In>
void Mul3(const M m[9], const In in[3], Out out[3]) {
  // Read the input first: callers may pass the same triple in and out.
  const In v0 = in[0];
  const In v1 = in[1];
  const In v2 = in[2];
  for (int r = 0; r < 3; ++r) {
    out[r] = static_cast<Out>(m[3 * r] * v0 + m[3 * r + 1] * v1 + m[3 * r + 2] * v2);
  }
}

double Det3(const double m[9]) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Inverse by cofactors; false when the determinant is 0.
bool Invert3(const double m[9], double inv[9]) {
  const double det = Det3(m);
  if (det == 0.0) return false;
  // Each entry is a cofactor, already transposed and signed, over the determinant. m is still read
  // while inv is filled, so they must be separate arrays.
  inv[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  inv[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  inv[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  inv[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  inv[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  inv[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  inv[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  inv[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  inv[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  return true;
}

bool RgbToXyz(double xr, double yr, double xg, double yg, double xb, double yb, double xw, double yw,
              double out[9]) {
  if (yw == 0.0) return false;
  // The white is scaled to Y = 1: (0.3127, 0.3290) becomes about (0.9505, 1, 1.089).
  const double white[3] = {xw / yw, 1.0, (1.0 - xw - yw) / yw};
  // Columns: the chromaticity triples of red, green and blue.
  const double p[9] = {xr, xg, xb, yr, yg, yb, 1.0 - xr - yr, 1.0 - xg - yg, 1.0 - xb - yb};
  double inv[9];
  // Fails when the three primaries lie on one line and so cannot span the colour space.
  if (!Invert3(p, inv)) return false;
  double s[3];
  // s holds the amount of each primary that makes R = G = B = 1 give the white.
  Mul3(inv, white, s);
  for (int r = 0; r < 3; ++r) {
    // Scales whole columns. With the sRGB primaries and a D65 white the middle row becomes about
    // 0.2126, 0.7152, 0.0722, which adds up to Y = 1.
    for (int c = 0; c < 3; ++c) out[3 * r + c] = p[3 * r + c] * s[c];
  }
  return true;
}

}  // namespace

void MulMatrix3(const float m[9], const float in[3], float out[3]) {
  Mul3(m, in, out);
}
void MulMatrix3(const double m[9], const double in[3], double out[3]) {
  Mul3(m, in, out);
}
void MulMatrix3(const float m[9], const double in[3], float out[3]) {
  Mul3(m, in, out);
}
void MulMatrix3(const float m[9], const float in[3], double out[3]) {
  // Widened first, since Mul3 computes in its input types and a double output alone would still
  // get float sums.
  const double md[9] = {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]};
  const double v[3] = {in[0], in[1], in[2]};
  Mul3(md, v, out);
}

int XyYToXYZ(float Y, float x, float y, float xyz[3]) {
  // y is the divisor below; zero leaves xyz untouched.
  if (y == 0.0f) return -1;
  xyz[0] = x / y * Y;
  xyz[1] = Y;
  xyz[2] = (1.0f - x - y) / y * Y;
  return 0;
}

void ScaleByWhite(float t[3], const float srcWhite[3], const float dstWhite[3]) {
  // Maps srcWhite exactly onto dstWhite, up to rounding, and scales other triples in proportion.
  // No component of srcWhite may be zero.
  for (int i = 0; i < 3; ++i) t[i] = t[i] * dstWhite[i] / srcWhite[i];
}

void ScaleByWhite(double t[3], const double srcWhite[3], const double dstWhite[3]) {
  for (int i = 0; i < 3; ++i) t[i] = t[i] * dstWhite[i] / srcWhite[i];
}

int PrimariesToRGBMatrix(float xr, float yr, float xg, float yg, float xb, float yb, float xw, float yw,
                         float m[9]) {
  double out[9];
  if (!RgbToXyz(xr, yr, xg, yg, xb, yb, xw, yw, out)) return -1;
  for (int i = 0; i < 9; ++i) m[i] = static_cast<float>(out[i]);
  return 0;
}

int PrimariesToXYZToRGBMatrix(float xr, float yr, float xg, float yg, float xb, float yb, float xw, float yw,
                              float m[9]) {
  double fwd[9];
  double inv[9];
  if (!RgbToXyz(xr, yr, xg, yg, xb, yb, xw, yw, fwd)) return -1;
  // Can fail even when the first step succeeded: a white on the line through two primaries needs
  // none of the third, which leaves a zero column.
  if (!Invert3(fwd, inv)) return -1;
  for (int i = 0; i < 9; ++i) m[i] = static_cast<float>(inv[i]);
  return 0;
}
