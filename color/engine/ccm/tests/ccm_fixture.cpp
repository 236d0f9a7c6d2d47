// Synthetic colour tables for the CCM engine tests.
#include "ccm_fixture.h"

#include <cmath>
#include <cstring>

#include "color_engine/color_math.h"

namespace ccm_test {
namespace {

// Builds colour tables in memory at the byte offsets the tests need and serves them to the engine
// through fake library exports. MakeTables derives the white, the grey samples and the gamut
// border from one set of primaries, so the expected results can be worked out independently.
// ScopedTables points g_tables at a set of tables and installs the exports, and its destructor
// undoes both. The tables are only borrowed and the pointer is global, so they must outlive the
// scope and only one scope can be active at a time.
const SyntheticTables* g_tables = nullptr;
// Only its address matters: it is the instance handle that the fake exports hand out and check.
int g_instance = 0;

void PutFloats(std::vector<uint8_t>& b, size_t offset, const float* v, int n) {
  std::memcpy(b.data() + offset, v, sizeof(float) * n);
}

void* FakeGetInst() {
  ++ScopedTables::instances;
  return &g_instance;
}
void FakeDelInst(void* inst) {
  // Counts down only for the handle that FakeGetInst gave out, so releasing a wrong pointer leaves
  // the count above zero.
  if (inst == &g_instance) --ScopedTables::instances;
}
const void* FakeOther(void* inst) {
  return inst && g_tables ? g_tables->other.data() : nullptr;
}
const void* FakeParam(void* inst, int32_t selector) {
  if (!inst || !g_tables) return nullptr;
  // Selectors 1 and 2 share the second record; every other value gets the first.
  return g_tables->params.data() + ((selector == 1 || selector == 2) ? 240 : 0);
}
const void* FakeLut(void* inst, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return inst && g_tables ? g_tables->lut.data() : nullptr;
}

// Node byte k of 24 evenly spread over 0..255.
int NodeByte(int k) {
  // Adding 11, half of 23 rounded down, rounds to the nearest byte: k = 0 gives 0, k = 12 gives
  // 3071 / 23 = 133 and k = 23 gives 255.
  return (k * 255 + 11) / 23;
}

}  // namespace

int ScopedTables::instances = 0;

// A record meant to change nothing: gamma and scale are 1, and the viewing white equals the RGB
// white. Fields not set here stay zero, so a test can alter one field and see its effect alone.
CMS_CCMParam IdentityRecord() {
  CMS_CCMParam r;
  std::memset(&r, 0, sizeof r);
  r.gammaR = r.gammaG = r.gammaB = 1.0f;
  r.scaleR = r.scaleG = r.scaleB = 1.0f;
  r.redX = 0.64f, r.redY = 0.33f;
  r.greenX = 0.30f, r.greenY = 0.60f;
  r.blueX = 0.15f, r.blueY = 0.06f;
  r.whiteX = 0.3127f, r.whiteY = 0.3290f;
  r.magic = kCCMParamMagic;
  for (int i = 0; i < 6; ++i) {
    r.focusLightness[i] = 100;
    // Both knees have equal x and y, so they lie on the diagonal.
    r.chromaKneeX1[i] = r.chromaKneeY1[i] = 50;
    r.chromaKneeX2[i] = r.chromaKneeY2[i] = 150;
  }
  r.lightnessKnee[0] = 50, r.lightnessKnee[1] = 150, r.lightnessKnee[2] = 50, r.lightnessKnee[3] = 150;
  r.greyPosition[0] = 160, r.greyPosition[1] = 120, r.greyPosition[2] = 80, r.greyPosition[3] = 40;
  r.viewWhiteX = 0.3127f, r.viewWhiteY = 0.3290f;
  return r;
}

void SetParamRecord(SyntheticTables& t, int index, const CMS_CCMParam& record) {
  // The block holds two records of 240 bytes, so index must be 0 or 1; the copy is not checked.
  std::memcpy(t.params.data() + 240 * index, &record, sizeof record);
}

std::vector<std::vector<float>> BorderRgb() {
  std::vector<std::vector<float>> out;
  // Rings 1..5: the cube's surface at minimum channel m = k / 5.
  for (int k = 4; k >= 0; --k) {
    const float m = k / 5.0f;
    // Each of the six loops stops short of the corner with which the next one begins, so no point
    // appears twice. The ring for k = 4 has 6 points and the one for k = 0 has 30, 90 in all.
    for (int j = k; j <= 4; ++j) out.push_back({1.0f, j / 5.0f, m});
    for (int j = 5; j > k; --j) out.push_back({j / 5.0f, 1.0f, m});
    for (int j = k; j <= 4; ++j) out.push_back({m, 1.0f, j / 5.0f});
    for (int j = 5; j > k; --j) out.push_back({m, j / 5.0f, 1.0f});
    for (int j = k; j <= 4; ++j) out.push_back({j / 5.0f, m, 1.0f});
    for (int j = 5; j > k; --j) out.push_back({1.0f, m, j / 5.0f});
  }
  // Rings 6..9: the dark faces at maximum channel 80, 15, 5, 2 of 255.
  const float s[5] = {0.0f, 2.0f / 255.0f, 5.0f / 255.0f, 15.0f / 255.0f, 80.0f / 255.0f};
  for (int n = 4; n >= 1; --n) {
    const float c = s[n];
    // Ring n has 6 * n points, so these four add 24 + 18 + 12 + 6 = 60 and the border comes to
    // 150.
    for (int j = 0; j < n; ++j) out.push_back({c, s[j], 0.0f});
    for (int j = n; j >= 1; --j) out.push_back({s[j], c, 0.0f});
    for (int j = 0; j < n; ++j) out.push_back({0.0f, c, s[j]});
    for (int j = n; j >= 1; --j) out.push_back({0.0f, s[j], c});
    for (int j = 0; j < n; ++j) out.push_back({s[j], 0.0f, c});
    for (int j = n; j >= 1; --j) out.push_back({c, 0.0f, s[j]});
  }
  return out;
}

SyntheticTables MakeTables(PrinterGamut kind) {
  SyntheticTables t;
  t.other.assign(392256, 0);
  t.lut.assign(57728, 0);
  t.params.assign(480, 0);
  const CMS_CCMParam record = IdentityRecord();
  SetParamRecord(t, 0, record);
  CMS_CCMParam second = record;
  second.reserved = 2;  // tells the blocks apart
  SetParamRecord(t, 1, second);

  // XYZ from chromaticity at Y = 1: X = x / y, about 0.9505, and Z = (1 - x - y) / y, about
  // 1.0891.
  t.white[0] = 0.3127f / 0.3290f;
  t.white[1] = 1.0f;
  t.white[2] = (1.0f - 0.3127f - 0.3290f) / 0.3290f;
  PutFloats(t.other, 256, t.white, 3);
  // Hunt-Pointer-Estevez cone matrix and its inverse.
  const double cone[9] = {0.38971, 0.68898, -0.07868, -0.22981, 1.18340, 0.04641, 0, 0, 1};
  // Inverts by cofactors in double and narrows to float only at the end. The determinant is about
  // 0.62, well away from zero.
  const double det = cone[0] * (cone[4] * cone[8] - cone[5] * cone[7]) -
                     cone[1] * (cone[3] * cone[8] - cone[5] * cone[6]) +
                     cone[2] * (cone[3] * cone[7] - cone[4] * cone[6]);
  const double inv[9] = {
      (cone[4] * cone[8] - cone[5] * cone[7]) / det, (cone[2] * cone[7] - cone[1] * cone[8]) / det,
      (cone[1] * cone[5] - cone[2] * cone[4]) / det, (cone[5] * cone[6] - cone[3] * cone[8]) / det,
      (cone[0] * cone[8] - cone[2] * cone[6]) / det, (cone[2] * cone[3] - cone[0] * cone[5]) / det,
      (cone[3] * cone[7] - cone[4] * cone[6]) / det, (cone[1] * cone[6] - cone[0] * cone[7]) / det,
      (cone[0] * cone[4] - cone[1] * cone[3]) / det};
  float fc[9], fi[9];
  for (int i = 0; i < 9; ++i) fc[i] = static_cast<float>(cone[i]), fi[i] = static_cast<float>(inv[i]);
  PutFloats(t.other, 55664, fc, 9);
  PutFloats(t.other, 55700, fi, 9);

  PrimariesToRGBMatrix(0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f, t.rgbToXyz);

  // LUT block: no adjustment record, special mode 0, Lab-encoding grid.
  float axisL[24], axisA[24];
  for (int k = 0; k < 24; ++k) {
    // Axis positions come from the same bytes as the node values, so a lookup at a node returns
    // that node's own Lab. Node 12 holds byte 133, which stands for L = 52.2 on one axis and a = 5
    // on the other.
    axisL[k] = NodeByte(k) / 2.55f;
    axisA[k] = static_cast<float>(NodeByte(k) - 128);
  }
  PutFloats(t.lut, 232, axisL, 24);
  PutFloats(t.lut, 328, axisA, 24);
  PutFloats(t.lut, 424, axisA, 24);
  for (int iL = 0; iL < 24; ++iL)
    for (int ia = 0; ia < 24; ++ia)
      for (int ib = 0; ib < 24; ++ib) {
        // L varies slowest and b fastest, with four bytes to a node. The grid takes 24 * 24 * 24 *
        // 4 = 55296 bytes and ends just before 55816.
        uint8_t* node = t.lut.data() + 520 + ((iL * 24 + ia) * 24 + ib) * 4;
        node[0] = static_cast<uint8_t>(NodeByte(iL));
        node[1] = static_cast<uint8_t>(NodeByte(ia));
        node[2] = static_cast<uint8_t>(NodeByte(ib));
        node[3] = 0;
      }
  const uint8_t whiteBytes[4] = {255, 128, 128, 0}, blackBytes[4] = {0, 128, 128, 0};
  std::memcpy(t.lut.data() + 55817, whiteBytes, 4);
  std::memcpy(t.lut.data() + 55821, blackBytes, 4);

  // Gamut samples: XYZ of RGB through the same matrix, white to black.
  auto xyzOf = [&](float r, float g, float b, float* out) {
    const float rgb[3] = {r, g, b};
    MulMatrix3(t.rgbToXyz, rgb, out);
  };
  for (int i = 0; i < 6; ++i) {
    // Six greys from 1 down to 0 in steps of 0.2. They fill 72 bytes and end at 55924, where the
    // border begins.
    const float v = (5 - i) / 5.0f;
    float xyz[3];
    xyzOf(v, v, v, xyz);
    PutFloats(t.lut, 55852 + 12 * i, xyz, 3);
  }
  const auto border = BorderRgb();
  for (size_t n = 0; n < border.size(); ++n) {
    float rgb[3] = {border[n][0], border[n][1], border[n][2]};
    if (kind == PrinterGamut::kShrunk) {
      const float mean = (rgb[0] + rgb[1] + rgb[2]) / 3.0f;
      // Pulls the channels towards their mean, which itself stays the same, so greys do not move
      // and only colourfulness shrinks.
      for (float& c : rgb) c = mean + kShrink * (c - mean);
    }
    float xyz[3];
    xyzOf(rgb[0], rgb[1], rgb[2], xyz);
    // The last of the 150 samples ends at byte 57724, within the 57728 bytes of the block.
    PutFloats(t.lut, 55924 + 12 * n, xyz, 3);
  }
  return t;
}

ScopedTables::ScopedTables(const SyntheticTables* tables) {
  g_tables = tables;
  exports.getinst = FakeGetInst;
  exports.delinst = FakeDelInst;
  exports.stGetOTHERTBL = FakeOther;
  exports.stGetCCMPARAM = FakeParam;
  exports.stGetCCMLUT = FakeLut;
  // Registers the address of a member, so this object has to stay where it is while the override
  // is active.
  CcmSetTableOverride(&exports);
}

ScopedTables::~ScopedTables() {
  // The override goes first, so the exports are no longer installed when g_tables becomes null.
  CcmSetTableOverride(nullptr);
  g_tables = nullptr;
}

void TextbookLab(const double xyz[3], const double white[3], double lab[3]) {
  // The two branches meet at the threshold: the cube root of 216 / 24389 is 6 / 29, and the line
  // gives (8 + 16) / 116, the same value.
  auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
  const double fx = f(xyz[0] / white[0]), fy = f(xyz[1] / white[1]), fz = f(xyz[2] / white[2]);
  lab[0] = 116.0 * fy - 16.0;
  lab[1] = 500.0 * (fx - fy);
  lab[2] = 200.0 * (fy - fz);
}

}  // namespace ccm_test
