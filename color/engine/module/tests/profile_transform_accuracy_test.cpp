// Whole blocks of transforms from a logical colour space, evaluated with
// the stage evaluators over a dense RGB grid, against Little CMS's float
// transform of the same profiles. White and black are exact; in-gamut
// colours stay within the stated 8-bit tolerances.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module_session.h"

using namespace cmsc_test;

namespace {

std::vector<uint8_t> Saved(cmsHPROFILE p) {
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(p, bytes.data(), &n);
  cmsCloseProfile(p);
  return bytes;
}

// Little CMS's own sRGB, written as version 2.
std::vector<uint8_t> LcmsSrgb() {
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  cmsSetProfileVersion(p, 2.1);
  return Saved(p);
}

// An AdobeRGB (1998) compatible matrix profile: its primaries and gamma
// 563/256, D65 white, made by Little CMS.
std::vector<uint8_t> LcmsAdobeRgb() {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  cmsSetProfileVersion(p, 2.1);
  return Saved(p);
}

// Per-pixel error of a block against the oracle over the grid, in 8-bit
// units: the largest channel difference of each in-gamut pixel.
struct Errors {
  std::vector<int> inGamut;
  std::vector<int> outOfGamut;  // against the oracle's clipped colour
  int white[3] = {0, 0, 0};
  int black[3] = {0, 0, 0};
  static int Percentile(const std::vector<int>& v, double p) {
    if (v.empty()) return 0;
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(p * double(sorted.size() - 1))];
  }
  int Percentile(double p) const { return Percentile(inGamut, p); }
  int Max() const { return Percentile(inGamut, 1.0); }
};

// Grid levels 0, 5, ..., 255 on every axis.
std::vector<uint8_t> DenseGrid() {
  std::vector<uint8_t> pixels;
  for (int r = 0; r <= 255; r += 5)
    for (int g = 0; g <= 255; g += 5)
      for (int b = 0; b <= 255; b += 5) {
        const uint8_t px[4] = {uint8_t(r), uint8_t(g), uint8_t(b), 0};
        pixels.insert(pixels.end(), px, px + 4);
      }
  return pixels;
}

Errors Compare(const TransformBlock* block, const std::vector<uint8_t>& source,
               const std::vector<uint8_t>& destination) {
  Errors e;
  const std::vector<uint8_t> in = DenseGrid();
  const int count = int(in.size() / 4);
  std::vector<uint8_t> out(in.size());
  EXPECT_TRUE(EvaluateBlock(block, in.data(), out.data(), count));

  cmsHPROFILE src = cmsOpenProfileFromMem(source.data(), cmsUInt32Number(source.size()));
  cmsHPROFILE dst = cmsOpenProfileFromMem(destination.data(), cmsUInt32Number(destination.size()));
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
  cmsHTRANSFORM t =
      cmsCreateTransform(src, TYPE_RGB_DBL, dst, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
  cmsHTRANSFORM toLab =
      cmsCreateTransform(src, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
  cmsHTRANSFORM backToLab =
      cmsCreateTransform(dst, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
  EXPECT_NE(t, nullptr);
  for (int i = 0; i < count; ++i) {
    const double rgb[3] = {in[4 * i] / 255.0, in[4 * i + 1] / 255.0, in[4 * i + 2] / 255.0};
    double want[3], colour[3], reached[3];
    cmsDoTransform(t, rgb, want, 1);
    // In gamut: the destination's colour is the source's colour.
    cmsDoTransform(toLab, rgb, colour, 1);
    cmsDoTransform(backToLab, want, reached, 1);
    const double dE = std::sqrt((colour[0] - reached[0]) * (colour[0] - reached[0]) +
                                (colour[1] - reached[1]) * (colour[1] - reached[1]) +
                                (colour[2] - reached[2]) * (colour[2] - reached[2]));
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int expected = int(std::lround(std::clamp(want[c], 0.0, 1.0) * 255.0));
      worst = std::max(worst, std::abs(int(out[4 * i + c]) - expected));
    }
    (dE < 0.5 ? e.inGamut : e.outOfGamut).push_back(worst);
  }
  cmsDeleteTransform(t);
  cmsDeleteTransform(toLab);
  cmsDeleteTransform(backToLab);
  cmsCloseProfile(lab);
  cmsCloseProfile(src);
  cmsCloseProfile(dst);

  const uint8_t ends[8] = {255, 255, 255, 0, 0, 0, 0, 0};
  uint8_t got[8];
  EXPECT_TRUE(EvaluateBlock(block, ends, got, 2));
  for (int c = 0; c < 3; ++c) {
    e.white[c] = got[c];
    e.black[c] = got[4 + c];
  }
  return e;
}

class ProfileTransformAccuracy : public ModuleSession {
 protected:
  const TransformBlock* Build(const LOGCOLORSPACEA& space, const std::vector<uint8_t>& destination) {
    HGLOBAL d = Open(destination);
    return d ? Keep(create_(&space, d, nullptr, 0)) : nullptr;
  }
};

// Tolerances in 8-bit units, one above the measured figures, and a 95th
// percentile of at most 2 for every pair. Between two RGB devices the block
// holds one device-to-device mapping whose grid lies on the source's axes;
// what remains is the 8-bit samples and, for AdobeRGB to sRGB, the in-gamut
// colours in cells whose far corners the destination cannot show.
struct AccuracyCase {
  const char* name;
  const char* source;       // file in the ICC folder, "lcms-srgb", "lcms-adobe" or "" for LCS_sRGB
  const char* destination;  // the same names
  int median;
  int p95;
  int max;
  int outMedian;
};

std::vector<uint8_t> NamedProfile(const std::string& name) {
  if (name == "lcms-srgb") return LcmsSrgb();
  if (name == "lcms-adobe") return LcmsAdobeRgb();
  return ReadHostFile(kIccFolder + name);
}

class WholeBlock : public ProfileTransformAccuracy, public ::testing::WithParamInterface<AccuracyCase> {};

TEST_P(WholeBlock, MatchesLittleCmsOnADenseGrid) {
  const AccuracyCase c = GetParam();
  const bool embedded = std::string(c.source).empty();
  const std::vector<uint8_t> source = NamedProfile(embedded ? "sRGB.icc" : c.source);
  const std::vector<uint8_t> destination = NamedProfile(c.destination);
  ASSERT_FALSE(source.empty());
  ASSERT_FALSE(destination.empty());
  const LOGCOLORSPACEA space = embedded ? Space(LCS_sRGB) : FileSpace(source);
  const TransformBlock* block = Build(space, destination);
  ASSERT_NE(block, nullptr);
  const Errors e = Compare(block, source, destination);
  ASSERT_FALSE(e.inGamut.empty());
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(e.white[ch], 255) << "white channel " << ch;
    EXPECT_EQ(e.black[ch], 0) << "black channel " << ch;
  }
  EXPECT_LE(e.Percentile(0.5), c.median);
  EXPECT_LE(e.Percentile(0.95), c.p95);
  EXPECT_LE(e.Max(), c.max);
  // Colours the destination cannot show end near where the oracle clips them.
  EXPECT_LE(Errors::Percentile(e.outOfGamut, 0.5), c.outMedian);
  std::printf("[ %s ] in gamut %zu, median %d, p95 %d, p99 %d, max %d; out of gamut %zu, median %d, p95 %d\n",
              c.name, e.inGamut.size(), e.Percentile(0.5), e.Percentile(0.95), e.Percentile(0.99), e.Max(),
              e.outOfGamut.size(), Errors::Percentile(e.outOfGamut, 0.5), Errors::Percentile(e.outOfGamut, 0.95));
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, WholeBlock,
    ::testing::Values(AccuracyCase{"EmbeddedSrgbToSrgb", "", "sRGB.icc", 1, 2, 2, 1},
                      AccuracyCase{"EmbeddedSrgbToLcmsSrgb", "", "lcms-srgb", 1, 2, 2, 1},
                      AccuracyCase{"EmbeddedSrgbToAdobeRgb", "", "compatibleWithAdobeRGB1998.icc", 2, 2, 4, 1},
                      AccuracyCase{"EmbeddedSrgbToLcmsAdobeRgb", "", "lcms-adobe", 2, 2, 4, 1},
                      AccuracyCase{"AdobeRgbToSrgb", "compatibleWithAdobeRGB1998.icc", "sRGB.icc", 2, 2, 18, 1}),
    [](const ::testing::TestParamInfo<AccuracyCase>& info) { return std::string(info.param.name); });

}  // namespace
