// The caller's DEVMODE copied into a fresh default, and the bounded text
// copy of names.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ui_core/property_sheet.h"

namespace {

// A driver record with its sizes, every other byte 0xDD.
DriverDevmode Destination() {
  // The filler marks bytes that CopyDevmodeChecked left alone. The two sizes are set after it,
  // since it would overwrite them.
  DriverDevmode d;
  std::memset(&d, 0xDD, sizeof d);
  d.dm.dmSize = DRIVER_DEVMODE_PUBLIC;
  d.dm.dmDriverExtra = DRIVER_DEVMODE_EXTRA;
  return d;
}

// A source of the given sizes whose byte i is (i % 251) + 1, in a buffer
// exactly as long as it declares.
std::vector<BYTE> Source(WORD size, WORD extra) {
  // The exact length lets a memory checker catch a read past the declared size. The pattern
  // repeats every 251 bytes (bytes 0 and 251 are both 1), so data shifted by 256 does not match.
  // The sizes overwrite part of it.
  std::vector<BYTE> bytes(size_t(size) + extra);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(i % 251 + 1);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  dm->dmSize = size;
  dm->dmDriverExtra = extra;
  return bytes;
}

struct CopyCase {
  const char* name;
  WORD size, extra;
  size_t publicBytes;   // copied from the start
  size_t privateBytes;  // copied behind the destination's public part
};

// The private part is copied only behind a public part of exactly 220 bytes, and is cut at 1640.
// 663 private bytes are too few and none are taken, while 800 are copied as they are.
const CopyCase kCases[] = {
    {"CurrentRecordCopiesAll", 220, 1640, 220, 1640},
    {"LongPrivatePartStopsAtTheRecord", 220, 3000, 220, 1640},
    {"ShortPrivatePartCopiesItself", 220, 800, 220, 800},
    {"PrivatePartBelowTheMinimumIsLeft", 220, 663, 220, 0},
    {"OlderPublicPartTakesNoPrivatePart", 188, 1640, 188, 0},
    {"LargerPublicPartIsCut", 240, 1640, 220, 0},
};

class CopyDevmodeTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyDevmodeTest, CopiesWhatTheSizesAllow) {
  const CopyCase& c = GetParam();
  std::vector<BYTE> src = Source(c.size, c.extra);
  DriverDevmode dst = Destination();
  CopyDevmodeChecked(&dst, reinterpret_cast<const DEVMODEW*>(src.data()));
  const BYTE* d = reinterpret_cast<const BYTE*>(&dst);
  EXPECT_EQ(dst.dm.dmSize, DRIVER_DEVMODE_PUBLIC) << "the record's own sizes stay";
  EXPECT_EQ(dst.dm.dmDriverExtra, DRIVER_DEVMODE_EXTRA);
  for (size_t i = 0; i < DRIVER_DEVMODE_PUBLIC; ++i) {
    // Skips the adjacent size fields, which must keep the destination's values and were checked
    // above.
    if (i >= offsetof(DEVMODEW, dmSize) && i < offsetof(DEVMODEW, dmDriverExtra) + 2) continue;
    ASSERT_EQ(d[i], i < c.publicBytes ? src[i] : 0xDD) << "public byte " << i;
  }
  // The source's private part starts at its own declared size, the destination's at 220.
  for (size_t i = 0; i < DRIVER_DEVMODE_EXTRA; ++i)
    ASSERT_EQ(d[DRIVER_DEVMODE_PUBLIC + i], i < c.privateBytes ? src[c.size + i] : 0xDD)
        << "private byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopyDevmodeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// n includes the terminator: "abcd" with n = 4 gives "abc", and n = 1 leaves room for the
// terminator only.
TEST(CopyBoundedTextTest, KeepsWithinTheBufferAndAlwaysEnds) {
  struct {
    const char16_t* source;
    size_t n;
    const char16_t* copied;
  } cases[] = {
      {u"abcdef", 4, u"abc"}, {u"abc", 4, u"abc"}, {u"abcd", 4, u"abc"}, {u"abc", 1, u""}, {u"", 4, u""}};
  for (auto& c : cases) {
    WCHAR buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(CopyBoundedText(buffer, c.source, c.n), buffer);
    EXPECT_EQ(std::u16string(buffer), c.copied);
    EXPECT_EQ(buffer[c.n], u'#') << "nothing written beyond n";
  }
  WCHAR untouched[4] = {u'x', u'y', 0, 0};
  // A null source returns null and leaves the buffer as it was.
  EXPECT_EQ(CopyBoundedText(untouched, nullptr, 4), nullptr);
  EXPECT_EQ(std::u16string(untouched), u"xy");
}

}  // namespace
