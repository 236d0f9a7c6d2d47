// 'curv' and 'para' tags and the curve holder, checked against Little CMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "icc/icc.h"
#include "icc_test_util.h"
#include "platform_testing/root.h"

namespace {

using icc_test::Bytes;
using icc_test::Curv;
using icc_test::Para;

// Sends one value through the curve in place, as the first of four floats with stride 4. The
// status is checked with EXPECT because ASSERT can only return from a void function; tests that
// await a refusal call evaluate themselves.
float Eval(ICC_ttpCurveBase& c, float x) {
  float s[4] = {x, 0, 0, 0};
  EXPECT_EQ(c.evaluate(s, 1, 4), 0);
  return s[0];
}

float Inverse(ICC_ttpCurveBase& c, float y) {
  float s[4] = {y, 0, 0, 0};
  EXPECT_EQ(c.evaluateInverse(s, 1, 4), 0);
  return s[0];
}

// Loads a curve from memory, with -1 where a file descriptor would go. The size returned must be
// the 12-byte header plus 2 bytes per entry: 18 for three entries.
void ReadCurv(ICC_ttpCurve& c, const std::vector<uint16_t>& entries) {
  Bytes b = Curv(entries);
  EXPECT_EQ(c.read(b.data(), -1, b.size()), 12 + 2 * entries.size());
}

TEST(Curv, EmptyCurveIsIdentityBothWays) {
  Bytes b = Curv({});
  ICC_ttpCurve c;
  ASSERT_EQ(c.read(b.data(), -1, b.size()), 12u);
  EXPECT_EQ(Eval(c, 0.37f), 0.37f);
  EXPECT_EQ(Inverse(c, 0.37f), 0.37f);
}

// One entry is not a table but an exponent in 8.8 fixed point: 0x01CD is 461, and 461 / 256 =
// 1.80078125.
TEST(Curv, SingleEntryIsGamma) {
  Bytes b = Curv({0x01CD});
  ICC_ttpCurve c;
  ASSERT_EQ(c.read(b.data(), -1, b.size()), 14u);
  EXPECT_EQ(c.getGamma(), 1.80078125f);
  EXPECT_FLOAT_EQ(Eval(c, 0.5f), std::pow(0.5f, 1.80078125f));
  EXPECT_NEAR(Inverse(c, std::pow(0.5f, 1.80078125f)), 0.5f, 1e-6);
}

TEST(Curv, TwoEntriesClampOutsideTheDomain) {
  ICC_ttpCurve c;
  ReadCurv(c, {0, 65535});
  const struct {
    float in, out;
  } cases[] = {{0.25f, 0.25f}, {-0.5f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {0.0f, 0.0f}};
  for (auto& k : cases) EXPECT_FLOAT_EQ(Eval(c, k.in), k.out) << k.in;
}

TEST(Curv, ThreeEntries) {
  ICC_ttpCurve c;
  ReadCurv(c, {0, 32768, 65535});
  EXPECT_FLOAT_EQ(Eval(c, 0.5f), 32768.0f / 65535.0f);
  // Equal distances to both neighbours: the lower interval wins.
  EXPECT_NEAR(Inverse(c, 0.5f), 32767.5 / 32768.0 / 2.0, 1e-7);
  // Written out: 32767.5 / 32768 = 0.9999847 of the first interval, halved because two intervals
  // share the domain.
  EXPECT_NEAR(Inverse(c, 0.5f), 0.4999924f, 1e-6);
}

// The value sits on both equal entries. The first is taken as the nearest, and of its neighbours
// the second is closer, which selects the interval from 1 to 2 with a rise of 0. The position then
// stays at entry 1, a third of the domain.
TEST(Curv, FlatSegmentInverseDoesNotDivideByZero) {
  ICC_ttpCurve c;
  ReadCurv(c, {0, 30000, 30000, 65535});
  float x = Inverse(c, 30000.0f / 65535.0f);
  EXPECT_NEAR(x, 1.0f / 3.0f, 1e-6);
}

TEST(Curv, InverseUsesStride) {
  ICC_ttpCurve c;
  ReadCurv(c, {0, 65535});
  float s[3] = {0.25f, 9, 0.75f};
  ASSERT_EQ(c.evaluateInverse(s, 2, 2), 0);
  EXPECT_FLOAT_EQ(s[0], 0.25f);
  EXPECT_EQ(s[1], 9.0f);
  EXPECT_FLOAT_EQ(s[2], 0.75f);
}

// The 20001 entries are really there, so it is the count that is turned down, not a short buffer.
TEST(Curv, ReadRefusals) {
  std::vector<uint16_t> many(20001, 7);
  Bytes big = Curv(many);
  ICC_ttpCurve c;
  EXPECT_EQ(c.read(big.data(), -1, big.size()), 0u);
  Bytes b = Curv({1, 2, 3});
  EXPECT_EQ(c.read(b.data(), -1, b.size() - 1), 0u);  // truncated
  Bytes wrong = Para(0, {2.2});
  EXPECT_EQ(c.read(wrong.data(), -1, wrong.size()), 0u);
  // Eight bytes end before the entry count in bytes 8 to 11, so the size has to be checked before
  // the count is used.
  EXPECT_EQ(c.read(b.data(), -1, 8), 0u);
}

TEST(Curv, SerializeRoundTrip) {
  Bytes b = Curv({0, 100, 40000, 65535});
  b.data()[4] = 0;
  ICC_ttpCurve c;
  ASSERT_EQ(c.read(b.data(), -1, b.size()), b.size());
  uint32_t n = 0;
  // The caller owns the returned new[] array, whose length goes to n: here 12 + 4 * 2 = 20.
  uint8_t* out = c.serialize(&n);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(n, b.size());
  EXPECT_EQ(std::vector<uint8_t>(out, out + n), b.vec());
  delete[] out;
}

TEST(Curv, SetFromVectorAndCopy) {
  ICC_UINT16Vector v;
  v.resize(1);
  v.setValue(0, 512);
  ICC_ttpCurve c, d;
  ASSERT_EQ(c.setFromVector(v), 0);
  EXPECT_EQ(c.getType(), icc::kTypeCurv);
  EXPECT_EQ(c.getGamma(), 2.0f);
  ASSERT_EQ(c.copyTo(d), 0);
  EXPECT_EQ(d.getCount(), 1u);
  EXPECT_FLOAT_EQ(Eval(d, 0.5f), 0.25f);
}

// The text must match to the character, even the space after the last entry. A table has no
// exponent, so gamma prints as 0.
TEST(Curv, Dump) {
  ICC_ttpCurve c;
  ReadCurv(c, {0, 65535});
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  c.dump(f);
  std::rewind(f);
  char buf[512] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n),
            "--------------------\n-- TTP_Curve Dump --\n--------------------\n"
            "signature  = curv:63757276\ncntCurve   = 2\nCurve Data = \n[0]=0 [1]=65535 \ngamma=0.000000\n");
}

// 'para' -----------------------------------------------------------------------------------

TEST(Para, TypeOneBelowTheCutIsZero) {
  // The curve (0.5 x - 0.25)^2 starts at x = 0.25 / 0.5 = 0.5, so 0.4 gives 0 and 1.0 gives 0.25
  // squared, 0.0625.
  Bytes b = Para(1, {2, 0.5, -0.25});
  ICC_ttpParaCurve p;
  ASSERT_EQ(p.read(b.data(), -1, b.size()), 24u);
  EXPECT_EQ(Eval(p, 0.4f), 0.0f);
  EXPECT_FLOAT_EQ(Eval(p, 1.0f), 0.0625f);
}

// A refused read must not leave a half-filled curve: both directions return 1 and keep the sample.
TEST(Para, UnknownTypesAreRefused) {
  Bytes b = Para(5, {1, 2, 3, 4, 5, 6, 7, 8});
  ICC_ttpParaCurve p;
  EXPECT_EQ(p.read(b.data(), -1, b.size()), 0u);
  float s[4] = {0.5f, 0, 0, 0};
  EXPECT_EQ(p.evaluate(s, 1, 4), 1);
  EXPECT_EQ(p.evaluateInverse(s, 1, 4), 1);
  EXPECT_EQ(s[0], 0.5f);
  ICC_ttpParaCurve fresh;
  EXPECT_EQ(fresh.getFunctionType(), 255);
  EXPECT_EQ(fresh.evaluate(s, 1, 4), 1);
}

// Type 4 needs seven parameters, 12 + 7 * 4 = 40 bytes. The second read shows that an object can
// be used again after a refusal.
TEST(Para, TruncatedParametersAreRefused) {
  Bytes b = Para(4, {2.4, 1, 0, 0.1, 0.04, 0, 0});
  ICC_ttpParaCurve p;
  EXPECT_EQ(p.read(b.data(), -1, b.size() - 4), 0u);
  EXPECT_EQ(p.read(b.data(), -1, b.size()), 40u);
}

// The inverse needs the exponent 1 / g, which does not exist for g = 0. The call still reports
// success, as Inverse demands, and keeps the sample.
TEST(Para, ZeroGammaInverseLeavesSamples) {
  Bytes b = Para(3, {0, 1, 0, 0.5, 0.1});
  ICC_ttpParaCurve p;
  ASSERT_GT(p.read(b.data(), -1, b.size()), 0u);
  EXPECT_EQ(Inverse(p, 0.3f), 0.3f);
}

TEST(Para, InverseBelowOffsetIsNotNaN) {
  // Type 2 below c, type 4 at its offset: the base of the power is clamped at 0.
  Bytes t2 = Para(2, {2.4, 1, 0, 0.1});
  ICC_ttpParaCurve p2;
  ASSERT_GT(p2.read(t2.data(), -1, t2.size()), 0u);
  // 0.05 less the offset 0.1 is -0.05, whose power of 1 / 2.4 would be NaN. Held at 0, it gives x
  // = 0.
  float x = Inverse(p2, 0.05f);
  EXPECT_FALSE(std::isnan(x));
  EXPECT_NEAR(x, 0.0f, 1e-6);
  Bytes t4 = Para(4, {2.4, 1, -0.5, 1, 0.2, 0.3, 0.0});
  ICC_ttpParaCurve p4;
  ASSERT_GT(p4.read(t4.data(), -1, t4.size()), 0u);
  // The linear part ends at 1 * 0.2 + 0 = 0.2, so 0.29 falls to the power part, where taking off
  // 0.3 leaves -0.01.
  float y = Inverse(p4, 0.29f);
  EXPECT_FALSE(std::isnan(y));
}

TEST(Para, NegativeValuesNeverGiveNaN) {
  // Out-of-gamut colours reach the curves below 0: every power is taken of a base held at 0.
  for (uint16_t type : {0, 1, 2, 3, 4}) {
    Bytes b = Para(type, {2.2, 1, 0, 0.1, 0.0, 0.0, 0.0});
    ICC_ttpParaCurve p;
    ASSERT_GT(p.read(b.data(), -1, b.size()), 0u);
    EXPECT_FALSE(std::isnan(Eval(p, -0.2f))) << type;
    EXPECT_FALSE(std::isnan(Inverse(p, -0.2f))) << type;
  }
  Bytes g = Curv({0x0233});
  ICC_ttpCurve c;
  ASSERT_GT(c.read(g.data(), -1, g.size()), 0u);
  EXPECT_EQ(Eval(c, -0.2f), 0.0f);
  EXPECT_EQ(Inverse(c, -0.2f), 0.0f);
}

TEST(Para, SerializeYieldsNothingAndDumpPrints) {
  Bytes b = Para(0, {2.0});
  ICC_ttpParaCurve p;
  ASSERT_EQ(p.read(b.data(), -1, b.size()), 16u);
  // Starts at 99 to show that serialize itself clears the length when it returns no data.
  uint32_t n = 99;
  EXPECT_EQ(p.serialize(&n), nullptr);
  EXPECT_EQ(n, 0u);
  FILE* f = std::tmpfile();
  p.dump(f);
  std::rewind(f);
  char buf[512] = {};
  size_t got = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, got),
            "------------------------\n-- TTP_ParaCurve Dump --\n------------------------\n"
            "signature      = para:70617261\nfunctionType   = 0\nparameters     =\n[0] 2.000000 ");
}

// Oracle: Little CMS -----------------------------------------------------------------------

double Q(double v) {
  // Rounds to 1 / 65536 as Bytes::s15 does, so that Little CMS gets the parameter as stored in the
  // tag: 2.2 becomes 144179 / 65536 = 2.199997.
  return std::lround(v * 65536.0) / 65536.0;
}

TEST(CurveOracle, TabulatedCurvesMatchLcms) {
  for (int n : {2, 256, 1024, 4096}) {
    std::vector<uint16_t> e(n);
    for (int i = 0; i < n; ++i) e[i] = uint16_t(std::lround(65535.0 * std::pow(i / double(n - 1), 2.2)));
    Bytes b = Curv(e);
    ICC_supCurve c;
    ASSERT_EQ(c.read(b.data(), -1, b.size()), b.size());
    cmsToneCurve* ref = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(n), e.data());
    ASSERT_NE(ref, nullptr);
    for (int i = 0; i <= 1000; ++i) {
      float x = i / 1000.0f;
      float s[4] = {x, 0, 0, 0};
      c.evaluate(s, 1, 4);
      EXPECT_NEAR(s[0], cmsEvalToneCurveFloat(ref, x), 2e-4) << n << " at " << x;
      // Near 0 a gamma of 2.2 is almost flat in 16 bits: of 4096 entries the first twenty round to
      // 0, so their inputs cannot be told apart on the way back.
      if (x > 0.02f) {
        c.evaluateInverse(s, 1, 4);
        // The inverse ran on the curve's own output, still in s, so it must lead back to x. Two
        // entries form a straight line, hence the tighter limit.
        EXPECT_NEAR(s[0], x, n == 2 ? 1e-6 : 2e-3) << "round trip " << n << " at " << x;
      }
    }
    cmsFreeToneCurve(ref);
  }
}

TEST(CurveOracle, GammaCurveMatchesLcms) {
  Bytes b = Curv({0x0233});  // 2.19921875
  ICC_supCurve c;
  ASSERT_EQ(c.read(b.data(), -1, b.size()), 14u);
  cmsToneCurve* ref = cmsBuildGamma(nullptr, 0x0233 / 256.0);
  for (int i = 0; i <= 100; ++i) {
    float s[4] = {i / 100.0f, 0, 0, 0};
    c.evaluate(s, 1, 4);
    EXPECT_NEAR(s[0], cmsEvalToneCurveFloat(ref, i / 100.0f), 1e-5);
  }
  cmsFreeToneCurve(ref);
}

TEST(CurveOracle, ParametricCurvesMatchLcms) {
  const struct {
    uint16_t type;
    std::vector<double> p;
  } cases[] = {
      {0, {2.2}},
      {1, {2.4, 1.1, -0.1}},
      {2, {2.4, 1.1, -0.1, 0.05}},
      {3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}},
      {4, {2.2, 0.9, 0.1, 0.4858, 0.05, 0.02, 0.01}},
  };
  for (auto& k : cases) {
    Bytes b = Para(k.type, k.p);
    ICC_supCurve c;
    ASSERT_GT(c.read(b.data(), -1, b.size()), 0u) << k.type;
    double q[7] = {};
    for (size_t i = 0; i < k.p.size(); ++i) q[i] = Q(k.p[i]);
    // Little CMS numbers these forms 1 to 5 where the tag has 0 to 4; the parameters keep their
    // order, and those a type lacks stay 0.
    cmsToneCurve* ref = cmsBuildParametricToneCurve(nullptr, k.type + 1, q);
    ASSERT_NE(ref, nullptr);
    for (int i = 0; i <= 500; ++i) {
      float x = i / 500.0f;
      float s[4] = {x, 0, 0, 0};
      c.evaluate(s, 1, 4);
      ASSERT_NEAR(s[0], cmsEvalToneCurveFloat(ref, x), 2e-5) << "type " << k.type << " at " << x;
      float y = s[0];
      c.evaluateInverse(s, 1, 4);
      // Below the cut of types 1 and 2 the curve is flat: no single preimage.
      bool invertible = !((k.type == 1 || k.type == 2) && x <= Q(0.1) / Q(1.1) + 1e-3);
      // Quantised parameters leave a tiny step at the cut of types 3 and 4.
      if (k.type >= 3 && std::fabs(x - k.p[4]) < 3e-3) invertible = false;
      // For types 1 and 2 this leaves x above about 0.0919, which is 0.1 / 1.1 plus the margin.
      // The fifth parameter is looked at for types 3 and 4 alone, because the shorter lists do not
      // have it.
      if (invertible && x > 0) {
        EXPECT_NEAR(s[0], x, 2e-4) << "round trip type " << k.type << " at " << x << " y " << y;
      }
    }
    cmsFreeToneCurve(ref);
  }
}

TEST(CurveOracle, RealProfileTrcsMatchLcms) {
  const char* names[] = {
      "sRGB.icc",          "colord/AdobeRGB1998.icc", "colord/ProPhotoRGB.icc", "colord/sRGB.icc",
      "colord/Rec709.icc", "LStar-RGB.icc",           "colord/Gamma5000K.icc"};
  int checked = 0;
  for (const char* name : names) {
    std::vector<uint8_t> bytes, tag;
    if (!icc_test::ReadFile(icc_test::ProfilePath(name), bytes)) continue;
    if (!icc_test::FindTag(bytes, "rTRC", tag)) continue;
    ICC_supCurve c;
    ASSERT_GT(c.read(tag.data(), -1, uint32_t(tag.size())), 0u) << name;
    icc_test::LcmsProfile lp(bytes.data(), bytes.size());
    ASSERT_NE(lp.h, nullptr);
    // The curve belongs to the profile: it is not freed here, and lp must stay open while ref is
    // in use.
    auto* ref = static_cast<cmsToneCurve*>(cmsReadTag(lp.h, cmsSigRedTRCTag));
    ASSERT_NE(ref, nullptr);
    for (int i = 0; i <= 255; ++i) {
      float x = i / 255.0f;
      float s[4] = {x, 0, 0, 0};
      c.evaluate(s, 1, 4);
      EXPECT_NEAR(s[0], cmsEvalToneCurveFloat(ref, x), 2e-4) << name << " at " << x;
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no real profiles installed";
}

// Holder -----------------------------------------------------------------------------------

TEST(SupCurve, PicksTheTypeAndRefusesOthers) {
  ICC_supCurve h;
  Bytes xyz = icc_test::XYZTag({1, 1, 1});
  EXPECT_EQ(h.read(xyz.data(), -1, xyz.size()), 0u);
  EXPECT_EQ(h.getType(), 0u);
  float s[4] = {0.5f, 0, 0, 0};
  EXPECT_EQ(h.evaluate(s, 1, 4), 1);
  Bytes p = Para(0, {2.0});
  ASSERT_EQ(h.read(p.data(), -1, p.size()), 16u);
  EXPECT_EQ(h.getType(), icc::kTypePara);
  uint32_t n = 5;
  EXPECT_EQ(h.serialize(&n), nullptr);
  Bytes c = Curv({0, 65535});
  ASSERT_EQ(h.read(c.data(), -1, c.size()), 16u);
  EXPECT_EQ(h.getType(), icc::kTypeCurv);
  ICC_supCurve copy;
  ASSERT_EQ(h.copyTo(copy), 0);
  EXPECT_EQ(copy.getType(), icc::kTypeCurv);
  uint8_t* out = copy.serialize(&n);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(n, 16u);
  delete[] out;
  Bytes bad = Curv({1, 2});
  // Ten bytes end inside the header. The failed read also drops the good curve held until then.
  EXPECT_EQ(h.read(bad.data(), -1, 10), 0u);
  EXPECT_EQ(h.getType(), 0u);
}

TEST(SupCurve, SetFromTable) {
  ICC_UINT16Vector v;
  v.resize(3);
  v.setValue(0, 0);
  v.setValue(1, 16384);
  v.setValue(2, 65535);
  ICC_supCurve h;
  ASSERT_EQ(h.setFromTable(v), 0);
  float s[4] = {0.5f, 0, 0, 0};
  ASSERT_EQ(h.evaluate(s, 1, 4), 0);
  EXPECT_FLOAT_EQ(s[0], 16384.0f / 65535.0f);
  ICC_supCurve empty, target;
  ASSERT_EQ(h.copyTo(target), 0);
  // Copying an empty holder succeeds and empties the target, which held a table until now.
  EXPECT_EQ(empty.copyTo(target), 0);
  EXPECT_EQ(target.getType(), 0u);
}

class CurveFileTest : public plat_testing::PlatformTest {};

TEST_F(CurveFileTest, ReadsFromADescriptorAndWritesFiles) {
  Bytes b;
  // The four zeros put the tag at offset 4, so the read has to start at the descriptor's current
  // position and not at the start of the file.
  b.zeros(4).append(Curv({0, 1000, 65535}));
  std::string host = root_.Host(u"C:\\curve.bin");
  FILE* f = std::fopen(host.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  int fd = OpenProfileFile("C:\\curve.bin");
  ASSERT_GT(fd, 0);
  SeekProfileFile(fd, 4);
  ICC_supCurve h;
  EXPECT_EQ(h.read(nullptr, fd, b.size() - 4), 18u);
  CloseProfileFile(fd);
  float s[4] = {0.5f, 0, 0, 0};
  h.evaluate(s, 1, 4);
  EXPECT_FLOAT_EQ(s[0], 1000.0f / 65535.0f);
  // The cast is valid only because the holder has just read a 'curv' tag; after a 'para' tag the
  // active object is of another class.
  auto* curv = static_cast<ICC_ttpCurve*>(h.getActive());
  ASSERT_EQ(curv->writeFile("C:\\out.bin"), 0);
  std::vector<uint8_t> written;
  ASSERT_TRUE(icc_test::ReadFile(root_.Host(u"C:\\out.bin"), written));
  ASSERT_EQ(written.size(), 18u);
  EXPECT_EQ(written[0], 'c');
  // Byte 11 is the low byte of the count, and bytes 14 and 15 hold the second entry, 1000 =
  // 0x03E8, high byte first.
  EXPECT_EQ(written[11], 3);
  EXPECT_EQ(written[14], 0x03);
  EXPECT_EQ(written[15], 0xE8);
  EXPECT_EQ(curv->writeFile(""), 1);
}

}  // namespace
