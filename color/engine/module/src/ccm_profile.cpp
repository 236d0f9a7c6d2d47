// The CCM engine wrapped as two in-memory profiles: a display profile that
// passes RGB through and a printer profile whose B2A0 holds the engine's
// output for a grid of RGB values.
#include <cmath>
#include <cstring>
#include <string>

#include "ccm/ccm_engine.h"
#include "color_module/color_module.h"

namespace {

// Both 2 and 6 mean success here, so a caller has to compare with 1 rather than test for non-zero.
constexpr int kResultFailure = 1;
constexpr int kResultSuccess = 2;
constexpr int kResultLab = 6;

// The box spans 171..251, 122..192 and 99..169 on the byte scale. Only the first strength is
// non-zero, so all three channels decide the weight but only the first one changes.
constexpr double kBoxLower[3] = {171 / 255.0, 122 / 255.0, 99 / 255.0};
constexpr double kBoxUpper[3] = {251 / 255.0, 192 / 255.0, 169 / 255.0};
constexpr double kBoxStrength[3] = {6.04 / 255.0, 0.0, 0.0};
constexpr double kBoxExponent = 3.0;
constexpr double kPi = 3.14159265358979323846;

constexpr float kWhite[3] = {0.9642f, 1.0f, 0.8249f};
// ICC fixed-point numbers in which 65536 is 1.0, so the first value is about 0.9505.
constexpr uint32_t kIlluminant[3] = {62289, 65536, 71372};

void FillHeader(ICC_Header& h, uint32_t deviceClass, uint32_t space, uint32_t pcs) {
  InitHeader(&h);
  h.cmmType = icc::Sig('K', 'C', 'M', 'S');
  h.deviceClass = deviceClass;
  h.colorSpace = space;
  h.pcs = pcs;
  h.platform = icc::Sig('M', 'S', 'F', 'T');
  h.manufacturer = icc::Sig('Z', 'E', 'B', ' ');
  h.model = icc::Sig('5', '1', '8', ' ');
  std::memcpy(h.illuminant, kIlluminant, sizeof kIlluminant);
}

bool IsPrinterSpace(uint32_t s) {
  return s == icc::kSigCMY || s == icc::kSigCMYK;
}

// Value of grid coordinate k.
int GridValue(int k, int g) {
  // These grids step by 16 or 8, which would put the last node at 256, so it is held at 255. With
  // 17 points the nodes are 0, 16, 32 up to 240, then 255. Other grids are spaced evenly over
  // 0..255 and rounded.
  if (g == 17 || g == 33) {
    const int v = k * (256 / (g - 1));
    return v > 255 ? 255 : v;
  }
  return int(double(k) * 255.0 / double(g - 1) + 0.5);
}

}  // namespace

ICC_ccmProfile::~ICC_ccmProfile() = default;

// On the monitor branch RGB goes to XYZ and straight back to RGB, and is then written in Lab form.
// The connection space between the two profiles therefore carries RGB values, which is what the
// printer table built below is indexed by.
int ICC_ccmProfile::toPCS(uint32_t inputSpace, float* samples, int count, uint32_t wantedPcs) {
  const uint32_t cls = getDeviceClass();
  if (cls == icc::kClassMonitor && inputSpace == icc::kSigRGB && wantedPcs == icc::kSigXYZ) {
    if (ICC_Profile::toPCS(inputSpace, samples, count, icc::kSigXYZ) == kResultFailure) return kResultFailure;
    if (ICC_Profile::fromPCS(icc::kSigXYZ, samples, count, icc::kSigRGB) != 0) return kResultFailure;
    for (int i = 0; i < count; ++i) {
      float* s = samples + 4 * i;
      for (int c = 0; c < 4; ++c) {
        // Scaling by 65536 puts 0.5 exactly on 32768; full scale would be one too high and is held
        // at 65535.
        const float v = s[c] * 65536.0f;
        s[c] = v > 65535.0f ? 65535.0f : v;
      }
      s[3] = 0;
    }
    ScaleLabFrom16(samples, count);
    return kResultLab;
  }
  if (cls == icc::kClassLink && inputSpace == icc::kSigRGB && IsPrinterSpace(wantedPcs)) {
    // The correction works on the 0..65535 scale, so the samples are converted before it and back
    // after it.
    ScaleLabTo16(samples, count);
    ApplyMemoryColorCorrection(samples, count);
    ScaleLabFrom16(samples, count);
    return ICC_Profile::toPCS(icc::kSigRGB, samples, count, wantedPcs) == 0 ? kResultSuccess : kResultFailure;
  }
  return ICC_Profile::toPCS(inputSpace, samples, count, wantedPcs) == 0 ? kResultSuccess : kResultFailure;
}

// The printer branch corrects the RGB carried in Lab form, aligns it with the grid of GridValue
// and then looks it up. It reports success as 6, the plain branch as 2.
int ICC_ccmProfile::fromPCS(uint32_t samplePcs, float* samples, int count, uint32_t outputSpace) {
  if (getDeviceClass() != icc::kClassPrinter || samplePcs != icc::kSigLab || !IsPrinterSpace(outputSpace))
    return ICC_Profile::fromPCS(samplePcs, samples, count, outputSpace) == 0 ? kResultSuccess
                                                                             : kResultFailure;
  ScaleLabTo16(samples, count);
  ApplyMemoryColorCorrection(samples, count);
  ScaleLabFrom16(samples, count);
  const int g = getLutGridPoints();
  // Only these two grids have nodes at multiples of 16 or 8, so only they need the input rescaled
  // from a range of 255 to one of 256.
  if (g == 17 || g == 33) {
    const bool wide = getLutPrecision() == 2;
    for (int i = 0; i < count; ++i) {
      float* s = samples + 4 * i;
      float l = s[0] * 65535.0f / 65280.0f;
      if (wide) {
        // The 16-bit table uses the same idea with 65535 / 65536. Values at or above full scale
        // are left alone so that they still reach the last node.
        if (l < 100.0f) l = l * 65535.0f / 65536.0f;
        for (int c = 1; c < 3; ++c)
          if (s[c] < 127.0f) s[c] = (s[c] + 128.0f) * 65535.0f / 65536.0f - 128.0f;
      } else {
        // A second or third channel of 0 is byte code 128. It becomes 128 * 255 / 256 = 127.5,
        // half of 255, and so falls on node 8 of 17, where the table was sampled at 8 * 16 = 128.
        // Values above full scale are held at the end of the range.
        l = l > 100.0f ? 100.0f : l * 255.0f / 256.0f;
        for (int c = 1; c < 3; ++c)
          s[c] = s[c] > 127.0f ? 127.0f : (s[c] + 128.0f) * 255.0f / 256.0f - 128.0f;
      }
      s[0] = l;
      s[3] = 0;
    }
  }
  return ICC_Profile::fromPCS(icc::kSigLab, samples, count, outputSpace) == 0 ? kResultLab : kResultFailure;
}

// Works in place on the first three of every four values and leaves colours outside the box
// unchanged. The weight falls to zero at the faces of the box, so there is no jump at its edge.
void ApplyMemoryColorCorrection(float* samples, int count) {
  for (int i = 0; i < count; ++i) {
    float* s = samples + 4 * i;
    double t[3], w = 1.0;
    bool inside = true;
    for (int c = 0; c < 3; ++c) {
      t[c] = double(s[c]) / 65535.0;
      if (t[c] < kBoxLower[c] || t[c] > kBoxUpper[c]) inside = false;
    }
    if (!inside) continue;
    for (int c = 0; c < 3; ++c) {
      const double r = (t[c] - kBoxLower[c]) / (kBoxUpper[c] - kBoxLower[c]);
      // A raised cosine over the box: 0 at either face, 0.5 a quarter of the way in and 1 in the
      // middle. The three weights are multiplied, so being near one face is enough to fade the
      // correction out.
      double wc = (std::sin(2.0 * kPi * r - kPi / 2.0) + 1.0) / 2.0;
      if (wc < 0.0001) wc = 0.0;
      w *= wc;
    }
    const double weight = std::pow(w, kBoxExponent);
    for (int c = 0; c < 3; ++c) {
      // At the centre, bytes 211, 157 and 134, the weight is 1 and the first channel is multiplied
      // by 1 + 6.04 / 255, which takes 211 to about 216.
      double v = t[c] * 65535.0 * (1.0 + weight * kBoxStrength[c]);
      if (v < 0.0) v = 0.0;
      if (v > 65535.0) v = 65535.0;
      s[c] = float(v);
    }
  }
}

// Turns the engine's matrix, gamma and scale into a matrix/TRC profile, with n entries in each
// curve. The engine must have been set up before. Returns 1 at the first tag that fails, before
// the profile is built.
int BuildCCMDisplayProfile(ICC_Profile* profile, CMS_CCM* engine, int n) {
  if (profile == nullptr || engine == nullptr || n < 1) return 1;
  float matrix[9];
  const float* gamma = nullptr;
  const float* scale = nullptr;
  const float* white = nullptr;
  engine->GetRGBMatrix(matrix, &gamma, &scale, &white);
  if (gamma == nullptr || scale == nullptr) return 1;

  DisplayProfileTags tags;
  if (tags.desc.setTexts("ccm test profile", "ccm test profile", "ccm test profile", 0, 0)) return 1;
  if (tags.cprt.setText("ccm test @2003")) return 1;
  if (tags.wtpt.setValues(1, kWhite)) return 1;
  ICC_ttpXYZ* columns[3] = {&tags.rXYZ, &tags.gXYZ, &tags.bXYZ};
  ICC_supCurve* curves[3] = {&tags.rTRC, &tags.gTRC, &tags.bTRC};
  for (int c = 0; c < 3; ++c) {
    // The matrix is stored by rows, so one channel's XYZ column is found at steps of three: red
    // takes elements 0, 3 and 6.
    const float column[3] = {matrix[c], matrix[3 + c], matrix[6 + c]};
    if (columns[c]->setValues(1, column)) return 1;
    ICC_UINT16Vector curve;
    if (curve.resize(n)) return 1;
    for (int i = 0; i < n; ++i) {
      // With scale 1, gamma 2 and 1024 entries, entry 341 has x = 341 / 1023 = 1/3 and is stored
      // as 65535 / 9 rounded, 7282. A single entry is handled apart because n - 1 would be zero.
      const double x = n == 1 ? 1.0 : double(scale[c]) * double(i) / double(n - 1);
      const double y = n == 1 ? double(gamma[c]) : std::pow(x, double(gamma[c]));
      curve.setValue(i, int(y * 65535.0 + 0.5));
    }
    if (curves[c]->setFromTable(curve)) return 1;
  }
  ICC_Header header;
  FillHeader(header, icc::kClassMonitor, icc::kSigRGB, icc::kSigXYZ);
  return profile->buildDisplayProfile(tags, &header) ? 1 : 0;
}

// Needs an engine already set up, since its ink mode fixes the number of channels. The grid needs
// at least two points because GridValue divides by g - 1.
int BuildResidentPrinterProfile(ICC_Profile* profile, CMS_CCM* engine, int g, int precision) {
  if (profile == nullptr || engine == nullptr || (precision != 1 && precision != 2) || g < 2) return 1;
  const bool threeInk = engine->inkMode == 3;
  const uint32_t space = threeInk ? icc::kSigCMY : icc::kSigCMYK;
  const int device = threeInk ? 3 : 4;

  OutputProfileTags tags;
  static const char* const kParts[] = {" [",    " image", " graph", " text",   " pap1",   " pap2", " trn1",
                                       " trn2", " hgih",  " norm",  " resv",   " bst",    " cls",  " err",
                                       " usr",  " mkk1",  " mkk2",  " cmout3", " cmout4", " ]"};
  std::string ascii = "Resident Color Profile";
  for (const char* part : kParts) ascii += part;
  if (tags.desc.setTexts(ascii.c_str(), "Resident Color Profile", "Resident Color Profile", 0, 0)) return 1;
  if (tags.cprt.setText("Resident colour tables")) return 1;
  if (tags.wtpt.setValues(1, kWhite)) return 1;
  // Only B2A0 is filled with engine output below, so the other two tables are created with just 2
  // points per axis.
  if (tags.a2b0.createLut8_16(2, device, 3, 1) || tags.gamt.createLut8_16(2, 3, 1, 1) ||
      tags.b2a0.createLut8_16(precision, 3, device, g))
    return 1;

  bool failed = false;
  for (int r = 0; r < g; ++r)
    for (int gi = 0; gi < g; ++gi)
      for (int b = 0; b < g; ++b) {
        // The node order is red, green, blue although the header declares Lab, matching the RGB
        // that the display profile sends in Lab form.
        const uint8_t rgb[3] = {uint8_t(GridValue(r, g)), uint8_t(GridValue(gi, g)),
                                uint8_t(GridValue(b, g))};
        uint8_t out[4] = {0, 0, 0, 0};
        engine->ConvertRGB8(rgb, out);
        int values[4];
        // Multiplying by 257 spreads a byte over 16 bits exactly: 255 becomes 65535.
        for (int c = 0; c < 4; ++c) values[c] = precision == 2 ? out[c] * 257 : out[c];
        const int node[3] = {r, gi, b};
        if (tags.b2a0.setClutNode(node, values)) failed = true;
      }
  if (failed) return 1;
  // The smoothing works on byte values.
  if (threeInk && precision == 1 && SmoothGreyDiagonal(tags.b2a0, g)) return 1;

  ICC_Header header;
  FillHeader(header, icc::kClassPrinter, space, icc::kSigLab);
  return profile->buildOutputProfile(tags, &header) ? 1 : 0;
}

namespace {

// Spreads a change over the entries after position p (in the order given).
void Spread(int* values[6], int p, int amount, int sign) {
  const int rest = 5 - p;
  if (rest <= 0) return;
  // The remainder goes one unit at a time to the nearest entries, so the total is exact: 7 over
  // five entries gives 2, 2, 1, 1, 1.
  const int each = amount / rest, extra = amount % rest;
  for (int k = 0; k < rest; ++k) *values[p + 1 + k] += sign * (each + (k < extra ? 1 : 0));
}

// Moves values beyond 0..255 back to the limit and hands the difference to the others, so the sum
// set by the smoothing is kept.
void Rebalance(int v[6]) {
  int* order[6];
  bool over = false, under = false;
  for (int k = 0; k < 6; ++k) {
    order[k] = &v[k];
    over = over || v[k] > 255;
  }
  if (over) {
    for (int i = 0; i < 6; ++i)
      for (int j = i + 1; j < 6; ++j)
        if (*order[j] > *order[i]) std::swap(order[i], order[j]);
    // Going from largest to smallest means an entry pushed above 255 by an earlier one is still
    // caught at its own turn.
    for (int p = 0; p < 5; ++p) {
      if (*order[p] <= 255) continue;
      const int excess = *order[p] - 255;
      *order[p] = 255;
      Spread(order, p, excess, +1);
    }
  }
  for (int k = 0; k < 6; ++k) {
    order[k] = &v[k];
    under = under || v[k] < 0;
  }
  if (under) {
    for (int i = 0; i < 6; ++i)
      for (int j = i + 1; j < 6; ++j)
        if (*order[j] < *order[i]) std::swap(order[i], order[j]);
    for (int p = 0; p < 5; ++p) {
      if (*order[p] >= 0) continue;
      const int deficit = -*order[p];
      *order[p] = 0;
      Spread(order, p, deficit, -1);
    }
  }
}

}  // namespace

// For each cell along the grey diagonal, shifts the six corners off the diagonal so that their
// mean matches the mean of the two grey ends, channel by channel. The grey nodes stay as they are,
// and no corner belongs to two of these cells, so the cells do not affect each other.
int SmoothGreyDiagonal(ICC_supLut& table, int g) {
  static const int kNudge[6][3] = {{-2, 2, 2}, {-2, -2, 2}, {2, -2, 2}, {2, -2, -2}, {2, 2, -2}, {-2, 2, -2}};
  for (int i = 0; i + 1 < g; ++i) {
    const int j = i + 1;
    const int nodes[6][3] = {{j, i, i}, {j, j, i}, {i, j, i}, {i, j, j}, {i, i, j}, {j, i, j}};
    const int originNode[3] = {i, i, i}, farNode[3] = {j, j, j};
    int origin[4] = {0, 0, 0, 0}, far[4] = {0, 0, 0, 0}, corner[6][4] = {};
    if (table.getClutNode(originNode, origin) || table.getClutNode(farNode, far)) return 1;
    for (int k = 0; k < 6; ++k)
      if (table.getClutNode(nodes[k], corner[k])) return 1;
    for (int c = 0; c < 3; ++c) {
      int v[6];
      int sum = 0;
      for (int k = 0; k < 6; ++k) sum += v[k] = corner[k][c];
      // Six times the mean of the ends is 3 * origin + 3 * far. Ends of 100 and 110 call for 630;
      // corners adding up to 640 give 10, so each drops by 1 and the first four by one more.
      const int total = sum - 3 * origin[c] - 3 * far[c];
      const int amount = int(double(total) + 0.5);  // truncation towards 0
      const int each = amount / 6, extra = (amount < 0 ? -amount : amount) % 6;
      for (int k = 0; k < 6; ++k) {
        v[k] -= each;
        if (k < extra) v[k] += amount > 0 ? -1 : 1;
      }
      Rebalance(v);
      for (int k = 0; k < 6; ++k) corner[k][c] = v[k];
    }
    for (int k = 0; k < 6; ++k) {
      // Only the cell at the origin is nudged. Each channel's six nudges add up to zero, so apart
      // from clamping the mean just set is kept.
      if (i == 0)
        for (int c = 0; c < 3; ++c) {
          const int v = corner[k][c] + kNudge[k][c];
          corner[k][c] = v < 0 ? 0 : v > 255 ? 255 : v;
        }
      if (table.setClutNode(nodes[k], corner[k])) return 1;
    }
  }
  return 0;
}
