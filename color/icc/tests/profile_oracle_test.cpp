// Whole profiles against Little CMS: free profiles and generated ones.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "icc/icc.h"
#include "icc_test_util.h"
#include "profile_oracle_util.h"

namespace {

using namespace icc_test;

// The expected class also fixes the expected load result: Unknown means that the load must be
// refused.
struct FreeProfile {
  const char* file;
  ProfileClassCode code;
};

// Classification of every free profile, written out from the required tag sets.
const FreeProfile kFree[] = {
    {"CineLogCurve.icc", Unknown},  // 'abst' without 'chad'
    {"CineonLog_M.icc", MatrixDisplay},
    {"CineonLog_M_Knee_10.icc", MatrixDisplay},
    {"Gray-CIE_L.icc", MonoDisplay},
    {"Gray.icc", MonoDisplay},
    {"ITULab.icc", Unknown},  // 'spac' without 'chad'
    {"LCMSLABI.ICM", LutDisplay},
    {"LCMSXYZI.ICM", LutDisplay},
    {"LStar-RGB.icc", MatrixDisplay},
    {"compatibleWithAdobeRGB1998.icc", MatrixDisplay},
    {"sRGB.icc", MatrixDisplay},
    {"colord/AdobeRGB1998.icc", MatrixDisplay},
    {"colord/AppleRGB.icc", MatrixDisplay},
    {"colord/BestRGB.icc", MatrixDisplay},
    {"colord/Bluish.icc", MatrixDisplay},
    {"colord/CIE-RGB.icc", MatrixDisplay},
    {"colord/Crayons.icc", Unknown},  // 'nmcl' without 'chad'
    {"colord/Gamma5000K.icc", MatrixDisplay},
    {"colord/ProPhotoRGB.icc", MatrixDisplay},
    {"colord/Rec709.icc", MatrixDisplay},
    {"colord/SwappedRedAndGreen.icc", MatrixDisplay},
    {"colord/WideGamutRGB.icc", MatrixDisplay},
    {"colord/sRGB.icc", MatrixDisplay},
    {"colord/x11-colors.icc", Unknown},
};

TEST(FreeProfiles, ClassifyAndLoad) {
  int checked = 0;
  for (const FreeProfile& f : kFree) {
    std::vector<uint8_t> bytes;
    // Free profiles may not be installed, so missing files are passed over. The counter makes the
    // test report a skip when none was found, instead of a pass that checked nothing.
    if (!ReadFile(ProfilePath(f.file), bytes)) continue;
    ++checked;
    ICC_Profile p;
    int result = p.load(bytes.data(), -1, uint32_t(bytes.size()));
    EXPECT_EQ(result, f.code == Unknown ? 1 : 0) << f.file;
    EXPECT_EQ(p.getClassCode(), f.code) << f.file;
    if (f.code == Unknown) {
      // After a refused load there is no class object, and the name reads "null". Callers have to
      // check the result before using the object.
      EXPECT_EQ(p.getClassObject(), nullptr);
      EXPECT_STREQ(p.getName().getText(), "null");
    }
  }
  if (checked == 0) GTEST_SKIP() << "no free profiles installed";
}

// Matrix/TRC profiles to Lab, every intent.
TEST(FreeProfiles, MatrixProfilesMatchLcms) {
  int checked = 0;
  for (const FreeProfile& f : kFree) {
    if (f.code != MatrixDisplay) continue;
    std::vector<uint8_t> bytes;
    if (!ReadFile(ProfilePath(f.file), bytes)) continue;
    ICC_Profile p;
    ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0) << f.file;
    std::vector<float> in = DeviceSamples(3, 300);
    // Absolute colorimetric is absent because lcms and the model treat the media white
    // differently; the next test covers it.
    for (int intent = 0; intent <= 2; ++intent) {
      std::vector<double> ref = LcmsLab(bytes, icc::kSigRGB, intent, in);
      ASSERT_FALSE(ref.empty()) << f.file;
      std::vector<float> ours = in;
      p.setIntent(intent);
      ASSERT_EQ(p.toPCS(icc::kSigRGB, ours.data(), 300, icc::kSigLab), 0);
      // The limit is ten times tighter than for table profiles, since curves and a matrix involve
      // no multidimensional grid interpolation.
      EXPECT_LT(MaxDeltaE(ours, ref), 0.05) << f.file << " intent " << intent;
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no free profiles installed";
}

// lcms takes the media white of a version-2 display profile as D50; this model
// scales by the profile's 'wtpt' in absolute colorimetric, as its own rule says.
// For those profiles the expectation is lcms's relative result scaled by wtpt/D50.
TEST(FreeProfiles, AbsoluteIntentOfMatrixProfiles) {
  int checked = 0, scaled = 0;
  for (const FreeProfile& f : kFree) {
    if (f.code != MatrixDisplay) continue;
    std::vector<uint8_t> bytes;
    if (!ReadFile(ProfilePath(f.file), bytes)) continue;
    ICC_Profile p;
    ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0) << f.file;
    float media[3];
    p.getClassObject()->wtpt->getValue(0, media);
    const float d50[3] = {0.9642f, 1.0f, 0.8249f};
    // X and Z decide whether the white counts as D50. The tolerance of 1e-3 absorbs the rounding
    // of stored values.
    const bool notD50 = std::fabs(media[0] - d50[0]) > 1e-3 || std::fabs(media[2] - d50[2]) > 1e-3;
    std::vector<float> in = DeviceSamples(3, 100);
    // With another white the reference is taken as relative colorimetric and scaled below. With a
    // D50 white the absolute result from lcms can be used as it is.
    std::vector<double> ref = LcmsLab(bytes, icc::kSigRGB, notD50 ? 1 : 3, in);
    ASSERT_FALSE(ref.empty());
    if (notD50) {
      ++scaled;
      for (size_t i = 0; i < ref.size(); i += 3) {
        cmsCIELab lab = {ref[i], ref[i + 1], ref[i + 2]};
        cmsCIEXYZ xyz;
        // A null white point means D50 to lcms, both here and in the conversion back, so the
        // scaling happens between two D50-based steps.
        cmsLab2XYZ(nullptr, &xyz, &lab);
        // Device white, Lab (100, 0, 0), becomes the D50 white in XYZ, and after scaling it equals
        // the profile's own media white.
        xyz.X *= media[0] / d50[0];
        xyz.Y *= media[1] / d50[1];
        xyz.Z *= media[2] / d50[2];
        cmsXYZ2Lab(nullptr, &lab, &xyz);
        ref[i] = lab.L;
        ref[i + 1] = lab.a;
        ref[i + 2] = lab.b;
      }
    }
    std::vector<float> ours = in;
    p.setIntent(3);
    ASSERT_EQ(p.toPCS(icc::kSigRGB, ours.data(), 100, icc::kSigLab), 0);
    EXPECT_LT(MaxDeltaE(ours, ref), 0.05) << f.file;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no free profiles installed";
  // At least one installed profile must have a white other than D50, or the scaling rule would go
  // untested without notice.
  EXPECT_GT(scaled, 0);
}

TEST(FreeProfiles, MatrixRoundTripThroughThePcs) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(ProfilePath("colord/AdobeRGB1998.icc"), bytes)) GTEST_SKIP();
  ICC_Profile p;
  ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0);
  std::vector<float> in = DeviceSamples(3, 200), s = in;
  for (int intent : {0, 1, 3}) {
    p.setIntent(intent);
    // Both calls work in place, so the device values are restored before each intent.
    s = in;
    ASSERT_EQ(p.toPCS(icc::kSigRGB, s.data(), 200, icc::kSigLab), 0);
    // Going back under the same intent undoes any white scaling, so absolute colorimetric must
    // return to the input as well.
    ASSERT_EQ(p.fromPCS(icc::kSigLab, s.data(), 200, icc::kSigRGB), 0);
    for (size_t i = 0; i < s.size(); ++i) ASSERT_NEAR(s[i], in[i], 2e-3) << intent << " " << i;
  }
  // Device values from lcms for the same Lab agree as well.
  std::vector<double> lab = LcmsLab(bytes, icc::kSigRGB, 1, in);
  std::vector<float> dev = LcmsDevice(bytes, icc::kSigRGB, 1, lab);
  // The loop ended on intent 3, while the lcms values were made with intent 1.
  p.setIntent(1);
  // lcms returns packed triples, so they are spread over four-float samples here, and the unused
  // fourth float stays zero.
  std::vector<float> ours(4 * 200, 0.0f);
  for (int i = 0; i < 200; ++i)
    for (int c = 0; c < 3; ++c) ours[4 * i + c] = float(lab[3 * i + c]);
  ASSERT_EQ(p.fromPCS(icc::kSigLab, ours.data(), 200, icc::kSigRGB), 0);
  for (int i = 0; i < 200; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(ours[4 * i + c], dev[3 * i + c], 2e-3);
}

TEST(FreeProfiles, GreyProfilesMatchLcms) {
  int checked = 0;
  for (const char* file : {"Gray.icc", "Gray-CIE_L.icc"}) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(ProfilePath(file), bytes)) continue;
    ICC_Profile p;
    ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0) << file;
    std::vector<float> in = DeviceSamples(1, 100);
    for (int intent = 0; intent <= 1; ++intent) {
      std::vector<double> ref = LcmsLab(bytes, icc::kSigGRAY, intent, in);
      ASSERT_FALSE(ref.empty());
      std::vector<float> ours = in;
      p.setIntent(intent);
      ASSERT_EQ(p.toPCS(icc::kSigGRAY, ours.data(), 100, icc::kSigLab), 0);
      EXPECT_LT(MaxDeltaE(ours, ref), 0.05) << file << " intent " << intent;
      // And back to grey.
      ASSERT_EQ(p.fromPCS(icc::kSigLab, ours.data(), 100, icc::kSigGRAY), 0);
      for (int i = 0; i < 100; ++i) EXPECT_NEAR(ours[4 * i], in[4 * i], 2e-3) << file;
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no free profiles installed";
}

TEST(FreeProfiles, GreyWithLabPcsGivesLStar) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(ProfilePath("Gray-CIE_L.icc"), bytes)) GTEST_SKIP();
  ICC_Profile p;
  ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0);
  // The expected value below holds only for a Lab PCS, so that is confirmed first.
  ASSERT_EQ(p.getPCS(), icc::kSigLab);
  float s[4] = {0.5f, 0, 0, 0};
  ASSERT_EQ(p.toPCS(icc::kSigGRAY, s, 1, icc::kSigLab), 0);
  // The grey curve follows L*, so device 0.5 lands near L 50, and a neutral must have a and b at
  // zero.
  EXPECT_NEAR(s[0], 50.0f, 0.5f);
  EXPECT_NEAR(s[1], 0.0f, 1e-4);
  EXPECT_NEAR(s[2], 0.0f, 1e-4);
}

TEST(FreeProfiles, LutDisplayProfilesMatchLcms) {
  int checked = 0;
  for (const char* file : {"LCMSLABI.ICM", "LCMSXYZI.ICM"}) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(ProfilePath(file), bytes)) continue;
    ICC_Profile p;
    ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0) << file;
    const uint32_t space = p.getColorSpace();
    std::vector<float> in = DeviceSamples(3, 200);
    for (int i = 0; i < 200; ++i) {
      // These profiles take PCS-like values as device input, so unit samples are stretched to fit.
      // For Lab, 0.5 becomes L 50 with a and b at 0.
      if (space == icc::kSigLab) {
        in[4 * i] *= 100;
        in[4 * i + 1] = in[4 * i + 1] * 200 - 100;
        in[4 * i + 2] = in[4 * i + 2] * 200 - 100;
      } else {
        // In the other case the channels keep their unit scale, reduced to at most 0.9.
        for (int c = 0; c < 3; ++c) in[4 * i + c] *= 0.9f;
      }
    }
    for (int intent = 0; intent <= 2; ++intent) {
      // The device space comes from the profile, so lcms and the model are given the same
      // interpretation of the samples.
      std::vector<double> ref = LcmsLab(bytes, space, intent, in);
      ASSERT_FALSE(ref.empty()) << file;
      std::vector<float> ours = in;
      p.setIntent(intent);
      ASSERT_EQ(p.toPCS(space, ours.data(), 200, icc::kSigLab), 0);
      EXPECT_LT(MaxDeltaE(ours, ref), 0.5) << file << " intent " << intent;
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no free profiles installed";
}

}  // namespace
