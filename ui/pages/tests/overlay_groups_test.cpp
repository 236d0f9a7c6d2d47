// Overlay groups: the settings file's record, the checks of the definition
// dialog, the job's four slots, and the two dialogs driven as a user would.
#include "ui_pages/overlay_groups.h"

#include <cstdio>
#include <cstring>

#include "platform/internal/host.h"
#include "platform/internal/user_host.h"
#include "print_setup/print_setup.h"
#include "subst_fixture.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/overlay_dialogs.h"

namespace pagestest {
namespace {

using namespace plat::user;

constexpr LPCWSTR kSection = u"Defined Overlay";

// Drives the overlay code through its three stores: the settings file section, the context's list
// loaded from it, and the four id slots in the job's DEVMODE. The helpers read these back as plain
// values, so a test can compare a whole state at once.
class OverlayTest : public SubstTest {
 protected:
  // Returns copies, so a result stays valid when the list is loaded again. A list whose cursor
  // cannot be pushed counts as empty.
  std::vector<OverlayGroup> Groups() {
    std::vector<OverlayGroup> out;
    HandleList* list = ctx_->overlayList;
    if (!PushHandleListCursor(list)) return out;
    while (void* e = NextHandleListElement(list))
      out.push_back(*static_cast<OverlayGroup*>(HandleListPayload(e)));
    return out;
  }
  // Rows are added to what the section already holds, then the whole section is loaded. The ASSERT
  // leaves this helper alone, not the test that called it.
  void Define(std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows) {
    for (auto& [key, value] : rows) WriteIni(kSection, key, value);
    ASSERT_EQ(LoadDefinedOverlayList(ctx_), 0);
  }
  // Taking the calls also empties the log, so a second call reports just the boxes shown since the
  // first.
  std::vector<std::u16string> MessageTexts() {
    std::vector<std::u16string> out;
    for (const UserCall& c : TakeUserCalls())
      if (c.name == "MessageBoxW") out.push_back(c.text);
    return out;
  }
  // Lists all slots, empty ones as 0, so that a gap or a wrong order shows up in a comparison.
  std::vector<DWORD> JobIds() {
    std::vector<DWORD> ids;
    for (int i = 0; i < OVERLAY_JOB_SLOTS; ++i) ids.push_back(GetOverlayGroupId(Dm(), i));
    return ids;
  }
};

TEST_F(OverlayTest, SettingsFileValueRoundTripsByteForByte) {
  // The key is the group id and the value is name!numbers!choice!range. 2147483648 is bit 31
  // alone, one more than a signed 32-bit number can hold.
  Define({{u"1", u"Logo!1,2!0!"}, {u"2147483648", u"Letterhead!7!4!1-3,5"}});
  std::vector<OverlayGroup> g = Groups();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].groupId, 1u);
  EXPECT_EQ(std::u16string(g[0].groupName), u"Logo");
  EXPECT_EQ(std::u16string(g[0].overlayNumbers), u"1,2");
  EXPECT_EQ(g[0].pageChoice, 0);
  EXPECT_EQ(std::u16string(g[0].pageRange), u"");
  EXPECT_EQ(g[1].groupId, 0x80000000u) << "ids are read unsigned";
  EXPECT_EQ(g[1].pageChoice, 4);
  EXPECT_EQ(std::u16string(g[1].pageRange), u"1-3,5");

  // Key 8 goes into the file after the load, so the list does not know it. Saving has to drop it
  // rather than merge it.
  WriteIni(kSection, u"8", u"stale");
  ASSERT_TRUE(SaveDefinedOverlayList(ctx_));
  EXPECT_EQ(IniKeys(kSection), u"1|2147483648|") << "the section is rewritten from the list";
  EXPECT_EQ(IniValue(kSection, u"1"), u"Logo!1,2!0!");
  EXPECT_EQ(IniValue(kSection, u"2147483648"), u"Letterhead!7!4!1-3,5");
}

TEST_F(OverlayTest, KeysThatAreNotOneUnusedBitNameNoGroup) {
  // 3 has two bits set, 0 has none, and 4294967296 needs a 33rd bit. 08 reads as 8, which the row
  // before it has taken, so the first one wins. That leaves 8 and 16 of the seven rows.
  Define({{u"3", u"TwoBits!1!0!"},
          {u"0", u"Zero!1!0!"},
          {u"-4", u"Negative!1!0!"},
          {u"4294967296", u"TooWide!1!0!"},
          {u"8", u"Eight!1!0!"},
          {u"08", u"EightAgain!1!0!"},
          {u"16", u"Short"}});
  std::vector<OverlayGroup> g = Groups();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].groupId, 8u);
  EXPECT_EQ(std::u16string(g[0].groupName), u"Eight");
  EXPECT_EQ(g[1].groupId, 16u);
  EXPECT_EQ(std::u16string(g[1].groupName), u"Short") << "missing fields stay empty";
  EXPECT_EQ(std::u16string(g[1].overlayNumbers), u"");
  EXPECT_EQ(g[1].pageChoice, 0);
}

TEST_F(OverlayTest, LongFieldsAreCutToTheirRecord) {
  std::u16string name(100, u'n');
  // The last place of the name field holds the terminator, so OVERLAY_NAME_CCH - 1 characters
  // remain. The cut must not shift the fields behind it, hence the checks of numbers and choice.
  // The temporary string lives until Define returns, which keeps the pointer valid.
  Define({{u"2", (name + u"!1,2,3!1!").c_str()}});
  std::vector<OverlayGroup> g = Groups();
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(std::u16string(g[0].groupName), name.substr(0, OVERLAY_NAME_CCH - 1));
  EXPECT_EQ(std::u16string(g[0].overlayNumbers), u"1,2,3");
  EXPECT_EQ(g[0].pageChoice, 1);
}

TEST_F(OverlayTest, NumbersAreCheckedAndWrittenInTheirNormalForm) {
  // Spaces and commas both separate, and empty pieces between them are skipped. Text without a
  // character is told apart from text made of separators alone. Three numbers fit, a fourth is
  // refused, and 32767 is the largest value. A null normal form marks a refusal, after which the
  // buffer must be unchanged.
  struct {
    const char16_t* text;
    OverlayCheck check;
    const char16_t* normal;
  } cases[] = {
      {u"1 ,2,, 3", OVERLAY_OK, u"1,2,3"},
      {u"007", OVERLAY_OK, u"7"},
      {u"32767", OVERLAY_OK, u"32767"},
      {u"", OVERLAY_NUMBERS_EMPTY, nullptr},
      {u"1;2", OVERLAY_NUMBERS_BAD_CHAR, nullptr},
      {u"40000", OVERLAY_NUMBER_TOO_BIG, nullptr},
      {u"32768", OVERLAY_NUMBER_TOO_BIG, nullptr},
      {u"1 2 3 4", OVERLAY_NUMBERS_TOO_MANY, nullptr},
      {u" , ,", OVERLAY_NUMBERS_NONE, nullptr},
  };
  for (auto& c : cases) {
    WCHAR numbers[OVERLAY_NUMBERS_CCH];
    lstrcpynW(numbers, c.text, OVERLAY_NUMBERS_CCH);
    EXPECT_EQ(NormalizeOverlayNumbers(numbers, OVERLAY_NUMBERS_CCH), c.check) << Narrow(c.text);
    EXPECT_EQ(std::u16string(numbers), c.normal ? c.normal : c.text) << "refused text stays";
  }
}

TEST_F(OverlayTest, ValidationRunsInTheDialogsOrder) {
  // The first row is wrong in all three fields and must report the name, so the name is checked
  // before numbers and range. A "!" in the name is refused since it separates the fields of the
  // stored value. An empty range is an error with choice 4 but passes with choice 2.
  struct {
    const char16_t *name, *numbers, *range;
    LONG choice;
    OverlayCheck check;
  } cases[] = {
      {u"", u"x", u"abc", 4, OVERLAY_NAME_EMPTY},
      {u"a!b", u"", u"", 0, OVERLAY_NAME_BANG},
      {u"Logo", u"", u"", 0, OVERLAY_NUMBERS_EMPTY},
      {u"Logo", u"1", u"1-x", 4, OVERLAY_RANGE_BAD_TEXT},
      {u"Logo", u"1", u"1000", 4, OVERLAY_RANGE_BAD_NUMBER},
      {u"Logo", u"1", u"", 4, OVERLAY_RANGE_EMPTY},
      {u"Logo", u"1", u"", 2, OVERLAY_OK},
  };
  for (auto& c : cases) {
    OverlayGroup g{};
    lstrcpynW(g.groupName, c.name, OVERLAY_NAME_CCH);
    lstrcpynW(g.overlayNumbers, c.numbers, OVERLAY_NUMBERS_CCH);
    lstrcpynW(g.pageRange, c.range, OVERLAY_RANGE_CCH);
    g.pageChoice = c.choice;
    EXPECT_EQ(ValidateOverlayGroup(&g), c.check) << Narrow(c.name) << "/" << Narrow(c.numbers);
  }
  // A successful check also rewrites the group in place. The numbers become "3,1" in the order
  // typed, while the range "5,1-3" is sorted to "1-3,5".
  OverlayGroup g{};
  lstrcpynW(g.groupName, u"Logo", OVERLAY_NAME_CCH);
  lstrcpynW(g.overlayNumbers, u"3 1", OVERLAY_NUMBERS_CCH);
  lstrcpynW(g.pageRange, u"5,1-3", OVERLAY_RANGE_CCH);
  g.pageChoice = 4;
  ASSERT_EQ(ValidateOverlayGroup(&g), OVERLAY_OK);
  EXPECT_EQ(std::u16string(g.overlayNumbers), u"3,1") << "the order stays";
  EXPECT_EQ(std::u16string(g.pageRange), u"1-3,5");
}

TEST_F(OverlayTest, NewGroupTakesTheLowestFreeBit) {
  Define({{u"1", u"A!1!0!"}, {u"4", u"B!2!0!"}});
  EXPECT_EQ(LowestFreeOverlayId(ctx_), 2u);
  // Writes one row for each of the 32 possible ids, replacing the rows for 1 and 4. With no bit
  // left the answer is 0, which cannot be mistaken for a group because an id has exactly one bit
  // set.
  for (int bit = 0; bit < 32; ++bit) {
    WCHAR key[16];
    wsprintfW(key, u"%lu", 1ul << bit);
    WriteIni(kSection, key, u"G!1!0!");
  }
  ASSERT_EQ(LoadDefinedOverlayList(ctx_), 0);
  EXPECT_EQ(Groups().size(), 32u);
  EXPECT_EQ(LowestFreeOverlayId(ctx_), 0u);
}

TEST_F(OverlayTest, JobSlotsFillInOrderAndCloseUpOnRemoval) {
  for (DWORD id : {1u, 2u, 4u, 8u}) EXPECT_TRUE(AddJobOverlayGroup(Dm(), id));
  EXPECT_FALSE(AddJobOverlayGroup(Dm(), 16)) << "four slots";
  EXPECT_FALSE(AddJobOverlayGroup(Dm(), 2)) << "already chosen";
  // The slots go from {1,2,4,8} to {1,2,4,0} and then {1,4,0,0}. Adding 32 takes the first empty
  // slot, and removing 1 moves both others down. Used slots thus stay together at the front, with
  // 0 marking the empty ones.
  RemoveJobOverlayGroup(Dm(), 8);
  RemoveJobOverlayGroup(Dm(), 2);
  EXPECT_EQ(JobIds(), (std::vector<DWORD>{1, 4, 0, 0}));
  EXPECT_TRUE(AddJobOverlayGroup(Dm(), 32));
  RemoveJobOverlayGroup(Dm(), 1);
  EXPECT_EQ(JobIds(), (std::vector<DWORD>{4, 32, 0, 0})) << "removing the first of three";
  // The ids sit at offset 1036 of the DEVMODE, the switch at 1052.
  DWORD at1036 = 0;
  // Reads the first slot by its raw offset, so a shift in the structure's layout fails here even
  // if the access functions still agree with each other.
  std::memcpy(&at1036, reinterpret_cast<BYTE*>(Dm()) + 1036, 4);
  EXPECT_EQ(at1036, 4u);
}

// Returns the id that closed the dialog. The script has to be queued before this call, because the
// dialog runs and ends inside it.
INT_PTR OpenOverlayDialog(PropertySheetContext* ctx) {
  return ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, OVERLAY_DIALOG_TEMPLATE, nullptr,
                             OverlayDlgProc, LPARAM(ctx));
}

TEST_F(OverlayTest, AFifthGroupForTheJobIsRefused) {
  Define({{u"1", u"A!1!0!"}, {u"2", u"B!2!0!"}, {u"4", u"C!3!0!"}, {u"8", u"D!4!0!"}, {u"16", u"E!5!0!"}});
  for (DWORD id : {1u, 2u, 4u, 8u}) AddJobOverlayGroup(Dm(), id);
  ScriptMessageBox(IDOK);
  ScriptDialog(nullptr, [&](HWND dlg) {
    EXPECT_EQ(ListView_GetItemCount(GetDlgItem(dlg, 1312)), 4);
    // Row 4 is the fifth group, id 16, and the job's slots are already full. Adding it must bring
    // up one message and leave the four ids as they were.
    UserClickRow(GetDlgItem(dlg, 1321), 4);
    UserClick(GetDlgItem(dlg, 1313));
    UserClick(GetDlgItem(dlg, IDOK));
  });
  EXPECT_EQ(OpenOverlayDialog(ctx_), IDOK);
  EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{String(8713)});
  EXPECT_EQ(JobIds(), (std::vector<DWORD>{1, 2, 4, 8}));
}

TEST_F(OverlayTest, AddRemoveAndCancelKeepTheGroupsButNotTheSwitch) {
  Define({{u"1", u"A!1!0!"}, {u"2", u"B!2!0!"}, {u"4", u"C!3!4!2-3"}});
  SetOverlayMode(Dm(), 0);
  std::u16string pages;
  ScriptDialog(nullptr, [&](HWND dlg) {
    HWND all = GetDlgItem(dlg, 1321);
    pages = ItemText(all, 2, 1);
    // Row 2 is clicked before row 0, and the second click keeps the first selection, so one press
    // of 1313 adds two groups. Removing row 0 of the job's list leaves id 4, so group 1 stood
    // first: the groups go in by list order, not by click order.
    UserClickRow(all, 2);
    UserClickRow(all, 0, true);
    UserClick(GetDlgItem(dlg, 1313));
    EXPECT_EQ(ListView_GetItemCount(GetDlgItem(dlg, 1312)), 2);
    Keep(dlg, "overlay_dialog");
    UserClickRow(GetDlgItem(dlg, 1312), 0);
    UserClick(GetDlgItem(dlg, 1314));
    // Flips the switch just before Cancel. The group changes above went into the job at once and
    // stay, while the switch must return to 0.
    UserClick(GetDlgItem(dlg, 1310));
    UserClick(GetDlgItem(dlg, IDCANCEL));
  });
  EXPECT_EQ(OpenOverlayDialog(ctx_), IDCANCEL);
  EXPECT_EQ(pages, u"2-3") << "a page range shows as typed";
  EXPECT_EQ(JobIds(), (std::vector<DWORD>{4, 0, 0, 0}));
  EXPECT_EQ(GetOverlayMode(Dm()), 0) << "Cancel puts the switch back";
}

TEST_F(OverlayTest, ReadOnlySheetOpensTheDialogDisabled) {
  Define({{u"1", u"A!1!0!"}});
  // Cleared before the dialog opens, since the script checks the controls as they come up. OK has
  // to stay enabled so that a read-only dialog can still be closed.
  ctx_->canModify = FALSE;
  ScriptDialog(nullptr, [&](HWND dlg) {
    for (int id : {1310, 1312, 1313, 1314, 1321, 1322, 1323, 20})
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
    UserClick(GetDlgItem(dlg, IDOK));
  });
  EXPECT_EQ(OpenOverlayDialog(ctx_), IDOK);
}

INT_PTR OpenDefinitions(PropertySheetContext* ctx, OverlayGroup* work) {
  // The arguments live on this stack frame, and the dialog receives their address. That holds
  // because the call does not return until the dialog has closed.
  OverlayGroupDialogArgs args{ctx, work};
  return ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, OVERLAY_GROUP_DIALOG_TEMPLATE, nullptr,
                             OverlayGroupDlgProc, LPARAM(&args));
}

TEST_F(OverlayTest, DefinitionDialogAddsCheckedGroupsAndSavesOnClose) {
  Define({{u"1", u"A!1!0!"}, {u"4", u"B!2!0!"}});
  OverlayGroup work{};
  ScriptMessageBox(IDOK);
  ScriptDialog(nullptr, [&](HWND dlg) {
    UserType(GetDlgItem(dlg, 1421), u"Logo");
    // Four numbers are one too many, so the first press of 1412 shows a message and adds nothing.
    // The second press succeeds and writes the normal form back into the field. Ids 1 and 4 are
    // taken, so the new group gets 2, yet it stands last in the saved section because it was
    // appended to the list.
    UserType(GetDlgItem(dlg, 1423), u"1 2 3 4");
    UserClick(GetDlgItem(dlg, 1412));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 1423)) << "the refused field has the focus";
    UserType(GetDlgItem(dlg, 1423), u"1 ,2,, 3");
    UserClick(GetDlgItem(dlg, 1412));
    EXPECT_EQ(ControlText(dlg, 1423), u"1,2,3");
    EXPECT_EQ(ListView_GetItemCount(GetDlgItem(dlg, 1411)), 3);
    Keep(dlg, "overlay_group_dialog");
    UserClick(GetDlgItem(dlg, IDOK));
  });
  OpenDefinitions(ctx_, &work);
  EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{String(8707)});
  EXPECT_EQ(IniValue(kSection, u"2"), u"Logo!1,2,3!0!") << "the lowest free id, saved at close";
  EXPECT_EQ(IniKeys(kSection), u"1|4|2|");
}

TEST_F(OverlayTest, DeletingAGroupTheJobUsesAsksAndTakesItOutOfTheJob) {
  Define({{u"1", u"A!1!0!"}, {u"2", u"B!2!0!"}, {u"4", u"C!3!0!"}});
  AddJobOverlayGroup(Dm(), 2);
  AddJobOverlayGroup(Dm(), 4);
  OverlayGroup work{};
  ScriptMessageBox(IDYES);
  ScriptDialog(nullptr, [&](HWND dlg) {
    // Row 1 is group 2, which the job uses along with group 4. After the Yes it must be gone from
    // the job, where 4 moves up to the first slot, and from the saved section.
    UserClickRow(GetDlgItem(dlg, 1411), 1);
    EXPECT_EQ(ControlText(dlg, 1421), u"B");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 1414))) << "nothing edited yet";
    UserClick(GetDlgItem(dlg, 1413));
    UserClick(GetDlgItem(dlg, IDOK));
  });
  OpenDefinitions(ctx_, &work);
  EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{String(8715)});
  EXPECT_EQ(JobIds(), (std::vector<DWORD>{4, 0, 0, 0}));
  EXPECT_EQ(IniKeys(kSection), u"1|4|");
}

TEST_F(OverlayTest, PendingEditIsModifiedOnOkWhenTheUserSaysYes) {
  Define({{u"1", u"A!1!0!"}});
  OverlayGroup work{};
  // Fills the working group from the list, so the dialog opens on group 1 and the typing below
  // edits that group instead of starting a new one.
  ASSERT_TRUE(FindOverlayGroup(ctx_, 1, &work));
  ScriptMessageBox(IDYES);
  ScriptDialog(nullptr, [&](HWND dlg) {
    EXPECT_EQ(ControlText(dlg, 1421), u"A") << "starts with the working group";
    // Typing a range is enough to enable 1414, and OK then asks about the unsaved edit. After Yes
    // the stored choice has gone from 0 to 4 and the range is sorted from "7,2" to "2,7".
    UserType(GetDlgItem(dlg, 1427), u"7,2");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 1414)));
    UserClick(GetDlgItem(dlg, IDOK));
  });
  OpenDefinitions(ctx_, &work);
  EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{String(4313)});
  EXPECT_EQ(IniValue(kSection, u"1"), u"A!1!4!2,7") << "a typed range chooses the range entry";
}

TEST_F(OverlayTest, TestPageSendsItsEscapesIntoTheJobAndPutsTheDevmodeBack) {
  // Gives the mode, the watermark flags and two slots values of their own, so a print that failed
  // to restore one of them would show in the byte comparison below.
  SetOverlayMode(Dm(), OVERLAY_MODE_ON);
  SetWatermarkFlags(Dm(), 0x5);
  AddJobOverlayGroup(Dm(), 2);
  AddJobOverlayGroup(Dm(), 4);
  Dm()->UDIgnoreDCS = 1;  // the test printer answers no sensor densities: nobody to ask
  DriverDevmode before = *Dm();
  ASSERT_TRUE(OverlayTestPrint(ctx_, 8));
  EXPECT_EQ(std::memcmp(&before, Dm(), sizeof before), 0);

  DWORD next = 1, id = 0;
  std::u16string spool;
  ASSERT_TRUE(print_setup::NewestJob(kPrinterName, &next, &id, &spool));
  std::string host;
  // The spool name is a path of the emulated platform, and fopen needs the host's own path.
  ASSERT_TRUE(plat::MapPath(spool, host));
  FILE* f = std::fopen(host.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string job;
  char buffer[4096];
  // Appending by count keeps zero bytes, which a print job may contain and which would end a C
  // string.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) job.append(buffer, n);
  std::fclose(f);
  size_t at = job.find("\x1b\x1b");
  ASSERT_NE(at, std::string::npos) << "the two ESC bytes, without their count";
  // The explicit length is needed because the second byte is zero; without it the search would
  // look for 0x02 alone. The bytes 02 00 are the count 2 as a little-endian word, which must not
  // reach the printer ahead of the two ESC bytes.
  EXPECT_EQ(job.find(std::string("\x02\x00\x1b\x1b", 4)), std::string::npos);
  EXPECT_LT(at, job.rfind("@PJL EOJ")) << "inside the job";
}

}  // namespace
}  // namespace pagestest
