// Transforms whose profiles have Lab or XYZ as their data colour space,
// and calibrated colour spaces that cannot be tone curves. Pixels of a Lab
// device are 8-bit Lab (L * 2.55, a + 128, b + 128), of an XYZ device
// u1.7 (X * 128), as Little CMS's identity profiles define the spaces.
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

// 8-bit pixels of a colour-space signature from Little CMS's doubles.
void EncodeOracle(uint32_t space, const double* v, int out[3]) {
  for (int c = 0; c < 3; ++c) {
    double x = v[c];
    if (space == 0x4C616220)  // 'Lab '
      x = c == 0 ? x * 2.55 : x + 128.0;
    else if (space == 0x58595A20)  // 'XYZ '
      x = x * 128.0;
    else
      x = x * 255.0;
    out[c] = int(std::floor(std::clamp(x, 0.0, 255.0) + 0.5));
  }
}

cmsUInt32Number DoubleFormat(uint32_t space) {
  if (space == 0x4C616220) return TYPE_Lab_DBL;
  if (space == 0x58595A20) return TYPE_XYZ_DBL;
  return TYPE_RGB_DBL;
}

// Decodes an 8-bit input pixel of a space into Little CMS's doubles.
void DecodeInput(uint32_t space, const uint8_t* px, double* v) {
  for (int c = 0; c < 3; ++c) {
    if (space == 0x4C616220)
      v[c] = c == 0 ? px[c] / 2.55 : px[c] - 128.0;
    else if (space == 0x58595A20)
      v[c] = px[c] / 128.0;
    else
      v[c] = px[c] / 255.0;
  }
}

class DeviceSpace : public ModuleSession {
 protected:
  // Largest channel difference against Little CMS's float transform over
  // the inputs (8-bit pixels of the source space).
  int WorstAgainstOracle(const TransformBlock* block, const std::vector<uint8_t>& source,
                         uint32_t sourceSpace, const std::vector<uint8_t>& destination,
                         uint32_t destinationSpace, const std::vector<uint8_t>& in) {
    const int count = int(in.size() / 4);
    std::vector<uint8_t> out(in.size());
    EXPECT_TRUE(EvaluateBlock(block, in.data(), out.data(), count));
    cmsHPROFILE src = cmsOpenProfileFromMem(source.data(), cmsUInt32Number(source.size()));
    cmsHPROFILE dst = cmsOpenProfileFromMem(destination.data(), cmsUInt32Number(destination.size()));
    cmsHTRANSFORM t =
        cmsCreateTransform(src, DoubleFormat(sourceSpace), dst, DoubleFormat(destinationSpace),
                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    EXPECT_NE(t, nullptr);
    int worst = 0;
    for (int i = 0; t != nullptr && i < count; ++i) {
      double v[3], w[3];
      DecodeInput(sourceSpace, &in[size_t(4 * i)], v);
      cmsDoTransform(t, v, w, 1);
      int want[3];
      EncodeOracle(destinationSpace, w, want);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(out[size_t(4 * i + c)]) - want[c]));
    }
    if (t) cmsDeleteTransform(t);
    cmsCloseProfile(src);
    cmsCloseProfile(dst);
    return worst;
  }
};

std::vector<uint8_t> RgbGrid(int step) {
  std::vector<uint8_t> px;
  for (int r = 0; r <= 255; r += step)
    for (int g = 0; g <= 255; g += step)
      for (int b = 0; b <= 255; b += step) px.insert(px.end(), {uint8_t(r), uint8_t(g), uint8_t(b), 0});
  return px;
}

struct IntoCase {
  const char* name;
  const char* file;
  uint32_t space;
  uint8_t white[3];  // 8-bit pixel of the D50 white
  uint8_t black[3];
  int tolerance;  // largest channel difference from Little CMS over the grid
};

class IntoEncodedSpace : public DeviceSpace, public ::testing::WithParamInterface<IntoCase> {};

TEST_P(IntoEncodedSpace, SrgbGivesThePixelsOfTheSpace) {
  const IntoCase c = GetParam();
  const std::vector<uint8_t> destination = ReadHostFile(kIccFolder + c.file);
  const std::vector<uint8_t> srgb = ReadHostFile(kIccFolder + "sRGB.icc");
  ASSERT_FALSE(destination.empty());
  const LOGCOLORSPACEA s = Space(LCS_sRGB);
  const TransformBlock* b = Keep(create_(&s, Open(destination), nullptr, 0));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->stageCount, 2u);
  EXPECT_EQ(b->stages[1].outputSpace, c.space);
  const uint8_t ends[8] = {255, 255, 255, 0, 0, 0, 0, 0};
  uint8_t got[8];
  ASSERT_TRUE(EvaluateBlock(b, ends, got, 2));
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(got[ch], c.white[ch]) << "white " << ch;
    EXPECT_EQ(got[4 + ch], c.black[ch]) << "black " << ch;
  }
  EXPECT_LE(WorstAgainstOracle(b, srgb, 0x52474220, destination, c.space, RgbGrid(15)), c.tolerance);
}

// D50 white in XYZ u1.7: 0.9642, 1, 0.8249 times 128.
INSTANTIATE_TEST_SUITE_P(
    Identities, IntoEncodedSpace,
    ::testing::Values(IntoCase{"Lab", "LCMSLABI.ICM", 0x4C616220, {255, 128, 128}, {0, 128, 128}, 2},
                      IntoCase{"XYZ", "LCMSXYZI.ICM", 0x58595A20, {123, 128, 106}, {0, 0, 0}, 2}),
    [](const ::testing::TestParamInfo<IntoCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceSpace, LabSourceReadsEightBitLabPixels) {
  const std::vector<uint8_t> lab = ReadHostFile(kIccFolder + "LCMSLABI.ICM");
  const std::vector<uint8_t> srgb = ReadHostFile(kIccFolder + "sRGB.icc");
  ASSERT_FALSE(lab.empty());
  const LOGCOLORSPACEA space = FileSpace(lab);
  const TransformBlock* b = Keep(create_(&space, Open(srgb), nullptr, 0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->stages[0].inputSpace, 0x4C616220u);
  // Lab white and black, and sRGB's own colours written as 8-bit Lab.
  const uint8_t ends[8] = {255, 128, 128, 0, 0, 128, 128, 0};
  uint8_t got[8];
  ASSERT_TRUE(EvaluateBlock(b, ends, got, 2));
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(got[ch], 255) << "white " << ch;
    EXPECT_EQ(got[4 + ch], 0) << "black " << ch;
  }
  // Greys and pale colours of every hue, well inside sRGB.
  std::vector<uint8_t> in;
  for (int L = 64; L <= 240; L += 16)
    for (int a = 118; a <= 138; a += 10)
      for (int bb = 118; bb <= 138; bb += 10) in.insert(in.end(), {uint8_t(L), uint8_t(a), uint8_t(bb), 0});
  // Measured: 4 (the truncating interpolation of the sRGB stage).
  EXPECT_LE(WorstAgainstOracle(b, lab, 0x4C616220, srgb, 0x52474220, in), 4);
}

// A version-2 input (scanner) profile: RGB to Lab through a table, and no
// table back.
std::vector<uint8_t> ScannerProfile() {
  cmsHPROFILE h = PlaceholderProfile(cmsSigInputClass, cmsSigRgbData, "scanner");
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 5, 3, 3, nullptr);
  cmsStageSampleCLut16bit(
      clut,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        out[0] = cmsUInt16Number((uint32_t(in[0]) + in[1] + in[2]) / 3);  // grey L
        out[1] = out[2] = 0x8000;
        return 1;
      },
      nullptr, 0);
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
  cmsPipelineInsertStage(lut, cmsAT_END, clut);
  cmsWriteTag(h, cmsSigAToB0Tag, lut);
  cmsPipelineFree(lut);
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(h, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(h, bytes.data(), &n);
  cmsCloseProfile(h);
  return bytes;
}

// A profile without a conversion from the connection space cannot end a
// chain: it would leave Lab samples in the device table.
TEST_F(DeviceSpace, ProfileWithoutTableFromTheConnectionSpaceEndsNoChain) {
  const std::vector<uint8_t> scanner = ScannerProfile();
  const std::vector<uint8_t> srgb = ReadHostFile(kIccFolder + "sRGB.icc");
  HGLOBAL scannerHandle = Open(scanner);
  HGLOBAL srgbHandle = Open(srgb);
  ASSERT_NE(scannerHandle, nullptr);
  ASSERT_NE(srgbHandle, nullptr);
  const LOGCOLORSPACEA s = Space(LCS_sRGB);
  EXPECT_EQ(Keep(create_(&s, scannerHandle, nullptr, 0)), nullptr);
  EXPECT_EQ(Keep(create_(&s, srgbHandle, scannerHandle, 0)), nullptr);
  // At the start of a chain it converts as it should: grey in, grey out.
  const LOGCOLORSPACEA source = FileSpace(scanner);
  const TransformBlock* b = Keep(create_(&source, srgbHandle, nullptr, 0));
  ASSERT_NE(b, nullptr);
  const uint8_t ends[8] = {255, 255, 255, 0, 0, 0, 0, 0};
  uint8_t got[8];
  ASSERT_TRUE(EvaluateBlock(b, ends, got, 2));
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(got[ch], 255) << ch;
    EXPECT_EQ(got[4 + ch], 0) << ch;
  }
}

TEST_F(DeviceSpace, CalibratedSpaceWithGammaZeroIsRefused) {
  const std::vector<uint8_t> srgb = ReadHostFile(kIccFolder + "sRGB.icc");
  HGLOBAL destination = Open(srgb);
  ASSERT_NE(destination, nullptr);
  LOGCOLORSPACEA s = Space(LCS_CALIBRATED_RGB);
  s.lcsEndpoints.ciexyzRed = {468258809, 238907556, 14925011};
  s.lcsEndpoints.ciexyzGreen = {413497976, 769765514, 104260331};
  s.lcsEndpoints.ciexyzBlue = {153652455, 65068755, 766759037};
  const struct {
    const char* name;
    DWORD red, green, blue;
  } cases[] = {
      {"all zero", 0, 0, 0},
      {"green zero", 144179, 0, 144179},
  };
  for (const auto& c : cases) {
    s.lcsGammaRed = c.red;
    s.lcsGammaGreen = c.green;
    s.lcsGammaBlue = c.blue;
    EXPECT_EQ(Keep(create_(&s, destination, nullptr, 0)), nullptr) << c.name;
  }
  s.lcsGammaRed = s.lcsGammaGreen = s.lcsGammaBlue = 144179;  // 2.2
  EXPECT_NE(Keep(create_(&s, destination, nullptr, 0)), nullptr);
}

}  // namespace
