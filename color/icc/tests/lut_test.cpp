// lut8/lut16 and lutAtoB/lutBtoA tags, the table-domain encodings, white
// snapping and the LUT holder, with Little CMS pipelines as the oracle.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <random>
#include <vector>

#include "icc/icc.h"
#include "icc_test_util.h"

namespace {

using icc_test::Bytes;
using icc_test::Curv;

// A lut8 or lut16 tag with identity tables of the given sizes and a CLUT from f.
Bytes Mft(int precision, int in, int out, int grid, int inEntries, int outEntries,
          const std::vector<int>& clut, std::vector<double> matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1}) {
  Bytes b;
  // The sizes land at fixed places that tests patch later: inputs at byte 8, outputs at 9 and grid
  // points at 10. The matrix follows at 12 and ends at 48.
  b.sig(precision == 1 ? "mft1" : "mft2").u32(0).u8(uint8_t(in)).u8(uint8_t(out)).u8(uint8_t(grid)).u8(0);
  for (double m : matrix) b.s15(m);
  auto put = [&](int v) { precision == 1 ? b.u8(uint8_t(v)) : b.u16(uint16_t(v)); };
  const int top = precision == 1 ? 255 : 65535;
  // A lut8 has 256 entries in each table and no fields to say so; a lut16 states both counts,
  // which moves its tables to byte 52.
  if (precision == 1) inEntries = outEntries = 256;
  if (precision == 2) b.u16(uint16_t(inEntries)).u16(uint16_t(outEntries));
  // Each ramp runs from 0 to top, so at least two entries are needed or the division is by zero.
  // The product is taken in 64 bits because 65535 times an index above 32768 no longer fits an
  // int.
  for (int c = 0; c < in; ++c)
    for (int i = 0; i < inEntries; ++i) put(int(int64_t(top) * i / (inEntries - 1)));
  for (int v : clut) put(v);
  for (int c = 0; c < out; ++c)
    for (int i = 0; i < outEntries; ++i) put(int(int64_t(top) * i / (outEntries - 1)));
  return b;
}

// CLUT entries of an affine function of the inputs, top-scaled.
std::vector<int> AffineClut(int in, int out, int grid, int top) {
  std::vector<int> e;
  int total = 1;
  for (int i = 0; i < in; ++i) total *= grid;
  for (int n = 0; n < total; ++n) {
    int node[4] = {}, rest = n;
    // Splits the running number into grid indices with the last input varying fastest, the order
    // in which a CLUT is stored. With three inputs and a grid of 2, entry 5 is node 1, 0, 1. The
    // array allows for four inputs at most.
    for (int i = in - 1; i >= 0; --i) {
      node[i] = rest % grid;
      rest /= grid;
    }
    for (int k = 0; k < out; ++k) {
      // The result stays between 0.05 and 0.95, so no entry is clipped and the function stays
      // affine. Weights of 1 and 0.5 alternate by input and output, so that a swapped channel
      // changes the result.
      double f = 0.05;
      for (int i = 0; i < in; ++i) f += (0.9 / in) * ((i + k) % 2 ? 1.0 : 0.5) * node[i] / (grid - 1);
      e.push_back(int(std::lround(f * top)));
    }
  }
  return e;
}

// Encodings ------------------------------------------------------------------------------

TEST(LutEncoding, LabWhiteEntersTheTables) {
  // White is 255 in 8 bits, but in 16 bits it depends on the form: the legacy one puts L = 100 at
  // 0xFF00 = 65280 and a = 0 at 0x8000, version 4 puts them at 0xFFFF and 0x8080 = 32896.
  float s8[4] = {100, 0, 0, 0}, s16[4] = {100, 0, 0, 0}, v4[4] = {100, 0, 0, 0};
  EncodeLutInput(icc::kSigLab, s8, 1, 1, kLutLegacy);
  EncodeLutInput(icc::kSigLab, s16, 1, 2, kLutLegacy);
  EncodeLutInput(icc::kSigLab, v4, 1, 2, kLutVersion4);
  EXPECT_EQ(s8[0], 255.0f);
  EXPECT_EQ(s8[1], 128.0f);
  EXPECT_EQ(s16[0], 65280.0f);
  EXPECT_EQ(s16[1], 32768.0f);
  EXPECT_EQ(s16[2], 32768.0f);
  EXPECT_EQ(v4[0], 65535.0f);
  EXPECT_EQ(v4[1], 32896.0f);
}

// Values are scaled, then clamped, and not rounded: legacy L of 100.5 times 652.8 is 65606.4, held
// at 65535, while 50 in version 4 stays 32767.5. Lab and XYZ leave the fourth float alone (the 7),
// but RGB scales all four, so its spare 2 ends at 65535.
TEST(LutEncoding, InputTable) {
  const struct {
    uint32_t space;
    int precision, form;
    float in[4], out[4];
  } cases[] = {
      {icc::kSigLab, 2, kLutLegacy, {100.5f, -130, 128, 7}, {65535, 0, 65535, 7}},
      {icc::kSigLab, 2, kLutVersion4, {50, 127, -128, 7}, {32767.5f, 65535, 0, 7}},
      {icc::kSigLab, 1, kLutVersion4, {40, 10, -10, 7}, {102, 138, 118, 7}},
      {icc::kSigXYZ, 2, kLutLegacy, {1, 2, -1, 7}, {32768, 65535, 0, 7}},
      {icc::kSigXYZ, 1, kLutLegacy, {1, 1.992188f, 0.5f, 7}, {128, 255, 64, 7}},
      {icc::kSigCMYK, 1, kLutLegacy, {0.5f, 1.2f, -1, 0.25f}, {127.5f, 255, 0, 63.75f}},
      {icc::kSigRGB, 2, kLutLegacy, {0.5f, 1, 0, 2}, {32767.5f, 65535, 0, 65535}},
  };
  for (auto& c : cases) {
    float s[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    EncodeLutInput(c.space, s, 1, c.precision, c.form);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(s[k], c.out[k]) << std::hex << c.space << " channel " << k;
  }
}

// The way back also clears the channels that the space does not have: the 9 becomes 0 for Lab, XYZ
// and RGB, and grey keeps just its first value. XYZ divides by 32768, so 65535 gives 1.999969, and
// the -1 is held at 0.
TEST(LutEncoding, OutputTable) {
  const struct {
    uint32_t space;
    int precision, form;
    float in[4], out[4];
  } cases[] = {
      {icc::kSigLab, 1, kLutLegacy, {255, 0, 255, 9}, {100.0f, -128, 127, 0}},
      {icc::kSigLab, 2, kLutLegacy, {65280, 32768, 0, 9}, {100.0f, 0, -128, 0}},
      {icc::kSigLab, 2, kLutVersion4, {65535, 32896, 65535, 9}, {100.0f, 0, 127, 0}},
      {icc::kSigXYZ, 2, kLutLegacy, {65535, 32768, -1, 9}, {1.999969f, 1, 0, 0}},
      {icc::kSigRGB, 1, kLutLegacy, {255, 0, 51, 9}, {1, 0, 0.2f, 0}},
      {icc::kSigGRAY, 2, kLutLegacy, {65535, 5, 5, 5}, {1, 0, 0, 0}},
      {icc::kSigCMYK, 2, kLutLegacy, {65535, 0, 0, 13107}, {1, 0, 0, 0.2f}},
  };
  for (auto& c : cases) {
    float s[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    DecodeLutOutput(c.space, s, 1, c.precision, c.form);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(s[k], c.out[k], 1e-4) << std::hex << c.space << " channel " << k;
  }
}

// lut8/lut16 -------------------------------------------------------------------------------

TEST(Lut8_16, ReadRefusalsLeaveTheHolderEmpty) {
  std::vector<int> clut = AffineClut(3, 3, 2, 65535);
  Bytes manyEntries = Mft(2, 3, 3, 2, 20001, 2, clut);
  Bytes fiveInputs = Mft(2, 3, 3, 2, 2, 2, clut);
  // A well-formed tag is built first and one header byte changed afterwards, here the input count
  // and further down the grid size.
  fiveInputs.data()[8] = 5;
  Bytes bigGrid = Mft(2, 1, 1, 2, 2, 2, {0, 65535});
  bigGrid.data()[10] = 201;
  Bytes truncated = Mft(2, 3, 3, 2, 2, 2, clut);
  // 200^4 x 4 CLUT entries: more than 32 bits can count, and far beyond the tag.
  Bytes overflow = Mft(2, 4, 4, 2, 2, 2, AffineClut(4, 4, 2, 65535));
  overflow.data()[10] = 200;
  const struct {
    const char* what;
    const Bytes* b;
    uint32_t size;
  } cases[] = {{"20001 input entries", &manyEntries, manyEntries.size()},
               {"five inputs", &fiveInputs, fiveInputs.size()},
               {"grid of 201", &bigGrid, bigGrid.size()},
               {"truncated", &truncated, truncated.size() - 1},
               {"huge CLUT", &overflow, overflow.size()}};
  for (auto& c : cases) {
    // A new holder for each case, so that the empty state checked below comes from this read
    // alone.
    ICC_supLut h;
    EXPECT_EQ(h.read(c.b->data(), -1, c.size), 0u) << c.what;
    EXPECT_EQ(h.getType(), 0u) << c.what;
    float s[4] = {0.5f, 0.5f, 0.5f, 0};
    // With nothing loaded, evaluate returns 1 and the caller's samples stay as they were.
    EXPECT_EQ(h.evaluate(icc::kSigRGB, s, 1, icc::kSigRGB), 1);
    EXPECT_EQ(s[0], 0.5f);
  }
}

TEST(Lut8_16, HolderRefusesOtherTypes) {
  ICC_supLut h;
  Bytes c = Curv({0, 65535});
  EXPECT_EQ(h.read(c.data(), -1, c.size()), 0u);
  // Neither memory nor a descriptor is given, so a size of 100 alone must not lead to a read.
  EXPECT_EQ(h.read(nullptr, -1, 100), 0u);
  EXPECT_EQ(h.getType(), 0u);
}

TEST(Lut8_16, MatrixOnlyForXYZInput) {
  // lut8, 3 in 3 out, identity tables and CLUT, matrix swapping X and Z.
  std::vector<int> clut;
  for (int r = 0; r < 2; ++r)
    for (int g = 0; g < 2; ++g)
      for (int b = 0; b < 2; ++b) clut.insert(clut.end(), {255 * r, 255 * g, 255 * b});
  // The tag is used up to its last byte: 48 of header and matrix, 3 * 256 for the input tables, 8
  // * 3 for the CLUT and 3 * 256 for the output tables, 1608 in all.
  Bytes b = Mft(1, 3, 3, 2, 256, 256, clut, {0, 0, 1, 0, 1, 0, 1, 0, 0});
  ICC_supLut h;
  ASSERT_EQ(h.read(b.data(), -1, b.size()), b.size());
  EXPECT_EQ(h.getPrecision(), 1);
  float xyz[4] = {0.5f, 0.25f, 1.0f, 0};
  h.evaluate(icc::kSigXYZ, xyz, 1, icc::kSigRGB);
  EXPECT_NEAR(xyz[0], 1.0f * 128 / 255, 1e-5);  // Z moved to the first channel, then encoded
  EXPECT_NEAR(xyz[2], 0.5f * 128 / 255, 1e-5);
  // The same tag with RGB input: had the matrix been applied, the first channel would come out as
  // 0.6 and not 0.2.
  float rgb[4] = {0.2f, 0.4f, 0.6f, 0};
  h.evaluate(icc::kSigRGB, rgb, 1, icc::kSigRGB);
  EXPECT_NEAR(rgb[0], 0.2f, 1e-5);
  EXPECT_NEAR(rgb[2], 0.6f, 1e-5);
}

TEST(Lut8_16, CreatedLut16SizeAndLayout) {
  ICC_supLut h;
  ASSERT_EQ(h.createLut8_16(2, 3, 4, 33), 0);
  uint32_t n = 0;
  uint8_t* out = h.serialize(&n);
  ASSERT_NE(out, nullptr);
  // 52 bytes of header, 3 * 2 input entries and 4 * 2 output entries of 2 bytes each (28), and
  // 33^3 * 4 * 2 = 287496 for the CLUT. New tables have two entries each, as bytes 48 to 51 show.
  EXPECT_EQ(n, 287576u);
  EXPECT_EQ(std::vector<uint8_t>(out + 48, out + 52), (std::vector<uint8_t>{0, 2, 0, 2}));
  EXPECT_EQ(out[8], 3);
  EXPECT_EQ(out[9], 4);
  EXPECT_EQ(out[10], 33);
  EXPECT_EQ(ReadBigEndian32(out + 12), 0x00010000u);  // identity matrix
  delete[] out;
  ICC_supLut h8;
  ASSERT_EQ(h8.createLut8_16(1, 1, 1, 2), 0);
  out = h8.serialize(&n);
  // A lut8 has no entry counts and fixed tables of 256 bytes; the 2 is the CLUT of one input with
  // two grid points.
  EXPECT_EQ(n, 48u + 256 + 2 + 256);
  delete[] out;
}

TEST(Lut8_16, BuildSerialiseReadBack) {
  ICC_supLut h;
  ASSERT_EQ(h.createLut8_16(2, 3, 3, 5), 0);
  int node[3];
  for (node[0] = 0; node[0] < 5; ++node[0])
    for (node[1] = 0; node[1] < 5; ++node[1])
      for (node[2] = 0; node[2] < 5; ++node[2]) {
        // Each output follows a different input with its own step, the third one falling, so that
        // mixed-up axes or channels cannot go unnoticed.
        int v[3] = {node[0] * 16383, node[1] * 10000, 65535 - node[2] * 16383};
        ASSERT_EQ(h.setClutNode(node, v), 0);
      }
  const int outside[3] = {5, 0, 0};
  int v[3] = {};
  // Valid indices run from 0 to 4, so a 5 is refused instead of landing on another node.
  EXPECT_EQ(h.setClutNode(outside, v), 1);
  uint32_t n = 0;
  uint8_t* bytes = h.serialize(&n);
  ASSERT_NE(bytes, nullptr);
  ICC_supLut back;
  ASSERT_EQ(back.read(bytes, -1, n), n);
  uint32_t m = 0;
  // Writing the tag that was read back must give the same bytes, which covers the header, matrix
  // and tables as well as the nodes probed below.
  uint8_t* again = back.serialize(&m);
  ASSERT_EQ(m, n);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), std::vector<uint8_t>(again, again + m));
  const int probe[3] = {4, 2, 1};
  ASSERT_EQ(back.getClutNode(probe, v), 0);
  EXPECT_EQ(v[0], 65532);
  EXPECT_EQ(v[1], 20000);
  EXPECT_EQ(v[2], 65535 - 16383);
  delete[] bytes;
  delete[] again;
  ICC_supLut copy;
  ASSERT_EQ(back.copyTo(copy), 0);
  float s[4] = {0.5f, 0.5f, 0.5f, 0};
  copy.evaluate(icc::kSigRGB, s, 1, icc::kSigRGB);
  // 0.5 on a grid of five falls on node 2, so the value is that node's own, 2 * 16383.
  EXPECT_NEAR(s[0], 2 * 16383 / 65535.0f, 1e-5);
}

TEST(Lut8_16, CopyOfAnEmptyHolderEmptiesTheTarget) {
  ICC_supLut empty, target;
  ASSERT_EQ(target.createLut8_16(1, 1, 1, 2), 0);
  // The copy reports success and takes away the table that the target had.
  EXPECT_EQ(empty.copyTo(target), 0);
  EXPECT_EQ(target.getType(), 0u);
  // An empty holder answers 1 even for null pointers, so it must not follow them.
  EXPECT_EQ(empty.setClutNode(nullptr, nullptr), 1);
}

// White snapping ------------------------------------------------------------------------------

class SnapWhite : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lab to CMYK lut8 whose every node is 200: converted samples come out 200/255.
    Bytes b = Mft(1, 3, 4, 2, 256, 256, std::vector<int>(8 * 4, 200));
    ASSERT_EQ(lut.read(b.data(), -1, b.size()), b.size());
  }
  ICC_supLut lut;
};

// The cases fix the window with its edges left out: L above 98 and below 101, a and b between -1
// and 1. A snapped CMYK white is no ink, four zeros, and anything else shows the table's 200 /
// 255.
TEST_F(SnapWhite, WindowIsStrict) {
  const struct {
    float lab[3];
    bool white;
  } cases[] = {{{100, 0.5f, -0.5f}, true},
               {{98, 0, 0}, false},
               {{101, 0, 0}, false},
               {{99.5f, 1, 0}, false},
               {{100.9f, -0.99f, 0.99f}, true}};
  for (auto& c : cases) {
    float s[4] = {c.lab[0], c.lab[1], c.lab[2], 0};
    ASSERT_EQ(lut.evaluateSnapWhite(icc::kSigLab, s, 1, icc::kSigCMYK), 0);
    float expected = c.white ? 0.0f : 200.0f / 255.0f;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(s[k], expected, 1e-6) << c.lab[0] << " " << c.lab[1];
  }
}

TEST_F(SnapWhite, BatchConvertsEverySampleOnItsOwn) {
  float s[40];
  for (int i = 0; i < 10; ++i) {
    // One white among nine other samples: the snap must change neither its neighbours nor the
    // samples that come after it.
    s[4 * i] = i == 2 ? 100.0f : 50.0f;
    s[4 * i + 1] = s[4 * i + 2] = s[4 * i + 3] = 0;
  }
  lut.evaluateSnapWhite(icc::kSigLab, s, 10, icc::kSigCMYK);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(s[4 * i], i == 2 ? 0.0f : 200.0f / 255.0f, 1e-6) << i;
}

TEST_F(SnapWhite, GreyOutputIsNeverSnapped) {
  float s[4] = {100, 0, 0, 0};
  lut.evaluateSnapWhite(icc::kSigLab, s, 1, icc::kSigGRAY);
  EXPECT_NEAR(s[0], 200.0f / 255.0f, 1e-6);  // not the black a white of zeros would print
  // This is the D50 white, L = 100 in Lab, so the test for white works from XYZ input too. In RGB
  // the snapped white is 1 and the spare fourth channel 0, where the table would give 0.784.
  float x[4] = {0.9642f, 1.0f, 0.8249f, 0};
  lut.evaluateSnapWhite(icc::kSigXYZ, x, 1, icc::kSigRGB);
  EXPECT_EQ(x[0], 1.0f);
  EXPECT_EQ(x[3], 0.0f);
}

// lutAtoB / lutBtoA -----------------------------------------------------------------------------

struct Element {
  Bytes bytes;
};

// An 'mAB ' or 'mBA ' tag from its elements (empty = absent), in file order B, matrix, M, CLUT, A.
Bytes MabTag(const char* type, int in, int out, const Bytes* b, const Bytes* matrix, const Bytes* m,
             const Bytes* clut, const Bytes* a) {
  Bytes t;
  // The header is 32 bytes, the last 20 being five offsets that stay 0 for absent elements.
  t.sig(type).u32(0).u8(uint8_t(in)).u8(uint8_t(out)).u16(0).zeros(20);
  const Bytes* parts[5] = {b, matrix, m, clut, a};
  for (int i = 0; i < 5; ++i) {
    if (!parts[i]) continue;
    t.pad4();
    // Slot i lies at 12 + 4 * i: B at 12, matrix at 16, M at 20, CLUT at 24 and A at 28. The
    // offset is taken after the padding, so that it points at the element itself.
    t.put32(12 + 4 * i, t.size());
    t.append(*parts[i]);
  }
  return t;
}

// Each curve is padded to 4 bytes, as the reader expects to find the next one there.
Bytes Curves(std::initializer_list<Bytes> curves) {
  Bytes b;
  for (const Bytes& c : curves) b.append(c).pad4();
  return b;
}

// With all five elements absent the tag is just its 32-byte header, and the samples must come out
// bit for bit as they went in.
TEST(LutAtoB, EmptyChainLeavesDeviceSamples) {
  Bytes t = MabTag("mAB ", 3, 3, nullptr, nullptr, nullptr, nullptr, nullptr);
  ICC_supLut h;
  ASSERT_EQ(h.read(t.data(), -1, t.size()), 32u);
  float s[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  h.evaluate(icc::kSigRGB, s, 1, icc::kSigCMY);
  EXPECT_EQ(s[0], 0.1f);
  EXPECT_EQ(s[2], 0.3f);
  uint32_t n = 7;
  EXPECT_EQ(h.serialize(&n), nullptr);
  EXPECT_EQ(h.getActive()->writeFile("C:\\x"), 0);
  ICC_supLut copy;
  EXPECT_EQ(h.copyTo(copy), 1);  // a version-4 chain is not copied
  EXPECT_EQ(copy.getType(), 0u);
}

TEST(LutAtoB, TooManyChannelsAreRefused) {
  // A sample has four floats, so a fifth output channel would have no place to go.
  Bytes t = MabTag("mBA ", 3, 5, nullptr, nullptr, nullptr, nullptr, nullptr);
  ICC_supLut h;
  EXPECT_EQ(h.read(t.data(), -1, t.size()), 0u);
  Bytes bad = MabTag("mAB ", 3, 3, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Byte 12 holds the offset of the B curves, and 5000 lies far beyond the 32 bytes of this tag.
  bad.put32(12, 5000);  // B curves past the tag
  EXPECT_EQ(h.read(bad.data(), -1, bad.size()), 0u);
}

TEST(LutAtoB, LabEntersAsOneHalfAndLeavesAsFifty) {
  // Identity curves leave just the change of encoding to be seen. L = 50 enters as 0.5, and a = 0
  // as 32896 / 65535 = 0.50196, not as 0.5; the second half takes the same numbers back to Lab.
  Bytes id = Curves({Curv({}), Curv({}), Curv({})});
  Bytes t = MabTag("mAB ", 3, 3, &id, nullptr, nullptr, nullptr, nullptr);
  ICC_supLut h;
  ASSERT_GT(h.read(t.data(), -1, t.size()), 0u);
  float s[4] = {50, 0, 0, 0};
  h.evaluate(icc::kSigLab, s, 1, icc::kSigRGB);
  EXPECT_NEAR(s[0], 0.5f, 1e-6);
  EXPECT_NEAR(s[1], 32896.0f / 65535.0f, 1e-6);
  float l[4] = {0.5f, 32896.0f / 65535.0f, 32896.0f / 65535.0f, 0};
  h.evaluate(icc::kSigRGB, l, 1, icc::kSigLab);
  EXPECT_NEAR(l[0], 50.0f, 1e-4);
  EXPECT_NEAR(l[1], 0.0f, 1e-4);
}

// The largest XYZ value, 65535 / 32768 = 1.999969, maps to 1, so 1.0 enters as 32768 / 65535,
// slightly above one half, and 0.25 leaves as about 0.49999.
TEST(LutAtoB, XYZIsScaledIntoTheNormalisedDomain) {
  Bytes id = Curves({Curv({}), Curv({}), Curv({})});
  Bytes t = MabTag("mBA ", 3, 3, &id, nullptr, nullptr, nullptr, nullptr);
  ICC_supLut h;
  ASSERT_GT(h.read(t.data(), -1, t.size()), 0u);
  float s[4] = {1.0f, 0.5f, 1.999969f, 0};
  h.evaluate(icc::kSigXYZ, s, 1, icc::kSigRGB);
  EXPECT_NEAR(s[0], 32768.0f / 65535.0f, 1e-6);
  EXPECT_NEAR(s[2], 1.0f, 1e-5);
  float back[4] = {32768.0f / 65535.0f, 0.25f, 0, 0};
  h.evaluate(icc::kSigRGB, back, 1, icc::kSigXYZ);
  EXPECT_NEAR(back[0], 1.0f, 1e-6);
  EXPECT_NEAR(back[1], 0.25f * 65535.0f / 32768.0f, 1e-6);
}

TEST(LutAtoB, MatrixMarkedAbsentIsNotApplied) {
  Bytes absent;
  // A first coefficient of -1 marks the matrix as absent. If it were applied all the same, the
  // second channel would be 0.5 * 0.6 + 0.5 = 0.8. Its 48 bytes still count in the size that read
  // returns.
  absent.s15(-1.0);
  for (int i = 0; i < 11; ++i) absent.s15(0.5);
  Bytes t = MabTag("mAB ", 3, 3, nullptr, &absent, nullptr, nullptr, nullptr);
  ICC_supLut h;
  ASSERT_EQ(h.read(t.data(), -1, t.size()), 32u + 48);
  float s[4] = {0.1f, 0.2f, 0.3f, 0};
  h.evaluate(icc::kSigRGB, s, 1, icc::kSigRGB);
  EXPECT_EQ(s[1], 0.2f);
  Bytes present;
  // Nine coefficients by rows, then three offsets. The first output is the second input plus 0.25,
  // 0.2 + 0.25 = 0.45, and the second output is the first input.
  for (double v : {0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.25, 0.0, 0.0}) present.s15(v);
  Bytes t2 = MabTag("mAB ", 3, 3, nullptr, &present, nullptr, nullptr, nullptr);
  ASSERT_GT(h.read(t2.data(), -1, t2.size()), 0u);
  float u[4] = {0.1f, 0.2f, 0.3f, 0};
  h.evaluate(icc::kSigRGB, u, 1, icc::kSigRGB);
  EXPECT_NEAR(u[0], 0.45f, 1e-6);
  EXPECT_NEAR(u[1], 0.1f, 1e-6);
}

TEST(LutAtoB, DamagedCurveLeavesItsChannelAndPaddingIsSkipped) {
  // A curves of odd length (3 entries = 18 bytes, padded to 20); the third is damaged.
  Bytes damaged;
  // Claims 30000 entries but carries the bytes of one, so this curve cannot be read.
  damaged.sig("curv").u32(0).u32(30000).u16(0);
  Bytes a;
  a.append(Curv({0, 32768, 65535})).pad4().append(Curv({65535, 0, 0})).pad4().append(damaged);
  Bytes t = MabTag("mAB ", 3, 3, nullptr, nullptr, nullptr, nullptr, &a);
  ICC_supLut h;
  ASSERT_GT(h.read(t.data(), -1, t.size()), 0u);
  // With three entries 0.25 lies half-way between the first two: 16384 on the rising curve, and
  // half of 65535 on the second. The second curve is found only if the search starts at byte 20
  // and not at 18. The third channel passes through.
  float s[4] = {0.25f, 0.25f, 0.25f, 0};
  h.evaluate(icc::kSigRGB, s, 1, icc::kSigRGB);
  EXPECT_NEAR(s[0], 16384.0f / 65535.0f, 1e-6);
  EXPECT_NEAR(s[1], 1.0f - 0.5f, 1e-6);
  EXPECT_EQ(s[2], 0.25f);
}

// Unlike a damaged curve, a CLUT that cannot be read takes the whole tag with it. This one has
// grid sizes of 0 and no entries after its 20-byte header.
TEST(LutAtoB, ClutElementFailureFailsTheTag) {
  Bytes clut;
  for (int i = 0; i < 16; ++i) clut.u8(i < 3 ? 0 : 0);
  clut.u8(2).zeros(3);
  Bytes t = MabTag("mAB ", 3, 3, nullptr, nullptr, nullptr, &clut, nullptr);
  ICC_supLut h;
  EXPECT_EQ(h.read(t.data(), -1, t.size()), 0u);
}

// Oracle: Little CMS pipelines ------------------------------------------------------------------

struct LcmsTag {
  std::vector<uint8_t> profile, tag;
  cmsPipeline* pipeline = nullptr;  // owned by the reopened profile
  cmsHPROFILE reopened = nullptr;
  // Closing the profile also frees the pipeline read from it. Tests that borrow a pipeline from
  // another profile leave reopened null, so nothing is closed here. The struct must not be copied,
  // or the handle would be closed twice.
  ~LcmsTag() {
    if (reopened) cmsCloseProfile(reopened);
  }
};

// Writes a pipeline as A2B0 of a profile of the given version, saves it, and
// reads the tag back both as bytes and as an lcms pipeline.
bool WriteThroughLcms(cmsPipeline* p, double version, cmsColorSpaceSignature space,
                      cmsColorSpaceSignature pcs, cmsTagSignature sig, LcmsTag& out) {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, version);
  cmsSetDeviceClass(h, cmsSigAbstractClass);
  cmsSetColorSpace(h, space);
  cmsSetPCS(h, pcs);
  // From here each step runs only if the ones before it succeeded, so that h is closed in one
  // place on every path.
  bool ok = cmsWriteTag(h, sig, p);
  cmsUInt32Number n = 0;
  // The first call, without a buffer, just asks for the size; the second writes into the vector
  // resized to it.
  ok = ok && cmsSaveProfileToMem(h, nullptr, &n);
  out.profile.resize(n);
  ok = ok && cmsSaveProfileToMem(h, out.profile.data(), &n);
  cmsCloseProfile(h);
  if (!ok) return false;
  char name[5];
  SignatureToText(uint32_t(sig), name);
  if (!icc_test::FindTag(out.profile, name, out.tag)) return false;
  // The pipeline is read from the saved bytes and not taken from p, so that both sides start from
  // the same rounded tables.
  out.reopened = cmsOpenProfileFromMem(out.profile.data(), cmsUInt32Number(out.profile.size()));
  out.pipeline = out.reopened ? static_cast<cmsPipeline*>(cmsReadTag(out.reopened, sig)) : nullptr;
  return out.pipeline != nullptr;
}

cmsStage* AffineClutStage(int in, int out, int grid) {
  cmsStage* s = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grid), cmsUInt32Number(in),
                                       cmsUInt32Number(out), nullptr);
  struct Ctx {
    int in, out;
  } ctx{in, out};
  // The sampler calls back for each node before it returns, so a context on the stack is enough.
  // The function is that of AffineClut, with the node positions given as 0 to 65535.
  cmsStageSampleCLut16bit(
      s,
      [](const cmsUInt16Number inV[], cmsUInt16Number outV[], void* cargo) -> cmsInt32Number {
        auto* c = static_cast<Ctx*>(cargo);
        for (int k = 0; k < c->out; ++k) {
          double f = 0.05;
          for (int i = 0; i < c->in; ++i) f += (0.9 / c->in) * ((i + k) % 2 ? 1.0 : 0.5) * inV[i] / 65535.0;
          outV[k] = cmsUInt16Number(std::lround(f * 65535));
        }
        return 1;
      },
      &ctx, 0);
  return s;
}

// A non-affine CLUT: inputs squared and mixed, to tell kernels apart.
cmsStage* CurvedClutStage(int in, int out, int grid) {
  cmsStage* s = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grid), cmsUInt32Number(in),
                                       cmsUInt32Number(out), nullptr);
  int ctx[2] = {in, out};
  cmsStageSampleCLut16bit(
      s,
      [](const cmsUInt16Number inV[], cmsUInt16Number outV[], void* cargo) -> cmsInt32Number {
        int* c = static_cast<int*>(cargo);
        for (int k = 0; k < c[1]; ++k) {
          // Output k uses input k and the next one, wrapping round: with three inputs the third
          // output mixes the third and the first. The weights add up to 1, so 65535 is the highest
          // result.
          double x = inV[k % c[0]] / 65535.0, y = inV[(k + 1) % c[0]] / 65535.0;
          outV[k] = cmsUInt16Number(std::lround(65535 * (0.6 * x * x + 0.4 * x * y)));
        }
        return 1;
      },
      ctx, 0);
  return s;
}

cmsStage* CurvesStage(int n, double gamma) {
  cmsToneCurve* c[4] = {};
  // The gamma rises by 0.1 a channel, so that curves applied to the wrong channel show up.
  for (int i = 0; i < n; ++i) c[i] = cmsBuildGamma(nullptr, gamma + 0.1 * i);
  cmsStage* s = cmsStageAllocToneCurves(nullptr, cmsUInt32Number(n), c);
  // The stage keeps its own copies, so the curves built here have to be freed.
  for (int i = 0; i < n; ++i) cmsFreeToneCurve(c[i]);
  return s;
}

cmsStage* TabulatedCurvesStage(int n, int entries) {
  cmsToneCurve* c[4] = {};
  for (int i = 0; i < n; ++i) {
    std::vector<cmsUInt16Number> e(entries);
    for (int k = 0; k < entries; ++k)
      e[k] = cmsUInt16Number(std::lround(65535 * std::pow(k / double(entries - 1), 1.5 + 0.2 * i)));
    c[i] = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(entries), e.data());
  }
  cmsStage* s = cmsStageAllocToneCurves(nullptr, cmsUInt32Number(n), c);
  for (int i = 0; i < n; ++i) cmsFreeToneCurve(c[i]);
  return s;
}

void ExpectLikeLcms(const LcmsTag& t, ICC_supLut& ours, int in, int out, uint32_t space, double tolerance,
                    bool nodesOnly = false) {
  // The seed is fixed, so a failing trial number points to the same input on the next run.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int trial = 0; trial < 400; ++trial) {
    float x[4] = {unit(rng), unit(rng), unit(rng), unit(rng)};
    // Rounds to eighths, 0.3 becoming 0.25. These are the nodes of a grid of 9 and every second
    // node of a grid of 17, where no kernel has to interpolate.
    if (nodesOnly)
      for (float& v : x) v = std::round(v * 8) / 8;
    float ref[4] = {};
    cmsPipelineEvalFloat(x, ref, t.pipeline);
    float s[4] = {x[0], x[1], x[2], x[3]};
    if (space == icc::kSigLab) {
      // Lab values whose 16-bit legacy encoding is x * 65535.
      s[0] = x[0] * 65535.0f / 652.8f;
      s[1] = x[1] * 65535.0f / 256.0f - 128.0f;
      s[2] = x[2] * 65535.0f / 256.0f - 128.0f;
    }
    ours.evaluate(space, s, 1, icc::kSigCMYK);  // CMYK: the chain's values as they are
    for (int k = 0; k < out; ++k)
      ASSERT_NEAR(s[k], ref[k], tolerance) << "trial " << trial << " output " << k << " in " << in;
  }
}

TEST(LutOracle, Version4ChainsWithEveryElement) {
  for (const char* type : {"mAB ", "mBA "})
    for (int in : {1, 3, 4})
      for (int out : {1, 3}) {
        // The second letter tells the two apart, and with them the order in which the stages run.
        const bool atob = type[1] == 'A';
        cmsPipeline* p = cmsPipelineAlloc(nullptr, cmsUInt32Number(in), cmsUInt32Number(out));
        // mAB: A curves, CLUT, M curves, matrix, B curves; mBA: B, matrix, M, CLUT, A.
        if (atob) {
          cmsPipelineInsertStage(p, cmsAT_END, TabulatedCurvesStage(in, 37));
          cmsPipelineInsertStage(p, cmsAT_END, AffineClutStage(in, out, 9));
          // The 3 by 3 matrix and the M curves need three channels on the side of the B curves:
          // the outputs here, the inputs in the other branch.
          if (out == 3) {
            cmsPipelineInsertStage(p, cmsAT_END, CurvesStage(3, 1.2));
            // Each row adds up to 0.8 and the largest offset is 0.05, so results stay at or below
            // 0.85 and no clipping can hide a difference.
            const double m[9] = {0.5, 0.2, 0.1, 0.1, 0.6, 0.1, 0.0, 0.1, 0.7}, off[3] = {0.05, 0.02, 0.01};
            cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, m, off));
          }
          cmsPipelineInsertStage(p, cmsAT_END, CurvesStage(out, 0.9));
        } else {
          cmsPipelineInsertStage(p, cmsAT_END, CurvesStage(in, 0.9));
          if (in == 3) {
            const double m[9] = {0.5, 0.2, 0.1, 0.1, 0.6, 0.1, 0.0, 0.1, 0.7}, off[3] = {0.05, 0.02, 0.01};
            cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, m, off));
            cmsPipelineInsertStage(p, cmsAT_END, CurvesStage(3, 1.2));
          }
          cmsPipelineInsertStage(p, cmsAT_END, AffineClutStage(in, out, 9));
          cmsPipelineInsertStage(p, cmsAT_END, TabulatedCurvesStage(out, 37));
        }
        LcmsTag t;
        ASSERT_TRUE(WriteThroughLcms(p, 4.3, cmsSigRgbData, cmsSigLabData,
                                     atob ? cmsSigAToB0Tag : cmsSigBToA0Tag, t));
        cmsPipelineFree(p);
        // Makes sure that version 4.3 led Little CMS to write the wanted chain type and not a
        // lut16.
        ASSERT_EQ(std::string(t.tag.begin(), t.tag.begin() + 4), std::string(type));
        ICC_supLut ours;
        ASSERT_GT(ours.read(t.tag.data(), -1, uint32_t(t.tag.size())), 0u) << type << in << out;
        EXPECT_EQ(ours.getInputCount(), in);
        EXPECT_EQ(ours.getOutputCount(), out);
        ExpectLikeLcms(t, ours, in, out, icc::kSigRGB, 2e-4);
      }
}

TEST(LutOracle, ThreeInputLut16InsideCells) {
  cmsPipeline* p = cmsPipelineAlloc(nullptr, 3, 3);
  cmsPipelineInsertStage(p, cmsAT_END, CurvedClutStage(3, 3, 17));
  LcmsTag t;
  // Version 2.1 makes Little CMS write a lut16, which the type check below confirms.
  ASSERT_TRUE(WriteThroughLcms(p, 2.1, cmsSigRgbData, cmsSigLabData, cmsSigAToB0Tag, t));
  cmsPipelineFree(p);
  ASSERT_EQ(std::string(t.tag.begin(), t.tag.begin() + 4), "mft2");
  ICC_supLut ours;
  ASSERT_GT(ours.read(t.tag.data(), -1, uint32_t(t.tag.size())), 0u);
  // Tetrahedral in both for three device inputs: within 2/65535 inside cells.
  ExpectLikeLcms(t, ours, 3, 3, icc::kSigRGB, 2.0 / 65535);
  // On the nodes just rounding is left, so the limit is halved.
  ExpectLikeLcms(t, ours, 3, 3, icc::kSigRGB, 1.0 / 65535, true);
}

TEST(LutOracle, LabAndFourInputTablesOnAffineContent) {
  // Multilinear (Lab) and four-dimensional simplex differ from lcms inside cells
  // by design; on affine tables every kernel is exact.
  for (int in : {3, 4}) {
    cmsPipeline* p = cmsPipelineAlloc(nullptr, cmsUInt32Number(in), 3);
    cmsPipelineInsertStage(p, cmsAT_END, AffineClutStage(in, 3, 9));
    LcmsTag t;
    // The colour space follows the number of channels, and the evaluation below names the same
    // one, since Lab and CMYK select different encodings and kernels.
    ASSERT_TRUE(
        WriteThroughLcms(p, 2.1, in == 4 ? cmsSigCmykData : cmsSigLabData, cmsSigLabData, cmsSigAToB0Tag, t));
    cmsPipelineFree(p);
    ICC_supLut ours;
    ASSERT_GT(ours.read(t.tag.data(), -1, uint32_t(t.tag.size())), 0u);
    ExpectLikeLcms(t, ours, in, 3, in == 4 ? icc::kSigCMYK : icc::kSigLab, 3.0 / 65535);
  }
}

TEST(LutOracle, EightBitTable) {
  // lcms writes 16-bit tables for its own pipelines; the 8-bit one is built here and read by both.
  Bytes b = Mft(1, 3, 3, 9, 256, 256, AffineClut(3, 3, 9, 255));
  ICC_supLut ours;
  ASSERT_EQ(ours.read(b.data(), -1, b.size()), b.size());
  icc_test::Bytes prof = icc_test::Profile("abst", "RGB ", "Lab ", {{"A2B0", b}});
  icc_test::LcmsProfile lp(prof.data(), prof.size());
  ASSERT_NE(lp.h, nullptr);
  auto* pipe = static_cast<cmsPipeline*>(cmsReadTag(lp.h, cmsSigAToB0Tag));
  ASSERT_NE(pipe, nullptr);
  LcmsTag t;
  // Borrowed from lp, which was declared earlier and so outlives t; reopened stays null.
  t.pipeline = pipe;
  ExpectLikeLcms(t, ours, 3, 3, icc::kSigRGB, 1.5 / 255);
}

TEST(LutOracle, RealLut16TablesAtNodesAndInside) {
  const struct {
    const char* file;
    const char* tag;
  } tables[] = {{"ITULab.icc", "A2B0"},
                {"ITULab.icc", "B2A0"},
                {"LCMSLABI.ICM", "B2A0"},
                {"LCMSLABI.ICM", "A2B1"},
                {"CineLogCurve.icc", "A2B0"}};
  int checked = 0;
  for (auto& entry : tables) {
    std::vector<uint8_t> bytes, tag;
    if (!icc_test::ReadFile(icc_test::ProfilePath(entry.file), bytes)) continue;
    // A file that is not installed is passed over, but one that is there has to contain the tag.
    ASSERT_TRUE(icc_test::FindTag(bytes, entry.tag, tag));
    icc_test::LcmsProfile lp(bytes.data(), bytes.size());
    ASSERT_NE(lp.h, nullptr);
    auto* pipe = static_cast<cmsPipeline*>(
        cmsReadTag(lp.h, cmsTagSignature(icc::Sig(entry.tag[0], entry.tag[1], entry.tag[2], entry.tag[3]))));
    ASSERT_NE(pipe, nullptr);
    ICC_supLut ours;
    ASSERT_GT(ours.read(tag.data(), -1, uint32_t(tag.size())), 0u) << entry.file;
    LcmsTag t;
    t.pipeline = pipe;
    // Evaluated as device data, both interpolate tetrahedrally.
    ExpectLikeLcms(t, ours, 3, ours.getOutputCount(), icc::kSigRGB, 3.0 / 65535);
    ++checked;
  }
  // Without a single table compared, the test reports a skip and not a pass.
  if (checked == 0) GTEST_SKIP() << "no real profiles installed";
}

}  // namespace
