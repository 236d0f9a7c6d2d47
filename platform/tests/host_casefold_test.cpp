// The case folding of names: invariant upper case, one UTF-16 unit at a time.
#include <gtest/gtest.h>

#include "platform/internal/host.h"

namespace {

// A row whose two members are equal says that the unit must come back unchanged, as for the digit
// u'0' or the lone surrogate 0xD800.
struct FoldPair {
  char16_t from, to;
};

// Lower/upper pairs of the scripts' case tables, and units without case.
const FoldPair kFolds[] = {
    {u'a', u'A'},     {u'z', u'Z'},     {u'A', u'A'},     {u'0', u'0'},     {u'[', u'['},
    {0x00E0, 0x00C0}, {0x00FE, 0x00DE}, {0x00FF, 0x0178}, {0x00F7, 0x00F7}, {0x00DF, 0x00DF},
    {0x00B5, 0x039C}, {0x0101, 0x0100}, {0x0142, 0x0141}, {0x0148, 0x0147}, {0x017E, 0x017D},
    {0x0131, 0x0131}, {0x01C6, 0x01C4}, {0x01CE, 0x01CD}, {0x03B1, 0x0391}, {0x03C2, 0x03A3},
    {0x03C9, 0x03A9}, {0x03AC, 0x0386}, {0x03AF, 0x038A}, {0x03CC, 0x038C}, {0x03CE, 0x038F},
    {0x0430, 0x0410}, {0x044F, 0x042F}, {0x0451, 0x0401}, {0x045F, 0x040F}, {0x0463, 0x0462},
    {0x04C2, 0x04C1}, {0x04CF, 0x04C0}, {0x04D1, 0x04D0}, {0x0561, 0x0531}, {0x1E03, 0x1E02},
    {0xFF41, 0xFF21}, {0xD800, 0xD800}, {0x4E00, 0x4E00},
};

TEST(HostCaseFoldTest, FoldsEachUnitToItsUpperCase) {
  for (const FoldPair& f : kFolds) {
    // The casts to int make a failure print numbers instead of characters.
    EXPECT_EQ(int(plat::FoldCase(f.from)), int(f.to)) << std::hex << int(f.from);
    // Folding a folded unit must change nothing: 0x00FF gives 0x0178, and 0x0178 must then give
    // itself.
    EXPECT_EQ(int(plat::FoldCase(f.to)), int(f.to)) << "upper case stays: " << std::hex << int(f.to);
  }
}

TEST(HostCaseFoldTest, ComparesFoldedNames) {
  EXPECT_TRUE(plat::EqualsNoCase(u"Überschrift", u"üBERSCHRIFT"));
  // The narrow strings hold Cyrillic as multi-byte UTF-8, so folding single bytes of A..Z would
  // not make them equal.
  EXPECT_TRUE(plat::EqualsNoCase8("Принтер.ini", "ПРИНТЕР.INI"));
  EXPECT_FALSE(plat::EqualsNoCase(u"Ä", u"A"));
  EXPECT_FALSE(plat::EqualsNoCase(u"ab", u"abc"));
  EXPECT_EQ(plat::CompareNoCase(u"äb", u"ÄB"), 0);
  // Unfolded, u'a' (0x61) would sort after u'B' (0x42); folded, 0x41 comes before 0x42.
  EXPECT_LT(plat::CompareNoCase(u"a", u"B"), 0);
  // When one folded name is a prefix of the other, the shorter sorts first.
  EXPECT_LT(plat::CompareNoCase(u"ab", u"ABC"), 0);
  EXPECT_GT(plat::CompareNoCase(u"Ω", u"z"), 0);
}

}  // namespace
