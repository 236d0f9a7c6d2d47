// Saved driver settings: the user's section, the setting files, capture,
// write and read, the combo box and its buttons, and the name dialog.
#include "ui_pages/saved_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devmode_bytes.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/model_data.h"
#include "platform/internal/user_host.h"
#include "settings_fixture.h"
#include "sheetshot/sheetshot.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/settings_changed.h"

namespace {

using pagestest::GetI32;
using pagestest::PutI16;
using pagestest::PutI32;

SHORT I16(const DriverDevmode* dm, size_t off) {
  SHORT v;
  // Copying the bytes reads the field at any offset without an alignment or aliasing problem. The
  // result is signed, so a stored -4 comes back as -4 and not as 65532.
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + off, 2);
  return v;
}

SHORT Short(const std::vector<BYTE>& b, size_t off) {
  // Joins two bytes, low byte first: 0x40 and 0x08 give 0x0840, which is 2112. Nothing checks the
  // range, so off + 1 must lie inside the vector.
  return SHORT(b[off] | b[off + 1] << 8);
}

// Runs the saved-settings functions against a small page that has only the combo box and its two
// buttons. A saved setting lives in three places that the tests compare: the user's section
// (names, entry order and count), a numbered file in the user's data folder, and the stored area
// of record_. The working settings in Dm() hold the selected index, the count and the name.
class SavedSettingsTest : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // code below would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    WCHAR user[256] = {};
    DWORD n = 256;
    ASSERT_TRUE(GetUserNameW(user, &n));
    // The profile lies below the profiles folder, named after the user.
    section_ = std::u16string(user) + u", KC1DEF, Driver Setting File";
    WCHAR folder[520] = {};
    ASSERT_TRUE(GetUserDataFolder(folder, 520));
    folder_ = folder;
    page_ = std::make_unique<pagestest::TestDialog>(
        std::initializer_list<std::pair<int, const char16_t*>>{{IDC_SAVED_SETTING_COMBO, u"ComboBox"},
                                                               {IDC_SAVED_SETTING_SAVE, u"Button"},
                                                               {IDC_SAVED_SETTING_DELETE, u"Button"}});
  }
  void TearDown() override {
    // The page's windows go first, while the base fixture they were built on still stands.
    page_.reset();
    // ctx_ is tested because TearDown also runs when SetUp stopped early.
    if (ctx_ && ctx_->watermarkList && ctx_->watermarkList->count) ClearHandleList(ctx_->watermarkList);
    SettingsTest::TearDown();
  }

  HWND Page() const { return page_->hwnd(); }
  HWND Combo() const { return GetDlgItem(Page(), IDC_SAVED_SETTING_COMBO); }
  std::vector<std::u16string> ComboItems() const {
    std::vector<std::u16string> items;
    int n = int(SendMessageW(Combo(), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      WCHAR text[128] = {};
      SendMessageW(Combo(), CB_GETLBTEXT, WPARAM(i), LPARAM(text));
      items.push_back(text);
    }
    return items;
  }
  std::vector<BYTE> FileBytes(int number) const {
    // The number becomes one character, so this works for 1 to 9 only: 3 gives KC1DEF.B3, but 10
    // would give a colon. A file that cannot be opened yields an empty vector.
    std::u16string path = folder_ + u"\\KC1DEF.B" + std::u16string(1, char16_t(u'0' + number));
    std::ifstream in(root_.Host(path), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFile(int number, const std::vector<BYTE>& bytes) const {
    std::u16string path = folder_ + u"\\KC1DEF.B" + std::u16string(1, char16_t(u'0' + number));
    // Truncating matters when the new content is shorter: otherwise the tail of the old file would
    // stay and hide the short-file case.
    std::ofstream out(root_.Host(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<BYTE> StoredArea() const {
    // Returns a copy, so a test can keep it and compare it after the area itself has been
    // overwritten.
    const BYTE* area = StoredSettingArea(record_);
    return std::vector<BYTE>(area, area + STORED_SETTING_FILE_SIZE);
  }
  // Saves the working settings under a name through the name dialog.
  void Save(const std::u16string& name, bool withPaper) {
    // The script is set before SaveCurrentSetting opens the modal name dialog, and it holds its
    // own copy of the name and the choice.
    plat::user::ScriptDialog(nullptr, [=](HWND dlg) {
      plat::user::UserType(GetDlgItem(dlg, IDC_SAVE_SETTING_NAME), name);
      // A click toggles the box, whose first state follows the working settings, so it is clicked
      // only when that state differs from the wanted one.
      if ((IsDlgButtonChecked(dlg, IDC_SAVE_SETTING_PAPER) == BST_CHECKED) != withPaper)
        plat::user::UserClick(GetDlgItem(dlg, IDC_SAVE_SETTING_PAPER));
      plat::user::UserClick(GetDlgItem(dlg, IDOK));
    });
    SaveCurrentSetting(Page(), ctx_);
  }
  void SetName(const std::u16string& name) {
    WCHAR* field = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(Dm()) + OFF_SAVED_SETTING_NAME);
    // Clearing the whole field removes the rest of a longer earlier name and supplies the
    // terminator. The name must therefore be shorter than SAVED_SETTING_NAME_CCH; the copy does
    // not check it.
    std::memset(field, 0, SAVED_SETTING_NAME_CCH * 2);
    std::copy(name.begin(), name.end(), field);
  }

  std::u16string section_, folder_;
  std::unique_ptr<pagestest::TestDialog> page_;
};

TEST_F(SavedSettingsTest, AUserWithoutASectionSeesTheTwoFixedEntriesAndGetsTheSection) {
  // Index 5 points past the two entries a new section gets, so filling the combo box has to bring
  // it back to 0.
  PutI16(Dm(), OFF_SAVED_SETTING_INDEX, 5);
  FillSavedSettingCombo(Page(), ctx_);
  EXPECT_EQ(ComboItems(), (std::vector<std::u16string>{u"Default Settings", u"User Settings"}));
  EXPECT_EQ(Ini(section_, u"FILE1"), u"Default Settings");
  EXPECT_EQ(Ini(section_, u"FILE2"), u"User Settings");
  EXPECT_EQ(Ini(section_, u"Entry"), u"1,2,");
  EXPECT_EQ(Ini(section_, u"numDefine"), u"2");
  EXPECT_EQ(I16(Dm(), OFF_SAVED_SETTING_INDEX), 0);
  EXPECT_EQ(I16(Dm(), OFF_SAVED_SETTING_COUNT), 2);
  EXPECT_EQ(SendMessageW(Combo(), CB_GETCURSEL, 0, 0), 0);
}

TEST_F(SavedSettingsTest, TheFirstSaveIsNumberThreeInAFileOfTheExactLayout) {
  FillSavedSettingCombo(Page(), ctx_);
  Dm()->dm.dmCopies = 7;
  Save(u"Seven copies", true);
  EXPECT_EQ(plat::user::TakeUserFaults(), std::vector<std::string>{});
  EXPECT_EQ(Ini(section_, u"FILE3"), u"Seven copies");
  EXPECT_EQ(Ini(section_, u"Entry"), u"1,2,3,");
  EXPECT_EQ(Ini(section_, u"numDefine"), u"3");
  // The index is the zero-based position in the list, while file numbers start at 1: entry number
  // 3 sits at position 2.
  EXPECT_EQ(I16(Dm(), OFF_SAVED_SETTING_INDEX), 2);
  EXPECT_EQ(I16(Dm(), OFF_SAVED_SETTING_COUNT), 3);
  EXPECT_EQ(ComboItems().back(), u"Seven copies");

  std::vector<BYTE> file = FileBytes(3);
  ASSERT_EQ(file.size(), 4534u);
  // The file is a count word followed by two records, each with a type word and a length word
  // before its data. The first record's data starts at 6 and runs 2112 bytes to 2118; the second's
  // starts at 2122 and runs 2412 bytes to 4534, the size checked above.
  EXPECT_EQ(Short(file, 0), 2);
  EXPECT_EQ(Short(file, 2), 1);
  EXPECT_EQ(Short(file, 4), 2112);
  EXPECT_EQ(Short(file, 2118), 2);
  EXPECT_EQ(Short(file, 2120), 2412);
  EXPECT_EQ(Short(file, 2122 + UD_Copies), 7) << "the captured copies";
  // The printer name starts two bytes into the first record's data but right at the start of the
  // second's, hence the different offsets.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(&file[6 + 2]), 15), kPrinterName);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(&file[2122]), 15), kPrinterName);
  EXPECT_EQ(file, StoredArea()) << "the file is the stored area";
}

TEST_F(SavedSettingsTest, AStoredSettingRestoresWhatTheResetsReadFromItsRecords) {
  FillSavedSettingCombo(Page(), ctx_);
  // Fields the capture records and the resets read back, set away from the
  // model's defaults.
  struct Field {
    size_t offset;
    // Field size in bytes, 2 or 4. It picks the matching put and get, so that a short field's
    // neighbour is neither overwritten nor read along with it.
    int width;
    LONG value;
  };
  const Field fields[] = {
      {86, 2, 7},       // copies
      {84, 2, 80},      // scale
      {76, 2, 2},       // orientation
      {244, 4, 2},      // 4-up
      {252, 4, 3},      // signature
      {292, 4, 5},      // poster columns
      {300, 4, 0x5},    // poster flags: automatic, registration marks
      {256, 4, 0x20},   // booklet 2-up
      {470, 2, 1},      // toner save
      {922, 2, 12},     // colour darkness
      {924, 2, -4},     // colour contrast
      {422, 2, 100},    // darkness
      {1064, 2, 0x89},  // detail switches
      {1070, 2, 1},     // overprint
      {932, 2, 3},      // output bin
      {1072, 4, 0x11},  // finishing
      {1088, 2, 1},     // cover printing
      {804, 2, 0},      // automatic tray switch
      {1722, 2, 1},     // display type
      {1718, 2, 1},     // blank page skip
  };
  for (const Field& f : fields) {
    if (f.width == 4)
      PutI32(Dm(), f.offset, f.value);
    else
      PutI16(Dm(), f.offset, SHORT(f.value));
  }
  Save(u"Mine", true);
  // Taken before the area is zeroed below, as the reference for what the file must bring back.
  std::vector<BYTE> captured = StoredArea();

  ResetSettingGroups(ctx_);
  for (const Field& f : fields) {
    LONG now = f.width == 4 ? GetI32(Dm(), f.offset) : I16(Dm(), f.offset);
    // Without this check a field that the reset leaves alone would keep its value and pass the
    // final comparison even if it were never restored.
    EXPECT_NE(now, f.value) << "offset " << f.offset << " must move with the defaults";
  }
  // Nothing in this process's stored area any more: only the file holds it.
  std::memset(StoredSettingArea(record_), 0, STORED_SETTING_FILE_SIZE);

  SendMessageW(Combo(), CB_SETCURSEL, 2, 0);
  // Selecting by message only moves the combo box; this call does the loading, from the file into
  // the stored area and from there into the working settings.
  EXPECT_TRUE(ChooseSavedSetting(Page(), ctx_));
  EXPECT_EQ(StoredArea(), captured) << "read back byte for byte";
  for (const Field& f : fields) {
    LONG now = f.width == 4 ? GetI32(Dm(), f.offset) : I16(Dm(), f.offset);
    EXPECT_EQ(now, f.value) << "offset " << f.offset;
  }
  // With all values restored, the working settings count as equal to the chosen entry again.
  EXPECT_EQ(SettingsDifferFromSelection(ctx_), 0);
}

TEST_F(SavedSettingsTest, ADamagedOrForeignFileLoadsTheModelsOwnRecords) {
  FillSavedSettingCombo(Page(), ctx_);
  Dm()->dm.dmCopies = 7;
  Save(u"Seven", true);
  const std::vector<BYTE> good = FileBytes(3);
  ASSERT_EQ(good.size(), 4534u);

  auto foreignFirst = good;
  const std::u16string other = u"Kalto-C Other 9";
  // The other name has 15 characters, as many as the printer's own, so it replaces the name
  // exactly and the terminator behind it stays. Only the model differs, not the form of the
  // record.
  std::memcpy(&foreignFirst[6 + 2], other.c_str(), other.size() * 2);
  auto foreignSecond = good;
  std::memcpy(&foreignSecond[2122], other.c_str(), other.size() * 2);
  auto wrongLength = good;
  // Changes the low byte of the first length from 0x40 to 0x41, so the record claims 2113 bytes,
  // one too many.
  wrongLength[4] = 0x41;
  auto wrongType = good;
  wrongType[2118] = 3;
  auto wrongCount = good;
  wrongCount[0] = 5;
  auto unterminated = good;
  // Fills 256 bytes, that is 128 characters, without a zero among them, so a reader that looks for
  // the end of the name finds none there.
  std::memset(&unterminated[2122], 'A', 256);
  // Cuts the file inside the second record: 4000 - 2122 leaves 1878 of its 2412 bytes, while the
  // first record and both headers are intact.
  auto shortFile = std::vector<BYTE>(good.begin(), good.begin() + 4000);
  const std::pair<const char*, std::vector<BYTE>> cases[] = {
      {"first record of another model", foreignFirst},
      {"second record of another model", foreignSecond},
      {"wrong length", wrongLength},
      {"wrong type", wrongType},
      {"wrong count", wrongCount},
      {"name without its end", unterminated},
      {"short file", shortFile},
  };
  // The file is looked up by the name in the working settings, not by the combo box selection.
  SetName(u"Seven");
  for (const auto& [name, bytes] : cases) {
    ASSERT_EQ(ReadStoredSettingFile(ctx_, record_), 1);  // the sound file first
    // Confirms that the area holds the saved 7 copies before the damaged file is read. Otherwise
    // model records left over from the previous case could pass for a correct fallback.
    ASSERT_EQ(UserDefaultShort(StoredUserDefaults(record_), UD_Copies), 7);
    WriteFile(3, bytes);
    EXPECT_EQ(ReadStoredSettingFile(ctx_, record_), 0) << name;
    EXPECT_EQ(std::memcmp(StoredUserDefaults(record_), &record_->defaults, sizeof(ModelUserDefaults)), 0)
        << name << ": never the previous setting's records";
    EXPECT_EQ(std::memcmp(StoredCapabilityRecord(record_), &record_->cap, sizeof(ModelCapabilityRecord)), 0)
        << name;
    // Puts the good file back, since the next case starts by reading it successfully.
    WriteFile(3, good);
  }
  SetName(u"No such setting");
  auto before = StoredArea();
  // The result is 1 here although no file was loaded; 0 is returned when an entry's file is
  // rejected and the model's records take its place.
  EXPECT_EQ(ReadStoredSettingFile(ctx_, record_), 1);
  EXPECT_EQ(StoredArea(), before) << "no entry of the name: nothing changes";
}

TEST_F(SavedSettingsTest, ChoosingASettingWhoseFileIsGoneLoadsTheModelDefaults) {
  FillSavedSettingCombo(Page(), ctx_);
  Dm()->dm.dmCopies = 7;
  Save(u"Seven", true);
  std::u16string path = folder_ + u"\\KC1DEF.B3";
  // Only the file goes; the section still lists the entry, so it can still be chosen at position
  // 2.
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  // Different from the saved 7, so the final value tells a load of the defaults from working
  // settings that were simply left alone.
  Dm()->dm.dmCopies = 9;
  SendMessageW(Combo(), CB_SETCURSEL, 2, 0);
  EXPECT_TRUE(ChooseSavedSetting(Page(), ctx_));
  EXPECT_EQ(Dm()->dm.dmCopies, UserDefaultShort(ud_, UD_Copies));
}

TEST_F(SavedSettingsTest, SixteenEntriesLeaveNoRoom) {
  FillSavedSettingCombo(Page(), ctx_);
  // Fourteen saves, named Sa to Sn, on top of the two fixed entries make 16.
  for (int i = 0; i < 14; ++i) Save(u"S" + std::u16string(1, char16_t(u'a' + i)), true);
  EXPECT_EQ(Ini(section_, u"numDefine"), u"16");
  EXPECT_EQ(ComboItems().size(), 16u);
  // Only a message box is answered this time: with the list full, the save stops at the message
  // and no name dialog needs a script.
  plat::user::ScriptMessageBox(IDOK);
  SaveCurrentSetting(Page(), ctx_);
  std::vector<plat::user::UserCall> calls = plat::user::TakeUserCalls();
  // An assertion rather than an expectation, because back() on an empty vector is undefined.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().name, "MessageBoxW");
  EXPECT_EQ(calls.back().text, u"No more driver settings can be saved. Delete one first.");
  EXPECT_EQ(Ini(section_, u"numDefine"), u"16");
}

TEST_F(SavedSettingsTest, DeletingAndSavingAgainReusesTheNumberAndItsFile) {
  FillSavedSettingCombo(Page(), ctx_);
  Dm()->dm.dmCopies = 3;
  Save(u"Three", true);
  Dm()->dm.dmCopies = 4;
  Save(u"Four", true);
  // Position 2 is "Three", entry number 3. Deleting it turns the list 1,2,3,4 into 1,2,4 and moves
  // the selection to the user entry at position 1.
  SendMessageW(Combo(), CB_SETCURSEL, 2, 0);
  plat::user::ScriptMessageBox(IDYES);
  DeleteSavedSetting(Page(), ctx_);
  EXPECT_EQ(Ini(section_, u"Entry"), u"1,2,4,");
  EXPECT_EQ(Ini(section_, u"numDefine"), u"3");
  EXPECT_EQ(Ini(section_, u"FILE3"), u"Three") << "the key and the file stay";
  EXPECT_EQ(I16(Dm(), OFF_SAVED_SETTING_INDEX), 1);
  EXPECT_EQ(ComboItems(), (std::vector<std::u16string>{u"Default Settings", u"User Settings", u"Four"}));
  // The FILE3 key still holds this name, so whether a name is taken is decided by the entry list
  // and not by the keys that remain.
  EXPECT_FALSE(SavedSettingNameExists(ctx_, u"Three"));

  Dm()->dm.dmCopies = 5;
  Save(u"Five", true);
  EXPECT_EQ(Ini(section_, u"FILE3"), u"Five");
  // The freed number 3 is used again but added at the end: the list keeps the order of saving, not
  // the order of numbers.
  EXPECT_EQ(Ini(section_, u"Entry"), u"1,2,4,3,");
  EXPECT_EQ(Short(FileBytes(3), 2122 + UD_Copies), 5);

  // No to the question keeps the setting.
  SendMessageW(Combo(), CB_SETCURSEL, 2, 0);
  // Position 2 is now "Four", because number 4 moved up when "Three" was deleted.
  plat::user::ScriptMessageBox(IDNO);
  DeleteSavedSetting(Page(), ctx_);
  EXPECT_EQ(Ini(section_, u"Entry"), u"1,2,4,3,");
}

TEST_F(SavedSettingsTest, TheNameDialogRefusesEmptyAndTakenNames) {
  FillSavedSettingCombo(Page(), ctx_);
  Save(u"Taken", true);
  struct Case {
    std::u16string name;
    std::u16string message;
  };
  const Case cases[] = {
      {u"", u"Enter a name for the driver setting."},
      {u"Taken", u"A driver setting of this name exists already."},
  };
  for (const Case& c : cases) {
    plat::user::ScriptDialog(nullptr, [&](HWND dlg) {
      plat::user::UserType(GetDlgItem(dlg, IDC_SAVE_SETTING_NAME), c.name);
      // The answer has to be ready before the click, since the message box opens and closes while
      // OK is being handled.
      plat::user::ScriptMessageBox(IDOK);
      plat::user::UserClick(GetDlgItem(dlg, IDOK));
      EXPECT_TRUE(IsWindow(dlg)) << "the dialog stays";
      // Cancel is what ends the modal dialog after the refusal; without it SaveCurrentSetting
      // would not return.
      plat::user::UserClick(GetDlgItem(dlg, IDCANCEL));
    });
    // Drops the calls recorded so far, so that a message from an earlier case cannot satisfy the
    // search below.
    plat::user::TakeUserCalls();
    SaveCurrentSetting(Page(), ctx_);
    bool shown = false;
    for (const auto& call : plat::user::TakeUserCalls())
      shown = shown || (call.name == "MessageBoxW" && call.text == c.message);
    EXPECT_TRUE(shown) << std::string(c.name.begin(), c.name.end());
  }
  // The two fixed entries and "Taken": neither refused name added one.
  EXPECT_EQ(Ini(section_, u"numDefine"), u"3");
}

TEST_F(SavedSettingsTest, TheNameDialogTakesTheNameAndThePaperChoice) {
  FillSavedSettingCombo(Page(), ctx_);
  // Starts with the paper choice on, so the 0 expected below has to come from the dialog's check
  // box, both in the working settings and in the written file.
  PutI16(Dm(), 1184, 1);
  Save(u"No paper", false);
  EXPECT_EQ(I16(Dm(), 1184), 0);
  EXPECT_EQ(std::u16string(
                reinterpret_cast<const char16_t*>(reinterpret_cast<BYTE*>(Dm()) + OFF_SAVED_SETTING_NAME)),
            u"No paper");
  EXPECT_EQ(Short(FileBytes(3), 2122 + UD_DriverSetting_Pinfof), 0);
}

TEST_F(SavedSettingsTest, SettingTracksPaperByTheSelectionAndTheStoredPaperFlag) {
  FillSavedSettingCombo(Page(), ctx_);
  // Writes the index straight into the working settings and leaves the combo box alone: the answer
  // follows that field. The defaults at 0 track paper, the user entry at 1 does not, and for a
  // stored entry the flag saved with it decides.
  PutI16(Dm(), OFF_SAVED_SETTING_INDEX, 0);
  EXPECT_TRUE(SettingTracksPaper(ctx_));
  PutI16(Dm(), OFF_SAVED_SETTING_INDEX, 1);
  EXPECT_FALSE(SettingTracksPaper(ctx_));
  Save(u"With paper", true);
  EXPECT_TRUE(SettingTracksPaper(ctx_));
  Save(u"Without paper", false);
  EXPECT_FALSE(SettingTracksPaper(ctx_));
}

TEST_F(SavedSettingsTest, MarkingModifiedSelectsTheUserEntry) {
  FillSavedSettingCombo(Page(), ctx_);
  // No setting value is changed here. The call alone moves the index, the combo box and the name
  // to the user entry, and the settings then count as different from the selection.
  MarkSavedSettingModified(Page(), ctx_);
  EXPECT_EQ(I16(Dm(), OFF_SAVED_SETTING_INDEX), 1);
  EXPECT_EQ(SendMessageW(Combo(), CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(std::u16string(
                reinterpret_cast<const char16_t*>(reinterpret_cast<BYTE*>(Dm()) + OFF_SAVED_SETTING_NAME)),
            u"User Settings");
  EXPECT_EQ(SettingsDifferFromSelection(ctx_), 1);
}

// Delete works on a stored setting only, so it is enabled exactly while one
// is selected, on every page and dialog that shares the combo box.
TEST_F(SavedSettingsTest, DeleteIsEnabledOnlyForAStoredSetting) {
  // Set before the first fill, because Delete also depends on this flag; the last step below turns
  // it off while a stored setting is selected.
  ctx_->canModify = TRUE;
  auto deleteEnabled = [&] { return IsWindowEnabled(GetDlgItem(Page(), IDC_SAVED_SETTING_DELETE)) != FALSE; };
  FillSavedSettingCombo(Page(), ctx_);
  EXPECT_FALSE(deleteEnabled()) << "defaults";
  Save(u"Mine", true);
  EXPECT_TRUE(deleteEnabled()) << "just saved";
  const struct {
    const char* name;
    int item;
    // The order makes the button change at each step: it is enabled after the save, then goes off,
    // on and off again.
    bool enabled;
  } choices[] = {{"user settings", 1, false}, {"stored", 2, true}, {"defaults", 0, false}};
  for (const auto& c : choices) {
    SendMessageW(Combo(), CB_SETCURSEL, WPARAM(c.item), 0);
    ChooseSavedSetting(Page(), ctx_);
    EXPECT_EQ(deleteEnabled(), c.enabled) << c.name;
  }
  SendMessageW(Combo(), CB_SETCURSEL, 2, 0);
  ChooseSavedSetting(Page(), ctx_);
  MarkSavedSettingModified(Page(), ctx_);
  EXPECT_FALSE(deleteEnabled()) << "changed settings are the user's";
  // Writing the index does not update the controls; the fill after it reads the index and sets the
  // selection and the button.
  PutI16(Dm(), OFF_SAVED_SETTING_INDEX, 2);
  FillSavedSettingCombo(Page(), ctx_);
  EXPECT_TRUE(deleteEnabled()) << "refilled on the stored setting";
  // The index still names the stored setting, so the disabled button can only come from this flag.
  ctx_->canModify = FALSE;
  FillSavedSettingCombo(Page(), ctx_);
  EXPECT_FALSE(deleteEnabled()) << "read-only sheet";
}

TEST_F(SavedSettingsTest, TheNameDialogShowsItsTextsAndThePaperChoice) {
  FillSavedSettingCombo(Page(), ctx_);
  // The dialog's check box starts from this field, which is why it is expected to be checked
  // below.
  PutI16(Dm(), 1184, 1);
  std::u16string title, label, check;
  bool checked = false;
  plat::user::ScriptDialog(nullptr, [&](HWND dlg) {
    WCHAR text[128] = {};
    GetWindowTextW(dlg, text, 128);
    // The texts are copied into strings outside the script, because the buffer is reused and the
    // dialog is gone by the time they are compared.
    title = text;
    GetDlgItemTextW(dlg, IDC_SAVE_SETTING_LABEL, text, 128);
    label = text;
    GetDlgItemTextW(dlg, IDC_SAVE_SETTING_PAPER, text, 128);
    check = text;
    checked = IsDlgButtonChecked(dlg, IDC_SAVE_SETTING_PAPER) == BST_CHECKED;
    // Fills the field for the picture and also gives Cancel a valid name to discard, so the count
    // of 2 at the end shows that Cancel saves nothing.
    plat::user::UserType(GetDlgItem(dlg, IDC_SAVE_SETTING_NAME), u"Brochure, duplex");
    // A picture for a person to look at.
    std::string dir = std::string(VRDX_SOURCE_DIR) + "/out/pictures/settings";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(sheetshot::WritePng(sheetshot::RenderWindow(dlg), dir + "/save_setting.png", &error))
        << error;
    plat::user::UserClick(GetDlgItem(dlg, IDCANCEL));
  });
  SaveCurrentSetting(Page(), ctx_);
  EXPECT_EQ(title, u"Save Driver Setting");
  EXPECT_EQ(label, u"Name of the driver setting:");
  EXPECT_EQ(check, u"Include the paper settings");
  EXPECT_TRUE(checked);
  EXPECT_EQ(Ini(section_, u"numDefine"), u"2") << "cancelled: nothing saved";
}

}  // namespace
