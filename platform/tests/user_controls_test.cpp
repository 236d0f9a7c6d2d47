// The standard controls in a dialog: state, messages and the notifications a
// user's action sends, in order, with handlers that change the control again.
#include "user_test_support.h"

namespace {

using namespace usertest;
using namespace plat::user;

// Drives one dialog of edits, buttons, combo boxes and a list box, and checks the state of the
// controls together with the notifications they send. The fixture creates the dialog from the
// shared template, and its procedure turns each WM_COMMAND into a line in Log(), which the tests
// compare in order. Messages sent straight to a control stand for changes made by the program,
// while UserType, UserClick, UserSelect and the like stand for a person's actions; several tests
// contrast the two. The ids from kCheck to kRadioD must stay one unbroken run, because the
// procedure tests them as a range.
enum : WORD {
  kEdit = 100,
  kNumber = 101,
  kCheck = 110,
  kRadioA = 111,
  kRadioB = 112,
  kRadioC = 113,
  kRadioD = 114,
  kCombo = 120,
  kOwnerCombo = 121,
  kList = 130,
  kSortedCombo = 122,
};

// Item order matters: a radio group runs from one WS_GROUP item to the next, so A and B form one
// group, C and D another, and the WS_GROUP on the first combo box closes the second.
const Template& ControlsTemplate() {
  static Template t(
      WS_POPUP | WS_VISIBLE, u"Controls",
      {{u"Edit", kEdit, WS_TABSTOP | ES_AUTOHSCROLL, u"", 0, 0, 50, 12},
       {u"Edit", kNumber, WS_TABSTOP | ES_NUMBER, u"", 0, 14, 50, 12},
       {u"Button", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, u"Check", 0, 30, 50, 10},
       {u"Button", kRadioA, BS_AUTORADIOBUTTON | WS_GROUP, u"A", 0, 40, 50, 10},
       {u"Button", kRadioB, BS_AUTORADIOBUTTON, u"B", 0, 50, 50, 10},
       {u"Button", kRadioC, BS_AUTORADIOBUTTON | WS_GROUP, u"C", 0, 60, 50, 10},
       {u"Button", kRadioD, BS_AUTORADIOBUTTON, u"D", 0, 70, 50, 10},
       {u"ComboBox", kCombo, CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP, u"", 60, 0, 50, 60},
       {u"ComboBox", kOwnerCombo, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, u"", 60, 20, 50, 60},
       {u"ComboBox", kSortedCombo, CBS_DROPDOWNLIST | CBS_SORT | CBS_HASSTRINGS, u"", 60, 40, 50, 60},
       {u"ListBox", kList, LBS_NOTIFY | WS_TABSTOP, u"", 120, 0, 50, 60}});
  return t;
}

// Narrows each UTF-16 unit to a char, so it suits ASCII text only; the buffer cuts longer text at
// 63 characters.
std::string TextOf(HWND h) {
  WCHAR buf[64];
  GetWindowTextW(h, buf, 64);
  std::string s;
  for (WCHAR* p = buf; *p; ++p) s.push_back(char(*p));
  return s;
}

// Builds the label the expected logs are written in, such as "100 EN_CHANGE". Controls other than
// the two edits and the two named combo boxes, and edit codes not in the table, fall through to
// the bare number, such as "130 1".
std::string Code(WORD id, WORD code) {
  static const std::pair<WORD, const char*> names[] = {{EN_SETFOCUS, "EN_SETFOCUS"},
                                                       {EN_KILLFOCUS, "EN_KILLFOCUS"},
                                                       {EN_CHANGE, "EN_CHANGE"},
                                                       {EN_UPDATE, "EN_UPDATE"},
                                                       {EN_MAXTEXT, "EN_MAXTEXT"}};
  if (id == kEdit || id == kNumber)
    for (auto& [c, n] : names)
      if (c == code) return std::to_string(id) + " " + n;
  if (id == kCombo || id == kOwnerCombo) {
    const char* cb[] = {"", "CBN_SELCHANGE", "CBN_DBLCLK",  "CBN_SETFOCUS", "CBN_KILLFOCUS", "",
                        "", "CBN_DROPDOWN",  "CBN_CLOSEUP", "CBN_SELENDOK"};
    // The code is the array index, so the entries must keep their positions. The bound matches the
    // ten entries and also keeps out CBN_ERRSPACE, which is 65535 as a WORD.
    if (code < 10) return std::to_string(id) + " " + cb[code];
  }
  return std::to_string(id) + " " + std::to_string(code);
}

// Re-entrant handlers: the plain edit is kept at 50 or below, set from
// inside its own EN_CHANGE; state is read inside the notifications.
INT_PTR CALLBACK ControlsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // FALSE keeps the dialog manager from setting the default focus, so the first user action in a
  // test is the one that logs a focus notification.
  if (msg == WM_INITDIALOG) return FALSE;
  // Arrives while the owner-drawn combo box is being created. The height answered here is read
  // back in OwnerDrawnComboKeepsItemData.
  if (msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    Log().push_back("measure " + std::to_string(mis->CtlID));
    mis->itemHeight = 22;
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  WORD id = LOWORD(wp), code = HIWORD(wp);
  HWND c = HWND(lp);
  std::string line = Code(id, code);
  if (id == kEdit && code == EN_CHANGE) {
    line += " \"" + TextOf(c) + "\"";
    // Must be logged before the text is set below: SetDlgItemTextW re-enters this procedure, and
    // its lines would otherwise come ahead of the change that caused them.
    Log().push_back(line);
    BOOL ok;
    // ok is false for text that is not a number, including empty text, which is then left alone.
    // The nested call for "50" finds 50 > 50 false, so the recursion ends after one level.
    UINT v = GetDlgItemInt(dlg, kEdit, &ok, FALSE);
    if (ok && v > 50) SetDlgItemTextW(dlg, kEdit, u"50");
    return TRUE;
  }
  // Asked from inside the notification, so the log shows whether the control had already changed
  // when it notified.
  if (id >= kCheck && id <= kRadioD) line += " checked=" + std::to_string(SendMessageW(c, BM_GETCHECK, 0, 0));
  if ((id == kCombo || id == kOwnerCombo) && code == CBN_SELCHANGE)
    line += " cur=" + std::to_string(SendMessageW(c, CB_GETCURSEL, 0, 0));
  if (id == kList) line += " cur=" + std::to_string(SendMessageW(c, LB_GETCURSEL, 0, 0));
  Log().push_back(line);
  return TRUE;
}

class ControlsTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    dlg_ = CreateDialogIndirectParamW(nullptr, ControlsTemplate().get(), nullptr, ControlsProc, 0);
    ASSERT_NE(dlg_, nullptr);
    // Drops what creation logged, such as the measure line, so each test starts from an empty log.
    Log().clear();
  }
  void TearDown() override {
    DestroyWindow(dlg_);
    UserTest::TearDown();
  }
  HWND Item(int id) const { return GetDlgItem(dlg_, id); }
  HWND dlg_ = nullptr;
};

// ---- EDIT ----------------------------------------------------------------------------

TEST_F(ControlsTest, EditSetTextNotifiesUpdateThenChange) {
  SetWindowTextW(Item(kEdit), u"12");
  EXPECT_EQ(Log(), (std::vector<std::string>{"100 EN_UPDATE", "100 EN_CHANGE \"12\""}));
  // Starting at 9 proves that both zeros are written by EM_GETSEL. Text set by the program puts
  // the caret at the start and leaves the modify flag clear.
  DWORD a = 9, b = 9;
  SendMessageW(Item(kEdit), EM_GETSEL, WPARAM(&a), LPARAM(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  EXPECT_FALSE(SendMessageW(Item(kEdit), EM_GETMODIFY, 0, 0));
}

TEST_F(ControlsTest, EditTextSetInsideItsOwnChange) {
  // Typing "7" then "0": "70" is over 50, the handler sets "50" from inside
  // EN_CHANGE, which sends its own pair; then the caret sits at the start.
  UserType(Item(kEdit), u"70");
  EXPECT_EQ(Log(), (std::vector<std::string>{"100 EN_SETFOCUS", "100 EN_UPDATE", "100 EN_CHANGE \"7\"",
                                             "100 EN_UPDATE", "100 EN_CHANGE \"70\"", "100 EN_UPDATE",
                                             "100 EN_CHANGE \"50\""}));
  EXPECT_EQ(TextOf(Item(kEdit)), "50");
  // The next key goes where the caret is now: before the text.
  Log().clear();
  SendMessageW(Item(kEdit), WM_CHAR, '1', 1);
  EXPECT_EQ(TextOf(Item(kEdit)), "50");  // "150" was set back to 50
  EXPECT_EQ(Log().back(), "100 EN_CHANGE \"50\"");
}

TEST_F(ControlsTest, EditTypingLimitsAndFilters) {
  // Row one: "a" is refused with one beep. Row two: 4 and 5 are refused by the limit, which sends
  // EN_MAXTEXT and does not beep. Row three goes a, ab, a, ac, acd and never reaches its limit of
  // 4. A limit of 0 means the row sets none.
  struct {
    int id;
    WPARAM limit;
    std::u16string typed;
    std::string text;
    int beeps;
    bool maxText;
  } cases[] = {
      {kNumber, 0, u"1a2", "12", 1, false},    // digits only
      {kNumber, 3, u"12345", "123", 0, true},  // the limit stops typing
      {kEdit, 4, u"ab\bcd", "acd", 0, false},  // backspace
  };
  for (auto& c : cases) {
    SetDlgItemTextW(dlg_, c.id, u"");
    if (c.limit) SendDlgItemMessageW(dlg_, c.id, EM_LIMITTEXT, c.limit, 0);
    // Setting the text has already logged notifications, so both records are emptied here and only
    // the typing below counts.
    TakeUserCalls();
    Log().clear();
    UserType(Item(c.id), c.typed);
    EXPECT_EQ(TextOf(Item(c.id)), c.text);
    int beeps = 0;
    for (auto& call : TakeUserCalls()) beeps += call.name == "MessageBeep";
    EXPECT_EQ(beeps, c.beeps) << c.text;
    // An exact match works because the dialog procedure adds no suffix to EN_MAXTEXT lines.
    bool maxText = std::find(Log().begin(), Log().end(), Code(WORD(c.id), EN_MAXTEXT)) != Log().end();
    EXPECT_EQ(maxText, c.maxText) << c.text;
  }
  // Text set by message is not held to the limit.
  SetDlgItemTextW(dlg_, kNumber, u"123456");
  EXPECT_EQ(TextOf(Item(kNumber)), "123456");
  // The 3 is still in force from the second row above.
  EXPECT_EQ(SendDlgItemMessageW(dlg_, kNumber, EM_GETLIMITTEXT, 0, 0), 3);
}

TEST_F(ControlsTest, PasteIsNotFilteredByTheNumberStyle) {
  // As on Windows: only typed keys are checked, so a pasted text reaches a
  // number field as it is (code guarding numeric edits must check it).
  SetDlgItemTextW(dlg_, kNumber, u"");
  UserPaste(Item(kNumber), u"1-2x");
  EXPECT_EQ(TextOf(Item(kNumber)), "1-2x");
}

TEST_F(ControlsTest, EditSelectionAndReplace) {
  SetDlgItemTextW(dlg_, kEdit, u"abcdef");
  SendDlgItemMessageW(dlg_, kEdit, EM_SETSEL, 4, 1);  // reversed
  DWORD a, b;
  SendDlgItemMessageW(dlg_, kEdit, EM_GETSEL, WPARAM(&a), LPARAM(&b));
  // The reversed pair comes back in ascending order, so characters 1 to 3, "bcd", are selected and
  // "XY" replaces them.
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 4u);
  SendDlgItemMessageW(dlg_, kEdit, EM_REPLACESEL, 0, LPARAM(u"XY"));
  EXPECT_EQ(TextOf(Item(kEdit)), "aXYef");
  EXPECT_TRUE(SendDlgItemMessageW(dlg_, kEdit, EM_GETMODIFY, 0, 0));
  // An end of -1 means the end of the text, here 5 for "aXYef".
  SendDlgItemMessageW(dlg_, kEdit, EM_SETSEL, 0, -1);
  SendDlgItemMessageW(dlg_, kEdit, EM_GETSEL, WPARAM(&a), LPARAM(&b));
  EXPECT_EQ(b, 5u);
  SendDlgItemMessageW(dlg_, kEdit, EM_SETREADONLY, TRUE, 0);
  UserType(Item(kEdit), u"z");
  EXPECT_EQ(TextOf(Item(kEdit)), "aXYef");
  TakeUserCalls();
}

TEST_F(ControlsTest, FocusNotificationsKillBeforeSet) {
  UserFocus(Item(kEdit));
  UserFocus(Item(kNumber));
  UserFocus(Item(kCombo));
  // The combo box logs no kill notification because nothing takes the focus after it.
  EXPECT_EQ(Log(), (std::vector<std::string>{"100 EN_SETFOCUS", "100 EN_KILLFOCUS", "101 EN_SETFOCUS",
                                             "101 EN_KILLFOCUS", "120 CBN_SETFOCUS"}));
}

// ---- BUTTON ---------------------------------------------------------------------------

TEST_F(ControlsTest, ButtonsChangeStateBeforeTheyNotify) {
  UserClick(Item(kCheck));
  UserClick(Item(kCheck));
  UserClick(Item(kRadioB));
  UserClick(Item(kRadioD));
  UserClick(Item(kRadioA));
  // The 0 is BN_CLICKED. The check box toggles on then off, and each radio button already reads as
  // checked when it notifies.
  EXPECT_EQ(Log(), (std::vector<std::string>{"110 0 checked=1", "110 0 checked=0", "112 0 checked=1",
                                             "114 0 checked=1", "111 0 checked=1"}));
  // Radio groups end at the next WS_GROUP.
  EXPECT_EQ(IsDlgButtonChecked(dlg_, kRadioA), 1u);
  // Clicking A cleared B, its group mate, while D in the other group kept its check.
  EXPECT_EQ(IsDlgButtonChecked(dlg_, kRadioB), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg_, kRadioD), 1u);
  // Set by message: no notification.
  Log().clear();
  CheckDlgButton(dlg_, kCheck, BST_CHECKED);
  CheckRadioButton(dlg_, kRadioC, kRadioD, kRadioC);
  EXPECT_EQ(Log(), std::vector<std::string>{});
  EXPECT_EQ(IsDlgButtonChecked(dlg_, kCheck), 1u);
  EXPECT_EQ(IsDlgButtonChecked(dlg_, kRadioC), 1u);
  EXPECT_EQ(IsDlgButtonChecked(dlg_, kRadioD), 0u);
  // BM_CLICK clicks, but not a disabled button.
  SendDlgItemMessageW(dlg_, kCheck, BM_CLICK, 0, 0);
  EXPECT_EQ(Log(), std::vector<std::string>{"110 0 checked=0"});
  EnableWindow(Item(kCheck), FALSE);
  SendDlgItemMessageW(dlg_, kCheck, BM_CLICK, 0, 0);
  // The log was not cleared after the previous click, so a size of 1 means the disabled button
  // added nothing.
  EXPECT_EQ(Log().size(), 1u);
}

// ---- COMBOBOX and LISTBOX ---------------------------------------------------------------------

TEST_F(ControlsTest, ComboChoiceNotifiesSetCurselDoesNot) {
  HWND cb = Item(kCombo);
  for (auto s : {u"A4", u"A5", u"Letter"}) SendMessageW(cb, CB_ADDSTRING, 0, LPARAM(s));
  EXPECT_EQ(SendMessageW(cb, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(TextOf(cb), "A5");
  // An index past the end fails and also clears the selection, so the next query finds none.
  EXPECT_EQ(SendMessageW(cb, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(Log(), std::vector<std::string>{});
  UserSelect(cb, 2);
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"120 CBN_SETFOCUS", "120 CBN_DROPDOWN", "120 CBN_SELCHANGE cur=2",
                                      "120 CBN_SELENDOK", "120 CBN_CLOSEUP"}));
  EXPECT_EQ(TextOf(cb), "Letter");
  // Picking the item already chosen changes nothing.
  Log().clear();
  UserSelect(cb, 2);
  // No CBN_SETFOCUS this time, since the first choice left the focus on the combo box, and no
  // CBN_SELCHANGE, since the index stays 2.
  EXPECT_EQ(Log(), (std::vector<std::string>{"120 CBN_DROPDOWN", "120 CBN_SELENDOK", "120 CBN_CLOSEUP"}));
}

TEST_F(ControlsTest, ListContents) {
  HWND cb = Item(kSortedCombo);
  for (auto s : {u"banana", u"Apple", u"cherry", u"apricot"}) SendMessageW(cb, CB_ADDSTRING, 0, LPARAM(s));
  // The order ignores case: an ordinal sort would agree here, but the searches below match "AP"
  // and "APRICOT" against mixed case.
  const char* sorted[] = {"Apple", "apricot", "banana", "cherry"};
  for (int i = 0; i < 4; ++i) {
    WCHAR buf[16];
    // The returned length excludes the terminating null, which still needs room in the buffer.
    EXPECT_EQ(SendMessageW(cb, CB_GETLBTEXT, i, LPARAM(buf)), LRESULT(strlen(sorted[i])));
    std::string s(buf, buf + strlen(sorted[i]));
    EXPECT_EQ(s, sorted[i]);
  }
  // A search begins at the item after start, so -1 begins at the top. Starting from 0, "ap" finds
  // apricot at 1; starting from 1, it passes banana and cherry and wraps to Apple at 0.
  // CB_FINDSTRING matches a prefix, CB_FINDSTRINGEXACT the whole text.
  struct {
    UINT msg;
    WPARAM start;
    const char16_t* text;
    LRESULT want;
  } finds[] = {
      {CB_FINDSTRING, WPARAM(-1), u"AP", 0},
      {CB_FINDSTRING, 0, u"ap", 1},
      {CB_FINDSTRING, 1, u"ap", 0},  // wraps past the end
      {CB_FINDSTRINGEXACT, WPARAM(-1), u"APRICOT", 1},
      {CB_FINDSTRINGEXACT, WPARAM(-1), u"apr", CB_ERR},
      {CB_FINDSTRING, WPARAM(-1), u"z", CB_ERR},
  };
  for (auto& f : finds) EXPECT_EQ(SendMessageW(cb, f.msg, f.start, LPARAM(f.text)), f.want);
  // Deleting moves the selection with its item.
  SendMessageW(cb, CB_SETCURSEL, 2, 0);
  // The return value is the number of items left. Banana was selected at 2 and is now at 1;
  // deleting banana itself then leaves no selection.
  EXPECT_EQ(SendMessageW(cb, CB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 1);
  SendMessageW(cb, CB_DELETESTRING, 1, 0);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), CB_ERR);
  // Apricot and cherry remain, so the prefix matches at 1 and that item is also selected.
  EXPECT_EQ(SendMessageW(cb, CB_SELECTSTRING, WPARAM(-1), LPARAM(u"CH")), 1);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(ControlsTest, OwnerDrawnComboKeepsItemData) {
  HWND cb = Item(kOwnerCombo);
  // Measured once when it was made; the dialog answered 22.
  EXPECT_EQ(SendMessageW(cb, CB_GETITEMHEIGHT, 0, 0), 22);
  // Without CBS_HASSTRINGS an owner-drawn combo box keeps the LPARAM itself as the item's data and
  // does not read it as a string pointer, so plain numbers work here.
  SendMessageW(cb, CB_ADDSTRING, 0, 0x7001);
  SendMessageW(cb, CB_ADDSTRING, 0, 0x7002);
  EXPECT_EQ(SendMessageW(cb, CB_GETITEMDATA, 1, 0), 0x7002);
  UserSelect(cb, 1);
  // Focus and drop-down notifications come first, which puts the selection change at index 2.
  EXPECT_EQ(Log()[2], "121 CBN_SELCHANGE cur=1");
}

TEST_F(ControlsTest, ListBoxChoice) {
  HWND lb = Item(kList);
  for (auto s : {u"one", u"two"}) SendMessageW(lb, LB_ADDSTRING, 0, LPARAM(s));
  // Preselecting item 0 lets the log show that the focus notification comes while the old choice
  // still stands, and the change after it has moved to 1.
  SendMessageW(lb, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(Log(), std::vector<std::string>{});
  UserSelect(lb, 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"130 4 cur=0", "130 1 cur=1"}));  // LBN_SETFOCUS, LBN_SELCHANGE
  // The list has two items, so index 5 cannot be chosen and is recorded as one fault.
  UserSelect(lb, 5);
  auto faults = TakeUserFaults();
  EXPECT_EQ(faults.size(), 1u);
}

}  // namespace
