// Identities, owned strings, fixed point, Lab/XYZ encodings, PCS conversions,
// matrices, grids and the profile byte source.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "icc/icc.h"
#include "icc_test_util.h"
#include "platform_testing/root.h"

namespace {

// Reference white handed to the PCS conversions. The Little CMS calls get the same three numbers
// as doubles, so the two sides differ only in arithmetic.
const float kD50[3] = {0.9642f, 1.0f, 0.8249f};

TEST(IdCounters, StartAtOneAndAreIndependent) {
  // The counters are static and keep their value between tests, so each test sets them first. The
  // value set counts as the last id issued: after 0 the next id is 1.
  CMS_CounterColorProfile::setCounterForTesting(0);
  CMS_CounterASICTable::setCounterForTesting(0);
  EXPECT_EQ(CMS_CounterColorProfile::nextId(), 1u);
  EXPECT_EQ(CMS_CounterColorProfile::nextId(), 2u);
  EXPECT_EQ(CMS_CounterASICTable::nextId(), 1u);
}

TEST(IdCounters, SkipZeroWhenWrapping) {
  // 0xFFFFFFFE steps to 0xFFFFFFFF, and the next increment wraps to 0. That is skipped because 0
  // is what an object without an id reports, so 1 follows.
  CMS_CounterColorProfile::setCounterForTesting(0xFFFFFFFEu);
  EXPECT_EQ(CMS_CounterColorProfile::nextId(), 0xFFFFFFFFu);
  EXPECT_EQ(CMS_CounterColorProfile::nextId(), 1u);
  CMS_CounterASICTable::setCounterForTesting(0xFFFFFFFFu);
  EXPECT_EQ(CMS_CounterASICTable::nextId(), 1u);
}

TEST(Identity, KindCodes) {
  CMS_Unification u;
  EXPECT_EQ(u.getObjectType(), 0);
  EXPECT_EQ(u.getObjectSubtype(), 0);
  EXPECT_EQ(u.getObjectId(), 0u);
  ICC_Profile p;
  // Reading through the base reference proves that code holding only a CMS_Unification still gets
  // the profile's codes. The id stays 0 because construction alone does not draw one from the
  // counter.
  CMS_Unification& asBase = p;
  EXPECT_EQ(asBase.getObjectType(), 1);
  EXPECT_EQ(asBase.getObjectSubtype(), 1);
  EXPECT_EQ(asBase.getObjectId(), 0u);
  ICC_ASICEmulator e;
  EXPECT_EQ(e.getObjectType(), 4);
  EXPECT_EQ(e.getObjectSubtype(), 0);
}

TEST(MemoryManager, AllocatesWithDefaultMode) {
  CMS_ProfileMemoryManager* m = CMS_ProfileMemoryManager::create();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mode, 0);
  CMS_Unification owner;
  // The owner's errorFlag is checked after a successful allocation and must stay 0. The owner
  // lives on the stack and outlasts the manager, which is destroyed before the test ends.
  m->owner = &owner;
  void* p = m->allocate(64);
  ASSERT_NE(p, nullptr);
  m->deallocate(p);
  EXPECT_EQ(owner.errorFlag, 0);
  CMS_ProfileMemoryManager::destroy(m);
  CMS_ProfileMemoryManager::destroy(nullptr);
}

TEST(IccString, ResizePadsWithZeros) {
  ICC_String s;
  ASSERT_EQ(s.assign("abc"), 0);
  ASSERT_EQ(s.resize(67), 0);
  EXPECT_EQ(s.getLength(), 67u);
  EXPECT_EQ(std::memcmp(s.getText(), "abc", 3), 0);
  for (uint32_t i = 3; i < 67; ++i) EXPECT_EQ(s.getAt(i), 0) << i;
  // Index 67 lies one past the length and holds the terminator. It is read through getText()
  // because getAt() returns 0 out of range and would hide a missing one.
  EXPECT_EQ(s.getText()[67], 0);
}

TEST(IccString, ResizeToZeroEmpties) {
  ICC_String s;
  s.assign("abc");
  ASSERT_EQ(s.resize(0), 0);
  // Resizing to zero leaves a null text pointer, unlike assign(""), which keeps a buffer holding
  // just the terminator. getAt() must therefore cope with having no buffer.
  EXPECT_EQ(s.getText(), nullptr);
  EXPECT_EQ(s.getLength(), 0u);
  EXPECT_EQ(s.getAt(0), 0);
}

TEST(IccString, ShrinkKeepsPrefix) {
  ICC_String s;
  s.assign("abcdef");
  ASSERT_EQ(s.resize(2), 0);
  EXPECT_EQ(s.getLength(), 2u);
  EXPECT_STREQ(s.getText(), "ab");
}

TEST(IccString, SetAtOutsideLengthChangesNothing) {
  ICC_String s;
  s.assign("abc");
  // Valid indexes are 0 to 2, so index 3 is the terminator's slot. A write there would leave the
  // text unterminated for the string comparison below.
  s.setAt(3, 'x');
  s.setAt(100, 'x');
  s.setAt(1, 'X');
  EXPECT_STREQ(s.getText(), "aXc");
  EXPECT_EQ(s.getAt(3), 0);
}

TEST(IccString, AssignEmptyKeepsTerminator) {
  ICC_String s;
  ASSERT_EQ(s.assign(""), 0);
  ASSERT_NE(s.getText(), nullptr);
  EXPECT_EQ(s.getText()[0], 0);
  EXPECT_EQ(s.getLength(), 0u);
  ASSERT_EQ(s.assign(nullptr), 0);
  EXPECT_EQ(s.getLength(), 0u);
}

TEST(IccString, CopyToKeepsInnerNuls) {
  ICC_String s, t;
  s.assign("ab");
  // Growing from 2 to 5 adds three zeros, and the 'z' at index 3 then sits behind a zero. A copy
  // that stopped at the first zero would carry over 2 bytes instead of 5.
  s.resize(5);
  s.setAt(3, 'z');
  ASSERT_EQ(s.copyTo(t), 0);
  EXPECT_EQ(t.getLength(), 5u);
  EXPECT_EQ(std::memcmp(t.getText(), "ab\0z\0", 5), 0);
}

// s15Fixed16 ---------------------------------------------------------------------------

struct S15Case {
  float value;
  // Most significant byte first, as the value is stored in a profile.
  uint8_t bytes[4];
};

// The value is multiplied by 65536 and rounded up. 1/3 gives about 21845.33, which becomes 21846 =
// 0x5556; rounding to nearest would give 0x5555. Negative values use two's complement, so -0.5 is
// -32768 = 0xFFFF8000.
TEST(S15Fixed16, WriteTakesTheCeiling) {
  const S15Case cases[] = {
      {1.0f, {0x00, 0x01, 0x00, 0x00}},
      {1.0f / 3.0f, {0x00, 0x00, 0x55, 0x56}},
      {0.5f, {0x00, 0x00, 0x80, 0x00}},
      {-1.0f, {0xFF, 0xFF, 0x00, 0x00}},
      {-0.5f, {0xFF, 0xFF, 0x80, 0x00}},
      {0.9642f, {0x00, 0x00, 0xF6, 0xD6}},
      {0.0f, {0, 0, 0, 0}},
  };
  for (const S15Case& c : cases) {
    // The filler makes an unwritten byte visible, which matters most for 0.0, whose correct output
    // is all zeros.
    uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    WriteS15Fixed16(c.value, out);
    EXPECT_EQ(std::memcmp(out, c.bytes, 4), 0) << c.value;
  }
}

TEST(S15Fixed16, WriteOutOfRangeLeavesBuffer) {
  // 32768 * 65536 is 2^31, one more than a signed 32-bit integer can hold, so nothing is written.
  // The caller gets no result code and keeps its old bytes.
  for (float v : {40000.0f, 32768.0f, -32769.0f}) {
    uint8_t out[4] = {1, 2, 3, 4};
    WriteS15Fixed16(v, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 4);
  }
  uint8_t out[4] = {1, 2, 3, 4};
  // The range is lopsided: -32768 scales to exactly -2^31, which still fits and is written.
  WriteS15Fixed16(-32768.0f, out);
  EXPECT_EQ(ReadBigEndian32(out), 0x80000000u);
}

TEST(S15Fixed16, Read) {
  const uint8_t minusOne[4] = {0xFF, 0xFF, 0x00, 0x00};
  const uint8_t oneAndHalf[4] = {0x00, 0x01, 0x80, 0x00};
  EXPECT_EQ(ReadS15Fixed16(minusOne), -1.0f);
  EXPECT_EQ(ReadS15Fixed16(oneAndHalf), 1.5f);
  // 0x01CD is 461, and the low byte is the fraction, so the result is 461 / 256 = 1.80078125.
  const uint8_t u8f8[2] = {0x01, 0xCD};
  EXPECT_EQ(ReadU8Fixed8(u8f8), 461.0f / 256.0f);
}

TEST(ByteOrder, SwapsAndSignatures) {
  uint8_t w[4] = {1, 2, 3, 4};
  SwapBytes32(w);
  EXPECT_EQ(w[0], 4);
  EXPECT_EQ(w[3], 1);
  // Works on the first two bytes of the already reversed array: {4, 3, 2, 1} becomes {3, 4, 2, 1}.
  SwapBytes16(w);
  EXPECT_EQ(w[0], 3);
  EXPECT_EQ(ReadBigEndian32(nullptr), 0u);
  // Four characters plus the terminator that SignatureToText writes.
  char text[5];
  SignatureToText(icc::kSigCMYK, text);
  EXPECT_STREQ(text, "CMYK");
}

TEST(RoundHalfUp, TruncatesAfterAddingHalf) {
  EXPECT_EQ(RoundHalfUp(2.5f), 3.0f);
  EXPECT_EQ(RoundHalfUp(2.49f), 2.0f);
  // Adding a half and truncating toward zero is not a floor: -0.7 becomes -0.2 and then 0, while
  // -1.5 becomes -1.
  EXPECT_EQ(RoundHalfUp(-0.7f), 0.0f);
  EXPECT_EQ(RoundHalfUp(-1.5f), -1.0f);
  EXPECT_EQ(RoundHalfUp(254.5f), 255.0f);
}

TEST(ChannelCount, BySignature) {
  const struct {
    uint32_t sig;
    int n;
  } cases[] = {{icc::kSigXYZ, 3},
               {icc::kSigLab, 3},
               {icc::kSigLuv, 3},
               {icc::kSigYCbr, 3},
               {icc::kSigYxy, 3},
               {icc::kSigRGB, 3},
               {icc::kSigHSV, 3},
               {icc::kSigHLS, 3},
               {icc::kSigCMY, 3},
               {icc::kSig3CLR, 3},
               {icc::kSigGRAY, 1},
               {icc::kSig2CLR, 2},
               {icc::kSigCMYK, 4},
               {icc::kSig4CLR, 4},
               {icc::Sig('5', 'C', 'L', 'R'), 0},
               {0, 0}};
  // A signature outside the supported set, such as 5CLR or 0, gives 0 channels, so callers must
  // handle 0 before using the count as a size or divisor.
  for (auto& c : cases) EXPECT_EQ(ChannelCount(c.sig), c.n) << std::hex << c.sig;
}

// Lab and XYZ encodings -------------------------------------------------------------------

TEST(LabEncoding, Lab8) {
  // L is scaled by 2.55 and a and b are shifted by 128, then each is rounded and clamped to
  // 0..255. For the first row, 40 * 2.55 = 102, -10.4 + 128 = 117.6 rounds to 118, and 200 + 128 =
  // 328 is cut to 255.
  const struct {
    float in[3];
    uint8_t out[4];
  } cases[] = {{{40, -10.4f, 200}, {102, 118, 255, 0}},
               {{0, -128, 127}, {0, 0, 255, 0}},
               {{100, 0, 0}, {255, 128, 128, 0}},
               {{-3, -200, 126.4f}, {0, 0, 254, 0}},
               {{50.2f, 0.49f, -0.51f}, {128, 128, 127, 0}}};
  for (auto& c : cases) {
    // The 7 in the fourth slot shows that the encoder writes 0 there instead of copying the input.
    float s[4] = {c.in[0], c.in[1], c.in[2], 7};
    uint8_t out[4];
    EncodeLab8(s, out, 1);
    EXPECT_EQ(std::memcmp(out, c.out, 4), 0) << c.in[0] << " " << c.in[1] << " " << c.in[2];
  }
}

TEST(LabEncoding, Lab16) {
  // L is scaled by 655.35, while a and b become (v + 128) * 256. L = 50 gives 32767.5 and rounds
  // up to 32768; a = 127.5 gives 255.5 * 256 = 65408.
  const struct {
    float in[3];
    uint16_t out[4];
  } cases[] = {{{100, 0, 0}, {65535, 32768, 32768, 0}},
               {{50, -128, 127.99609375f}, {32768, 0, 65535, 0}},
               {{-1, 127.5f, -127.5f}, {0, 65408, 128, 0}},
               {{99.999f, -127.999f, 127.99f}, {65534, 0, 65533, 0}}};
  for (auto& c : cases) {
    float s[4] = {c.in[0], c.in[1], c.in[2], 7};
    uint16_t out[4];
    EncodeLab16(s, out, 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.out[k]) << c.in[0] << " channel " << k;
  }
}

TEST(LabEncoding, ScaleTo16AndBack) {
  // Scaling happens in place and clamps without rounding, so L = 50 stays at 32767.5. The fourth
  // slot of each sample is cleared.
  float s[8] = {50, 0, -128, 9, 100, 127.99609375f, 200, 9};
  ScaleLabTo16(s, 2);
  EXPECT_FLOAT_EQ(s[0], 32767.5f);
  EXPECT_EQ(s[1], 32768.0f);
  EXPECT_EQ(s[2], 0.0f);
  EXPECT_EQ(s[3], 0.0f);
  EXPECT_EQ(s[4], 65535.0f);
  EXPECT_EQ(s[5], 65535.0f);
  EXPECT_EQ(s[6], 65535.0f);
  float t[4] = {65535, 0, 65535, 9};
  ScaleLabFrom16(t, 1);
  // L needs a tolerance because 655.35 has no exact binary form. Dividing by 256 is exact, so a
  // and b are compared for equality.
  EXPECT_NEAR(t[0], 100.0f, 1e-4);
  EXPECT_EQ(t[1], -128.0f);
  EXPECT_EQ(t[2], 127.99609375f);
  EXPECT_EQ(t[3], 0.0f);
}

TEST(LabEncoding, DecodeLab8) {
  const uint8_t in[4] = {255, 0, 255, 9};
  float s[4];
  DecodeLab8(in, s, 1);
  EXPECT_NEAR(s[0], 100.0f, 1e-4);
  EXPECT_EQ(s[1], -128.0f);
  // The 8-bit top is 255 - 128 = 127, not the 127.99609375 that the 16-bit form reaches.
  EXPECT_EQ(s[2], 127.0f);
  EXPECT_EQ(s[3], 0.0f);
}

TEST(XyzEncoding, DecodeAndEncode) {
  float s[8] = {65535, 32768, -5, 9, 255, 128, 300, 9};
  // The last argument is the number of bytes per channel: 2 makes 32768 stand for 1.0, and 1 makes
  // 128 stand for it.
  DecodeXYZ(s, 1, 2);
  EXPECT_EQ(s[0], 1.999969f);
  EXPECT_EQ(s[1], 1.0f);
  EXPECT_EQ(s[2], 0.0f);
  EXPECT_EQ(s[3], 0.0f);
  DecodeXYZ(s + 4, 1, 1);
  // The comparison is exact, so the top code must give 1.992188 rather than the quotient 255 / 128
  // = 1.9921875. The out-of-range 300 lands on the same top value.
  EXPECT_EQ(s[4], 1.992188f);
  EXPECT_EQ(s[5], 1.0f);
  EXPECT_EQ(s[6], 1.992188f);
  float e[4] = {1.0f, 2.5f, -1.0f, 9};
  EncodeXYZ(e, 1, 2);
  EXPECT_EQ(e[0], 32768.0f);
  EXPECT_EQ(e[1], 65535.0f);
  EXPECT_EQ(e[2], 0.0f);
  // Encoding leaves the fourth slot alone, whereas decoding clears it.
  EXPECT_EQ(e[3], 9.0f);
  float f[4] = {1.0f, 1.992188f, 0.5f, 9};
  EncodeXYZ(f, 1, 1);
  EXPECT_EQ(f[0], 128.0f);
  EXPECT_EQ(f[1], 255.0f);
  EXPECT_EQ(f[2], 64.0f);
}

// PCS conversions against Little CMS ---------------------------------------------------------

TEST(PcsConversion, WhiteAndBlack) {
  float s[8] = {0.9642f, 1.0f, 0.8249f, 5, 0, 0, 0, 6};
  XYZToLab(s, 2, kD50);
  EXPECT_NEAR(s[0], 100.0f, 1e-3);
  EXPECT_NEAR(s[1], 0.0f, 1e-3);
  EXPECT_NEAR(s[2], 0.0f, 1e-3);
  EXPECT_EQ(s[3], 5.0f);
  // Near black the cube root gives way to a straight line. The cube root alone would make L = 116
  // * 0 - 16 = -16.
  EXPECT_NEAR(s[4], 0.0f, 1e-4);
  EXPECT_EQ(s[7], 6.0f);
}

TEST(PcsConversion, LClampedButAbNot) {
  float s[4] = {2, 2, 2, 0};
  XYZToLab(s, 1, kD50);
  EXPECT_EQ(s[0], 100.0f);
  // With Y = 2, L would be about 130 and is cut to 100. The a and b channels must still come from
  // the uncut roots, giving about 7.7 and -16.7; deriving them from the clamped L would shift
  // both.
  const double fx = std::pow(2 / 0.9642, 0.333333), fy = std::pow(2.0, 0.333333),
               fz = std::pow(2 / 0.8249, 0.333333);
  EXPECT_NEAR(s[1], 500 * (fx - fy), 1e-3);
  EXPECT_NEAR(s[2], 200 * (fy - fz), 1e-3);
}

TEST(PcsConversion, LabToXYZClampsL) {
  // L is limited to 0..100 before the conversion, so -5 gives Y = 0 and 120 gives the white point
  // itself.
  float s[8] = {-5, 0, 0, 0, 120, 0, 0, 0};
  LabToXYZ(s, 2, kD50);
  EXPECT_EQ(s[1], 0.0f);
  EXPECT_NEAR(s[4], 0.9642f, 1e-5);
  EXPECT_NEAR(s[5], 1.0f, 1e-5);
  EXPECT_NEAR(s[6], 0.8249f, 1e-5);
}

TEST(PcsConversion, MatchesLcmsBothWays) {
  cmsCIEXYZ white = {0.9642, 1.0, 0.8249};
  // Walks 21 * 11 * 11 = 2541 Lab points, including combinations that no real colour has.
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 10; ++j)
      for (int k = 0; k <= 10; ++k) {
        cmsCIELab lab = {i * 5.0, -100 + j * 20.0, -100 + k * 20.0};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(&white, &xyz, &lab);
        float s[4] = {float(lab.L), float(lab.a), float(lab.b), 0};
        LabToXYZ(s, 1, kD50);
        EXPECT_NEAR(s[0], xyz.X, 2e-4);
        EXPECT_NEAR(s[1], xyz.Y, 2e-4);
        EXPECT_NEAR(s[2], xyz.Z, 2e-4);
        // Dark points with strong a or b can yield a negative X or Z. For those, only the Lab to
        // XYZ direction is compared.
        if (xyz.X < 0 || xyz.Z < 0) continue;
        // The return trip starts from the library's XYZ, not from s, so an error in the first
        // direction cannot leak into the second or cancel out.
        float t[4] = {float(xyz.X), float(xyz.Y), float(xyz.Z), 0};
        cmsCIELab back;
        cmsXYZ2Lab(&white, &back, &xyz);
        XYZToLab(t, 1, kD50);
        double ref[3] = {back.L, back.a, back.b};
        EXPECT_LT(icc_test::DeltaE(t, ref), 0.01) << lab.L << " " << lab.a << " " << lab.b;
      }
}

TEST(PcsConversion, ConvertPcsPairs) {
  // Only getObjectId is overridden, so convertPCS and white are the base class's own.
  struct Probe : ICC_ColorConversion {
    uint32_t getObjectId() override { return 0; }
  } c;
  float s[4] = {50, 10, -10, 0};
  // An unsupported pair returns 1 and leaves the samples as they were; equal spaces return 0, also
  // without changes. The Lab to XYZ call further down relies on this, since it reuses the same s.
  EXPECT_EQ(c.convertPCS(s, 1, icc::kSigLab, icc::kSigLuv, kD50), 1);
  EXPECT_EQ(s[0], 50.0f);
  EXPECT_EQ(s[1], 10.0f);
  EXPECT_EQ(c.convertPCS(s, 1, icc::kSigXYZ, icc::kSigXYZ, kD50), 0);
  EXPECT_EQ(s[0], 50.0f);
  EXPECT_EQ(c.convertPCS(s, 1, icc::kSigLab, icc::kSigXYZ, kD50), 0);
  // Y for L = 50 is ((50 + 16) / 116)^3, about 0.1842.
  EXPECT_NEAR(s[1], 0.1842, 1e-3);
  EXPECT_EQ(c.white[0], 0.9642f);
}

TEST(Bradford, AdaptsLikeLcms) {
  const float d65[3] = {0.9505f, 1.0f, 1.089f};
  float m[9], inv[9];
  ASSERT_EQ(BradfordAdaptation(d65, kD50, m, inv), 0);
  cmsCIEXYZ src = {0.9505, 1.0, 1.089}, dst = {0.9642, 1.0, 0.8249};
  for (const float* v : {d65, kD50}) {
    // Unequal factors turn each white into a coloured sample, so the whole matrix is exercised and
    // not just its effect on neutrals.
    float s[4] = {v[0] * 0.4f, v[1] * 0.3f, v[2] * 0.2f, 0};
    cmsCIEXYZ in = {s[0], s[1], s[2]}, out;
    ASSERT_TRUE(cmsAdaptToIlluminant(&out, &src, &dst, &in));
    ApplyMatrix3x3(m, s, 1);
    EXPECT_NEAR(s[0], out.X, 1e-4);
    EXPECT_NEAR(s[1], out.Y, 1e-4);
    EXPECT_NEAR(s[2], out.Z, 1e-4);
    // s already holds the adapted colour, so applying the inverse must bring back the input.
    ApplyMatrix3x3(inv, s, 1);
    EXPECT_NEAR(s[0], in.X, 1e-5);
  }
  // The defining property of the adaptation: the source white must land on the destination white.
  float w[4] = {d65[0], d65[1], d65[2], 0};
  ApplyMatrix3x3(m, w, 1);
  EXPECT_NEAR(w[0], 0.9642f, 1e-5);
  EXPECT_NEAR(w[2], 0.8249f, 1e-5);
}

// Matrices ------------------------------------------------------------------------------

TEST(Matrix, InvertAndApply) {
  const float a[9] = {2, 0, 0, 0, 4, 0, 1, 0, 1};
  float inv[9];
  ASSERT_EQ(InvertMatrix3x3(a, inv), 0);
  const float expected[9] = {0.5f, 0, 0, 0, 0.25f, 0, -0.5f, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(inv[i], expected[i]) << i;
  float s[4] = {1, 2, 3, 9};
  // The matrix is stored by rows and multiplies a column vector: the third result is 1 * 1 + 1 * 3
  // = 4. Read by columns, the first result would be 5 instead of 2.
  ApplyMatrix3x3(a, s, 1);
  EXPECT_EQ(s[0], 2.0f);
  EXPECT_EQ(s[1], 8.0f);
  EXPECT_EQ(s[2], 4.0f);
  EXPECT_EQ(s[3], 0.0f);
}

TEST(Matrix, SingularGivesIdentity) {
  // The second row is twice the first, so the determinant is 0. The inverter reports 1 and still
  // fills the output with the identity, so a caller that ignores the code applies no change.
  const float a[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  float inv[9] = {};
  EXPECT_EQ(InvertMatrix3x3(a, inv), 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(inv[i], i % 4 == 0 ? 1.0f : 0.0f);
  const double d[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  double di[9];
  EXPECT_EQ(InvertMatrix3x3Double(d, di), 1);
}

TEST(Matrix, Multiply) {
  const double a[9] = {1, 2, 0, 0, 1, 0, 0, 0, 3};
  const double b[9] = {1, 0, 0, 1, 1, 0, 0, 0, 2};
  double out[9];
  MultiplyMatrix3x3(a, b, out);
  // The order is a times b: the first entry is 1 * 1 + 2 * 1 = 3. With the operands swapped it
  // would be 1.
  const double expected[9] = {3, 2, 0, 1, 1, 0, 0, 0, 6};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]);
}

// Grids ----------------------------------------------------------------------------------

TEST(DeviceGrid, CoordinatesAndOrder) {
  int n = 0;
  float* g = MakeDeviceGrid(4, 2, &n);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(n, 16);
  // The last channel varies fastest, so sample 1 is (0, 0, 0, 1) and sample 8, binary 1000, is (1,
  // 0, 0, 0). Each sample takes four floats.
  const float s1[4] = {0, 0, 0, 1}, s8[4] = {1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(g + 4, s1, 16), 0);
  EXPECT_EQ(std::memcmp(g + 32, s8, 16), 0);
  // The grid comes from new[] and belongs to the caller.
  delete[] g;
  g = MakeDeviceGrid(3, 5, &n);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(n, 125);
  EXPECT_EQ(g[4 * 1 + 2], 0.25f);
  // With 5 points per axis the first channel advances every 5 * 5 = 25 samples, in steps of 1/4.
  EXPECT_EQ(g[4 * 25 + 0], 0.25f);
  EXPECT_EQ(g[4 * 124 + 1], 1.0f);
  EXPECT_EQ(g[4 * 124 + 3], 0.0f);
  delete[] g;
  EXPECT_EQ(MakeDeviceGrid(2, 5, &n), nullptr);
}

TEST(DeviceGrid, SixteenBitCoordinates) {
  int n = 0;
  float* g = MakeDeviceGrid16(3, 17, &n);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(n, 4913);
  // 17 points have 16 steps of 65536 / 16 = 4096. The last point would be 65536 and is held at
  // 65535, so the final step is one short.
  const float s1[3] = {0, 0, 4096};
  EXPECT_EQ(std::memcmp(g + 4, s1, 12), 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(g[4 * 4912 + c], 65535.0f);
  delete[] g;
  g = MakeDeviceGrid16(4, 33, &n);
  ASSERT_NE(g, nullptr);
  // About 1.19 million samples of 16 bytes, roughly 19 MB, so the grid is released before the next
  // call.
  EXPECT_EQ(n, 33 * 33 * 33 * 33);
  EXPECT_EQ(g[4 * 1 + 3], 2048.0f);
  EXPECT_EQ(g[4 * (n - 1) + 0], 65535.0f);
  delete[] g;
  EXPECT_EQ(MakeDeviceGrid16(3, 9, &n), nullptr);
}

TEST(PcsGrid, LabOrderAndCorners) {
  float* g = MakePcsGrid(icc::kSigLab, 1);
  ASSERT_NE(g, nullptr);
  // The order is not a plain 17-point nesting. First come the 16^3 = 4096 points with every
  // channel below its top, L fastest. Then follow three faces of 256 points with one channel at
  // its top, from 4096, three edges of 16 points with two at the top, from 4864, and the last
  // corner at 4912. Code that reads results by index depends on this layout.
  const struct {
    int index;
    float v[3];
  } cases[] = {{0, {0, -128, -128}},      {1, {6.25f, -128, -128}}, {16, {0, -112.0625f, -128}},
               {4096, {100, -128, -128}}, {4352, {0, 127, -128}},   {4608, {0, -128, 127}},
               {4864, {100, 127, -128}},  {4880, {100, -128, 127}}, {4896, {0, 127, 127}},
               {4912, {100, 127, 127}}};
  for (auto& c : cases)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(g[4 * c.index + k], c.v[k]) << c.index << " " << k;
  for (int i = 0; i < 4913; ++i) ASSERT_EQ(g[4 * i + 3], 0.0f);
  delete[] g;
}

TEST(PcsGrid, SixteenBitTopsAndRefusals) {
  float* g = MakePcsGrid(icc::kSigLab, 2);
  ASSERT_NE(g, nullptr);
  // In this 16-bit encoding L = 100 is 0xFF00, so the full code 0xFFFF stands for 100 * 65535 /
  // 65280 = 100.390625.
  EXPECT_EQ(g[4 * 4912], 100.390625f);
  EXPECT_EQ(g[4 * 4912 + 1], 127.99609f);
  delete[] g;
  g = MakePcsGrid(icc::kSigXYZ, 2);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g[4 * 4912 + 2], 1.999969f);
  EXPECT_EQ(g[4 * 1], 1.999969f / 16);
  delete[] g;
  EXPECT_EQ(MakePcsGrid(icc::kSigXYZ, 3), nullptr);
  EXPECT_EQ(MakePcsGrid(icc::kSigRGB, 1), nullptr);
}

// Byte source ------------------------------------------------------------------------------

TEST(ByteSource, DescriptorZeroMeansMemory) {
  const char src[4] = {'a', 'b', 'c', 'd'};
  char dst[4] = {};
  EXPECT_EQ(ReadSource(src, 0, dst, 4), 4);
  EXPECT_EQ(std::memcmp(dst, "abcd", 4), 0);
  // Both 0 and -1 mean that no file is in use, so the memory pointer is read. If that is null too,
  // the result is -1.
  EXPECT_EQ(ReadSource(src, -1, dst, 2), 2);
  EXPECT_EQ(ReadSource(nullptr, -1, dst, 2), -1);
  EXPECT_EQ(ReadSource(nullptr, 0, dst, 2), -1);
}

class ProfileFileTest : public plat_testing::PlatformTest {};

TEST_F(ProfileFileTest, ReadsSeeksAndPeeks) {
  // The file is written through its host path and later opened through the drive-letter path, so
  // the test also covers the path mapping.
  std::string host = root_.Host(u"C:\\prof.bin");
  FILE* f = std::fopen(host.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // A signature at offset 0, the fixed-point value 1.0 at offset 4 and a recognisable tail at
  // offset 8.
  const uint8_t bytes[12] = {'c', 'u', 'r', 'v', 0, 1, 0, 0, 9, 8, 7, 6};
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  int fd = OpenProfileFile("C:\\prof.bin");
  // The descriptor must be above 0, because ReadSource takes 0 as a request to read memory.
  ASSERT_GT(fd, 0);
  EXPECT_EQ(PeekSignature(fd), icc::Sig('c', 'u', 'r', 'v'));
  // Starts at -1 so that a position of 0 proves both that the call stored it and that the peek
  // went back to where it began.
  long pos = -1;
  EXPECT_EQ(TellProfileFile(fd, &pos), 0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(SeekProfileFile(fd, 4), 4);
  EXPECT_EQ(ReadS15Fixed16FromFile(fd), 1.0f);
  // The fixed-point read moved from 4 to 8, so stepping back 4 gives 4. This call and
  // SeekProfileFile return the new position, while the checked variant returns 0 for success.
  EXPECT_EQ(SeekProfileFileBy(fd, -4), 4);
  EXPECT_EQ(SeekProfileFileChecked(fd, 8), 0);
  uint8_t tail[4];
  EXPECT_EQ(ReadSource(bytes, fd, tail, 4), 4);  // the file wins over memory
  EXPECT_EQ(tail[0], 9);
  EXPECT_EQ(ProfileFileLength(fd), 12);
  CloseProfileFile(fd);
  EXPECT_EQ(SeekProfileFile(-1, 5), 0);
  EXPECT_EQ(OpenProfileFile("C:\\missing.icc"), -1);
}

}  // namespace
