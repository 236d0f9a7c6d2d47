// Illuminants, the RGB input space and the gamut-mapping space.
#include "ccm/ccm_colour_space.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "color_engine/ccm_param.h"
#include "color_engine/color_math.h"

namespace {

// Moves colours between whites, from RGB to XYZ, and between XYZ and the IPT-based space in which
// gamut mapping runs. The cone matrices are shared by the whole process, while each illuminant
// keeps its white and that white's cone response. SetConeMatrices therefore comes first, then the
// whites are set, which refreshes the cone responses, and only then can colours be adapted. The
// mapping space can also straighten its neutral axis, so that greys between the reference black
// and white have a and b of zero.
const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Copies of the table's matrices: the table may sit at any alignment and
// goes away with the library.
float g_coneStore[9], g_coneInverseStore[9];
const float* g_cone = kIdentity;
const float* g_coneInverse = kIdentity;

constexpr float kSnap = 0.0001f;

void SnapAB(float lab[3]) {
  // The bounds are exclusive: 0.00005 becomes exactly 0, while a value equal to kSnap is kept.
  if (lab[1] > -kSnap && lab[1] < kSnap) lab[1] = 0.0f;
  if (lab[2] > -kSnap && lab[2] < kSnap) lab[2] = 0.0f;
}

bool Finite(float v) {
  return std::isfinite(v);
}

// A white-shift weight beyond 0..1 would move the white past the primary it
// pulls toward; the merge already replaced a non-number by the library's.
float ShiftWeight(float w) {
  if (!Finite(w)) return 0.0f;
  return std::clamp(w, 0.0f, 1.0f);
}

}  // namespace

// Cone responses already stored in illuminants are not refreshed here. Each one needs updateCone
// afterwards, or adaptCone would mix responses from the old matrix with the new one.
void SetConeMatrices(const uint8_t* otherTable) {
  if (otherTable == nullptr) {
    g_cone = g_coneInverse = kIdentity;
    return;
  }
  std::memcpy(g_coneStore, otherTable + kOtherConeMatrix, sizeof g_coneStore);
  std::memcpy(g_coneInverseStore, otherTable + kOtherConeInverse, sizeof g_coneInverseStore);
  g_cone = g_coneStore;
  g_coneInverse = g_coneInverseStore;
}

const float* ConeMatrix() {
  return g_cone;
}
const float* ConeInverse() {
  return g_coneInverse;
}

void CMS_CCM_AdaptIll::setContext(void* ctx) {
  context = ctx;
}

void CMS_CCM_AdaptIll::adaptXYZ(float xyz[3], const CMS_CCM_AdaptIll* to) const {
  // Plain channel ratios without the cone matrix: this white lands exactly on the other white. No
  // component of this white may be 0.
  for (int i = 0; i < 3; ++i) xyz[i] *= to->white[i] / white[i];
}

void CMS_CCM_AdaptIll::adaptCone(float xyz[3], const CMS_CCM_AdaptIll* to) const {
  double lms[3];
  MulMatrix3(g_cone, xyz, lms);
  // Uses the stored responses of both whites, so updateCone must have run on each since its white
  // or the matrices last changed.
  for (int i = 0; i < 3; ++i) lms[i] *= to->cone[i] / cone[i];
  MulMatrix3(g_coneInverse, lms, xyz);
}

void CMS_CCM_AdaptIll::updateCone() {
  MulMatrix3(g_cone, white, cone);
}

CMS_CCM_AdaptParam::CMS_CCM_AdaptParam() {
  // This white has Y = 100, while SetWhiteChromaticity sets Y = 1, so adapting from such a white
  // to ucs also scales the colour by about 100.
  ucs.white[0] = 95.0316f;
  ucs.white[1] = 100.0f;
  ucs.white[2] = 108.881f;
}

void CMS_CCM_AdaptParam::setContext(void* ctx) {
  CMS_CCM_AdaptIll::setContext(ctx);
  ucs.setContext(ctx);
}

void CMS_CCM_AdaptParam::updateCone() {
  CMS_CCM_AdaptIll::updateCone();
  ucs.updateCone();
}

void CMS_CCM_AdaptParam::SetWhiteChromaticity(float x, float y) {
  // A chromaticity outside the diagram (or no number) keeps the white, as
  // y = 0 does.
  if (y > 0.0f && y <= 1.0f && x >= 0.0f && x <= 1.0f) {
    // For example x = 0.3127 and y = 0.3290 give about 0.950, 1, 1.089.
    white[0] = x / y;
    white[1] = 1.0f;
    white[2] = (1.0f - x - y) / y;
  }
  // Runs even when the white was kept, because the cone matrix may have changed since.
  updateCone();
}

CMS_CCM_RGBDefParam::CMS_CCM_RGBDefParam() {
  std::memcpy(rgbToXyz, kIdentity, sizeof rgbToXyz);
  std::memcpy(xyzToRgb, kIdentity, sizeof xyzToRgb);
}

CMS_CCM_RGBGammaDefParam::CMS_CCM_RGBGammaDefParam() = default;

void CMS_CCM_RGBGammaDefParam::Load(const CMS_CCM_CCMParam* param) {
  const float gammas[3] = {param->gammaR, param->gammaG, param->gammaB};
  const float scales[3] = {param->scaleR, param->scaleG, param->scaleB};
  const float f = param->PercentToFactor(param->gammaPercent);
  for (int i = 0; i < 3; ++i) {
    // A gamma outside the record's clamps or a scale that is not a positive
    // number would divide by zero below; hold them to the record's limits.
    float g = gammas[i];
    if (!Finite(g)) g = 1.0f;
    if (g < 0.33333334f) g = 0.33333334f;
    if (g > 3.0f) g = 3.0f;
    // The limits apply to the gamma before the percentage factor, so the product may lie outside
    // them.
    gamma[i] = g * f;
    scale[i] = (Finite(scales[i]) && scales[i] > 0.0f) ? scales[i] : 1.0f;
    whiteValue[i] = std::pow(1.0f * scale[i], gamma[i]);
    blackValue[i] = std::pow(0.0f * scale[i], gamma[i]);
  }
  const float rx = param->redX, ry = param->redY, gx = param->greenX, gy = param->greenY;
  const float bx = param->blueX, by = param->blueY;
  float wx = param->whiteX, wy = param->whiteY;
  const float sr = ShiftWeight(param->whiteShiftR);
  const float sg = ShiftWeight(param->whiteShiftG);
  const float sb = ShiftWeight(param->whiteShiftB);
  // A weight of 1 moves the white 30 percent of the way to that primary: white x 0.3127 and red x
  // 0.64 give about 0.411. The three pulls add up, each measured from the unshifted white.
  const float shiftedX = wx + 0.3f * sr * (rx - wx) + 0.3f * sg * (gx - wx) + 0.3f * sb * (bx - wx);
  const float shiftedY = wy + 0.3f * sr * (ry - wy) + 0.3f * sg * (gy - wy) + 0.3f * sb * (by - wy);
  const float all[8] = {rx, ry, gx, gy, bx, by, shiftedX, shiftedY};
  bool finite = true;
  for (float v : all) finite = finite && Finite(v);
  if (finite) {
    float m[9], inv[9];
    // Both matrices are replaced together or not at all, so they stay a matching pair. Primaries
    // that give no matrix leave the pair from before this call, which is the identity on a new
    // object.
    if (PrimariesToRGBMatrix(rx, ry, gx, gy, bx, by, shiftedX, shiftedY, m) == 0 &&
        PrimariesToXYZToRGBMatrix(rx, ry, gx, gy, bx, by, shiftedX, shiftedY, inv) == 0) {
      std::memcpy(rgbToXyz, m, sizeof m);
      std::memcpy(xyzToRgb, inv, sizeof inv);
    }
  }
  const float ones[3] = {1.0f, 1.0f, 1.0f};
  // The white is what RGB (1, 1, 1) gives through the matrix in use, so it fits that matrix even
  // when the primaries were refused.
  MulMatrix3(rgbToXyz, ones, white);
  updateCone();
}

void CMS_CCM_RGBGammaDefParam::ToXYZ(const float rgb[3], float xyz[3]) const {
  float lin[3];
  for (int i = 0; i < 3; ++i) {
    // Scaled so that 0 gives 0 and 1 gives 1; with gamma 2 and scale 1, 0.5 gives 0.25. A negative
    // component with a fractional gamma makes pow return NaN, so ConvertRGB limits its input
    // first.
    lin[i] = (std::pow(rgb[i] * scale[i], gamma[i]) - blackValue[i]) / (whiteValue[i] - blackValue[i]);
  }
  MulMatrix3(rgbToXyz, lin, xyz);
}

// The matrix is copied, but the other outputs point into this object: they last as long as it
// does, and the next Load changes their values.
void CMS_CCM_RGBGammaDefParam::GetMatrix(float matrix[9], const float** gammaOut, const float** scaleOut,
                                         const float** whiteOut) const {
  std::memcpy(matrix, rgbToXyz, sizeof rgbToXyz);
  if (gammaOut) *gammaOut = gamma;
  if (scaleOut) *scaleOut = scale;
  if (whiteOut) *whiteOut = white;
}

void CMS_CCM_GamutMappingColSpace::removeTilt(float lab[3]) const {
  const float range = refWhite[0] - refBlack[0];
  // t is the place on the line from reference black to white. With a = 2 at black, 0 at white and
  // lightness halfway, 1 is taken off. Lightness is left alone, so restoreTilt finds the same t
  // and can add the same amount back.
  const float t = range != 0.0f ? (lab[0] - refBlack[0]) / range : 0.0f;
  lab[1] -= refBlack[1] + t * (refWhite[1] - refBlack[1]);
  lab[2] -= refBlack[2] + t * (refWhite[2] - refBlack[2]);
  SnapAB(lab);
}

void CMS_CCM_GamutMappingColSpace::restoreTilt(float lab[3]) const {
  const float range = refWhite[0] - refBlack[0];
  const float t = range != 0.0f ? (lab[0] - refBlack[0]) / range : 0.0f;
  lab[1] += refBlack[1] + t * (refWhite[1] - refBlack[1]);
  lab[2] += refBlack[2] + t * (refWhite[2] - refBlack[2]);
  SnapAB(lab);
}

void CMS_CCM_GamutMappingColSpace::SetNeutralRefs(const float whiteIn[3], const float blackIn[3],
                                                  float outWhite[3], float outBlack[3]) {
  for (int i = 0; i < 3; ++i) {
    // The references must be in place before removeTilt runs, as it reads them to straighten the
    // two gamut ends.
    refWhite[i] = gamutWhite[i] = whiteIn[i];
    refBlack[i] = gamutBlack[i] = blackIn[i];
  }
  removeTilt(gamutWhite);
  removeTilt(gamutBlack);
  if (outWhite != nullptr && outBlack != nullptr) {
    for (int i = 0; i < 3; ++i) {
      outWhite[i] = gamutWhite[i];
      outBlack[i] = gamutBlack[i];
    }
  }
  ready = 1;
}

void CMS_CCM_GamutMappingColSpace::ClampLab(float lab[3], bool tilt) const {
  if (lab[0] > 99.9999f) lab[0] = 100.0f;
  if (lab[0] < 0.0001f) lab[0] = 0.0f;
  SnapAB(lab);
  if (tilt) removeTilt(lab);
}

void CMS_CCM_GamutMappingColSpace::FromXYZ(float colour[3], bool tilt) const {
  // Expects XYZ relative to this space's own white.
  adaptCone(colour, &ucs);
  const double xyz[3] = {colour[0], colour[1], colour[2]};
  double ipt[3];
  XYZToIPT(xyz, ipt);
  for (int i = 0; i < 3; ++i) colour[i] = static_cast<float>(ipt[i]);
  ClampLab(colour, tilt);
}

void CMS_CCM_GamutMappingColSpace::ToXYZ(float colour[3], bool tilt) const {
  // The tilt flag has to match the one used on the way in, or greys come back with a cast.
  if (tilt) restoreTilt(colour);
  if (colour[0] > 100.0f) colour[0] = 100.0f;
  if (colour[0] < 0.0f) colour[0] = 0.0f;
  SnapAB(colour);
  const double ipt[3] = {colour[0], colour[1], colour[2]};
  double xyz[3];
  IPTToXYZ(ipt, xyz);
  for (int i = 0; i < 3; ++i) colour[i] = static_cast<float>(xyz[i]);
  ucs.adaptCone(colour, this);
  for (int i = 0; i < 3; ++i) {
    // Written as a negated test so that NaN becomes 0 as well as negative values.
    if (!(colour[i] >= 0.0f)) colour[i] = 0.0f;
  }
}
