// Common base of the LUT tag types and white snapping.
#include "icc/icc_lut.h"
#include "lut_snap.h"

// Applies the matrix shared by the LUT tag types and defines white snapping: WhiteWindow() gives
// the output white for a pair of spaces, InWhiteWindow() tests one sample, and SnapWhite() in
// lut_snap.h calls them in that order.
ICC_ttpLutBase::ICC_ttpLutBase() {
  for (float& m : matrix) m = -1.0f;
}

ICC_ttpLutBase::~ICC_ttpLutBase() = default;

// m[0] to m[8] are the rows of the 3x3 part and m[9] to m[11] the offsets added afterwards. The
// fourth float of a sample is kept.
void ICC_ttpLutBase::applyMatrix(float* s, int count) const {
  const float* m = matrix;
  for (int i = 0; i < count; ++i, s += 4) {
    float x = s[0], y = s[1], z = s[2];
    s[0] = m[0] * x + m[1] * y + m[2] * z + m[9];
    s[1] = m[3] * x + m[4] * y + m[5] * z + m[10];
    s[2] = m[6] * x + m[7] * y + m[8] * z + m[11];
  }
}

namespace icc_internal {

bool WhiteWindow(uint32_t inputSpace, uint32_t outputSpace, float white[4]) {
  if (inputSpace != icc::kSigLab && inputSpace != icc::kSigXYZ) return false;
  // No ink is white, so all four channels are 0, while RGB below has its white at full value.
  if (outputSpace == icc::kSigCMY || outputSpace == icc::kSigCMYK) {
    white[0] = white[1] = white[2] = white[3] = 0;
    return true;
  }
  if (outputSpace == icc::kSigRGB) {
    white[0] = white[1] = white[2] = 1;
    white[3] = 0;
    return true;
  }
  // No settled white (grey output among them): nothing is snapped.
  return false;
}

bool InWhiteWindow(uint32_t inputSpace, const float* s) {
  if (inputSpace == icc::kSigLab)
    return s[0] > 99 && s[0] < 101 && s[1] > -1 && s[1] < 1 && s[2] > -1 && s[2] < 1;
  // The window reaches 0.001 to either side of the D50 white, 0.9642, 1, 0.8249.
  return s[0] > 0.9632f && s[0] < 0.9652f && s[1] > 0.999f && s[1] < 1.001f && s[2] > 0.8239f &&
         s[2] < 0.8259f;
}

}  // namespace icc_internal
