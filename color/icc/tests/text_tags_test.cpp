// Description, text, XYZ, sf32/'chad' and 'pseq' tags.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "icc/icc.h"
#include "icc_test_util.h"

namespace {

using icc_test::Bytes;

// Printing goes to a temporary file that is rewound and read back; text past 2047 bytes is cut
// off.
std::string Captured(const std::function<void(FILE*)>& print) {
  FILE* f = std::tmpfile();
  print(f);
  std::rewind(f);
  char buf[2048] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  return std::string(buf, n);
}

// serialize hands over a new[] block that is freed here. A null result becomes an empty vector,
// which is how tests see a tag that can't be written.
template <typename T>
std::vector<uint8_t> Serialized(T& tag) {
  uint32_t n = 0;
  uint8_t* p = tag.serialize(&n);
  std::vector<uint8_t> out;
  if (p) out.assign(p, p + n);
  delete[] p;
  return out;
}

// 'desc' --------------------------------------------------------------------------------------

TEST(TextDesc, MinimalReadsAsNinetyOneBytes) {
  Bytes b = icc_test::Desc("");
  // The fixed parts take 90 bytes: 8 of type header, 4 of ASCII count, 8 of Unicode language and
  // count, 3 of script code and count and 67 of script text. The ASCII count includes the
  // terminating zero, so an empty text adds 1.
  ASSERT_EQ(b.size(), 91u);
  ICC_ttpTextDesc d;
  ASSERT_EQ(d.read(b.data(), -1, b.size()), 91u);
  EXPECT_EQ(d.getAsciiCount(), 1u);
  EXPECT_EQ(Captured([&](FILE* f) { d.print(f); }), "ASCII(1bytes) : \n");
}

TEST(TextDesc, FullReadAndRoundTrip) {
  Bytes b;
  b.sig("desc").u32(0).u32(4).raw("abc", 4).u32(0x656E5553).u32(2).u16(0x0041).u16(0x0042);
  // The script text has a fixed 67-byte field, here three letters and 64 zeros.
  b.u16(7).u8(3).text("xyz").zeros(64);
  ICC_ttpTextDesc d;
  // Four ASCII bytes and two 2-byte Unicode characters on top of the fixed 90. The Unicode count
  // is in characters, though print labels it as bytes.
  ASSERT_EQ(d.read(b.data(), -1, b.size()), 4u + 4 + 90);
  EXPECT_EQ(d.getUnicodeCount(), 2u);
  EXPECT_EQ(d.getUnicodeLanguage(), 0x656E5553u);
  EXPECT_EQ(d.getScriptCode(), 7);
  EXPECT_EQ(d.getScriptCount(), 3);
  EXPECT_EQ(Serialized(d), b.vec());
  EXPECT_EQ(Captured([&](FILE* f) { d.print(f); }),
            "ASCII(4bytes) : abc\nUNICode(2bytes) : \nMac(3bytes) : xyz\n");
}

TEST(TextDesc, Refusals) {
  Bytes script68;
  // 68 is one more than the fixed script field holds.
  script68.sig("desc").u32(0).u32(1).u8(0).u32(0).u32(0).u16(0).u8(68).zeros(68);
  Bytes ascii20001;
  ascii20001.sig("desc").u32(0).u32(20001).zeros(20001).u32(0).u32(0).u16(0).u8(0).zeros(67);
  Bytes unicodeHuge;
  // Doubled to bytes, 0x80000000 becomes 0 in 32 bits, so a size check done on the product would
  // let it through.
  unicodeHuge.sig("desc").u32(0).u32(1).u8(0).u32(0).u32(0x80000000u).zeros(80);
  // Its eight text bytes start at offset 12, so a cut at 14 falls inside them, and a cut at 30
  // falls just before the script count byte.
  Bytes good = icc_test::Desc("Printer");
  const struct {
    const char* what;
    const Bytes* bytes;
    uint32_t size;
  } cases[] = {{"script count 68", &script68, script68.size()},
               {"ascii 20001", &ascii20001, ascii20001.size()},
               {"unicode count beyond the tag", &unicodeHuge, unicodeHuge.size()},
               {"truncated in the ascii text", &good, 14},
               {"truncated before the script count", &good, 12 + 8 + 8 + 2}};
  for (auto& c : cases) {
    ICC_ttpTextDesc d;
    EXPECT_EQ(d.read(c.bytes->data(), -1, c.size), 0u) << c.what;
  }
}

TEST(TextDesc, SetTextsSerialisesNinetyEightBytes) {
  ICC_ttpTextDesc d;
  ASSERT_EQ(d.setTexts("Printer", "", "", 0, 0), 0);
  EXPECT_EQ(d.getAsciiCount(), 8u);
  EXPECT_EQ(d.getUnicodeCount(), 0u);
  EXPECT_EQ(d.getScriptCount(), 0);
  // 90 fixed bytes and the 8 of "Printer" with its zero.
  EXPECT_EQ(d.getSize(), 98u);
  std::vector<uint8_t> out = Serialized(d);
  ASSERT_EQ(out.size(), 98u);
  EXPECT_EQ(out, icc_test::Desc("Printer").vec());
  // The script text starts at offset 31 and has to be zero through to the end, not left as
  // whatever the buffer held.
  for (size_t i = 31; i < 98; ++i) EXPECT_EQ(out[i], 0) << i;
  ICC_ttpTextDesc copy;
  ASSERT_EQ(d.copyTo(copy), 0);
  EXPECT_EQ(Serialized(copy), out);
}

TEST(TextDesc, SetTextsKeepsUnicodeBytesAsGiven) {
  ICC_supDescription h;
  // Three Unicode bytes hold one whole 2-byte character, so the count is 1 and the third byte is
  // dropped.
  ASSERT_EQ(h.setTexts("A", "\x01\x02\x03", "Mac", 0x656E0000, 3), 0);
  ICC_ttpTextDesc* d = h.getTextDesc();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->getUnicodeCount(), 1u);
  EXPECT_EQ(d->getScriptCount(), 3);
  std::vector<uint8_t> out = Serialized(h);
  ASSERT_EQ(out.size(), 2u + 2 + 90);
  // The two ASCII bytes at 12 and 13 and the language and count put the Unicode text at 22. Script
  // code, count and text follow at 24, 26 and 27.
  EXPECT_EQ(out[22], 0x01);
  EXPECT_EQ(out[23], 0x02);
  EXPECT_EQ(out[26], 3);
  EXPECT_EQ(std::memcmp(&out[27], "Mac", 3), 0);
}

// 'mluc' ---------------------------------------------------------------------------------------

Bytes Mluc(uint32_t records, uint32_t recordSize, const char* name = "\0H\0i") {
  Bytes b;
  b.sig("mluc").u32(0).u32(records).u32(recordSize);
  // The records all point at one name placed right after the table, which holds 12-byte records
  // whatever recordSize claims.
  for (uint32_t i = 0; i < records; ++i) b.u16(0x656E).u16(0x5553).u32(4).u32(16 + 12 * records);
  // The name contains zero bytes, so its length is given and not measured.
  b.raw(name, 4);
  return b;
}

TEST(MultiLocal, ReadsRecordsAndNames) {
  Bytes b = Mluc(2, 12);
  ICC_ttpMultiLocalUnicode m;
  // The return value adds up the name lengths, so the shared name counts twice: 16 + 24 + 8 = 48
  // for a block of 44 bytes.
  ASSERT_EQ(m.read(b.data(), -1, b.size()), 16u + 24 + 8);
  ASSERT_EQ(m.getRecordCount(), 2u);
  EXPECT_EQ(m.getRecords()[1].language, 0x656E);
  EXPECT_EQ(std::memcmp(m.getName(1), "\0H\0i", 4), 0);
  // This type can be read, copied and printed, but serialize gives nothing.
  EXPECT_EQ(Serialized(m).size(), 0u);
  EXPECT_EQ(m.writeFile("C:\\never"), 0);
  ICC_ttpMultiLocalUnicode copy;
  ASSERT_EQ(m.copyTo(copy), 0);
  EXPECT_EQ(copy.getRecordCount(), 2u);
  std::string printed = Captured([&](FILE* f) { m.print(f); });
  // 25966 is 0x656E and 21843 is 0x5553, so the codes are printed as native numbers. The
  // comparison stops before the name itself.
  EXPECT_EQ(printed.substr(0, 58),
            std::string("[0]:\nlanguageCode=25966\ncountryCode=21843\nnameLength=4\nnam"));
}

TEST(MultiLocal, Refusals) {
  ICC_ttpMultiLocalUnicode m;
  Bytes empty = Mluc(0, 12);
  // No records is valid and leaves just the 16-byte head.
  EXPECT_EQ(m.read(empty.data(), -1, empty.size()), 16u);
  Bytes size16 = Mluc(1, 16);
  // The record size must be 12; larger records aren't skipped over but refused.
  EXPECT_EQ(m.read(size16.data(), -1, size16.size()), 0u);
  Bytes many = Mluc(101, 12);
  EXPECT_EQ(m.read(many.data(), -1, many.size()), 0u);
  Bytes hundred = Mluc(100, 12);
  EXPECT_EQ(m.read(hundred.data(), -1, hundred.size()), 16u + 1200 + 400);
  Bytes outside = Mluc(1, 12);
  // The first record starts at 16, with its name length at 20 and its name offset at 24.
  outside.put32(24, 1000);  // name offset past the tag
  EXPECT_EQ(m.read(outside.data(), -1, outside.size()), 0u);
  Bytes longName = Mluc(1, 12);
  longName.put32(20, 20001);
  EXPECT_EQ(m.read(longName.data(), -1, longName.size()), 0u);
}

TEST(SupDescription, HoldsEitherType) {
  ICC_supDescription h;
  Bytes m = Mluc(1, 12);
  ASSERT_GT(h.read(m.data(), -1, m.size()), 0u);
  EXPECT_EQ(h.getType(), icc::kTypeMluc);
  EXPECT_EQ(Serialized(h).size(), 0u);
  uint8_t buf[8];
  // Nothing is written for this type, so the small buffer is enough.
  EXPECT_EQ(h.serializeInto(buf), 0u);
  Bytes d = icc_test::Desc("x");
  // Reading a second type into the same holder replaces the first, so afterwards only the
  // description accessor gives an object.
  ASSERT_EQ(h.read(d.data(), -1, d.size()), 92u);
  EXPECT_EQ(h.getType(), icc::kTypeDesc);
  EXPECT_EQ(h.getMultiLocal(), nullptr);
  Bytes t = icc_test::TextTag("x");
  // A type that the holder doesn't take is refused and also drops the description held before,
  // leaving type 0. Copying an empty holder fails too.
  EXPECT_EQ(h.read(t.data(), -1, t.size()), 0u);
  EXPECT_EQ(h.getType(), 0u);
  ICC_supDescription other;
  EXPECT_EQ(h.copyTo(other), 1);
}

// 'text' ----------------------------------------------------------------------------------------

TEST(TextTag, EmptyAndSet) {
  Bytes b;
  b.sig("text").u32(0);
  ICC_ttpText t;
  // The 8-byte type header alone is a valid empty text; one byte less is refused further down.
  ASSERT_EQ(t.read(b.data(), -1, 8), 8u);
  EXPECT_EQ(t.getText().getLength(), 0u);
  ASSERT_EQ(t.setText("abc"), 0);
  // 8 header bytes, three letters and the terminating zero that setText adds.
  EXPECT_EQ(t.getSize(), 12u);
  std::vector<uint8_t> out = Serialized(t);
  ASSERT_EQ(out.size(), 12u);
  EXPECT_EQ(out[11], 0);
  EXPECT_EQ(std::memcmp(&out[8], "abc", 3), 0);
  EXPECT_EQ(Captured([&](FILE* f) { t.print(f); }), "abc\n");
  EXPECT_EQ(t.read(b.data(), -1, 7), 0u);
  Bytes big;
  big.sig("text").u32(0).zeros(20001);
  EXPECT_EQ(t.read(big.data(), -1, big.size()), 0u);
}

// 'XYZ ' and media white -------------------------------------------------------------------------

TEST(XyzTag, SizesAndDefaults) {
  Bytes one = icc_test::XYZTag({0.5, 1.0, 0.25});
  ICC_ttpXYZ x;
  ASSERT_EQ(x.read(one.data(), -1, 20), 20u);
  float v[3];
  x.getValue(0, v);
  EXPECT_EQ(v[0], 0.5f);
  EXPECT_EQ(v[2], 0.25f);
  Bytes odd = one;
  // 13 bytes after the header are not a whole number of 12-byte XYZ triples.
  odd.u8(0);
  EXPECT_EQ(x.read(odd.data(), -1, 21), 0u);
  ICC_ttpXYZ empty;
  // With no triple in the tag, getValue falls back to the D50 white.
  ASSERT_EQ(empty.read(one.data(), -1, 8), 8u);
  empty.getValue(0, v);
  EXPECT_EQ(v[0], 63190.0f / 65536.0f);
  EXPECT_EQ(v[1], 1.0f);
  EXPECT_EQ(v[2], 54061.0f / 65536.0f);
  // x last saw the refused 21-byte read, so matching the first tag shows that a refusal keeps the
  // earlier values.
  EXPECT_EQ(Serialized(x), one.vec());
}

TEST(MediaWhite, AbsoluteScalingAndClipping) {
  ICC_ttpXYZMediaWhite w;
  const float media[3] = {0.95f, 1.0f, 1.09f};
  ASSERT_EQ(w.setValues(1, media), 0);
  float s[4] = {0.5f, 0.5f, 0.5f, 0};
  ASSERT_EQ(w.toAbsolute(s, 1), 0);
  // Absolute colour is scaled by media white over D50: 0.5 * 0.95 / 0.9642 = 0.4926 for X.
  // fromAbsolute divides it out again.
  EXPECT_FLOAT_EQ(s[0], 0.5f * (0.95f / 0.9642f));
  EXPECT_FLOAT_EQ(s[2], 0.5f * (1.09f / 0.8249f));
  ASSERT_EQ(w.fromAbsolute(s, 1), 0);
  EXPECT_NEAR(s[0], 0.5f, 1e-6);
  // The first X lies 0.00005 under the white and is raised to it, while the second, 0.0002 under,
  // stays. Values above the white, such as 1.2, come down to it.
  float c[8] = {0.96415f, 0.5f, 0.9f, 0, 0.9640f, 1.2f, 0.8f, 0};
  ASSERT_EQ(w.clipToWhite(c, 2), 0);
  EXPECT_EQ(c[0], 0.9642f);
  EXPECT_EQ(c[2], 0.8249f);
  EXPECT_EQ(c[4], 0.9640f);
  EXPECT_EQ(c[5], 1.0f);
  ICC_ttpXYZMediaWhite none;
  // Without a stored white there is nothing to scale by, and below a zero component would have to
  // be divided by; both are refused.
  EXPECT_EQ(none.toAbsolute(s, 1), 1);
  const float zero[3] = {0, 1, 1};
  ICC_ttpXYZMediaWhite z;
  z.setValues(1, zero);
  EXPECT_EQ(z.fromAbsolute(s, 1), 1);
  float d[4] = {0.97f, 0.99991f, 0.8f, 0};
  // The same snapping applies against D50 itself: 0.99991 becomes 1.0 and 0.8 is left alone.
  ClipToD50(d, 1);
  EXPECT_EQ(d[0], 0.9642f);
  EXPECT_EQ(d[1], 1.0f);
  EXPECT_EQ(d[2], 0.8f);
}

// 'sf32' and 'chad' --------------------------------------------------------------------------------

Bytes Sf32(const std::vector<double>& v) {
  Bytes b;
  b.sig("sf32").u32(0);
  for (double x : v) b.s15(x);
  return b;
}

TEST(Sf32, SizesAndRoundTrip) {
  ICC_ttpS15Fixed16Array a;
  Bytes b = Sf32({1, -2, 0.5});
  // 8 header bytes and three 4-byte values. A size of 14 would leave one and a half values, and 6
  // is less than the header.
  ASSERT_EQ(a.read(b.data(), -1, b.size()), 20u);
  EXPECT_EQ(a.getValues()[1], -2.0f);
  EXPECT_EQ(Serialized(a), b.vec());
  EXPECT_EQ(a.read(b.data(), -1, 14), 0u);
  EXPECT_EQ(a.read(b.data(), -1, 6), 0u);
}

TEST(Chad, NeedsNineValues) {
  ICC_ttpS15Fixed16Chromatic c;
  Bytes b = Sf32({1, 0, 0, 0, 1, 0});
  // Six values make a readable array, so the count is checked only when the matrix is needed, in
  // setPcsWhite.
  ASSERT_GT(c.read(b.data(), -1, b.size()), 0u);
  EXPECT_EQ(c.setPcsWhite(std::array<float, 3>{0.9642f, 1, 0.8249f}.data()), 1);
}

TEST(Chad, IdentityKeepsTheWhite) {
  ICC_ttpS15Fixed16Chromatic c;
  Bytes b = Sf32({1, 0, 0, 0, 1, 0, 0, 0, 1});
  ASSERT_GT(c.read(b.data(), -1, b.size()), 0u);
  const float w[3] = {0.9642f, 1, 0.8249f};
  ASSERT_EQ(c.setPcsWhite(w), 0);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c.getSourceWhite()[i], w[i]);
  for (int i = 0; i < 9; ++i) {
    // Indices 0, 4 and 8 are the diagonal, the ones that i % 4 == 0 picks.
    EXPECT_NEAR(c.getToPcsAdaptation()[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6);
    EXPECT_NEAR(c.getFromPcsAdaptation()[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6);
  }
}

TEST(Chad, MatrixIsTakenRowByRow) {
  // The matrix isn't symmetric, so a transposed read would show. Its determinant is -24 + 40 - 15
  // = 1, which makes the expected inverse whole numbers.
  Bytes b = Sf32({1, 2, 3, 0, 1, 4, 5, 6, 0});
  ICC_ttpS15Fixed16Chromatic c;
  ASSERT_GT(c.read(b.data(), -1, b.size()), 0u);
  const float w[3] = {0.9642f, 1, 0.8249f};
  ASSERT_EQ(c.setPcsWhite(w), 0);
  const float rows[9] = {1, 2, 3, 0, 1, 4, 5, 6, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(c.getChadMatrix()[i], rows[i]) << i;
  const float inverse[9] = {-24, 18, 5, 20, -15, -4, -5, 4, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(c.getChadInverse()[i], inverse[i], 1e-4) << i;
}

TEST(Chad, SourceWhiteOfABradfordMatrix) {
  // The D65 to D50 Bradford matrix as profiles carry it, row by row.
  Bytes b = Sf32({1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519});
  ICC_ttpS15Fixed16Chromatic c;
  ASSERT_GT(c.read(b.data(), -1, b.size()), 0u);
  const float w[3] = {0.9642f, 1, 0.8249f};
  ASSERT_EQ(c.setPcsWhite(w), 0);
  // The source white is the inverse matrix applied to D50, which for this matrix comes out near
  // D65.
  EXPECT_NEAR(c.getSourceWhite()[0], 0.9505f, 2e-3);
  EXPECT_NEAR(c.getSourceWhite()[1], 1.0f, 2e-3);
  EXPECT_NEAR(c.getSourceWhite()[2], 1.089f, 2e-3);
  // A PCS colour through the adaptation comes back nearly unchanged.
  float s[4] = {0.4f, 0.3f, 0.2f, 0};
  c.toPCS(s, 1);
  EXPECT_NEAR(s[0], 0.4f, 2e-3);
  EXPECT_NEAR(s[2], 0.2f, 2e-3);
  // The tighter limit belongs to the round trip, as fromPCS undoes what toPCS did.
  c.fromPCS(s, 1);
  EXPECT_NEAR(s[1], 0.3f, 1e-5);
  ICC_ttpS15Fixed16Chromatic copy;
  ASSERT_EQ(c.copyTo(copy), 0);
  // A copy has to carry the white derived by setPcsWhite along with the nine stored values, or it
  // would need that call again.
  EXPECT_EQ(copy.getSourceWhite()[2], c.getSourceWhite()[2]);
  EXPECT_EQ(copy.getCount(), 9);
}

// 'pseq' ----------------------------------------------------------------------------------------------

Bytes Pseq(uint32_t n) {
  Bytes b;
  b.sig("pseq").u32(0).u32(n);
  for (uint32_t i = 0; i < n; ++i) {
    // The index goes into the low end of the attributes, so a test can tell which entry it got. An
    // entry is 20 bytes and two 96-byte descriptions, 212 in all.
    b.sig("MFGR").sig("MODL").u32(0).u32(i).sig("TECH");
    b.append(icc_test::Desc("maker")).append(icc_test::Desc("model"));
  }
  return b;
}

TEST(ProfSeq, FiftyReadAndRoundTrip) {
  Bytes b = Pseq(50);
  ICC_ttpProfSeqDesc p;
  // Fifty entries are accepted and consumed whole, 12 + 50 * 212 = 10612 bytes; 51 are refused.
  ASSERT_EQ(p.read(b.data(), -1, b.size()), b.size());
  EXPECT_EQ(p.getCount(), 50u);
  EXPECT_EQ(p.getDescription(49)->attributes[3], 49);
  EXPECT_EQ(p.getDescription(3)->technology, icc::Sig('T', 'E', 'C', 'H'));
  EXPECT_EQ(Serialized(p), b.vec());
  EXPECT_EQ(p.writeFile("C:\\never"), 0);
}

TEST(ProfSeq, Refusals) {
  Bytes b = Pseq(51);
  ICC_ttpProfSeqDesc p;
  EXPECT_EQ(p.read(b.data(), -1, b.size()), 0u);
  Bytes two = Pseq(2);
  // Cut inside the last model text: that description alone goes without it.
  uint32_t got = p.read(two.data(), -1, two.size() - 96 + 14);
  // The read gets 354 bytes but reports 340: the 14 bytes left of the cut description aren't
  // counted.
  EXPECT_EQ(got, 12u + (20 + 2 * 96) + (20 + 96));
  EXPECT_EQ(p.getDescription(0)->modelDesc.getType(), icc::kTypeDesc);
  EXPECT_EQ(p.getDescription(1)->mfgDesc.getType(), icc::kTypeDesc);
  EXPECT_EQ(p.getDescription(1)->modelDesc.getType(), 0u);
}

// Oracle: tags of real profiles --------------------------------------------------------------------------

const char* kRealProfiles[] = {"sRGB.icc",           "Gray.icc",          "Gray-CIE_L.icc",
                               "ITULab.icc",         "LStar-RGB.icc",     "LCMSLABI.ICM",
                               "CineLogCurve.icc",   "colord/sRGB.icc",   "colord/AdobeRGB1998.icc",
                               "colord/Crayons.icc", "colord/Rec709.icc", "compatibleWithAdobeRGB1998.icc"};

// The read must consume the whole tag, so this suits types with no bytes left over. A failed
// ASSERT here ends the helper only, and the test goes on with the next tag.
template <typename T>
void ExpectRoundTrip(const std::vector<uint8_t>& tag, const char* what, const char* name) {
  T t;
  ASSERT_EQ(t.read(tag.data(), -1, uint32_t(tag.size())), tag.size()) << what << " of " << name;
  std::vector<uint8_t> out = Serialized(t);
  EXPECT_EQ(out, tag) << what << " of " << name;
}

TEST(TagOracle, RealTagsRoundTripByteForByte) {
  int checked = 0;
  for (const char* name : kRealProfiles) {
    std::vector<uint8_t> bytes, tag;
    if (!icc_test::ReadFile(icc_test::ProfilePath(name), bytes)) continue;
    ++checked;
    if (icc_test::FindTag(bytes, "wtpt", tag)) ExpectRoundTrip<ICC_ttpXYZ>(tag, "wtpt", name);
    if (icc_test::FindTag(bytes, "rXYZ", tag)) ExpectRoundTrip<ICC_ttpXYZ>(tag, "rXYZ", name);
    if (icc_test::FindTag(bytes, "chad", tag)) ExpectRoundTrip<ICC_ttpS15Fixed16Array>(tag, "chad", name);
    if (icc_test::FindTag(bytes, "cprt", tag) && std::memcmp(tag.data(), "text", 4) == 0)
      ExpectRoundTrip<ICC_ttpText>(tag, "cprt", name);
    if (icc_test::FindTag(bytes, "desc", tag) && std::memcmp(tag.data(), "desc", 4) == 0) {
      ICC_ttpTextDesc d;
      uint32_t n = d.read(tag.data(), -1, uint32_t(tag.size()));
      ASSERT_GT(n, 0u) << name;
      std::vector<uint8_t> out = Serialized(d);
      ASSERT_GE(out.size(), n);
      // Only the bytes that were read are compared, because the tag may carry bytes after them and
      // the written form may be longer.
      EXPECT_EQ(std::vector<uint8_t>(tag.begin(), tag.begin() + n),
                std::vector<uint8_t>(out.begin(), out.begin() + n))
          << name;
    }
  }
  // Profiles that can't be read are passed over one by one; the test counts as skipped only when
  // none was found.
  if (checked == 0) GTEST_SKIP() << "no real profiles installed";
}

TEST(TagOracle, ValuesMatchLcms) {
  int checked = 0;
  for (const char* name : kRealProfiles) {
    std::vector<uint8_t> bytes, tag;
    if (!icc_test::ReadFile(icc_test::ProfilePath(name), bytes)) continue;
    icc_test::LcmsProfile lp(bytes.data(), bytes.size());
    ASSERT_NE(lp.h, nullptr) << name;
    ++checked;
    if (icc_test::FindTag(bytes, "wtpt", tag)) {
      ICC_ttpXYZ x;
      ASSERT_GT(x.read(tag.data(), -1, uint32_t(tag.size())), 0u);
      // The pointer belongs to the lcms profile: it is valid while lp lives and must not be freed.
      auto* ref = static_cast<cmsCIEXYZ*>(cmsReadTag(lp.h, cmsSigMediaWhitePointTag));
      ASSERT_NE(ref, nullptr);
      float v[3];
      x.getValue(0, v);
      EXPECT_NEAR(v[0], ref->X, 1e-6) << name;
      EXPECT_NEAR(v[1], ref->Y, 1e-6) << name;
      EXPECT_NEAR(v[2], ref->Z, 1e-6) << name;
    }
    if (icc_test::FindTag(bytes, "chad", tag)) {
      ICC_ttpS15Fixed16Array a;
      ASSERT_GT(a.read(tag.data(), -1, uint32_t(tag.size())), 0u);
      auto* ref = static_cast<double*>(cmsReadTag(lp.h, cmsSigChromaticAdaptationTag));
      ASSERT_NE(ref, nullptr);
      ASSERT_EQ(a.getCount(), 9);
      // One s15Fixed16 step is 1/65536, about 0.000015, so this limit lets no stored code be off
      // by even one.
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.getValues()[i], ref[i], 1e-6) << name << " " << i;
    }
    if (icc_test::FindTag(bytes, "desc", tag)) {
      ICC_supDescription d;
      ASSERT_GT(d.read(tag.data(), -1, uint32_t(tag.size())), 0u) << name;
      auto* mlu = static_cast<cmsMLU*>(cmsReadTag(lp.h, cmsSigProfileDescriptionTag));
      ASSERT_NE(mlu, nullptr);
      char ascii[256] = {};
      cmsMLUgetASCII(mlu, cmsNoLanguage, cmsNoCountry, ascii, sizeof ascii);
      // A description is either the ASCII form or the multi-language one, and exactly one accessor
      // returns an object after a successful read.
      if (ICC_ttpTextDesc* t = d.getTextDesc()) {
        EXPECT_STREQ(t->getAscii().getText(), ascii) << name;
      } else {
        ICC_ttpMultiLocalUnicode* m = d.getMultiLocal();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getRecordCount(), cmsMLUtranslationsCount(mlu)) << name;
        // The first name, big-endian UTF-16, against lcms's ASCII of the default translation.
        std::string first;
        // In big-endian UTF-16 the second byte of each pair is the ASCII character. The k + 1 test
        // keeps an odd length from reading past the name.
        for (uint32_t k = 0; k + 1 < m->getRecords()[0].length; k += 2) first += char(m->getName(0)[k + 1]);
        EXPECT_EQ(first, ascii) << name;
      }
    }
  }
  if (checked == 0) GTEST_SKIP() << "no real profiles installed";
}

}  // namespace
