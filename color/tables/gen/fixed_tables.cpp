// The miscellaneous block, the base parameter records, the black tables and
// the filter configuration.
#include <cmath>
#include <cstring>

#include "color_engine/ccm_param.h"
#include "color_tables/cmdt_layout.h"
#include "table_bytes.h"
#include "table_design.h"

namespace cmdt_gen {

namespace {

// XYZ -> cone responses (Hunt-Pointer-Estevez).
constexpr float kCone[9] = {0.38971f, 0.68898f, -0.07868f, -0.22981f, 1.18340f, 0.04641f, 0.0f, 0.0f, 1.0f};

// Black-limit offsets: rows by black table, columns by black select.
constexpr int32_t kBlackOffsets[4][4] = {
    {0, -30, -60, 0}, {0, -30, -60, 0}, {0, -30, -60, 638}, {0, 0, 0, 0}};

void Invert3(const float m[9], double inv[9]) {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  inv[0] = (e * i - f * h) / det;
  inv[1] = (c * h - b * i) / det;
  inv[2] = (b * f - c * e) / det;
  inv[3] = (f * g - d * i) / det;
  inv[4] = (a * i - c * g) / det;
  inv[5] = (c * d - a * f) / det;
  inv[6] = (d * h - e * g) / det;
  inv[7] = (b * g - a * h) / det;
  inv[8] = (a * e - b * d) / det;
}

void Fill(uint8_t (&bytes)[6], uint8_t v) {
  for (uint8_t& b : bytes) b = v;
}

}  // namespace

Table BuildOtherTable() {
  Table t(cmdt::kOtherSize, 0);
  for (int i = 0; i < 256; ++i) t[cmdt::kOtherRamp + i] = static_cast<uint8_t>(i);
  for (int c = 0; c < 3; ++c) PutF32(t, cmdt::kOtherPrinterWhite + 4 * c, printer_model::kD50[c]);
  double inv[9];
  Invert3(kCone, inv);
  for (int i = 0; i < 9; ++i) {
    Put<float>(t, cmdt::kOtherConeMatrix + 4 * i, kCone[i]);
    PutF32(t, cmdt::kOtherConeInverse + 4 * i, inv[i]);
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      Put<int32_t>(t, cmdt::kOtherBlackOffsets + 16 * r + 4 * c, kBlackOffsets[r][c]);
  return t;
}

// Record 0: the default mapping; record 1: every primary kept pure on the
// printer's own hue.
Table BuildCcmParam(int record) {
  CMS_CCMParam p;
  std::memset(&p, 0, sizeof p);
  p.gammaR = p.gammaG = p.gammaB = 2.2f;
  p.scaleR = p.scaleG = p.scaleB = 1.0f;
  p.redX = 0.64f, p.redY = 0.33f;
  p.greenX = 0.30f, p.greenY = 0.60f;
  p.blueX = 0.15f, p.blueY = 0.06f;
  p.whiteX = 0.3127f, p.whiteY = 0.3290f;
  p.magic = kCCMParamMagic;
  if (record == 1) {
    for (int8_t& h : p.hueShift) h = 101;
  }
  Fill(p.focusLightness, 100);
  Fill(p.focusWeight, 100);
  const uint8_t knee[4] = {20, 180, 20, 180};
  std::memcpy(p.lightnessKnee, knee, sizeof knee);
  Fill(p.chromaKneeX1, 140);
  Fill(p.chromaKneeX2, 200);
  Fill(p.chromaKneeY1, 140);
  // Record 0 keeps a margin below the boundary; record 1's knee reaches the
  // boundary, so a pure primary maps onto the printer's cusp and keeps its
  // pure status.
  Fill(p.chromaKneeY2, record == 1 ? 200 : 190);
  Fill(p.chromaBlendExp, 100);
  Fill(p.lightnessBlendExp, 100);
  p.neutralChromaBlack = 20;
  p.neutralChromaWhite = 10;
  const uint8_t greyPosition[4] = {160, 120, 80, 40};  // points 4, 3, 2, 1
  std::memcpy(p.greyPosition, greyPosition, sizeof greyPosition);
  p.viewWhiteX = 0.3457f, p.viewWhiteY = 0.3585f;
  Table t(cmdt::kCcmParamSize, 0);
  std::memcpy(t.data(), &p, sizeof p);
  return t;
}

Table BuildBlackTable(int index) {
  Table t(cmdt::kBlackSize, 0);
  printer_model::Separation sep;
  uint32_t flags = 0;
  int limitLow = 638;
  int limitRise = 0;
  switch (index) {
    case 0:
      sep = {cmdt_design::kThreeInkBlackStart, 1.0, 1.5, 1.0, 4.0};
      flags = 6;
      limitLow = 628;
      limitRise = 72;
      break;
    case 1:
      sep = {cmdt_design::kThreeInkBlackStart - 0.1, 1.0, 1.3, 1.0, 4.0};
      flags = 7;
      limitLow = 628;
      limitRise = 92;
      break;
    default:
      // Four inks: the black generation of the matching lookup tables.
      sep = cmdt_design::LutVariant(1, index - 2).sep;
      break;
  }
  for (int i = 0; i < 256; ++i) {
    const double k = printer_model::BlackGeneration(sep, i / 255.0);
    Put<int16_t>(t, cmdt::kBlackCurve + 2 * i, static_cast<int16_t>(std::lround(32767.0 * k)));
    Put<uint16_t>(t, cmdt::kBlackLimits + 2 * i,
                  static_cast<uint16_t>(limitLow + (limitRise * i + 127) / 255));
  }
  Put<uint32_t>(t, cmdt::kBlackFlags, flags);
  return t;
}

Table BuildFilterConfig() {
  Table t(cmdt::kFilterSize, 0);
  double d[4][7];
  printer_model::PatchDensities(printer_model::NominalPrinter(), d);
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 7; ++i) PutF32(t, 4 * (cmdt::kFilterDensityFirst + 7 * p + i), d[p][i]);
  return t;
}

}  // namespace cmdt_gen
