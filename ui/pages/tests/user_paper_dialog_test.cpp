// User-defined papers: the edit list's slots and growth, the unit
// conversions, and the user paper dialog driven as a user would: add,
// change and delete with their validation messages, the names it refuses
// and accepts, and the three blocks it hands back on OK.
#include "ui_pages/user_paper_dialog.h"

#include <cstring>
#include <functional>

#include "driverdata/common_tables.h"
#include "driverdata/model_lookups.h"
#include "driverdata/numbers.h"
#include "mem_bitmap_support.h"
#include "picture_probe.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/user_host.h"
#include "ui_core/process_state.h"

namespace pagestest {
namespace {

using namespace plat::user;

// Tests the paper edit list twice: first through UpdatePaperEditList and FindEditedPaper directly,
// then through the user paper dialog with scripted typing and clicks. Both halves take their
// records from Paper. A dialog test puts the stored papers into the process-wide UserPaperList,
// hands Run a scenario that plays inside the modal call, and reads the three blocks from param_
// once Run returns. Answers to message boxes have to be queued before the click that raises the
// box. The fixtures free the blocks, so a test frees only those it receives through a parameter
// block of its own.
UserPaperRecord Paper(int id, const char16_t* name, int width, int length, int inch = 0) {
  UserPaperRecord r{};
  r.id = SHORT(id);
  // The copy stops one short of the array, and the record starts zeroed, so a name that is cut off
  // still ends in a terminator.
  for (int i = 0; name[i] && i < USER_PAPER_NAME_CCH - 1; ++i) r.name[i] = name[i];
  r.width = SHORT(width);
  r.length = SHORT(length);
  r.inchUnit = SHORT(inch);
  return r;
}

// The record comes by value so that a caller can pass a temporary, whose address goes on to the
// list. The handle goes by pointer because the first update has to create the block. Adding and
// storing answer the paper's id; dropping answers 0, and so does an add that fails.
int Update(HGLOBAL* list, int action, UserPaperRecord r) {
  return UpdatePaperEditList(list, action, &r);
}

std::u16string Name(const UserPaperRecord& r) {
  return std::u16string(r.name);
}

// ---- Conversions and the edit list ----------------------------------------------

TEST(UserPaperUnitsTest, ConversionsRoundAsTheDialogsShowThem) {
  struct Case {
    int tenthMm, hundredthInch, back;
  } cases[] = {
      {2100, 827, 2101},  // A4 width: 210.0 mm shows as 8.27 in, 8.27 in reads as 210.1 mm
      {2970, 1169, 2969}, {2159, 850, 2159}, {0, 0, 0}, {1, 0, 0}, {3, 1, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TenthMmToHundredthInch(c.tenthMm), c.hundredthInch) << c.tenthMm;
    EXPECT_EQ(HundredthInchToTenthMm(c.hundredthInch), c.back) << c.hundredthInch;
  }
}

// Each test starts with a null handle, and its first update allocates the block.
class EditListTest : public testing::Test {
 protected:
  void TearDown() override {
    if (list_) GlobalFree(list_);
  }
  // Answers a copy, so the block is unlocked again before any expectation runs and no pointer into
  // it outlives a later growth. The list must already exist.
  PaperEditListHeader Header() {
    auto* h = static_cast<PaperEditListHeader*>(GlobalLock(list_));
    PaperEditListHeader copy = *h;
    GlobalUnlock(list_);
    return copy;
  }
  HGLOBAL list_ = nullptr;
};

TEST_F(EditListTest, NewPapersGetNegativeIdsAndTheBlockGrowsBySixteen) {
  // A new paper's id is the complement of its slot number: slot 0 gives -1 and slot 32 gives -33.
  // The zero id passed in is not used.
  for (int i = 0; i < 33; ++i) EXPECT_EQ(Update(&list_, PEL_ADD, Paper(0, u"P", 1000, 1500)), ~i);
  PaperEditListHeader h = Header();
  // Thirty-three papers do not fit in 32 slots, so the third step of sixteen brings the capacity
  // to 48.
  EXPECT_EQ(h.capacity, 48);
  EXPECT_EQ(h.used, 33);
  EXPECT_EQ(h.count, 33);
  // The block is sized for every slot it can hold, not just for the 33 in use.
  EXPECT_EQ(GlobalSize(list_), sizeof(PaperEditListHeader) + 48 * sizeof(UserPaperRecord));
  UserPaperRecord r;
  // Id -33 lies in the slots added by the last growth. A lookup answers 0 when it finds the paper
  // and -1 when it does not.
  ASSERT_EQ(FindEditedPaper(list_, &r, ~32), 0);
  EXPECT_EQ(r.width, 1000);
}

TEST_F(EditListTest, StoreOverwritesDropFreesAndFullBlocksReuseDroppedSlots) {
  // Storing keeps the id the caller gives, unlike adding, which makes one from the slot.
  EXPECT_EQ(Update(&list_, PEL_STORE, Paper(357, u"Card", 1000, 1500)), 357);
  EXPECT_EQ(Update(&list_, PEL_STORE, Paper(357, u"Card2", 1100, 1500)), 357);
  // The second store found id 357 and overwrote its slot; a second entry would have made this 2.
  EXPECT_EQ(Header().used, 1);
  UserPaperRecord r;
  ASSERT_EQ(FindEditedPaper(list_, &r, 357), 0);
  EXPECT_EQ(Name(r), u"Card2");
  EXPECT_EQ(Update(&list_, PEL_DROP, Paper(357, u"", 0, 0)), 0);
  EXPECT_EQ(FindEditedPaper(list_, &r, 357), -1);
  EXPECT_EQ(Update(&list_, PEL_DROP, Paper(999, u"", 0, 0)), 0);  // not there: nothing
  // Fill the 32 slots, drop one, and the next paper takes that slot.
  for (int i = 1; i < 32; ++i) Update(&list_, PEL_ADD, Paper(0, u"P", 1000, 1500));
  // The slot that 357 left is still counted: it and the 31 adds make 32. The adds passed it over
  // because fresh slots were left.
  EXPECT_EQ(Header().count, 32);
  EXPECT_EQ(Update(&list_, PEL_DROP, Paper(~5, u"", 0, 0)), 0);
  // Slots 0 and 5 are both free now and the block is full, so the search from the start finds slot
  // 0 and the id is -1 again. The next add finds slot 5, and the capacity stays at 32 both times.
  EXPECT_EQ(Update(&list_, PEL_ADD, Paper(0, u"Q", 1000, 1500)), ~0);  // the first dropped slot
  EXPECT_EQ(Header().capacity, 32);
  EXPECT_EQ(Update(&list_, PEL_ADD, Paper(0, u"R", 1000, 1500)), ~5);
  EXPECT_EQ(Header().capacity, 32);
}

TEST_F(EditListTest, FailedGrowthStoresNothing) {
  for (int i = 0; i < 32; ++i) Update(&list_, PEL_ADD, Paper(0, u"P", 1000, 1500));
  // Armed only after the block is full, so that the allocation it hits is the growth from 32 to 48
  // slots.
  plat::FailNthAllocation(1);
  // New ids are negative, so 0 cannot be mistaken for one.
  EXPECT_EQ(Update(&list_, PEL_ADD, Paper(0, u"P", 1000, 1500)), 0);
  plat::FailNthAllocation(0);
  // The old block survives the failed growth with its contents and its handle, so the list stays
  // usable.
  EXPECT_EQ(Header().used, 32);
  EXPECT_EQ(Header().capacity, 32);
}

// ---- The dialog ---------------------------------------------------------------

class UserPaperDialogTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // code below would go on with a fixture that is not ready.
    if (HasFatalFailure()) return;
    limits_ = *GetCustomSizeLimits(&ctx_->modelCaps, FALSE);
    // Turns this one capability off whatever the model has and leaves the other bits as they are.
    ctx_->modelCaps.dwCapabilities &= ~CAP_WIDE_USER_DEFINE_PAPER;
  }
  void TearDown() override {
    // UserPaperList belongs to the process and outlives the fixture, so it is freed and nulled
    // here or the next test would start with these papers.
    SetStoredPapers({});
    for (HGLOBAL h : {param_.hEditList, param_.hDeletedIds, param_.hResultList})
      if (h) GlobalFree(h);
    ControlsTest::TearDown();
  }
  // The process's user paper list as the settings file would give it.
  void SetStoredPapers(const std::vector<UserPaperRecord>& papers) {
    if (UserPaperList) GlobalFree(UserPaperList);
    UserPaperList = nullptr;
    // No papers means a null handle, not a block with a zero count.
    if (papers.empty()) return;
    UserPaperList =
        GlobalAlloc(GMEM_MOVEABLE, sizeof(UserPaperListHeader) + papers.size() * sizeof(UserPaperRecord));
    auto* base = static_cast<BYTE*>(GlobalLock(UserPaperList));
    // The first number is the highest id in use, on the condition that the papers are numbered
    // from 357 without gaps: one paper gives 357, two give 358, and 32 give 388.
    UserPaperListHeader h{SHORT(356 + papers.size()), SHORT(papers.size()), 1};
    std::memcpy(base, &h, sizeof h);
    std::memcpy(base + sizeof h, papers.data(), papers.size() * sizeof(UserPaperRecord));
    GlobalUnlock(UserPaperList);
  }
  // Opens the dialog on param_ and answers its result, which is 1 after OK. The scenario is queued
  // first because the modal call does not return until the dialog has closed.
  INT_PTR Run(const std::function<void(HWND)>& scenario) {
    HRSRC r = FindResourceW(dialogs_, MAKEINTRESOURCEW(IDD_USER_PAPER), RT_DIALOG);
    // An expectation rather than an assertion, since the fatal kind cannot be used in a function
    // that returns a value.
    EXPECT_NE(r, nullptr);
    auto* t = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(dialogs_, r)));
    ScriptDialog(nullptr, scenario);
    return DialogBoxIndirectParamW(hDriverModule, t, nullptr, DialogDm_UdefPaper, LPARAM(&param_));
  }
  static HWND Item(HWND d, int id) { return GetDlgItem(d, id); }
  // A null text leaves that box as it is.
  static void Fill(HWND d, const char16_t* name, const char16_t* width, const char16_t* length) {
    if (name) UserType(Item(d, IDC_UP_NAME), name);
    if (width) UserType(Item(d, IDC_UP_WIDTH), width);
    if (length) UserType(Item(d, IDC_UP_LENGTH), length);
  }
  // The texts of the message boxes shown since the last call.
  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> out;
    for (const UserCall& c : TakeUserCalls())
      if (c.name == "MessageBoxW") out.push_back(c.text);
    return out;
  }
  std::u16string Text(UINT id) {
    WCHAR s[256] = {};
    LoadStringW(ctx_->hStringModule, id, s, 256);
    return s;
  }
  // No block and a block with a zero count both answer an empty vector, so a test that must tell
  // them apart has to look at the handle.
  std::vector<int> ResultIds() {
    std::vector<int> ids;
    if (!param_.hResultList) return ids;
    auto* l = static_cast<PaperIdListHeader*>(GlobalLock(param_.hResultList));
    for (int i = 0; i < l->count; ++i) ids.push_back(l->ids[i]);
    GlobalUnlock(param_.hResultList);
    return ids;
  }
  std::vector<int> DeletedIds() {
    std::vector<int> ids;
    if (!param_.hDeletedIds) return ids;
    auto* l = static_cast<PaperIdListHeader*>(GlobalLock(param_.hDeletedIds));
    for (int i = 0; i < l->count; ++i) ids.push_back(l->ids[i]);
    GlobalUnlock(param_.hDeletedIds);
    return ids;
  }
  // The middle of the width range, in tenths of a millimetre. The tests use it for lengths too, so
  // it has to lie within the length limits as well.
  int MidWidth() const { return (limits_.minWidth + limits_.maxWidth) / 2; }

  SizeLimitRecord limits_{};
  // This initializer runs when the fixture is constructed, before SetUp, which is why the tests
  // assign ctx again as their first step.
  UserPaperDialogParam param_{ctx_, nullptr, nullptr, nullptr};
};

TEST_F(UserPaperDialogTest, AddedPaperComesBackInTheThreeBlocks) {
  param_.ctx = ctx_;
  SetStoredPapers({Paper(357, u"Card", 1000, 1500)});
  ASSERT_EQ(Run([&](HWND d) {
              EXPECT_EQ(SendMessageW(Item(d, IDC_UP_LIST), LB_GETCOUNT, 0, 0), 1);
              EXPECT_FALSE(IsWindowEnabled(Item(d, IDC_UP_ADD)));
              Fill(d, u"Postal", u"100.0", u"148.0");
              UserClick(Item(d, IDC_UP_ADD));
              WCHAR text[96] = {};
              // The new paper is appended after the stored one, which puts it in row 1.
              SendMessageW(Item(d, IDC_UP_LIST), LB_GETTEXT, 1, LPARAM(text));
              EXPECT_EQ(std::u16string(text), u"Postal 100.0 x 148.0" + Text(IDS_UNIT_MM));
              UserClick(Item(d, IDOK));
            }),
            1);
  // The stored paper keeps its id, and the new one has -1 from slot 0 of the edit list. The same
  // id finds its record in the edit block below.
  EXPECT_EQ(ResultIds(), (std::vector<int>{357, -1}));
  EXPECT_TRUE(DeletedIds().empty());
  UserPaperRecord r;
  ASSERT_EQ(FindEditedPaper(param_.hEditList, &r, -1), 0);
  EXPECT_EQ(Name(r), u"Postal");
  // Sizes typed with one decimal are kept in tenths of a millimetre, so 100.0 becomes 1000 and
  // 148.0 becomes 1480.
  EXPECT_EQ(r.width, 1000);
  EXPECT_EQ(r.length, 1480);
  EXPECT_EQ(r.inchUnit, 0);
}

TEST_F(UserPaperDialogTest, RefusedPapersShowTheirMessagesAndStayOpen) {
  param_.ctx = ctx_;
  SetStoredPapers({Paper(357, u"Card", 1000, 1500)});
  WCHAR model[128] = {};
  FormatPaperName(&ctx_->modelCaps, 0, model, sizeof model, 0, 0, FALSE, ctx_->hStringModule);
  std::u16string modelWord(model);
  // Keeps the name up to its first space; a name without a space stays whole, because substr then
  // gets npos as its length.
  modelWord = modelWord.substr(0, modelWord.find(u' '));
  WCHAR wide[16];
  // Ten tenths more than the limit, so 1.0 mm too wide.
  FormatScaledNumber(wide, 16, limits_.maxWidth + 10, 1);
  WCHAR longest[16];
  FormatScaledNumber(longest, 16, limits_.maxLength + 10, 1);
  WCHAR mid[16];
  FormatScaledNumber(mid, 16, MidWidth(), 1);
  WCHAR below[16];
  // Only 0.1 mm shorter than the width beside it, so the length breaks the rule against the width
  // and not its own limits.
  FormatScaledNumber(below, 16, MidWidth() - 1, 1);
  struct Case {
    const char* name;
    std::u16string paper, width, length;
    UINT message;
  } cases[] = {
      {"CommaInTheName", u"A,B", mid, mid, IDS_COMMA_IN_NAME},
      {"ModelPaperName", modelWord, mid, mid, IDS_NAME_IN_USE},
      {"StoredPaperName", u"Card", mid, mid, IDS_NAME_IN_USE},
      {"WidthOutOfRange", u"Wide", wide, mid, IDS_WIDTH_OUT_OF_RANGE},
      {"LengthOutOfRange", u"Long", mid, longest, IDS_LENGTH_OUT_OF_RANGE},
      {"LengthBelowWidth", u"Flat", mid, below, IDS_LENGTH_BELOW_WIDTH},
  };
  // Each row breaks a single rule, so the message shows which check refused the paper.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Discards calls recorded earlier, so that Messages below sees this case's box alone.
    TakeUserCalls();
    Run([&](HWND d) {
      Fill(d, c.paper.c_str(), c.width.c_str(), c.length.c_str());
      ScriptMessageBox(IDOK);
      UserClick(Item(d, IDC_UP_ADD));
      EXPECT_EQ(SendMessageW(Item(d, IDC_UP_LIST), LB_GETCOUNT, 0, 0), 1);
      UserClick(Item(d, IDCANCEL));
    });
    EXPECT_EQ(Messages(), std::vector<std::u16string>{Text(c.message)});
    EXPECT_EQ(param_.hEditList, nullptr);  // Cancel hands nothing back
  }
}

// A stored paper renamed in this dialog frees its old name; a deleted one
// frees its name too; the paper being changed does not clash with itself.
TEST_F(UserPaperDialogTest, NamesOfRenamedAndDeletedPapersCanBeTakenAgain) {
  param_.ctx = ctx_;
  SetStoredPapers({Paper(357, u"Card", 1000, 1500), Paper(358, u"Label", 1000, 1500)});
  ASSERT_EQ(Run([&](HWND d) {
              // Change "Card" keeping its name, then rename it.
              UserSelect(Item(d, IDC_UP_LIST), 0);
              UserType(Item(d, IDC_UP_WIDTH), u"101.0");
              UserClick(Item(d, IDC_UP_CHANGE));
              UserType(Item(d, IDC_UP_NAME), u"Board");
              UserClick(Item(d, IDC_UP_CHANGE));
              // Delete "Label" (confirmed).
              UserSelect(Item(d, IDC_UP_LIST), 1);
              ScriptMessageBox(IDYES);
              UserClick(Item(d, IDC_UP_DELETE));
              // Both old names are free again.
              Fill(d, u"Card", u"100.0", u"150.0");
              UserClick(Item(d, IDC_UP_ADD));
              Fill(d, u"Label", u"100.0", u"150.0");
              UserClick(Item(d, IDC_UP_ADD));
              UserClick(Item(d, IDOK));
            }),
            1);
  std::vector<std::u16string> boxes = Messages();
  ASSERT_EQ(boxes.size(), 1u);  // only the confirmation
  EXPECT_EQ(boxes[0], Text(IDS_CONFIRM_DELETE));
  // Changing 357 put it in slot 0 of the edit list, so the two new papers get slots 1 and 2, which
  // are ids -2 and -3.
  EXPECT_EQ(ResultIds(), (std::vector<int>{357, -2, -3}));
  EXPECT_EQ(DeletedIds(), std::vector<int>{358});
  UserPaperRecord r;
  ASSERT_EQ(FindEditedPaper(param_.hEditList, &r, 357), 0);
  EXPECT_EQ(Name(r), u"Board");
  // The width from the first change is still there after the rename: 101.0 mm is 1010.
  EXPECT_EQ(r.width, 1010);
}

TEST_F(UserPaperDialogTest, DeletingANewPaperLeavesNoTrace) {
  param_.ctx = ctx_;
  ASSERT_EQ(Run([&](HWND d) {
              EXPECT_FALSE(IsWindowEnabled(Item(d, IDC_UP_DELETE)));
              Fill(d, u"Temp", u"100.0", u"150.0");
              UserClick(Item(d, IDC_UP_ADD));
              ScriptMessageBox(IDYES);
              // Nothing is selected by hand between Add and Delete, so this also shows that adding
              // a paper selects it.
              UserClick(Item(d, IDC_UP_DELETE));
              EXPECT_EQ(SendMessageW(Item(d, IDC_UP_LIST), LB_GETCOUNT, 0, 0), 0);
              EXPECT_FALSE(IsWindowEnabled(Item(d, IDC_UP_DELETE)));
              UserClick(Item(d, IDOK));
            }),
            1);
  EXPECT_TRUE(ResultIds().empty());
  // The deleted list names stored papers only; a paper that was never stored needs no removal.
  EXPECT_TRUE(DeletedIds().empty());
  // The lookup is expected to miss, so it is given no record to fill.
  EXPECT_EQ(FindEditedPaper(param_.hEditList, nullptr, -1), -1);
  TakeUserCalls();
}

TEST_F(UserPaperDialogTest, TheThirtyThirdPaperIsRefused) {
  param_.ctx = ctx_;
  std::vector<UserPaperRecord> stored;
  for (int i = 0; i < 32; ++i) {
    // Gives each paper a name of its own, from PA0 to PA9, then PB0, and so on to PD1 for the
    // last, so that no two clash.
    std::u16string name = u"P" + std::u16string(1, char16_t(u'A' + i / 10)) + char16_t(u'0' + i % 10);
    stored.push_back(Paper(357 + i, name.c_str(), 1000, 1500));
  }
  SetStoredPapers(stored);
  TakeUserCalls();
  Run([&](HWND d) {
    EXPECT_EQ(SendMessageW(Item(d, IDC_UP_LIST), LB_GETCOUNT, 0, 0), 32);
    // The name is unused and other tests add this same size, so only the number of papers can
    // cause the refusal. The limit is the dialog's own: the edit list itself grows past 32.
    Fill(d, u"More", u"100.0", u"150.0");
    ScriptMessageBox(IDOK);
    UserClick(Item(d, IDC_UP_ADD));
    UserClick(Item(d, IDCANCEL));
  });
  EXPECT_EQ(Messages(), std::vector<std::u16string>{Text(IDS_NO_ROOM_FOR_PAPER)});
}

TEST_F(UserPaperDialogTest, UnitSwitchConvertsOrRefusesAndKeepsTheUnit) {
  param_.ctx = ctx_;
  SetStoredPapers({Paper(357, u"Card", 2100, 2970)});
  WCHAR wide[16];
  FormatScaledNumber(wide, 16, limits_.maxWidth + 10, 1);
  TakeUserCalls();
  Run([&](HWND d) {
    // No row has been selected, so the boxes already show the first stored paper when the dialog
    // opens.
    UserClick(Item(d, IDC_UP_INCH));
    WCHAR w[16] = {}, l[16] = {};
    GetDlgItemTextW(d, IDC_UP_WIDTH, w, 16);
    GetDlgItemTextW(d, IDC_UP_LENGTH, l, 16);
    EXPECT_EQ(std::u16string(w), u"8.27");
    EXPECT_EQ(std::u16string(l), u"11.69");
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_UP_INCH), BST_CHECKED);
    UserClick(Item(d, IDC_UP_MM));
    GetDlgItemTextW(d, IDC_UP_WIDTH, w, 16);
    // The millimetres come back as 210.0, although converting 8.27 in alone would give 210.1.
    // Switching units and back must not shift a size that nobody edited.
    EXPECT_EQ(std::u16string(w), u"210.0");
    UserType(Item(d, IDC_UP_WIDTH), wide);
    ScriptMessageBox(IDOK);
    UserClick(Item(d, IDC_UP_INCH));
    // The click had already moved the radio mark, so a refused switch has to put it back on
    // millimetres.
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_UP_MM), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_UP_INCH), BST_UNCHECKED);
    UserClick(Item(d, IDCANCEL));
  });
  EXPECT_EQ(Messages(), std::vector<std::u16string>{Text(IDS_WIDTH_OUT_OF_RANGE)});
}

// Two dialogs at once (as two sheets would open them) keep their own
// lists: what one adds the other never sees.
TEST_F(UserPaperDialogTest, TwoDialogsKeepTheirOwnWorkingState) {
  param_.ctx = ctx_;
  SetStoredPapers({Paper(357, u"Card", 1000, 1500)});
  // A parameter block of its own, which TearDown does not know about, so its handles are freed at
  // the end of the test.
  UserPaperDialogParam other{ctx_, nullptr, nullptr, nullptr};
  ASSERT_EQ(Run([&](HWND d) {
              Fill(d, u"One", u"100.0", u"150.0");
              UserClick(Item(d, IDC_UP_ADD));
              HRSRC r = FindResourceW(dialogs_, MAKEINTRESOURCEW(IDD_USER_PAPER), RT_DIALOG);
              auto* t = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(dialogs_, r)));
              // The second dialog runs modally inside the first one's scenario, so both are open
              // with unsaved work at the same time.
              ScriptDialog(nullptr, [&](HWND d2) {
                EXPECT_EQ(SendMessageW(Item(d2, IDC_UP_LIST), LB_GETCOUNT, 0, 0), 1);
                Fill(d2, u"One", u"100.0", u"150.0");  // free in this dialog
                UserClick(Item(d2, IDC_UP_ADD));
                Fill(d2, u"Two", u"100.0", u"150.0");
                UserClick(Item(d2, IDC_UP_ADD));
                UserClick(Item(d2, IDOK));
              });
              EXPECT_EQ(DialogBoxIndirectParamW(hDriverModule, t, d, DialogDm_UdefPaper, LPARAM(&other)), 1);
              EXPECT_EQ(SendMessageW(Item(d, IDC_UP_LIST), LB_GETCOUNT, 0, 0), 2);
              UserClick(Item(d, IDOK));
            }),
            1);
  EXPECT_EQ(ResultIds(), (std::vector<int>{357, -1}));
  UserPaperRecord r;
  // Both dialogs gave "One" the id -1, and only the second went on to -2. A negative id therefore
  // means something only together with its own edit list.
  EXPECT_EQ(FindEditedPaper(param_.hEditList, &r, -2), -1);
  ASSERT_EQ(FindEditedPaper(other.hEditList, &r, -2), 0);
  EXPECT_EQ(Name(r), u"Two");
  for (HGLOBAL h : {other.hEditList, other.hDeletedIds, other.hResultList})
    if (h) GlobalFree(h);
}

TEST_F(UserPaperDialogTest, PictureOfTheDialog) {
  param_.ctx = ctx_;
  // One paper in millimetres and one marked as inches, so the list draws both kinds.
  SetStoredPapers({Paper(357, u"Card", 1000, 1500), Paper(358, u"Label", 850, 1100, 1)});
  Run([&](HWND d) {
    const sheetshot::Picture picture = sheetshot::RenderWindow(d);
    EXPECT_EQ(sheetshot::CheckPicture(d, picture), std::vector<std::string>{});
    EXPECT_EQ(TextsNotDrawn(picture, d), std::vector<int>{});
    // Both papers are written into the list.
    EXPECT_GT(InkIn(AreaOf(picture, d, Item(d, IDC_UP_LIST))), 0);
    Keep(picture, "user_paper_dialog");
    UserClick(Item(d, IDCANCEL));
  });
}

}  // namespace
}  // namespace pagestest
