// Header, tag directory, classification, profile classes and ICC_Profile.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "icc/icc.h"
#include "icc_test_util.h"
#include "platform/crtio.h"
#include "platform_testing/root.h"
#include "profile_oracle_util.h"

namespace {

using namespace icc_test;

// Tags of a small matrix/TRC display profile with gamma 2.0 curves.
std::vector<TagSpec> MatrixTags(bool withWtpt = true) {
  // Tests replace entries by position: 1 is rXYZ, 2 is gXYZ and 4 is rTRC, so keep this order. The
  // one-entry curves hold gamma as 8.8 fixed point, 512 / 256 = 2.0, and the colorants add up to a
  // white of about (0.9643, 1.0, 0.8251).
  std::vector<TagSpec> t = {{"desc", Desc("matrix")},
                            {"rXYZ", XYZTag({0.4361, 0.2225, 0.0139})},
                            {"gXYZ", XYZTag({0.3851, 0.7169, 0.0971})},
                            {"bXYZ", XYZTag({0.1431, 0.0606, 0.7141})},
                            {"rTRC", Curv({512})},
                            {"gTRC", Curv({512})},
                            {"bTRC", Curv({512})},
                            {"cprt", TextTag("none")}};
  if (withWtpt) t.push_back({"wtpt", XYZTag({0.9642, 1.0, 0.8249})});
  return t;
}

// A lut16 with identity tables and a CLUT filled with one value per output.
Bytes ConstantLut16(int in, int out, int value) {
  Bytes b;
  // The byte after the channel counts is the grid size, two points per input, followed by one byte
  // of padding.
  b.sig("mft2").u32(0).u8(uint8_t(in)).u8(uint8_t(out)).u8(2).u8(0);
  for (double m : {1, 0, 0, 0, 1, 0, 0, 0, 1}) b.s15(m);
  // Two entries in each input table and two in each output table; the loops before and after the
  // CLUT write them as straight 0 to 65535 ramps.
  b.u16(2).u16(2);
  for (int c = 0; c < in; ++c) b.u16(0).u16(65535);
  // Two grid points per input give 2^in nodes: three inputs and three outputs take 8 * 3 = 24
  // values.
  int nodes = 1;
  for (int i = 0; i < in; ++i) nodes *= 2;
  for (int n = 0; n < nodes * out; ++n) b.u16(uint16_t(value));
  for (int c = 0; c < out; ++c) b.u16(0).u16(65535);
  return b;
}

// load returns 0 for success, which this turns into true for use in ASSERT_TRUE.
bool Load(ICC_Profile& p, Bytes& b) {
  return p.load(b.data(), -1, b.size()) == 0;
}

// Header ---------------------------------------------------------------------------------

TEST(Header, SwapTurnsStoredFieldsNative) {
  // The last argument is the intent field. Stored big-endian, its 1 lands in the fourth byte,
  // which is why intent[3] is checked below.
  Bytes b = Profile("mntr", "RGB ", "XYZ ", MatrixTags(), 0x00000001);
  ICC_Header h;
  std::memcpy(&h, b.data(), 128);
  SwapHeader(&h);
  EXPECT_EQ(h.size, b.size());
  EXPECT_EQ(h.deviceClass, icc::kClassMonitor);
  EXPECT_EQ(h.colorSpace, icc::kSigRGB);
  EXPECT_EQ(h.magic, icc::kMagic);
  EXPECT_EQ(h.version[0], 2);
  EXPECT_EQ(h.intent[3], 1);  // kept as stored
  EXPECT_EQ(ReadS15Fixed16(h.illuminant), 63190.0f / 65536.0f);
  // Swapping is its own inverse, so a second call has to bring back all 128 stored bytes,
  // including those of fields not checked above.
  SwapHeader(&h);
  EXPECT_EQ(std::memcmp(&h, b.data(), 128), 0);
}

TEST(Header, InitHeaderDefaults) {
  uint8_t buf[128];
  // The 0xAA fill makes a field that InitHeader skips show up as garbage instead of passing as
  // zero.
  std::memset(buf, 0xAA, sizeof buf);
  ICC_Header* h = static_cast<ICC_Header*>(InitHeader(buf));
  ASSERT_EQ(static_cast<void*>(h), static_cast<void*>(buf));
  EXPECT_EQ(buf[8], 2);
  EXPECT_EQ(buf[9], 0);
  EXPECT_EQ(h->magic, icc::kMagic);
  EXPECT_EQ(h->size, 0u);
  EXPECT_EQ(h->deviceClass, 0u);
  // Read as plain integers, the illuminant must already be in native order: 0.9642 * 65536 rounds
  // to 63190 and 0.8249 * 65536 to 54061.
  uint32_t ill[3];
  std::memcpy(ill, h->illuminant, 12);
  EXPECT_EQ(ill[0], 63190u);
  EXPECT_EQ(ill[1], 65536u);
  EXPECT_EQ(ill[2], 54061u);
  EXPECT_GE(h->date[0], 2000);
  EXPECT_EQ(h->reserved[6], 0u);
}

// Tag directory -------------------------------------------------------------------------------

Bytes Directory(uint32_t count, uint32_t entries) {
  Bytes b;
  // The stored count and the number of entries written are separate arguments. An entry takes 12
  // bytes, so n of them make a block of 4 + 12 * n, and the signatures repeat after ten.
  b.u32(count);
  for (uint32_t i = 0; i < entries; ++i)
    b.u32(icc::Sig('t', 'a', 'g', char('0' + i % 10))).u32(200 + 4 * i).u32(4);
  return b;
}

TEST(TagDirectory, CountLimits) {
  ICC_IdentifyTag d;
  // One hundred entries, 1204 bytes, is the largest count tested that is accepted; 101 is refused
  // although its block is complete.
  Bytes hundred = Directory(100, 100);
  EXPECT_EQ(ReadTagDirectory(d, hundred.data(), -1, hundred.size()), 0);
  EXPECT_EQ(d.getCount(), 100);
  Bytes more = Directory(101, 101);
  EXPECT_EQ(ReadTagDirectory(d, more.data(), -1, more.size()), 1);
  // d held 100 entries from the read before, so the 0 shows that a refusal clears the old
  // directory.
  EXPECT_EQ(d.getCount(), 0);
  Bytes none = Directory(0, 0);
  EXPECT_EQ(ReadTagDirectory(d, none.data(), -1, none.size()), 0);
  EXPECT_EQ(d.getCount(), 0);
  Bytes shortOne = Directory(3, 3);
  // Three entries need 40 bytes and get 39. The first two are whole, yet entry 0 is null
  // afterwards: a refused directory keeps nothing.
  EXPECT_EQ(ReadTagDirectory(d, shortOne.data(), -1, shortOne.size() - 1), 1);
  EXPECT_EQ(d.getEntry(0), nullptr);
  // Three bytes can't even hold the four-byte count.
  EXPECT_EQ(ReadTagDirectory(d, shortOne.data(), -1, 3), 1);
}

TEST(TagDirectory, Accessors) {
  Bytes b;
  // The two A2B tags share offset 300 but have different sizes, so the checks below can tell
  // whether sameness goes by offset or by size.
  b.u32(3).sig("A2B0").u32(300).u32(40).sig("A2B1").u32(300).u32(20).sig("desc").u32(128).u32(10);
  ICC_IdentifyTag d;
  ASSERT_EQ(ReadTagDirectory(d, b.data(), -1, b.size()), 0);
  EXPECT_EQ(d.findTag(icc::Sig('A', '2', 'B', '1')), 1);
  EXPECT_EQ(d.findTag(icc::Sig('B', '2', 'A', '0')), -1);
  EXPECT_FALSE(d.tagsDiffer(0, 1));  // one offset, different sizes
  EXPECT_TRUE(d.tagsDiffer(0, 2));
  // An index outside the directory, whether -1 or 3 with three entries, counts as different, so
  // such a tag isn't taken for a shared one.
  EXPECT_TRUE(d.tagsDiffer(-1, 0));
  EXPECT_TRUE(d.tagsDiffer(0, 3));
  uint8_t block[400];
  // Offsets count from the start of the profile, but the pointer passed in is the one just past
  // the 128-byte header. Offset 128 therefore gives the pointer itself and offset 300 gives block
  // + 300.
  EXPECT_EQ(d.getTagData(2, block + 128), block + 128);
  EXPECT_EQ(d.getTagData(0, block + 128), block + 300);
  EXPECT_EQ(d.getTagData(3, block + 128), nullptr);
  EXPECT_EQ(d.getTagData(0, nullptr), nullptr);
  EXPECT_EQ(d.getTagSize(1), 20u);
  EXPECT_EQ(d.getTagSize(-1), 0u);
  // ClassifyProfile hasn't run on d, and the lookups by required tag answer 0, null or -1.
  EXPECT_EQ(d.getRequiredTagSize(20), 0u);
  EXPECT_EQ(d.getRequiredTagData(25, block + 128), nullptr);
  // Entry 0 exists, yet the seek fails with -1 as its second argument.
  EXPECT_EQ(d.seekTag(0, -1), -1);
  EXPECT_EQ(d.seekRequiredTag(30, 5), -1);
  d.reset();
  EXPECT_EQ(d.getCount(), 0);
}

// One row of the classification table: the header's three signatures as four-character strings,
// padding space included, the tags in the directory and the code expected. The first field only
// labels a failure.
struct ClassCase {
  const char* what;
  const char* deviceClass;
  const char* space;
  const char* pcs;
  std::vector<const char*> tags;
  ProfileClassCode code;
};

TEST(Classification, ByDeviceClassAndRequiredSets) {
  const std::vector<const char*> matrix = {"desc", "rXYZ", "gXYZ", "bXYZ", "rTRC",
                                           "gTRC", "bTRC", "wtpt", "cprt"};
  // The vector is taken by value, so the base list stays unchanged for the other rows.
  auto with = [](std::vector<const char*> a, std::initializer_list<const char*> more) {
    a.insert(a.end(), more);
    return a;
  };
  const std::vector<const char*> output = {"desc", "A2B0", "B2A0", "gamt", "A2B1",
                                           "B2A1", "A2B2", "B2A2", "wtpt", "cprt"};
  std::vector<const char*> outputNoB2A2 = output;
  // Position 7 is B2A2 in this list and wtpt in the matrix list below; adding a tag ahead of
  // either would make the erase drop another one.
  outputNoB2A2.erase(outputNoB2A2.begin() + 7);
  std::vector<const char*> matrixNoWtpt = matrix;
  matrixNoWtpt.erase(matrixNoWtpt.begin() + 7);
  // The rows pair near misses. The matrix set under a Lab PCS counts as a LUT profile through its
  // A2B0, chad is required for spac but not for a display LUT, and a link does without wtpt while
  // a display profile becomes Unknown.
  const ClassCase cases[] = {
      {"scnr grey", "scnr", "GRAY", "XYZ ", {"desc", "kTRC", "wtpt", "cprt"}, MonoInput},
      {"scnr grey without kTRC", "scnr", "GRAY", "XYZ ", {"desc", "wtpt", "cprt"}, Unknown},
      {"scnr matrix", "scnr", "RGB ", "XYZ ", matrix, MatrixInput},
      {"scnr matrix tags with Lab PCS", "scnr", "RGB ", "Lab ", with(matrix, {"A2B0"}), LutInput},
      {"mntr matrix", "mntr", "RGB ", "XYZ ", matrix, MatrixDisplay},
      {"mntr without wtpt", "mntr", "RGB ", "XYZ ", with(matrixNoWtpt, {"A2B0", "B2A0"}), Unknown},
      {"mntr LUT without chad", "mntr", "RGB ", "Lab ", {"desc", "A2B0", "B2A0", "wtpt", "cprt"}, LutDisplay},
      {"mntr grey", "mntr", "GRAY", "Lab ", {"desc", "kTRC", "wtpt", "cprt"}, MonoDisplay},
      {"prtr grey", "prtr", "GRAY", "Lab ", {"desc", "kTRC", "wtpt", "cprt"}, MonoOutput},
      {"prtr output", "prtr", "CMYK", "Lab ", output, LutOutput},
      {"prtr without B2A2", "prtr", "CMYK", "Lab ", outputNoB2A2, Unknown},
      {"link without wtpt", "link", "RGB ", "CMYK", {"desc", "A2B0", "pseq", "cprt"}, DeviceLink},
      {"spac without chad", "spac", "Lab ", "Lab ", {"desc", "A2B0", "B2A0", "wtpt", "cprt"}, Unknown},
      {"spac",
       "spac",
       "Lab ",
       "Lab ",
       {"desc", "A2B0", "B2A0", "wtpt", "cprt", "chad"},
       ColorSpaceConversion},
      {"abst", "abst", "Lab ", "Lab ", {"desc", "A2B0", "wtpt", "cprt", "chad"}, AbstractProfile},
      {"nmcl", "nmcl", "RGB ", "Lab ", {"desc", "ncl2", "wtpt", "cprt", "chad"}, NamedColor},
      {"other class", "xxxx", "RGB ", "XYZ ", matrix, Unknown},
      {"no tags", "mntr", "RGB ", "XYZ ", {}, Unknown},
  };
  for (const ClassCase& c : cases) {
    Bytes dir;
    dir.u32(uint32_t(c.tags.size()));
    // Offset and size are the same for each tag, so the result can depend only on the signatures
    // and the three header fields.
    for (const char* t : c.tags) dir.sig(t).u32(200).u32(4);
    ICC_IdentifyTag d;
    ASSERT_EQ(ReadTagDirectory(d, dir.data(), -1, dir.size()), 0);
    auto sig = [](const char* s) { return icc::Sig(s[0], s[1], s[2], s[3]); };
    // ClassifyProfile takes the PCS before the colour space, the reverse of the order in the rows.
    EXPECT_EQ(ClassifyProfile(d, sig(c.deviceClass), sig(c.pcs), sig(c.space)), c.code) << c.what;
  }
}

// ICC_Profile loading -------------------------------------------------------------------------

TEST(ProfileLoad, MatrixProfileFromMemory) {
  Bytes b = Profile("mntr", "RGB ", "XYZ ", MatrixTags());
  ICC_Profile p;
  ASSERT_TRUE(Load(p, b));
  EXPECT_EQ(p.getClassCode(), MatrixDisplay);
  EXPECT_EQ(p.isLoaded(), 1);
  // A matrix profile has no CLUT, so both LUT queries answer 0.
  EXPECT_EQ(p.getLutGridPoints(), 0);
  EXPECT_EQ(p.getLutPrecision(), 0);
  EXPECT_EQ(p.getDeviceClass(), icc::kClassMonitor);
  float ill[3];
  p.getIlluminant(ill);
  EXPECT_EQ(ill[2], 54061.0f / 65536.0f);
  // Device white goes through curves that map 1 to 1, so the result is the sum of the colorants: X
  // = 0.9643 and Y = 0.2225 + 0.7169 + 0.0606 = 1.0. The conversion overwrites s in place.
  float s[4] = {1, 1, 1, 0};
  ASSERT_EQ(p.toPCS(icc::kSigRGB, s, 1, icc::kSigXYZ), 0);
  EXPECT_NEAR(s[0], 0.4361f + 0.3851f + 0.1431f, 1e-4);
  EXPECT_NEAR(s[1], 1.0f, 1e-4);
}

TEST(ProfileLoad, RefusalsResetTheProfile) {
  ICC_Profile p;
  Bytes good = Profile("mntr", "RGB ", "XYZ ", MatrixTags());
  Bytes noMagic = good;
  // Byte 36 is where the header's 'acsp' signature starts.
  noMagic.data()[36] = 'x';
  Bytes noTags = Profile("mntr", "RGB ", "XYZ ", {});
  Bytes collinear = Profile("mntr", "RGB ", "XYZ ", MatrixTags());
  {
    std::vector<TagSpec> t = MatrixTags();
    // With green at twice red the colorant matrix has determinant 0 and no inverse, so the PCS to
    // device direction couldn't be computed.
    t[2].bytes = XYZTag({0.8722, 0.445, 0.0278});  // twice rXYZ
    collinear = Profile("mntr", "RGB ", "XYZ ", t);
  }
  Bytes outside = good;
  // The directory starts at 128 with a four-byte count, so the first entry is at 132 and its
  // offset field at 136. Only four bytes are left after the new offset, fewer than a description
  // takes.
  outside.put32(132 + 4, good.size() - 4);  // first tag runs past the block
  Bytes headerShort = good;
  headerShort.put32(0, 200);  // the header's size cuts the tags off
  Bytes fourOut = Profile("mntr", "RGB ", "Lab ",
                          {{"desc", Desc("x")},
                           {"A2B0", ConstantLut16(3, 4, 100)},
                           {"B2A0", ConstantLut16(3, 3, 100)},
                           {"wtpt", XYZTag({0.9642, 1, 0.8249})},
                           {"cprt", TextTag("c")}});
  const struct {
    const char* what;
    Bytes* b;
    uint32_t size;
  } cases[] = {{"no acsp", &noMagic, noMagic.size()},
               {"no tags", &noTags, noTags.size()},
               {"collinear colorants", &collinear, collinear.size()},
               {"tag outside the block", &outside, outside.size()},
               {"tag outside the header's size", &headerShort, headerShort.size()},
               {"block shorter than the header says", &good, good.size() - 8},
               {"block shorter than a header", &good, 100},
               {"A2B0 with four outputs", &fourOut, fourOut.size()}};
  for (auto& c : cases) {
    // A good load comes before each refusal, so the checks that follow prove that the old state is
    // cleared and not merely that nothing was set.
    ASSERT_TRUE(Load(p, good));
    EXPECT_EQ(p.load(c.b->data(), -1, c.size), 1) << c.what;
    EXPECT_EQ(p.isLoaded(), 0) << c.what;
    EXPECT_EQ(p.getClassCode(), Unknown) << c.what;
    EXPECT_EQ(p.getObjectId(), 0u) << c.what;
    EXPECT_STREQ(p.getName().getText(), "null");
  }
  EXPECT_EQ(p.load(nullptr, -1, 1000), 1);
}

TEST(ProfileLoad, IntentIsTheLowHalfOfTheField) {
  // The upper half is dropped: 0xABCD0002 gives intent 2 and 0x00010003 gives 3.
  for (uint32_t field : {0x00000001u, 0xABCD0002u, 0x00010003u}) {
    Bytes b = Profile("mntr", "RGB ", "XYZ ", MatrixTags(), field);
    ICC_Profile p;
    ASSERT_TRUE(Load(p, b));
    EXPECT_EQ(p.getIntent(), int32_t(field & 0xFFFF));
    // setIntent returns the intent it replaces, and it takes 7 as given although the ICC intents
    // run from 0 to 3.
    EXPECT_EQ(p.setIntent(7), int32_t(field & 0xFFFF));
    EXPECT_EQ(p.getIntent(), 7);
  }
}

TEST(ProfileLoad, IdsAdvanceOnlyOnSuccess) {
  Bytes good = Profile("mntr", "RGB ", "XYZ ", MatrixTags());
  Bytes bad = Profile("mntr", "RGB ", "XYZ ", {});
  ICC_Profile a, b, c;
  ASSERT_TRUE(Load(a, good));
  // The refused load sits between the two good ones, so b's id being one above a's shows that a
  // failure uses up no id.
  EXPECT_FALSE(Load(c, bad));
  ASSERT_TRUE(Load(b, good));
  EXPECT_EQ(b.getObjectId(), a.getObjectId() + 1);
  EXPECT_NE(a.getObjectId(), 0u);
  // Read through the base class the id must be the same, which would fail if the two classes kept
  // separate copies.
  ICC_ColorConversion& asConversion = b;
  EXPECT_EQ(asConversion.getObjectId(), b.getObjectId());
}

TEST(ProfileLoad, EvaluationNeedsALoadedProfile) {
  ICC_Profile p;
  float s[4] = {0.5f, 0.5f, 0.5f, 0};
  EXPECT_EQ(p.toPCS(icc::kSigRGB, s, 1, icc::kSigLab), 1);
  EXPECT_EQ(p.fromPCS(icc::kSigLab, s, 1, icc::kSigRGB), 1);
  // A refused call leaves the samples as they were.
  EXPECT_EQ(s[0], 0.5f);
}

TEST(ProfileLoad, UnsupportedPcsFailsAfterTheClassStep) {
  Bytes b = Profile("mntr", "RGB ", "XYZ ", MatrixTags());
  ICC_Profile p;
  ASSERT_TRUE(Load(p, b));
  float s[4] = {1, 1, 1, 0};
  // The class step turns the device values into XYZ in place before the conversion to Luv is
  // refused, so s is changed although the call fails. A caller can't count on its input after an
  // error here.
  EXPECT_EQ(p.toPCS(icc::kSigRGB, s, 1, icc::kSigLuv), 1);
  EXPECT_NEAR(s[1], 1.0f, 1e-4);  // already XYZ
  float t[4] = {0.5f, 0.5f, 0.5f, 0};
  // In this direction the PCS conversion comes first, so the refusal arrives before anything is
  // written.
  EXPECT_EQ(p.fromPCS(icc::kSigLuv, t, 1, icc::kSigRGB), 1);
  EXPECT_EQ(t[0], 0.5f);
}

TEST(ProfileLoad, XyzSamplesIntoALabProfile) {
  // Lab-PCS display LUT profile whose B2A0 gives its first output from L.
  Bytes b2a;
  b2a.sig("mft2").u32(0).u8(3).u8(3).u8(2).u8(0);
  for (double m : {1, 0, 0, 0, 1, 0, 0, 0, 1}) b2a.s15(m);
  b2a.u16(2).u16(2);
  for (int c = 0; c < 3; ++c) b2a.u16(0).u16(65535);
  // The first input varies slowest in a CLUT, so the outer loop is L and the inner one covers the
  // four corners of the other two inputs. Only the first output follows L, from 0 to 65535.
  for (int l = 0; l < 2; ++l)
    for (int n = 0; n < 4; ++n) b2a.u16(uint16_t(l * 65535)).u16(0).u16(0);
  for (int c = 0; c < 3; ++c) b2a.u16(0).u16(65535);
  Bytes prof = Profile("mntr", "RGB ", "Lab ",
                       {{"desc", Desc("x")},
                        {"A2B0", ConstantLut16(3, 3, 100)},
                        {"B2A0", b2a},
                        {"wtpt", XYZTag({0.9642, 1, 0.8249})},
                        {"cprt", TextTag("c")}});
  ICC_Profile p;
  ASSERT_TRUE(Load(p, prof));
  EXPECT_EQ(p.getClassCode(), LutDisplay);
  EXPECT_EQ(p.getLutGridPoints(), 2);
  // X and Z are scaled by the white, which makes a* and b* zero, and 116 * cbrt(0.18419) - 16 is
  // 50.
  float s[4] = {0.9642f * 0.18419f, 0.18419f, 0.8249f * 0.18419f, 0};  // L* = 50
  ASSERT_EQ(p.fromPCS(icc::kSigXYZ, s, 1, icc::kSigRGB), 0);
  // The lut16 Lab encoding puts L* 100 at 65280, or 652.8 per unit, so L* 50 becomes 32640 / 65535
  // = 0.498. With the 65535 scale the result would be 0.5, close to the tolerance.
  EXPECT_NEAR(s[0], 50.0f * 652.8f / 65535.0f, 2e-3);
}

// Tests here write a profile to the host path behind a Windows-style name, then have loadFile open
// it by the Windows-style name.
class ProfileFile : public plat_testing::PlatformTest {
 protected:
  void Write(const std::u16string& win, const Bytes& b) {
    FILE* f = std::fopen(root_.Host(win).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
};

TEST_F(ProfileFile, LoadsLikeMemory) {
  Bytes b = Profile("mntr", "RGB ", "XYZ ", MatrixTags());
  Write(u"C:\\m.icc", b);
  ICC_Profile file, mem;
  ASSERT_EQ(file.loadFile("C:\\m.icc"), 0);
  EXPECT_STREQ(file.getName().getText(), "C:\\m.icc");
  // The file must be closed by the time loadFile returns; the profile may not keep it open for
  // later conversions.
  EXPECT_EQ(PlatCrtOpenCount(), 0);
  ASSERT_TRUE(Load(mem, b));
  float a[8] = {0.2f, 0.5f, 0.9f, 0, 1, 0, 0, 0}, c[8];
  std::memcpy(c, a, sizeof a);
  ASSERT_EQ(file.toPCS(icc::kSigRGB, a, 2, icc::kSigLab), 0);
  ASSERT_EQ(mem.toPCS(icc::kSigRGB, c, 2, icc::kSigLab), 0);
  // Exact equality is meant: both profiles hold the same tags, so the source of the bytes may not
  // change a single bit of the result.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a[i], c[i]);
}

TEST_F(ProfileFile, RefusalsAndNames) {
  Bytes b = Profile("mntr", "RGB ", "XYZ ", MatrixTags());
  Write(u"C:\\m.icc", b);
  Bytes bad = b;
  bad.data()[36] = 'x';
  Write(u"C:\\bad.icc", bad);
  Bytes cut(b);
  // The last 20 bytes go, but the header still states the full size, so the block ends before its
  // last tag does.
  cut.vec().resize(b.size() - 20);
  Write(u"C:\\cut.icc", cut);
  ICC_Profile p;
  ASSERT_EQ(p.loadFile("C:\\m.icc"), 0);
  // A name that is empty, null or can't be opened is refused before the profile is touched, so the
  // earlier one stays loaded under its own name.
  EXPECT_EQ(p.loadFile(""), 1);
  EXPECT_EQ(p.loadFile(nullptr), 1);
  EXPECT_EQ(p.loadFile("C:\\missing.icc"), 1);
  EXPECT_STREQ(p.getName().getText(), "C:\\m.icc");  // untouched
  EXPECT_EQ(p.isLoaded(), 1);
  // Once a file opens, the old profile is given up: the new name is taken even though parsing then
  // fails and the profile ends unloaded.
  EXPECT_EQ(p.loadFile("C:\\bad.icc"), 1);
  EXPECT_STREQ(p.getName().getText(), "C:\\bad.icc");
  EXPECT_EQ(p.isLoaded(), 0);
  EXPECT_EQ(p.loadFile("C:\\cut.icc"), 1);  // tags past the end of the file
  // The refusals after opening must close the file as well.
  EXPECT_EQ(PlatCrtOpenCount(), 0);
}

// Profile classes ----------------------------------------------------------------------------

TEST(ProfileClasses, SharedIntentTablesAreOneObject) {
  // The third value of a tag entry is the position of the entry whose data it shares. Here 1 is
  // A2B0 and 5 is B2A1, so B2A2 points at B2A1 and not at B2A0.
  Bytes prof = Profile("mntr", "RGB ", "Lab ",
                       {{"desc", Desc("x")},
                        {"A2B0", ConstantLut16(3, 3, 100)},
                        {"A2B1", Bytes(), 1},
                        {"A2B2", Bytes(), 1},
                        {"B2A0", ConstantLut16(3, 3, 200)},
                        {"B2A1", ConstantLut16(3, 3, 300)},
                        {"B2A2", Bytes(), 5},
                        {"wtpt", XYZTag({0.9642, 1, 0.8249})},
                        {"cprt", TextTag("c")}});
  ICC_Profile p;
  ASSERT_TRUE(Load(p, prof));
  ICC_prfBase* c = p.getClassObject();
  EXPECT_EQ(c->a2b1, c->a2b0);
  EXPECT_EQ(c->a2b2, c->a2b0);
  // B2A1 carries its own bytes at its own offset, so it gets its own object although its layout
  // equals B2A0's.
  EXPECT_NE(c->b2a1, c->b2a0);
  EXPECT_EQ(c->b2a2, c->b2a1);  // table 2 shares table 1
  ICC_Profile again;
  ASSERT_TRUE(Load(again, prof));  // and both are destroyed once each
}

TEST(ProfileClasses, MatrixIntentsPickTrcOrLut) {
  std::vector<TagSpec> t = MatrixTags();
  t.push_back({"A2B0", ConstantLut16(3, 3, 32768)});
  // 16384 decodes to XYZ 0.5, so a Y of 1.0 under intent 1 can come only from the matrix and
  // curves.
  t.push_back({"A2B1", ConstantLut16(3, 3, 16384)});
  Bytes b = Profile("mntr", "RGB ", "XYZ ", t);
  ICC_Profile p;
  ASSERT_TRUE(Load(p, b));
  EXPECT_EQ(p.getClassCode(), MatrixDisplay);
  float s[4] = {1, 1, 1, 0};
  p.setIntent(0);
  ASSERT_EQ(p.toPCS(icc::kSigRGB, s, 1, icc::kSigXYZ), 0);
  EXPECT_NEAR(s[0], 1.0f, 1e-4);  // the LUT: 32768 decodes to XYZ 1.0
  float m[4] = {1, 1, 1, 0};
  p.setIntent(1);
  ASSERT_EQ(p.toPCS(icc::kSigRGB, m, 1, icc::kSigXYZ), 0);
  EXPECT_NEAR(m[1], 1.0f, 1e-4);
  EXPECT_NEAR(m[0], 0.9643f, 1e-3);  // the matrix, not A2B1
}

TEST(ProfileClasses, GreyClipsToTheWhiteExceptAbsolute) {
  Bytes b = Profile("mntr", "GRAY", "XYZ ",
                    {{"desc", Desc("g")},
                     {"kTRC", Curv({0, 65535})},
                     {"wtpt", XYZTag({0.9642, 1, 0.8249})},
                     {"cprt", TextTag("c")}});
  ICC_Profile p;
  ASSERT_TRUE(Load(p, b));
  EXPECT_EQ(p.getClassCode(), MonoDisplay);
  float s[4] = {1.0f, 0, 0, 0};
  p.setIntent(0);
  ASSERT_EQ(p.toPCS(icc::kSigGRAY, s, 1, icc::kSigXYZ), 0);
  // The stored white is 63190 / 65536 = 0.964203, not quite 0.9642f. Exact equality therefore
  // shows that the clip replaced the value with the D50 constant.
  EXPECT_EQ(s[0], 0.9642f);
  EXPECT_EQ(s[1], 1.0f);
  EXPECT_EQ(s[2], 0.8249f);
  float back[4] = {0.5f, 0.25f, 0.3f, 0};
  ASSERT_EQ(p.fromPCS(icc::kSigXYZ, back, 1, icc::kSigGRAY), 0);
  EXPECT_FLOAT_EQ(back[0], 0.25f);  // grey from Y
  // The grey result fills the first channel, and the second, 0.25 on input, is cleared.
  EXPECT_EQ(back[1], 0.0f);
}

TEST(ProfileClasses, PcsGridNeedsAThreeInputB2A0) {
  std::vector<TagSpec> t = {{"desc", Desc("p")},
                            {"A2B0", ConstantLut16(3, 3, 100)},
                            {"B2A0", ConstantLut16(4, 3, 100)},
                            {"gamt", ConstantLut16(3, 1, 0)},
                            {"wtpt", XYZTag({0.9642, 1, 0.8249})},
                            {"cprt", TextTag("c")}};
  // The other intents share their data by position, A2B tables with entry 1 and B2A tables with
  // entry 2, so the four-input table serves each B2A tag.
  for (const char* s : {"A2B1", "B2A1", "A2B2", "B2A2"}) t.push_back({s, Bytes(), s[0] == 'A' ? 1 : 2});
  Bytes b = Profile("prtr", "RGB ", "Lab ", t);
  ICC_IdentifyTag d;
  // The directory reader and the class loader take a pointer just past the 128-byte header, so the
  // size passed drops by 128 too.
  ASSERT_EQ(ReadTagDirectory(d, b.data() + 128, -1, b.size() - 128), 0);
  ASSERT_EQ(ClassifyProfile(d, icc::kClassPrinter, icc::kSigLab, icc::kSigRGB), LutOutput);
  // The class object is loaded on its own because a whole profile with this B2A0 is refused, as
  // the end of the test shows.
  ICC_prfOutputColor cls;
  ASSERT_EQ(cls.load(d, b.data() + 128, -1), 0);
  float* grid = reinterpret_cast<float*>(1);
  int count = 0;
  EXPECT_EQ(cls.samplePcsGrid(1, 0, icc::kSigRGB, icc::kSigLab, &grid, &count), 1);
  // 17 * 17 * 17 = 4913 grid colours; the count is written even though the call fails.
  EXPECT_EQ(count, 4913);
  // The whole profile refuses it: B2A0 must take the PCS's three channels.
  ICC_Profile p;
  EXPECT_FALSE(Load(p, b));
}

TEST(ProfileClasses, TrcTableAndMatrixCoefficients) {
  Bytes b = Profile("mntr", "RGB ", "XYZ ", MatrixTags());
  ICC_Profile p;
  ASSERT_TRUE(Load(p, b));
  ICC_prfBase* c = p.getClassObject();
  uint16_t table[256];
  // Steps of 257 spread 0..255 over the full 16 bits, since 255 * 257 = 65535. The call replaces
  // these inputs with the curve's outputs.
  for (int i = 0; i < 256; ++i) table[i] = uint16_t(i * 257);
  int32_t m[9];
  ASSERT_EQ(c->getTrcTable(table, 1, m), 0);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[255], 65535);
  // 128 * 257 = 32896 is 0.50196 of full scale; squared by gamma 2.0 and scaled back it is
  // 16512.5, cut to 16512. Rounding in the curve code would give 16513.
  EXPECT_EQ(table[128], uint16_t((128 * 257 / 65535.0f) * (128 * 257 / 65535.0f) * 65535.0f));
  EXPECT_EQ(m[0], 28580);  // the stored s15Fixed16 0.4361 comes back as its own code
  // Channels run from 0 to 2, so 3 is refused.
  EXPECT_EQ(c->getTrcTable(table, 3, m), 1);
  std::vector<TagSpec> t = MatrixTags();
  // A red X of 2.0 loads and is refused only when the coefficients are asked for.
  t[1].bytes = XYZTag({2.0, 0.2225, 0.0139});
  Bytes big = Profile("mntr", "RGB ", "XYZ ", t);
  ICC_Profile q;
  ASSERT_TRUE(Load(q, big));
  for (int i = 0; i < 256; ++i) table[i] = 65535;
  EXPECT_EQ(q.getClassObject()->getTrcTable(table, 0, m), 1);
  EXPECT_EQ(table[0], 65535);  // the table was filled before the refusal
  // A class without curves answers the same call with 1.
  ICC_prfInputNCL base;
  EXPECT_EQ(base.getTrcTable(table, 0, m), 1);
}

TEST(TagListTest, SharingRules) {
  TagList l;
  ASSERT_EQ(l.create(3), 0);
  const uint8_t data[4] = {1, 2, 3, 4};
  // With null data the third argument is no size but the index of an earlier entry to share. That
  // entry must already hold data and come before the one being set.
  EXPECT_EQ(l.setData(1, nullptr, 0), 1);  // entry 0 has no blob yet
  ASSERT_EQ(l.setData(0, data, 4), 0);
  EXPECT_EQ(l.setData(1, nullptr, 2), 1);  // a later entry
  ASSERT_EQ(l.setData(2, nullptr, 0), 0);
  EXPECT_EQ(l.sharedFrom[2], 0);
  // Sharing copies the size along with the source index, so the entry can be laid out without its
  // own data.
  EXPECT_EQ(l.entries[2].size, 4u);
  EXPECT_EQ(l.setSignature(3, 1), 1);
  EXPECT_EQ(l.setData(3, data, 4), 1);
  // Creating with 0 drops the three entries, after which index 0 is out of range.
  ASSERT_EQ(l.create(0), 0);
  EXPECT_EQ(l.count, 0u);
  EXPECT_EQ(l.setSignature(0, 1), 1);
}

// Display build ---------------------------------------------------------------------------------

TEST(DisplayBuild, FromFreeProfileTagsThroughLcms) {
  std::vector<uint8_t> src;
  if (!ReadFile(ProfilePath("sRGB.icc"), src)) GTEST_SKIP();
  ICC_Profile loaded;
  ASSERT_EQ(loaded.load(src.data(), -1, uint32_t(src.size())), 0);
  // The cast holds only for a three-component matrix profile, which is what the sample is expected
  // to be.
  auto* m = static_cast<ICC_prf3ComMat*>(loaded.getClassObject());
  DisplayProfileTags tags;
  ASSERT_EQ(m->desc->copyTo(tags.desc), 0);
  ASSERT_EQ(m->rXYZ.copyTo(tags.rXYZ), 0);
  ASSERT_EQ(m->gXYZ.copyTo(tags.gXYZ), 0);
  ASSERT_EQ(m->bXYZ.copyTo(tags.bXYZ), 0);
  ASSERT_EQ(m->rTRC.copyTo(tags.rTRC), 0);
  ASSERT_EQ(m->gTRC.copyTo(tags.gTRC), 0);
  ASSERT_EQ(m->bTRC.copyTo(tags.bTRC), 0);
  const float d50[3] = {0.9642f, 1.0f, 0.8249f};
  ASSERT_EQ(tags.wtpt.setValues(1, d50), 0);
  ASSERT_EQ(tags.cprt.setText("Copyright none"), 0);
  uint8_t header[128];
  // InitHeader leaves device class, colour space and PCS unset, so they have to be filled in
  // before a build.
  InitHeader(header);
  ICC_Header* h = reinterpret_cast<ICC_Header*>(header);
  h->deviceClass = icc::kClassMonitor;
  h->colorSpace = icc::kSigRGB;
  h->pcs = icc::kSigGRAY;
  ICC_Profile built;
  EXPECT_EQ(built.buildDisplayProfile(tags, header), 1);  // PCS without three channels
  h->pcs = icc::kSigXYZ;
  // Each refusal changes one field and puts it back, so the build that follows differs from the
  // refused ones by that field alone.
  h->magic = 0;
  EXPECT_EQ(built.buildDisplayProfile(tags, header), 1);
  h->magic = icc::kMagic;
  ASSERT_EQ(built.buildDisplayProfile(tags, header), 0);
  EXPECT_EQ(built.getClassCode(), MatrixDisplay);
  EXPECT_STREQ(built.getName().getText(), "sample - 3cm.icc");
  EXPECT_EQ(built.getClassObject()->chad, nullptr);  // an unset chad is dropped
  TagList list;
  ASSERT_EQ(built.getClassObject()->serialize(list), 0);
  ASSERT_EQ(list.count, 9u);
  const char* order[9] = {"desc", "wtpt", "cprt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(list.entries[i].signature, icc::Sig(order[i][0], order[i][1], order[i][2], order[i][3]));
  uint32_t size = 0;
  // The returned block belongs to the caller and was made with new[], so it is copied out and
  // released with delete[].
  uint8_t* out = LayoutProfile(&built.getHeader(), list, &size);
  ASSERT_NE(out, nullptr);
  std::vector<uint8_t> written(out, out + size);
  delete[] out;
  std::vector<float> in = DeviceSamples(3, 200);
  std::vector<double> ref = LcmsLab(written, icc::kSigRGB, 1, in);
  ASSERT_FALSE(ref.empty()) << "lcms refused the written profile";
  // toPCS works in place, so it gets a copy and the device samples stay available for the reloaded
  // profile.
  std::vector<float> ours = in;
  built.setIntent(1);
  ASSERT_EQ(built.toPCS(icc::kSigRGB, ours.data(), 200, icc::kSigLab), 0);
  EXPECT_LT(MaxDeltaE(ours, ref), 0.05);
  ICC_Profile again;
  // The written bytes must load again here as well as in lcms, and give the same colours up to the
  // rounding of the stored tags.
  ASSERT_EQ(again.load(written.data(), -1, uint32_t(written.size())), 0);
  EXPECT_EQ(again.getClassCode(), MatrixDisplay);
  std::vector<float> a = in;
  again.setIntent(1);
  ASSERT_EQ(again.toPCS(icc::kSigRGB, a.data(), 200, icc::kSigLab), 0);
  for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], ours[i], 1e-4);
}

TEST(DisplayBuild, ParaCurvesCannotBeSerialised) {
  std::vector<TagSpec> t = MatrixTags();
  // Entry 4 is rTRC. A parametric curve loads and evaluates, but one such curve is enough to make
  // serialize refuse the whole list and leave it empty.
  t[4].bytes = Para(0, {2.2});
  Bytes b = Profile("mntr", "RGB ", "XYZ ", t);
  ICC_Profile p;
  ASSERT_TRUE(Load(p, b));
  TagList list;
  EXPECT_EQ(p.getClassObject()->serialize(list), 1);
  EXPECT_EQ(list.count, 0u);
}

TEST(DisplayBuild, MissingTagsFailTheBuild) {
  DisplayProfileTags tags;
  uint8_t header[128];
  InitHeader(header);
  ICC_Header* h = reinterpret_cast<ICC_Header*>(header);
  h->colorSpace = icc::kSigRGB;
  h->pcs = icc::kSigXYZ;
  ICC_Profile p;
  // The description, colorants and curves are all unset, and the refused build leaves the profile
  // in its unloaded state.
  EXPECT_EQ(p.buildDisplayProfile(tags, header), 1);
  EXPECT_EQ(p.isLoaded(), 0);
  EXPECT_EQ(p.getClassCode(), Unknown);
}

}  // namespace
