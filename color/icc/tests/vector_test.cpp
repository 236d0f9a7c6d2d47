// Value vectors and the one-dimensional tables of lut8/lut16 tags.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "icc/icc.h"

namespace {

// Both widths take the same inputs, so each row shows where the stored value is limited: 300
// becomes 255 in the 8-bit vector but stays 300 in the 16-bit one, and 65536 becomes 65535.
// Negative input is stored as 0.
TEST(ValueVector, SetValueClampsAndIgnoresBadIndexes) {
  ICC_UINT8Vector v8;
  ICC_UINT16Vector v16;
  ASSERT_EQ(v8.resize(3), 0);
  ASSERT_EQ(v16.resize(3), 0);
  const struct {
    int value;
    int stored8;
    int stored16;
  } cases[] = {{300, 255, 300}, {-3, 0, 0}, {65536, 255, 65535}, {255, 255, 255}, {70000, 255, 65535}};
  for (auto& c : cases) {
    v8.setValue(1, c.value);
    v16.setValue(1, c.value);
    EXPECT_EQ(v8.getValue(1), c.stored8) << c.value;
    EXPECT_EQ(v16.getValue(1), c.stored16) << c.value;
  }
  // Index 0 is written first so that the ignored writes at -1 and 3 can be seen to leave it at 7.
  // Reads outside the three elements give 0 instead of failing.
  v8.setValue(0, 7);
  v8.setValue(-1, 9);
  v8.setValue(3, 9);
  EXPECT_EQ(v8.getValue(0), 7);
  EXPECT_EQ(v8.getValue(-1), 0);
  EXPECT_EQ(v8.getValue(3), 0);
  EXPECT_EQ(v8.getFloat(3), 0.0f);
  // The last row of the loop, 70000, left 65535 in element 1; getFloat returns it unscaled, not as
  // 1.0.
  EXPECT_EQ(v16.getFloat(1), 65535.0f);
}

// A pointer is given only when the accessor matches the element width and the index lies inside
// the array. Callers must therefore test for null even with a valid index.
TEST(ValueVector, PointersByWidth) {
  ICC_UINT8Vector v8;
  ICC_UINT16Vector v16;
  v8.resize(2);
  v16.resize(2);
  EXPECT_NE(v8.bytePointer(1), nullptr);
  EXPECT_EQ(v8.bytePointer(2), nullptr);
  EXPECT_EQ(v8.wordPointer(0), nullptr);
  EXPECT_NE(v16.wordPointer(1), nullptr);
  EXPECT_EQ(v16.wordPointer(-1), nullptr);
  EXPECT_EQ(v16.bytePointer(0), nullptr);
  EXPECT_EQ(v8.bytesPerValue(), 1);
  EXPECT_EQ(v16.bytesPerValue(), 2);
}

TEST(ValueVector, ReadFromIsBoundedByTheArray) {
  ICC_UINT16Vector v;
  v.resize(4);
  const uint8_t src[10] = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5};
  // Four 16-bit values hold 8 bytes, so a request for 10 is refused outright with 0 instead of
  // being cut to 8.
  EXPECT_EQ(v.readFrom(src, -1, 10), 0);
  EXPECT_EQ(v.readFrom(src, -1, 8), 8);
  // The bytes are stored in source order, high byte first. On a little-endian host 0, 1 reads as
  // 256 until swapBytes turns it into 1.
  v.swapBytes();
  EXPECT_EQ(v.getValue(0), 1);
  EXPECT_EQ(v.getValue(3), 4);
  ICC_UINT8Vector e;
  EXPECT_EQ(e.readFrom(src, -1, 1), 0);
}

TEST(ValueVector, SerializeBigEndian) {
  ICC_UINT16Vector v;
  v.resize(1);
  // 258 is 0x0102, so the two output bytes differ and a wrong byte order would show.
  v.setValue(0, 258);
  uint8_t out[2] = {};
  EXPECT_EQ(v.serialize(out), 2);
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[1], 0x02);
  ICC_UINT16Vector empty;
  EXPECT_EQ(empty.serialize(out), 0);
  ICC_UINT8Vector b;
  b.resize(2);
  b.setValue(0, 5);
  b.setValue(1, 6);
  EXPECT_EQ(b.serialize(out), 2);
  EXPECT_EQ(out[1], 6);
}

TEST(ValueVector, WriteFileBigEndian) {
  ICC_UINT16Vector v;
  v.resize(2);
  v.setValue(0, 0x0102);
  v.setValue(1, 0x0304);
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // The result counts values, not bytes: 2 here for four bytes written, whereas serialize returns
  // a byte count.
  EXPECT_EQ(v.writeFile(f), 2);
  // The stream must be repositioned between writing and reading, and the read has to start at the
  // first byte.
  std::rewind(f);
  uint8_t b[4] = {};
  ASSERT_EQ(std::fread(b, 1, 4, f), 4u);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[3], 4);
  std::fclose(f);
}

TEST(ValueVector, CopyToNeedsContent) {
  ICC_UINT8Vector a, b;
  b.resize(1);
  b.setValue(0, 9);
  // An empty source returns 1 and leaves the destination as it was; 0 means success, and the
  // destination then takes the source's length, here growing from 1 to 3.
  EXPECT_EQ(a.copyTo(b), 1);
  EXPECT_EQ(b.getValue(0), 9);
  a.resize(3);
  for (int i = 0; i < 3; ++i) a.setValue(i, i + 1);
  EXPECT_EQ(a.copyTo(b), 0);
  EXPECT_EQ(b.getCount(), 3);
  EXPECT_EQ(b.getValue(2), 3);
}

TEST(ValueVector, ResizeZeroAndGetN) {
  ICC_UINT16Vector v;
  EXPECT_EQ(v.resize(0), 0);
  EXPECT_EQ(v.getCount(), 0);
  EXPECT_EQ(v.getValue(0), 0);
  v.resize(5);
  // The elements are 0, 10, 20, 30, 40, and all three reads below end exactly at the last one:
  // get4 from 1, get2 from 3, getN from 2.
  for (int i = 0; i < 5; ++i) v.setValue(i, 10 * i);
  int four[4], two[2], three[3];
  v.get4(1, four);
  v.get2(3, two);
  v.getN(2, 3, three);
  EXPECT_EQ(four[0], 10);
  EXPECT_EQ(four[3], 40);
  EXPECT_EQ(two[1], 40);
  EXPECT_EQ(three[0], 20);
}

// One-dimensional tables ------------------------------------------------------------

TEST(OneDimTable, EightBitInterpolatesAndClamps) {
  ICC_subOneDimTable t;
  uint8_t entries[256];
  // A falling ramp makes the output differ from the input. For 10.25 the neighbours are 245 and
  // 244, giving 244.75; 300 is held at position 255 and gives 0.
  for (int i = 0; i < 256; ++i) entries[i] = uint8_t(255 - i);
  ASSERT_EQ(t.read(entries, -1, 256, 1, 1), 256);
  const struct {
    float in, out;
  } cases[] = {{300, 0}, {-1, 255}, {10.25f, 244.75f}, {0, 255}, {255, 0}, {254.5f, 0.5f}};
  for (auto& c : cases) {
    float s[4] = {c.in, 7, 8, 9};
    t.evaluate(s, 1);
    EXPECT_FLOAT_EQ(s[0], c.out) << c.in;
    // The table has one channel, so the remaining floats pass through unchanged.
    EXPECT_EQ(s[1], 7.0f);
  }
}

TEST(OneDimTable, IdentityTables) {
  ICC_subOneDimTable t8, t16;
  ASSERT_EQ(t8.createIdentity(1, 3, 2), 0);
  // An 8-bit table has 256 entries per channel whatever entry count is asked for: 3 * 256 = 768,
  // not 3 * 2.
  EXPECT_EQ(t8.getEntryCount(), 768);
  EXPECT_EQ(t8.getValue(256 + 200), 200);
  ASSERT_EQ(t16.createIdentity(2, 3, 2), 0);
  EXPECT_EQ(t16.getEntryCount(), 6);
  // Channels lie one after another, so indexes 4 and 5 are the two ends of the third channel's
  // ramp.
  EXPECT_EQ(t16.getValue(4), 0);
  EXPECT_EQ(t16.getValue(5), 65535);
  float s[4] = {65535, 0, 32768, 1000};
  t16.evaluate(s, 1);
  EXPECT_EQ(s[0], 65535.0f);
  EXPECT_EQ(s[1], 0.0f);
  EXPECT_NEAR(s[2], 32768.0f, 0.01f);
  EXPECT_NEAR(s[3], 1000.0f / 65535.0f, 1e-6);  // the fourth value is scaled, not mapped
  ICC_subOneDimTable bad;
  // Zero channels are refused, and so is a single entry, which leaves no interval to interpolate
  // over.
  EXPECT_EQ(bad.createIdentity(2, 0, 2), 1);
  EXPECT_EQ(bad.createIdentity(2, 1, 1), 1);
}

TEST(OneDimTable, SixteenBitLastEntry) {
  ICC_subOneDimTable t;
  uint8_t bytes[4096 * 2];
  for (int i = 0; i < 4096; ++i) {
    bytes[2 * i] = uint8_t(i >> 8);
    bytes[2 * i + 1] = uint8_t(i);
  }
  ASSERT_EQ(t.read(bytes, -1, 4096, 2, 1), 8192);
  // Full scale lands exactly on position 4095, the last entry, where there is no following entry
  // to blend with.
  float s[4] = {65535, 0, 0, 0};
  t.evaluate(s, 1);
  EXPECT_EQ(s[0], 4095.0f);
  float m[4] = {16, 0, 0, 0};  // 16 * 4095 / 65535 = 0.99977
  t.evaluate(m, 1);
  EXPECT_NEAR(m[0], 16.0f * 4095.0f / 65535.0f, 1e-3);
}

TEST(OneDimTable, ReadRefusals) {
  ICC_subOneDimTable t;
  uint8_t bytes[512] = {};
  // Only the width is wrong here; a refused read returns 0 and leaves the table empty, which is
  // why serialize at the end writes nothing.
  EXPECT_EQ(t.read(bytes, -1, 256, 3, 1), 0);
  EXPECT_EQ(t.getEntryCount(), 0);
  EXPECT_EQ(t.read(bytes, -1, 100, 1, 1), 0);  // 8-bit tables hold 256 entries
  EXPECT_EQ(t.read(nullptr, -1, 2, 2, 1), 0);
  EXPECT_EQ(t.serialize(bytes), 0);
}

TEST(OneDimTable, CopyAndSerialize) {
  ICC_subOneDimTable a, b;
  EXPECT_EQ(a.copyTo(b), 1);
  // Two channels of two big-endian entries: the first runs from 0 to 32768, the second falls from
  // 65535 to 1. Halfway along the second, 32767.5 gives 32768.
  const uint8_t bytes[8] = {0, 0, 0x80, 0, 0xFF, 0xFF, 0, 1};
  ASSERT_EQ(a.read(bytes, -1, 2, 2, 2), 8);
  ASSERT_EQ(a.copyTo(b), 0);
  EXPECT_EQ(b.getEntryCount(), 4);
  uint8_t out[8] = {};
  EXPECT_EQ(b.serialize(out), 8);
  EXPECT_EQ(std::memcmp(out, bytes, 8), 0);
  float s[4] = {65535, 32767.5f, 0, 0};
  b.evaluate(s, 1);
  EXPECT_EQ(s[0], 32768.0f);
  EXPECT_NEAR(s[1], 65535.0f + (1.0f - 65535.0f) * 0.5f, 0.5f);
}

}  // namespace
