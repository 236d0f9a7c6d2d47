// Watermark records: the settings-file line, its clamps and commas, the key
// rule, the store of edits, the load order of the list, the saved section
// and the DEVMODE bytes of a chosen watermark.
#include "ui_pages/watermark_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devmode_bytes.h"
#include "driverdata/model_data.h"
#include "platform/internal/gdi_ui_host.h"
#include "settings_fixture.h"

namespace {

using settingstest::SettingsTest;

// The tests follow a watermark from its line in the settings file to a record, from there into the
// context's list, and on to the file or the DEVMODE. Parse and Format wrap the two line functions
// and need no context. The list tests write a section, load it with LoadWatermarkList, change it
// through StoreWatermarkRecord and read the result from copies of the records. The list starts
// with an entry with an empty key that stands for no watermark, so stored watermarks begin at
// index 1.
constexpr char16_t kTopSecret[] = u"72,45,255,0,0,400,0,0,Arial,,TOP SECRET,,,3,0,0";
constexpr char16_t kSection[] = u"Watermark";

// The record is handed over without being set first, so the tests depend on ParseWatermarkValue to
// fill it, also for fields that the line lacks.
WatermarkRecord Parse(const std::u16string& line) {
  WatermarkRecord r;
  ParseWatermarkValue(line.c_str(), &r);
  return r;
}

std::u16string Format(const WatermarkRecord& r) {
  WCHAR out[WATERMARK_VALUE_CCH];
  FormatWatermarkValue(&r, out, WATERMARK_VALUE_CCH);
  return out;
}

TEST(WatermarkLineTest, TheExampleLineReadsIntoItsFieldsAndWritesBackByteForByte) {
  // In line order: size, angle, colour, two offsets, weight, italic, character set, face, an empty
  // field, text, two empty fields, base position, frame and job-information flags. The colour is
  // one decimal COLORREF, so 255 is pure red.
  WatermarkRecord r = Parse(kTopSecret);
  EXPECT_EQ(r.size, 72);
  EXPECT_EQ(r.angle, 45);
  EXPECT_EQ(r.color, 0x0000FFu);
  EXPECT_EQ(r.offsetX, 0);
  EXPECT_EQ(r.offsetY, 0);
  EXPECT_EQ(r.weight, 400);
  EXPECT_EQ(r.italic, 0);
  EXPECT_EQ(r.charSet, 0);
  EXPECT_EQ(std::u16string(r.faceName), u"Arial");
  EXPECT_EQ(std::u16string(r.text), u"TOP SECRET");
  EXPECT_EQ(r.basePos, 3);
  EXPECT_EQ(r.trim, 0);
  EXPECT_EQ(r.jobInfoFlags, 0) << "an ordinary record";
  EXPECT_EQ(r.key[0], 0) << "the key is the caller's";
  EXPECT_EQ(Format(r), kTopSecret);
}

// One field out of range per line; every other field as in the example.
TEST(WatermarkLineTest, OutOfRangeNumbersAreClampedOnLoad) {
  struct Case {
    const char* name;
    const char16_t* line;
    // The getters capture nothing, so they convert to plain function pointers. They widen to long
    // long so that signed and unsigned fields compare with one expected type.
    long long (*get)(const WatermarkRecord&);
    long long expected;
  };
  auto size = [](const WatermarkRecord& r) { return (long long)r.size; };
  auto angle = [](const WatermarkRecord& r) { return (long long)r.angle; };
  auto color = [](const WatermarkRecord& r) { return (long long)r.color; };
  auto offX = [](const WatermarkRecord& r) { return (long long)r.offsetX; };
  auto offY = [](const WatermarkRecord& r) { return (long long)r.offsetY; };
  auto italic = [](const WatermarkRecord& r) { return (long long)r.italic; };
  auto charSet = [](const WatermarkRecord& r) { return (long long)r.charSet; };
  auto basePos = [](const WatermarkRecord& r) { return (long long)r.basePos; };
  auto trim = [](const WatermarkRecord& r) { return (long long)r.trim; };
  const Case cases[] = {
      {"size 0 gives 1", u"0,45,255,0,0,400,0,0,Arial,,T,,,3,0,0", size, 1},
      {"size 1 stays", u"1,45,255,0,0,400,0,0,Arial,,T,,,3,0,0", size, 1},
      {"size 600 stays", u"600,45,255,0,0,400,0,0,Arial,,T,,,3,0,0", size, 600},
      {"size 700 gives 600", u"700,45,255,0,0,400,0,0,Arial,,T,,,3,0,0", size, 600},
      {"negative size is large unsigned", u"-5,45,255,0,0,400,0,0,Arial,,T,,,3,0,0", size, 600},
      {"angle -200 gives -180", u"72,-200,255,0,0,400,0,0,Arial,,T,,,3,0,0", angle, -180},
      {"angle 181 gives 180", u"72,181,255,0,0,400,0,0,Arial,,T,,,3,0,0", angle, 180},
      {"colour -1 gives white", u"72,45,-1,0,0,400,0,0,Arial,,T,,,3,0,0", color, 0xFFFFFF},
      {"colour 0x1000000 gives white", u"72,45,16777216,0,0,400,0,0,Arial,,T,,,3,0,0", color, 0xFFFFFF},
      {"offset 5000 gives 1000", u"72,45,255,5000,0,400,0,0,Arial,,T,,,3,0,0", offX, 1000},
      {"offset -5000 gives -1000", u"72,45,255,0,-5000,400,0,0,Arial,,T,,,3,0,0", offY, -1000},
      {"italic keeps its low byte", u"72,45,255,0,0,400,257,0,Arial,,T,,,3,0,0", italic, 1},
      {"character set keeps its low byte", u"72,45,255,0,0,400,0,384,Arial,,T,,,3,0,0", charSet, 128},
      {"base position 9 gives 7", u"72,45,255,0,0,400,0,0,Arial,,T,,,9,0,0", basePos, 7},
      {"base position -1 gives 0", u"72,45,255,0,0,400,0,0,Arial,,T,,,-1,0,0", basePos, 0},
      {"frame 4 gives 3", u"72,45,255,0,0,400,0,0,Arial,,T,,,3,4,0", trim, 3},
      {"frame -2 gives 0", u"72,45,255,0,0,400,0,0,Arial,,T,,,3,-2,0", trim, 0},
      {"blanks and sign before digits", u"  +72,45,255,0,0,400,0,0,Arial,,T,,,3,0,0", size, 72},
  };
  // Numbers are limited in the type of their field. Size -5 becomes a large unsigned value and
  // ends at 600, not 1, and colour -1 likewise ends at white. Italic and character set are not
  // limited but cut to a byte: 257 is 0x101 and gives 1, 384 is 0x180 and gives 128.
  for (const Case& c : cases) EXPECT_EQ(c.get(Parse(c.line)), c.expected) << c.name;
}

TEST(WatermarkLineTest, CommasInsideTheTextLeaveTheFieldsBehindItInPlace) {
  // The text has no quoting, so its ends are found from both sides: it starts behind the tenth
  // comma and stops at the fifth comma from the end. Here that leaves "TOP, SECRET", with 5, 2 and
  // 0 still in their fields.
  WatermarkRecord r = Parse(u"72,45,255,0,0,400,0,0,Arial,,TOP, SECRET,,,5,2,0");
  EXPECT_EQ(std::u16string(r.faceName), u"Arial");
  EXPECT_EQ(std::u16string(r.text), u"TOP, SECRET");
  EXPECT_EQ(r.basePos, 5);
  EXPECT_EQ(r.trim, 2);

  // Every awkward text survives a write and a read.
  const char16_t* texts[] = {u"A,B", u",lead", u"trail,", u"a,,b", u",,,", u""};
  for (const char16_t* text : texts) {
    WatermarkRecord w = Parse(kTopSecret);
    // The copy below brings no terminator, so the whole array is zeroed first. Otherwise "A,B"
    // would be followed by the rest of "TOP SECRET".
    std::fill(std::begin(w.text), std::end(w.text), 0);
    std::u16string t = text;
    std::copy(t.begin(), t.end(), w.text);
    // Position, frame and flags differ from the example's 3, 0 and 0, so a value shifted by the
    // text's commas would show.
    w.basePos = 6;
    w.trim = 1;
    w.jobInfoFlags = 0x1003;
    WatermarkRecord back = Parse(Format(w));
    EXPECT_EQ(std::u16string(back.text), t);
    EXPECT_EQ(std::u16string(back.faceName), u"Arial");
    EXPECT_EQ(back.basePos, 6);
    EXPECT_EQ(back.trim, 1);
    EXPECT_EQ(back.jobInfoFlags, 0x1003);
  }
}

// The face is a field like any other: it ends at its comma, and so does the
// empty field behind it. Every line then writes a value that reads back as
// the same record.
TEST(WatermarkLineTest, TheFaceEndsAtItsCommaSoEveryLineReadsBackAsItWasRead) {
  const std::u16string thirtyA(30, u'A');
  struct Case {
    const char* name;
    std::u16string line;
    std::u16string face, text;
  } cases[] = {
      // The settings-records fuzz input: the face once ran to the first ",,"
      // and, cut to 31 characters, ended in a comma.
      {"FaceOfThirtyAThenAField", u"72,45,255,0,0,400,0,0," + thirtyA + u",B,,TEXT,,,3,0,0", thirtyA, u",TEXT"},
      // " Bold" is the field behind the face, and the text starts behind it.
      {"CommaInsideTheFace", u"72,45,255,0,0,400,0,0,Brand, Bold,,DRAFT,,,3,1,0", u"Brand", u",DRAFT"},
      {"EmptyFace", u"72,45,255,0,0,400,0,0,,,DRAFT,,,3,1,0", u"", u"DRAFT"},
      {"TextOfCommasOnly", u"72,45,255,0,0,400,0,0,Arial,,,,,,,3,1,0", u"Arial", u",,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatermarkRecord first = Parse(c.line);
    EXPECT_EQ(std::u16string(first.faceName), c.face);
    EXPECT_EQ(std::u16string(first.text), c.text);
    EXPECT_EQ(first.basePos, 3);
    WatermarkRecord again = Parse(Format(first));
    // Compares all bytes, including the unused tails of the face and text arrays, so leftovers
    // behind a terminator would fail even when the strings are equal.
    EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);
  }

  // A face held with a comma is written up to it, as it will be read.
  WatermarkRecord held = Parse(kTopSecret);
  const std::u16string face = u"Brand, Bold";
  std::copy(face.begin(), face.end() + 1, held.faceName);
  // Written in full, " Bold" would fill the field behind the face, and the text would read back
  // with a comma in front. Cutting at the comma keeps the text intact at the cost of the face's
  // second half.
  EXPECT_EQ(Format(held), u"72,45,255,0,0,400,0,0,Brand,,TOP SECRET,,,3,0,0");
}

TEST(WatermarkLineTest, AShortLineReadsMissingFieldsAsZeroAndLongTextsAreCut) {
  WatermarkRecord r = Parse(u"72,45");
  EXPECT_EQ(r.size, 72);
  EXPECT_EQ(r.angle, 45);
  EXPECT_EQ(r.color, 0u);
  EXPECT_EQ(r.faceName[0], 0);
  EXPECT_EQ(r.text[0], 0);
  EXPECT_EQ(r.basePos, 0);

  std::u16string longText(100, u'x'), longFace(50, u'f');
  WatermarkRecord cut = Parse(u"72,45,255,0,0,400,0,0," + longFace + u",," + longText + u",,,3,0,0");
  // Face and text keep 31 and 63 characters, which leaves one place for the terminator. The base
  // position is still read correctly, so the cut text does not disturb the fields behind it.
  EXPECT_EQ(std::u16string(cut.faceName), longFace.substr(0, 31));
  EXPECT_EQ(std::u16string(cut.text), longText.substr(0, 63));
  EXPECT_EQ(cut.basePos, 3);
}

TEST(WatermarkLineTest, NextCommaFieldStopsAtACommaAndCutsAt256) {
  // The first field is longer than the buffer holds. The call returns 256 characters but moves the
  // cursor past all 300 and their comma, so the next call gives "b" and not the remaining 44. At
  // the end of the string it gives an empty field.
  std::u16string value = std::u16string(300, u'a') + u",b";
  LPCWSTR cursor = value.c_str();
  WCHAR field[WATERMARK_FIELD_CCH + 1];
  EXPECT_EQ(std::u16string(NextCommaField(&cursor, field)), std::u16string(256, u'a'));
  EXPECT_EQ(std::u16string(NextCommaField(&cursor, field)), u"b");
  EXPECT_EQ(std::u16string(NextCommaField(&cursor, field)), u"");
}

class WatermarkListTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    if (HasFatalFailure()) return;
    ClearSection(kSection);
    // Starts as a model without a job-information watermark; tests that need one set the value to
    // 1 before loading.
    SetUd16(UD_JobInfo, 0);
  }
  void TearDown() override {
    // The list hangs on the base fixture's context, so it is freed before the base TearDown. Both
    // pointers are checked because a test may stop before either is there.
    if (ctx_ && ctx_->watermarkList) ClearHandleList(ctx_->watermarkList);
    SettingsTest::TearDown();
  }

  // Returns copies in list order, which stay usable after the list is changed or freed. Editing
  // one does not touch the list; an edit has to go through StoreWatermarkRecord.
  std::vector<WatermarkRecord> Records() {
    std::vector<WatermarkRecord> out;
    for (HGLOBAL h = ctx_->watermarkList->first; h;) {
      auto* e = static_cast<WatermarkElement*>(GlobalLock(h));
      out.push_back(e->record);
      // The link is copied while the block is locked, because the element's pointer must not be
      // used after GlobalUnlock.
      HGLOBAL next = e->links.next;
      GlobalUnlock(h);
      h = next;
    }
    return out;
  }
  std::vector<std::u16string> Keys() {
    std::vector<std::u16string> keys;
    for (const WatermarkRecord& r : Records()) keys.push_back(r.key);
    return keys;
  }
  // The key stays empty, as Parse leaves it, which makes StoreWatermarkRecord treat the record as
  // a new watermark. The text must be shorter than the record's array, as nothing here cuts it.
  WatermarkRecord WithText(const std::u16string& text) {
    WatermarkRecord r = Parse(kTopSecret);
    std::fill(std::begin(r.text), std::end(r.text), 0);
    std::copy(text.begin(), text.end(), r.text);
    return r;
  }
};

TEST_F(WatermarkListTest, AnEmptySectionGivesTheNoWatermarkEntryAloneAndSavesNothing) {
  ASSERT_EQ(LoadWatermarkList(ctx_), 0);
  std::vector<WatermarkRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].key[0], 0);
  // The entry takes the model's defaults: face, size, angle and colour keys.
  EXPECT_EQ(std::u16string(records[0].faceName), u"Arial");
  EXPECT_EQ(records[0].size, WORD(UserDefaultShort(ud_, UD_wFontSize)));
  EXPECT_EQ(records[0].color, DWORD(UserDefaultLong(ud_, UD_dwColor)));
  SaveWatermarkList(ctx_);
  WCHAR keys[64] = {};
  // With a null key name the call lists the names of all keys in the section, so a length of 0
  // means that the entry without a key was not written.
  EXPECT_EQ(GetPrivateProfileStringW(kSection, nullptr, u"", keys, 64, SettingsFilePath), 0u);
}

TEST_F(WatermarkListTest, KeysAreTheSumOfTheTextAndStepOnWhileTaken) {
  ASSERT_EQ(LoadWatermarkList(ctx_), 0);
  WatermarkRecord r = WithText(u"TOP SECRET");
  EXPECT_EQ(StoreWatermarkRecord(ctx_, &r), 1);
  // The same record again is not an edit of the first one, since its key is empty. Sum 729 is
  // taken by now, so the new entry gets 730.
  EXPECT_EQ(StoreWatermarkRecord(ctx_, &r), 1);
  // "TOP SECRET" sums to 729; "TOP SECREU" to 730, so its key steps to 731.
  WatermarkRecord next = WithText(u"TOP SECREU");
  EXPECT_EQ(StoreWatermarkRecord(ctx_, &next), 1);
  EXPECT_EQ(Keys(), (std::vector<std::u16string>{u"", u"W0000729", u"W0000730", u"W0000731"}));
}

TEST_F(WatermarkListTest, StoringAnEditChangesTheListOnlyWhenAFieldDiffers) {
  PutIni(kSection, u"W0000729", kTopSecret);
  ASSERT_EQ(LoadWatermarkList(ctx_), 0);
  // This copy carries the key W0000729, by which the store finds the entry to compare and change.
  WatermarkRecord r = Records()[1];
  EXPECT_EQ(StoreWatermarkRecord(ctx_, &r), 0) << "unchanged";
  WatermarkRecord caseOnly = r;
  caseOnly.text[0] = u't';
  caseOnly.faceName[0] = u'a';
  EXPECT_EQ(StoreWatermarkRecord(ctx_, &caseOnly), 0) << "texts compare without case";
  // The copy with small letters counted as equal, so the list keeps its own spelling.
  EXPECT_EQ(Records()[1].text[0], u'T');
  WatermarkRecord bigger = r;
  bigger.size = 96;
  EXPECT_EQ(StoreWatermarkRecord(ctx_, &bigger), 1);
  EXPECT_EQ(Records()[1].size, 96);
  WatermarkRecord unknown = r;
  std::u16string key = u"W9999999";
  std::copy(key.begin(), key.end() + 1, unknown.key);
  // A key that is not in the list is neither changed nor added; only an empty key makes a new
  // entry.
  EXPECT_EQ(StoreWatermarkRecord(ctx_, &unknown), 0);
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(WatermarkListTest, RecordsLoadInSectionOrderAndSaveBackUnchanged) {
  PutIni(kSection, u"W0000729", kTopSecret);
  PutIni(kSection, u"W0000336", u"48,0,12632256,0,0,700,1,0,Arial,,DRAFT,,,7,2,0");
  ASSERT_EQ(LoadWatermarkList(ctx_), 0);
  // The order is that of the section, not of the numbers. Keys are taken from the file as they
  // are: "DRAFT" sums to 369, yet its record keeps W0000336.
  EXPECT_EQ(Keys(), (std::vector<std::u16string>{u"", u"W0000729", u"W0000336"}));
  SaveWatermarkList(ctx_);
  EXPECT_EQ(Ini(kSection, u"W0000729"), kTopSecret);
  EXPECT_EQ(Ini(kSection, u"W0000336"), u"48,0,12632256,0,0,700,1,0,Arial,,DRAFT,,,7,2,0");
}

TEST_F(WatermarkListTest, OnlySixteenKeysAreRead) {
  for (int i = 0; i < 18; ++i) {
    // Two digits are appended to a fixed start: 12 gives W0000112. The eighteen keys run from
    // W0000100 to W0000117.
    std::u16string key = u"W00001" + std::u16string(1, char16_t(u'0' + i / 10)) + char16_t(u'0' + i % 10);
    PutIni(kSection, key, kTopSecret);
  }
  ASSERT_EQ(LoadWatermarkList(ctx_), 0);
  std::vector<std::u16string> keys = Keys();
  // Sixteen keys and the entry for no watermark make 17, so the last one read is W0000115 and the
  // two behind it are left out.
  ASSERT_EQ(keys.size(), 17u);
  EXPECT_EQ(keys[16], u"W0000115");
}

// Sixteen watermarks of the user on a model with a job-information
// watermark: the model's record is saved as a seventeenth key, and every
// load and save after that keeps all seventeen.
TEST_F(WatermarkListTest, TheJobInformationRecordPushesNoWatermarkOut) {
  SetUd16(UD_JobInfo, 1);
  std::vector<std::u16string> ordinary;
  for (int i = 0; i < 16; ++i) {
    std::u16string key = u"W00001" + std::u16string(1, char16_t(u'0' + i / 10)) + char16_t(u'0' + i % 10);
    PutIni(kSection, key, kTopSecret);
    ordinary.push_back(key);
  }
  std::vector<std::u16string> want = {u"", u"W0001473"};
  want.insert(want.end(), ordinary.begin(), ordinary.end());
  // The first round finds sixteen keys and has the model's record built. The later rounds read the
  // file that the round before saved, now with seventeen keys, where a plain limit of sixteen
  // would lose one.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (ctx_->watermarkList) ClearHandleList(ctx_->watermarkList);
    ASSERT_EQ(LoadWatermarkList(ctx_), 0);
    EXPECT_EQ(Keys(), want);
    SaveWatermarkList(ctx_);
  }
  for (const std::u16string& key : ordinary) EXPECT_EQ(Ini(kSection, key), kTopSecret);
}

TEST_F(WatermarkListTest, AJobInformationRecordIsDroppedUnlessTheModelHasOne) {
  PutIni(kSection, u"W0000729", kTopSecret);
  // The last field, 4103, is 0x1007. These flags mark the record as job information; its text
  // alone does not.
  PutIni(kSection, u"W0000500", u"50,45,255,0,0,400,0,0,Arial,,Job Information,,,3,0,4103");
  ASSERT_EQ(LoadWatermarkList(ctx_), 0);
  EXPECT_EQ(Keys(), (std::vector<std::u16string>{u"", u"W0000729"}));

  SetUd16(UD_JobInfo, 1);
  // Nothing was saved after the first load, so the section still holds both records and only the
  // model's setting has changed.
  ClearHandleList(ctx_->watermarkList);
  ASSERT_EQ(LoadWatermarkList(ctx_), 0);
  EXPECT_EQ(Keys(), (std::vector<std::u16string>{u"", u"W0000500", u"W0000729"}))
      << "the model's job-information record moves to the front, behind the no-watermark entry";
}

TEST_F(WatermarkListTest, AModelWithJobInformationGetsItsRecordBuiltWhenTheFileHasNone) {
  SetUd16(UD_JobInfo, 1);
  PutIni(kSection, u"W0000729", kTopSecret);
  ASSERT_EQ(LoadWatermarkList(ctx_), 0);
  std::vector<WatermarkRecord> records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].key[0], 0);
  // "Job Information" sums to 1473.
  EXPECT_EQ(std::u16string(records[1].key), u"W0001473");
  EXPECT_EQ(std::u16string(records[1].text), u"Job Information");
  EXPECT_EQ(records[1].size, 50);
  // The same flags as 4103 in a settings line, so once saved, the built record is recognised when
  // it is loaded again.
  EXPECT_EQ(records[1].jobInfoFlags, 0x1007);
  EXPECT_EQ(std::u16string(records[2].key), u"W0000729");
}

TEST_F(WatermarkListTest, WithTheJobInformationAddOnInstalledTheModelsRecordIsNeitherKeptNorBuilt) {
  SetUd16(UD_JobInfo, 1);
  const std::u16string cap = DriverFile(u"zbtest.cap");
  // The add-on needs both parts: its name in the model's file and the named file in the driver's
  // directory. With only the name set it does not count as present.
  ASSERT_TRUE(WritePrivateProfileStringW(u"KC1", u"JobInfoWMK", u"JIWMK.DLL", cap.c_str()));
  EXPECT_FALSE(JobInfoAddOnPresent(ctx_)) << "named, but the file is missing";
  const std::u16string addOn = DriverFile(u"JIWMK.DLL");
  // An empty file is enough, because the check asks only whether it exists.
  HANDLE h =
      CreateFileW(addOn.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_TRUE(JobInfoAddOnPresent(ctx_));

  PutIni(kSection, u"W0000500", u"50,45,255,0,0,400,0,0,Arial,,Job Information,,,3,0,4103");
  PutIni(kSection, u"W0000729", kTopSecret);
  ASSERT_EQ(LoadWatermarkList(ctx_), 0);
  // The stored W0000500 is dropped although the model has job information, and no W0001473 is
  // built in its place.
  EXPECT_EQ(Keys(), (std::vector<std::u16string>{u"", u"W0000729"}));
}

TEST_F(WatermarkListTest, TheDefaultsTakeTheCharacterSetOfTheLastFontOfTheFace) {
  // Arial is listed three times with different character sets, so the result tells which one was
  // taken: 204, the last.
  plat::gdi::SetFontFamilies({{u"Arial", ANSI_CHARSET}, {u"Courier", 2}, {u"Arial", 161}, {u"Arial", 204}});
  WatermarkRecord r;
  SetWatermarkDefaults(nullptr, ctx_, &r);
  EXPECT_EQ(std::u16string(r.faceName), u"Arial");
  EXPECT_EQ(r.charSet, 204);
  EXPECT_EQ(r.key[0], 0);
  EXPECT_EQ(r.text[0], 0);
  EXPECT_EQ(r.jobInfoFlags, 0);
  plat::gdi::SetFontFamilies({{u"Courier", 2}});
  SetWatermarkDefaults(nullptr, ctx_, &r);
  EXPECT_EQ(r.charSet, DEFAULT_CHARSET) << "a face no font has";
  // The families are set through a free function and not through the fixture, so they are emptied
  // again for the tests that follow.
  plat::gdi::SetFontFamilies({});
}

TEST_F(WatermarkListTest, TheChosenWatermarkLandsInTheDevmodeFieldsTheRendererReads) {
  BYTE* dm = reinterpret_cast<BYTE*>(Dm());
  // The pattern shows which bytes are written: unused characters inside a text field must become
  // 0, and gaps between fields must stay 0xAA.
  std::fill(dm + 474, dm + 798, BYTE(0xAA));
  pagestest::PutI16(Dm(), WMDM_FLAGS, 0x3);
  // ApplyWatermarkToDevmode gets only the context and reads this working record, so the reference
  // fills its input in place.
  WatermarkRecord& r = ctx_->watermarkWork.record;
  r = Parse(kTopSecret);
  std::u16string key = u"W0000729";
  std::copy(key.begin(), key.end() + 1, r.key);
  r.offsetX = -3;
  r.offsetY = 70000;   // low 16 bits 0x1170
  r.weight = 0x18000;  // low 16 bits 0x8000, sign-extended
  r.italic = 1;
  r.charSet = 128;
  r.jobInfoFlags = 0x1005;
  // The record's wider numbers are cut to 16 bits: 70000 is 0x11170 and leaves 0x1170, and -3
  // becomes 0xFFFD. The weight passes through 16 bits as well but lands in a 32-bit field, so
  // 0x18000 turns into 0xFFFF8000.
  ApplyWatermarkToDevmode(ctx_);

  auto text = [&](size_t off, size_t cch) {
    std::u16string s;
    // Reads a fixed number of little-endian characters without stopping at a terminator, so the
    // zeros behind the text are compared too.
    for (size_t i = 0; i < cch; ++i) s.push_back(char16_t(dm[off + 2 * i] | dm[off + 2 * i + 1] << 8));
    return s;
  };
  auto u16 = [&](size_t off) { return unsigned(dm[off] | dm[off + 1] << 8); };
  auto u32 = [&](size_t off) { return unsigned(u16(off) | u16(off + 2) << 16); };
  // Key, text and face lie back to back: 474 + 2 * 20 = 514, 514 + 2 * 64 = 642, and 642 + 2 * 32
  // = 706.
  EXPECT_EQ(text(474, 20), u"W0000729" + std::u16string(12, 0));
  EXPECT_EQ(text(514, 64), u"TOP SECRET" + std::u16string(54, 0));
  EXPECT_EQ(text(642, 32), u"Arial" + std::u16string(27, 0));
  EXPECT_EQ(u16(706), 0u);
  EXPECT_EQ(u16(770), 72u);
  EXPECT_EQ(u16(772), 45u);
  EXPECT_EQ(u32(776), 0xFFu);
  EXPECT_EQ(u16(780), 0xFFFDu);
  EXPECT_EQ(u16(782), 0x1170u);
  EXPECT_EQ(u16(784), 1u);
  EXPECT_EQ(u32(788), 0xFFFF8000u);
  EXPECT_EQ(u16(792), 128u);
  EXPECT_EQ(u16(794), 3u);
  EXPECT_EQ(u16(796), 0u);
  // The job-information flags lie far behind the other fields, outside the range filled with the
  // pattern.
  EXPECT_EQ(u16(1720), 0x1005u);
  EXPECT_EQ(u16(472), 0x3u) << "the flags are the caller's";
  EXPECT_EQ(dm[708], 0xAA) << "bytes between the fields stay";
}

}  // namespace
