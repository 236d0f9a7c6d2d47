// The value grammars of the model data files.
#include <gtest/gtest.h>

#include <string>

#include "driverdata/model_data.h"

namespace {

struct YesNoCase {
  const char16_t* text;
  int expected;
};

// The answer has three values: 1 for yes, 0 for no and 2 for neither, which lets a reader of flags
// go on to the next source. The word must end where the letters and digits end, so "No;" counts
// but "Yes2" does not.
TEST(ModelGrammarTest, YesNoReadsWholeWordsInAnyCase) {
  const YesNoCase cases[] = {
      {u"Yes", 1},   {u"YES", 1},  {u"yes", 1},  {u"  yes ; note", 1}, {u"No", 0},    {u"no", 0}, {u"NO", 0},
      {u"Y", 2},     {u"Nope", 2}, {u"", 2},     {u"maybe", 2},        {u"; Yes", 2}, {u"1", 2},  {u"No;", 0},
      {u"no, x", 0}, {u"Yess", 2}, {u"Yes2", 2},
  };
  for (const YesNoCase& c : cases) EXPECT_EQ(ParseYesNo(c.text), c.expected) << std::u16string(c.text).size();
}

struct MaskCase {
  const char16_t* text;
  DWORD expected;
};

// A bad letter in a TRAY, STK or FIN word turns on a group of bits and keeps what else was read:
// TRAY.1X345AMPD_ is 0xFF plus 0x100 for the D. A bad EJS word is different, as it sets the whole
// mask to 0x5F000000 and the 0x1 of an earlier TRAY.1 is lost.
TEST(ModelGrammarTest, OptionMaskReadsEveryWordPositionByPosition) {
  const MaskCase cases[] = {
      {u"TRAY.1_3__A_P__", 0x99},
      {u"TRAY.1X345AMPD_", 0x1FF},  // malformed: also 0xFF
      {u"TRAY.12345AMPD_ + STK.UD", 0x301FF},
      {u"tray.12345ampdf", 0x3FF},
      {u"TRAY._________F", 0x200},
      {u"STK.U_", 0x10000},
      {u"STK.X_", 0x30000},
      {u"FIN._D", 0x80000},
      {u"FIN.?D", 0xC0000},
      {u"EJS2_L__P_", 0x11000000},
      {u"EJS23L23PS", 0x5F000000},
      {u"TRAY.1_________ + EJS2_X__P_", 0x5F000000},  // a bad EJS word replaces earlier bits
      {u"EJS2_L__P_ + EJS2__L_P_", 0x5F000000},       // no underscore where the L stands
      {u"TRAY.12345AMPD_ + STK.UD + FIN.UD + EJS23L23PS", 0x5F0F01FF},
      {u"TRAY.1_________, STK.UD", 0x1},  // a comma ends the text
      {u"TRAY.1_________; STK.UD", 0x1},
      {u"", 0},
  };
  for (const MaskCase& c : cases)
    EXPECT_EQ(ParseOptionMask(c.text), c.expected)
        << "mask of " << std::string(c.text, c.text + std::u16string(c.text).size());
}

TEST(ModelGrammarTest, FinisherMaskReadsPunchAndTrayWords) {
  // PUNCH uses the low byte and TRAY the high one. A bad PUNCH word gives 1, so the 4 in PUNCH.2X4
  // is not added. A bad TRAY word adds bits: 0x100 for tray 1, 0x1A00 for the error and 0x1 for
  // the punch make 0x1B01.
  const MaskCase cases[] = {
      {u"PUNCH.2__ + TRAY._2_45", 0x1A01},
      {u"PUNCH.23_ + TRAY.12___", 0x303},
      {u"PUNCH.__4", 0x4},
      {u"PUNCH.2X4", 0x1},                  // malformed: the mask becomes 1
      {u"TRAY.1_X__ + PUNCH.2__", 0x1B01},  // malformed tray word: also 0x1A00
      {u"", 0},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(WORD(ParseFinisherMask(c.text)), c.expected);
}

}  // namespace
