// Model data files read into the ModelRecord: overrides, built-in defaults,
// font substitutions, size limits and the country paper lists.
#include "driverdata/model_data.h"

#include <gtest/gtest.h>

#include "driverdata/common_tables.h"
#include "driverdata/model_cache.h"
#include "model_fixture.h"

namespace ddtest {
namespace {

class ModelParseTest : public ModelDataTest {
 protected:
  // LoadDriverData fills the table that FindModelRecord then searches, so the order matters.
  // TearDown frees that table, so the returned pointer must not outlive the test.
  const ModelRecord* Load(const char16_t* model) {
    LoadDriverData(model, nullptr, FALSE);
    return FindModelRecord(model);
  }
  // Writes a one-model data file pair and registers the model.
  void AddModel(const std::u16string& model, const std::string& def, const std::string& cus) {
    // The count goes up before it is used, so the first model gets X1D.INI and X1C.INI. The number
    // is written as one character, which gives usable names for models 1 to 9 of a test.
    ++models_;
    // The model's section in VRDX.DAT ties its name to its two files, so AddModel has to run
    // before Load for that model.
    WritePrivateProfileStringW(model.c_str(), u"DefaultFile",
                               (u"X" + std::u16string(1, char16_t('0' + models_)) + u"D.INI").c_str(),
                               DriverPath(u"VRDX.DAT").c_str());
    WritePrivateProfileStringW(model.c_str(), u"CustomFile",
                               (u"X" + std::u16string(1, char16_t('0' + models_)) + u"C.INI").c_str(),
                               DriverPath(u"VRDX.DAT").c_str());
    std::u16string n(1, char16_t('0' + models_));
    // An empty def or cus still leads to a WriteFile call, so a test for missing keys works with
    // an empty file and not with an absent one.
    WriteFile(root_, DriverPath(u"X" + n + u"D.INI"), def);
    WriteFile(root_, DriverPath(u"X" + n + u"C.INI"), cus);
  }
  int models_ = 0;
};

TEST_F(ModelParseTest, CustomFileOverridesAndDefaultsFillTheRest) {
  AddModel(
      u"Parse One",
      "[PRINTERINFO]\nwPPM=30\nwModelID=22\n[COPIES]\nUDCopies=5\n[LAYOUTTYPE]\nUDdwRegistColor=0xff00ff\n"
      "[ETC]\nUDBandWidth_Nup=255\n",
      "[PRINTERINFO]\nwPPM=40\n[COPIES]\nUDfCollate=1\n[LAYOUTTYPE]\nUDOverlapWidth=-20\n");
  const ModelRecord* r = Load(u"Parse One");
  ASSERT_NE(r, nullptr);
  // wPPM stands in both files and the CustomFile's 40 beats 30. wModelID is only in the
  // DefaultFile, so its 22 stays.
  EXPECT_EQ(r->cap.wPPM, 40);
  EXPECT_EQ(r->cap.wModelID, 22);
  // The second argument is a byte offset into the user defaults. The built-in value at 286 is 1,
  // so 5 can only come from the DefaultFile. In the same way 290 goes from 0 to 1 through the
  // CustomFile.
  EXPECT_EQ(UserDefaultShort(&r->defaults, 286), 5);
  EXPECT_EQ(UserDefaultShort(&r->defaults, 290), 1);
  EXPECT_EQ(UserDefaultLong(&r->defaults, 356), 0xFF00FF);
  EXPECT_EQ(UserDefaultShort(&r->defaults, 390), 255);
  // The sign of the text survives: the built-in 100 is replaced by -20.
  EXPECT_EQ(UserDefaultLong(&r->defaults, 364), -20);
  EXPECT_EQ(UserDefaultLong(&r->defaults, 336), -1);  // UDdwSignature built in
}

TEST_F(ModelParseTest, SpoolEmfIsStoredInverted) {
  AddModel(u"Spool Set", "[DETAILSETTING]\nUDSpoolEMF=0\n", "[DETAILSETTING]\nUDSpoolEMF=1\n");
  AddModel(u"Spool Default", "[DETAILSETTING]\nUDSpoolEMF=0\n", "");
  AddModel(u"Spool Two", "", "[DETAILSETTING]\nUDSpoolEMF=2\n");
  // The CustomFile's 1 is stored as 0. With an empty CustomFile the DefaultFile's 0 is stored as
  // 1. The third model shows that this is no plain logical not: 2 is stored as 1 as well, so among
  // these values only 1 gives 0.
  EXPECT_EQ(UserDefaultShort(&Load(u"Spool Set")->defaults, 430), 0);
  EXPECT_EQ(UserDefaultShort(&Load(u"Spool Default")->defaults, 430), 1);
  EXPECT_EQ(UserDefaultShort(&Load(u"Spool Two")->defaults, 430), 1);
}

TEST_F(ModelParseTest, FontSubstitutionsStopAtTheFirstMissingKey) {
  const ModelRecord* r = Load(kFont);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Str(r->aFontSubst[0].szTrueTypeFace), u"Arial");
  EXPECT_EQ(Str(r->aFontSubst[0].szDeviceFont), u"Kalto Sans");
  EXPECT_EQ(r->aFontSubst[0].sFlag, 1);
  EXPECT_EQ(Str(r->aFontSubst[1].szTrueTypeFace), u"Times New Roman");
  EXPECT_EQ(r->aFontSubst[1].sFlag, -1);
  // key 3 is missing in the DefaultFile (the CustomFile's does not count)
  EXPECT_EQ(r->aFontSubst[2].szTrueTypeFace[0], 0);
  // Key n fills element n - 1, so missing key 3 leaves element 2 empty. Element 3 is checked too,
  // because reading ends at the gap and does not step over it.
  EXPECT_EQ(r->aFontSubst[3].szTrueTypeFace[0], 0);
  // This is the size of the array and not the number of rows read. Only two rows are filled here,
  // so the end of the used rows shows in an empty szTrueTypeFace.
  EXPECT_EQ(r->nFontSubstSlots, 32);
  EXPECT_EQ(Str(r->cap.szAnotoFontName), u"Kalto Dots");
  EXPECT_EQ(r->cap.AnotoFontFontSize, 12);
  EXPECT_TRUE(r->cap.dwCapabilities & CAP_RESIDENT_FONT);
}

TEST_F(ModelParseTest, LongTextsAreCutToTheirSlots) {
  // 80 characters are longer than each of the slots tested below, so each text has to be cut and
  // still end in a zero.
  std::string longName(80, 'F');
  AddModel(u"Long Texts",
           "[WATERMARK]\nUDszFont=\"" + longName + "\"\n[SUBSTTABLE]\n1=\"" + longName + "\",\"" + longName +
               "\",0\n[PRINTERINFO]\nAnotoFontName=" + longName + "\n",
           "");
  const ModelRecord* r = Load(u"Long Texts");
  ASSERT_NE(r, nullptr);
  // The font slots hold 64 characters, so 63 are kept and the last place is left for the
  // terminator.
  EXPECT_EQ(Str(r->aFontSubst[0].szTrueTypeFace), std::u16string(63, u'F'));
  EXPECT_EQ(Str(r->aFontSubst[0].szDeviceFont), std::u16string(63, u'F'));
  EXPECT_EQ(Str(r->cap.szAnotoFontName), std::u16string(63, u'F'));
  // The watermark font starts at byte 486 of the user defaults and the next value at 552. That is
  // 66 bytes or 33 characters: 32 of text and the terminator.
  const WCHAR* font = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(&r->defaults) + 486);
  EXPECT_EQ(Str(font), std::u16string(32, u'F'));
}

TEST_F(ModelParseTest, CapabilityFlagsTakeCustomThenDefaultThenBuiltIn) {
  // Monochrome is Yes here but No in the CustomFile, which wins. ResidentFont=maybe is neither yes
  // nor no, so it counts as not given, and with no DefaultFile value the built-in one applies.
  AddModel(u"Flags", "[PRINTERINFO]\nDuplex=Yes\nJapan=No\nMonochrome=Yes\nHeiseFont=Yes\n",
           "[PRINTERINFO]\nMonochrome=No\nCollate=YES\nResidentFont=maybe\n");
  const ModelRecord* r = Load(u"Flags");
  // ResidentFont and FontSubstitution built in, Duplex, Collate; HeiseFont
  // needs a Japanese system.
  EXPECT_EQ(r->cap.dwCapabilities, 0x2u | 0x800u | 0x20u | 0x400u);
}

TEST_F(ModelParseTest, CountryChoosesTheInchOrMetricList) {
  // The locale has to be set before Load, since the country decides which list the record shows.
  SetUserLocale(0x0409);  // country 1
  const ModelRecord* us = Load(kLetter);
  ASSERT_NE(us, nullptr);
  // CustomFile PaperSize_inch "1,2" with the DefaultFile's PaperOrder_inch 1
  EXPECT_EQ(us->cap.nPapers, 2);
  EXPECT_EQ(us->cap.aPaperList[0], 1);
  EXPECT_EQ(us->cap.aPaperList[1], 2);
  EXPECT_EQ(us->cap.PaperOrder, 1);
  // The choice is made again each time the record is handed out.
  SetUserLocale(0x0407);  // country 49
  // No second LoadDriverData comes between the change of locale and this call, so the list 0, 3
  // comes from choosing again and not from reading the files again.
  const ModelCapabilityRecord* de = GetModelCapabilities(kLetter);
  ASSERT_NE(de, nullptr);
  EXPECT_EQ(de->nPapers, 2);
  EXPECT_EQ(de->aPaperList[0], 0);
  EXPECT_EQ(de->aPaperList[1], 3);
  EXPECT_EQ(de->PaperOrder, 0);
}

TEST_F(ModelParseTest, JapaneseModelKeepsItsOwnPaperList) {
  // Country 1 would pick the inch list for the Letter model. Here the four papers of the model's
  // own list must remain, with their order.
  SetUserLocale(0x0409);
  const ModelRecord* r = Load(kA3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->cap.nPapers, 4);
  EXPECT_EQ(r->cap.PaperOrder, 2);
  EXPECT_EQ(r->cap.aPaperList[3], 6);
}

TEST_F(ModelParseTest, EmptyListsFollowTheirCountRules) {
  // A blank PaperSize still gives one entry, 0, while a blank PaperType gives none. The comma
  // after Source=4 does not add a second entry.
  AddModel(u"Empty Lists", "[PRINTERINFO]\nPaperSize=\" \"\nPaperType=\" \"\nSource=4,\n", "");
  const ModelRecord* r = Load(u"Empty Lists");
  EXPECT_EQ(r->cap.nPapers, 1);
  EXPECT_EQ(r->cap.aPaperList[0], 0);
  EXPECT_EQ(r->cap.nPaperTypes, 0);
  EXPECT_EQ(r->cap.nSources, 1);
  EXPECT_EQ(r->cap.aSourceList[0], 4);
}

TEST_F(ModelParseTest, SizeLimitsAndMasksComeFromTheModelFiles) {
  const ModelRecord* r = Load(kA3);
  const SizeLimitRecord& fin = r->aSizeLimits[SIZE_LIMIT_FINISHER_PORTRAIT];
  EXPECT_EQ(fin.maxWidth, 2970);
  EXPECT_EQ(fin.maxLength, 4318);
  EXPECT_EQ(fin.minWidth, 1000);
  const SizeLimitRecord& free = r->aSizeLimits[SIZE_LIMIT_FREE_SIZE_PORTRAIT];
  EXPECT_EQ(free.maxLength, 4200);  // the CustomFile's
  EXPECT_EQ(free.minWidth, 900);
  EXPECT_EQ(r->adwPaperMasks[0], 0x301FFu);
  // The mask joins several words: 0x11000000 is what EJS2_L__P_ gives, 0x40000 is the U of a FIN
  // word, and 0x81 are two tray bits.
  EXPECT_EQ(r->adwPaperMasks[3], 0x11040081u);
  EXPECT_EQ(r->aMediaTypes[0].dwOptionMask, 0x201u);
  // The cast to WORD compares the bits without a sign. 0x303 is the value of PUNCH.23_ +
  // TRAY.12___ in the grammar tests.
  EXPECT_EQ(WORD(r->cap.wFinisherType), 0x303);
}

TEST_F(ModelParseTest, OutOfRangeListEntriesAndOrdersAreBroughtIntoTheTables) {
  AddModel(
      u"Wild",
      "[PRINTERINFO]\nPaperSize=0,99,-3\nPaperOrder=7\nSource=0,40\nSourceOrder=9\nQualityType=3,12,-7,1\n",
      "");
  const ModelRecord* r = Load(u"Wild");
  ASSERT_NE(r, nullptr);
  // Bad entries keep their place in the list and are not dropped. Papers 99 and -3 and source 40
  // become 0, but bad quality types become -1. PaperOrder 7 lies past a list of three and goes
  // back to 0, as SourceOrder 9 does.
  EXPECT_EQ(r->cap.aPaperList[1], 0);
  EXPECT_EQ(r->cap.aPaperList[2], 0);
  EXPECT_EQ(r->cap.PaperOrder, 0);
  EXPECT_EQ(r->cap.aSourceList[1], 0);
  EXPECT_EQ(r->cap.SourceOrder, 0);
  EXPECT_EQ(r->cap.aQualityType[1], -1);
  EXPECT_EQ(r->cap.aQualityType[2], -1);
  EXPECT_TRUE(ValidateModelRecord(r));
}

}  // namespace
}  // namespace ddtest
