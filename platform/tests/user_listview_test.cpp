// List view: columns and rows as the pages fill them, and the notifications a
// user's clicks send, in order, to handlers that read and refill the view.
#include "platform/commctrl.h"
#include "user_test_support.h"

namespace {

using namespace usertest;
using namespace plat::user;

// Given to the list view as its control id in SetUp and used by PageProc to pick out its
// notifications.
constexpr int kView = 300;

std::string CodeName(UINT code) {
  switch (code) {
    case LVN_ITEMCHANGING:
      return "changing";
    case LVN_ITEMCHANGED:
      return "changed";
    case LVN_INSERTITEM:
      return "insert";
    case LVN_DELETEITEM:
      return "delete";
    case LVN_DELETEALLITEMS:
      return "delete-all";
    case NM_CLICK:
      return "click";
    case NM_DBLCLK:
      return "dblclk";
    case LVN_ITEMACTIVATE:
      return "activate";
    case NM_SETFOCUS:
      return "setfocus";
    case NM_KILLFOCUS:
      return "killfocus";
  }
  // A code without a name is logged as its number, so an unexpected notification still breaks the
  // exact log comparisons.
  return std::to_string(code);
}

// What the page-like handler does on each notification.
struct Handler {
  // Off by default, because Fill would otherwise add a line for each row to every test's log.
  bool logInserts = false;
  // Makes PageProc veto each state change before it happens.
  bool refuseChanging = false;
  bool refillOnClick = false;  // empties and refills the view inside NM_CLICK
  // The answer to LVN_DELETEALLITEMS; TRUE asks the view to leave out the LVN_DELETEITEM for each
  // row.
  bool quietDeleteAll = false;
};
Handler g_handler;

// States() joins these without separators, so "S-SF" reads as row 0 selected, row 1 neither, row 2
// selected and focused.
std::string StateText(UINT s) {
  std::string t;
  if (s & LVIS_SELECTED) t += "S";
  if (s & LVIS_FOCUSED) t += "F";
  return t.empty() ? "-" : t;
}

void Fill(HWND view, int rows) {
  for (int i = 0; i < rows; ++i) {
    // Only the last digit is used, so row 10 is again called "row0". The string lives for one pass
    // of the loop, so the view has to keep its own copy.
    std::u16string text = u"row" + std::u16string(1, char16_t(u'0' + i % 10));
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i;
    it.pszText = text.data();
    // Row i carries 100 + i, which goes on identifying it in the log after inserts and deletes
    // have moved the indexes.
    it.lParam = 100 + i;
    ListView_InsertItem(view, &it);
  }
}

INT_PTR CALLBACK PageProc(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  // FALSE leaves everything except this view's notifications to default handling.
  if (msg != WM_NOTIFY) return FALSE;
  auto* hdr = reinterpret_cast<NMHDR*>(lp);
  if (hdr->idFrom != kView) return FALSE;
  std::string line = CodeName(hdr->code);
  switch (hdr->code) {
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
      line += " " + std::to_string(nm->iItem) + " " + StateText(nm->uOldState) + ">" +
              StateText(nm->uNewState) + " p" + std::to_string(nm->lParam);
      if (hdr->code == LVN_ITEMCHANGING && g_handler.refuseChanging) {
        // A dialog procedure's return value only says that the message was handled. The answer to
        // the view goes through DWLP_MSGRESULT, where TRUE refuses the change.
        SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
        Log().push_back(line + " refused");
        return TRUE;
      }
      break;
    }
    case NM_CLICK:
    case NM_DBLCLK:
    case LVN_ITEMACTIVATE: {
      auto* nm = reinterpret_cast<NMITEMACTIVATE*>(lp);
      // Read the selection inside the notification, as the pages do.
      line += " " + std::to_string(nm->iItem) +
              " selected=" + std::to_string(ListView_GetSelectedCount(hdr->hwndFrom)) +
              (nm->uKeyFlags & LVKF_CONTROL ? " ctrl" : "");
      if (hdr->code == NM_CLICK && g_handler.refillOnClick) {
        // Logged before the refill, since deleting sends notifications that enter this procedure
        // again and add their own lines. The early return keeps the click from being logged a
        // second time.
        Log().push_back(line);
        ListView_DeleteAllItems(hdr->hwndFrom);
        Fill(hdr->hwndFrom, 2);
        return TRUE;
      }
      break;
    }
    case LVN_INSERTITEM:
      // Rows put in by Fill, also by the refill inside a click, stay out of the log unless a test
      // asks for them.
      if (!g_handler.logInserts) return TRUE;
      line += " " + std::to_string(reinterpret_cast<NMLISTVIEW*>(lp)->iItem);
      break;
    case LVN_DELETEITEM:
      line += " p" + std::to_string(reinterpret_cast<NMLISTVIEW*>(lp)->lParam);
      break;
    case LVN_DELETEALLITEMS:
      // Logged here directly, because this case returns with its own answer and never reaches the
      // common line at the end.
      Log().push_back(line);
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, g_handler.quietDeleteAll);
      return TRUE;
  }
  Log().push_back(line);
  return TRUE;
}

class ListViewTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // The switches are global, so one test's settings would carry over into the next without this.
    g_handler = Handler{};
    // An empty template: the view is created by hand below, so that its size in pixels is exact.
    static Template t(WS_POPUP | WS_VISIBLE, u"Page", {});
    dlg_ = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, PageProc, 0);
    ASSERT_NE(dlg_, nullptr);
    // 5 rows fit below the 24-pixel header: (24 + 5 * 17) = 109.
    view_ = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 10,
                            10, 200, 110, dlg_, reinterpret_cast<HMENU>(INT_PTR(kView)), nullptr, nullptr);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    // Destroying the page takes the view with it, and it still works after a test has destroyed
    // the view itself.
    DestroyWindow(dlg_);
    UserTest::TearDown();
  }
  std::string States() {
    std::string s;
    for (int i = 0; i < ListView_GetItemCount(view_); ++i)
      s += StateText(UINT(SendMessageW(view_, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED | LVIS_FOCUSED)));
    return s;
  }
  std::u16string TextAt(int row, int sub) {
    WCHAR buf[32];
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = 32;
    // The row travels in wParam and the column in iSubItem; the buffer holds 31 characters and the
    // terminator.
    SendMessageW(view_, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&it));
    return buf;
  }
  HWND dlg_ = nullptr;
  HWND view_ = nullptr;
};

TEST_F(ListViewTest, ColumnsAndRowsAsAPageFillsThem) {
  // "No column yet" is how the pages decide to add theirs.
  LVCOLUMNW probe{};
  probe.mask = LVCF_WIDTH;
  EXPECT_FALSE(SendMessageW(view_, LVM_GETCOLUMNW, 0, LPARAM(&probe)));
  std::u16string names[] = {u"Name", u"Pages"};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    // Gives widths of 60 and 100 pixels; the second is the one read back below.
    col.cx = 60 + 40 * i;
    col.pszText = names[i].data();
    col.iSubItem = i;
    EXPECT_EQ(ListView_InsertColumn(view_, 5, &col), i);  // past the end: appended
  }
  WCHAR buf[8];
  probe.mask = LVCF_WIDTH | LVCF_TEXT;
  probe.pszText = buf;
  // Three units hold two characters and the terminator, so "Pages" comes back as "Pa".
  probe.cchTextMax = 3;  // cut to fit, terminated
  ASSERT_TRUE(SendMessageW(view_, LVM_GETCOLUMNW, 1, LPARAM(&probe)));
  EXPECT_EQ(probe.cx, 100);
  EXPECT_EQ(std::u16string(buf), u"Pa");

  g_handler.logInserts = true;
  Fill(view_, 3);
  LVITEMW sub{};
  sub.mask = LVIF_TEXT;
  sub.iItem = 1;
  sub.iSubItem = 1;
  std::u16string range = u"1-3";
  sub.pszText = range.data();
  EXPECT_TRUE(ListView_SetItem(view_, &sub));
  // An insert before the end moves the later rows down.
  LVITEMW first{};
  first.mask = LVIF_TEXT | LVIF_PARAM;
  first.iItem = 0;
  std::u16string top = u"top";
  first.pszText = top.data();
  first.lParam = 7;
  // The rows are now top, row0, row1, row2. The lookups below follow from that: row1 with its
  // "1-3" sits at index 2, and row2 with lParam 102 at index 3.
  EXPECT_EQ(ListView_InsertItem(view_, &first), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"insert 0", "insert 1", "insert 2", "insert 0"}));
  EXPECT_EQ(ListView_GetItemCount(view_), 4);
  EXPECT_EQ(TextAt(2, 0), u"row1");
  EXPECT_EQ(TextAt(2, 1), u"1-3");
  EXPECT_EQ(TextAt(3, 1), u"");  // never set
  LVITEMW get{};
  get.mask = LVIF_PARAM;
  get.iItem = 3;
  ASSERT_TRUE(ListView_GetItem(view_, &get));
  EXPECT_EQ(get.lParam, 102);
  LVFINDINFOW byParam{LVFI_PARAM, nullptr, 101, {}, 0};
  EXPECT_EQ(SendMessageW(view_, LVM_FINDITEMW, WPARAM(-1), LPARAM(&byParam)), 2);
  // The search for text ignores case: "ROW2" finds "row2".
  LVFINDINFOW byText{LVFI_STRING, u"ROW2", 0, {}, 0};
  EXPECT_EQ(SendMessageW(view_, LVM_FINDITEMW, WPARAM(-1), LPARAM(&byText)), 3);
  // With four rows the last index is 3, so 4 is the first one that must fail.
  get.iItem = 4;
  EXPECT_FALSE(ListView_GetItem(view_, &get));
}

TEST_F(ListViewTest, ClickPicksTheRowAloneThenReportsTheClick) {
  Fill(view_, 3);
  // Only this first click logs "setfocus"; at the second one the view already has the focus. In
  // both, the selection is settled before the click is reported, so a handler reading it sees the
  // new row.
  UserClickRow(view_, 1);
  UserClickRow(view_, 2);
  EXPECT_EQ(Log(),
            (std::vector<std::string>{
                "setfocus", "changing 1 ->SF p101", "changed 1 ->SF p101", "click 1 selected=1",
                // The old row loses the selection first, then the focus
                // as the new row takes it.
                "changing 1 SF>F p101", "changed 1 SF>F p101", "changing 2 ->SF p102", "changing 1 F>- p101",
                "changed 1 F>- p101", "changed 2 ->SF p102", "click 2 selected=1"}));
  EXPECT_EQ(States(), "--SF");
}

TEST_F(ListViewTest, ControlClickTogglesAndEmptySpaceClears) {
  Fill(view_, 3);
  UserClickRow(view_, 0);
  // The last argument holds Ctrl down: row 2 joins the selection and takes the focus, and row 0
  // stays selected.
  UserClickRow(view_, 2, true);
  EXPECT_EQ(States(), "S-SF");
  // The search starts after the given index, so -1 covers the list from row 0, and passing the
  // last hit steps to the next one.
  EXPECT_EQ(ListView_GetNextItem(view_, -1, LVNI_SELECTED), 0);
  EXPECT_EQ(ListView_GetNextItem(view_, 0, LVNI_SELECTED), 2);
  EXPECT_EQ(ListView_GetNextItem(view_, 2, LVNI_SELECTED), -1);
  UserClickRow(view_, 0, true);
  // The second Ctrl click on row 0 takes away its selection but still moves the focus there, while
  // row 2 stays selected.
  EXPECT_EQ(States(), "F-S");
  Log().clear();
  // Row -1 stands for the empty space in the view. The selection goes, but row 0 keeps the focus.
  UserClickRow(view_, -1);
  EXPECT_EQ(States(), "F--");
  EXPECT_EQ(Log().back(), "click -1 selected=0");
}

TEST_F(ListViewTest, SingleSelectionKeepsOneRow) {
  // The style is added to a view that already exists, so the view has to take the change into
  // account after creation.
  SetWindowLongPtrW(view_, GWL_STYLE, GetWindowLongPtrW(view_, GWL_STYLE) | LVS_SINGLESEL);
  Fill(view_, 3);
  UserClickRow(view_, 0);
  UserClickRow(view_, 2, true);  // Ctrl does not add a row here
  EXPECT_EQ(States(), "--SF");
  LVITEMW sel{};
  sel.state = sel.stateMask = LVIS_SELECTED;
  SendMessageW(view_, LVM_SETITEMSTATE, 1, LPARAM(&sel));
  // Selecting row 1 by message takes the selection from row 2, but the focus stays on row 2, as
  // the mask names only LVIS_SELECTED.
  EXPECT_EQ(States(), "-SF");
}

TEST_F(ListViewTest, DoubleClickSendsOneClickThenDoubleClickAndActivate) {
  Fill(view_, 2);
  UserDoubleClickRow(view_, 1);
  std::vector<std::string> clicks;
  for (auto& l : Log())
    if (l.rfind("changing", 0) && l.rfind("changed", 0)) clicks.push_back(l);
  EXPECT_EQ(clicks, (std::vector<std::string>{"setfocus", "click 1 selected=1", "dblclk 1 selected=1",
                                              "activate 1 selected=1"}));
}

TEST_F(ListViewTest, StateSetByMessageNotifiesAndCanBeRefused) {
  Fill(view_, 2);
  LVITEMW sel{};
  // The mask names the bits to change and state their new values. Setting state to 0 further down
  // therefore clears the selection and leaves the focus bit alone.
  sel.state = sel.stateMask = LVIS_SELECTED;
  ListView_SetExtendedListViewStyle(view_, LVS_EX_FULLROWSELECT);
  EXPECT_TRUE(SendMessageW(view_, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&sel)));  // every row
  EXPECT_EQ(Log(), (std::vector<std::string>{"changing 0 ->S p100", "changed 0 ->S p100",
                                             "changing 1 ->S p101", "changed 1 ->S p101"}));
  Log().clear();
  g_handler.refuseChanging = true;
  sel.state = 0;
  // A refused change makes the message return FALSE, and no "changed" line follows.
  EXPECT_FALSE(SendMessageW(view_, LVM_SETITEMSTATE, 0, LPARAM(&sel)));
  EXPECT_EQ(Log(), (std::vector<std::string>{"changing 0 S>- p100 refused"}));
  EXPECT_EQ(States(), "SS");
  EXPECT_EQ(SendMessageW(view_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);
}

TEST_F(ListViewTest, RefillInsideTheClickIsSafe) {
  Fill(view_, 4);
  g_handler.refillOnClick = true;
  UserClickRow(view_, 3);
  // One click, one "delete-all" and four deleted rows make six lines; the lines before them are
  // the focus and selection changes of the click.
  std::vector<std::string> tail(Log().end() - 6, Log().end());
  EXPECT_EQ(tail, (std::vector<std::string>{"click 3 selected=1", "delete-all", "delete p100", "delete p101",
                                            "delete p102", "delete p103"}));
  EXPECT_EQ(ListView_GetItemCount(view_), 2);
  // The selection went with the old rows; the two new ones start without any state.
  EXPECT_EQ(ListView_GetSelectedCount(view_), 0u);
  // Quiet deletion: the parent's TRUE skips the per-row reports.
  g_handler.quietDeleteAll = true;
  Log().clear();
  ListView_DeleteAllItems(view_);
  EXPECT_EQ(Log(), (std::vector<std::string>{"delete-all"}));
}

TEST_F(ListViewTest, RowsBelowTheViewAreScrolledIntoViewBeforeTheClick) {
  Fill(view_, 12);
  EXPECT_EQ(SendMessageW(view_, LVM_GETCOUNTPERPAGE, 0, 0), 5);
  UserClickRow(view_, 9);
  // Row 9 is brought in as the last of five full rows, so the top one is 9 - 5 + 1 = 5.
  EXPECT_EQ(SendMessageW(view_, LVM_GETTOPINDEX, 0, 0), 5);
  EXPECT_EQ(ListView_GetNextItem(view_, -1, LVNI_SELECTED), 9);
  EXPECT_TRUE(ListView_EnsureVisible(view_, 2, FALSE));
  // Row 2 lies above the top row 5, so the view scrolls back only until row 2 is at the top.
  EXPECT_EQ(SendMessageW(view_, LVM_GETTOPINDEX, 0, 0), 2);
  LVHITTESTINFO ht{};
  // y is 24 + 51 + 1 = 76, one pixel into the fourth visible row. With row 2 at the top, that is
  // row 2 + 3 = 5.
  ht.pt = POINT{5, 24 + 17 * 3 + 1};
  EXPECT_EQ(SendMessageW(view_, LVM_HITTEST, 0, LPARAM(&ht)), 5);
}

TEST_F(ListViewTest, UnreachableRowsAreFaults) {
  Fill(view_, 2);
  // The rows are 0 and 1, so 2 is just past the end.
  UserClickRow(view_, 2);
  // A double click on a list view needs a row; the fault names the function that takes one.
  UserDoubleClick(view_);
  EnableWindow(view_, FALSE);
  UserClickRow(view_, 0);
  auto faults = TakeUserFaults();
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_NE(faults[0].find("row 2"), std::string::npos) << faults[0];
  EXPECT_NE(faults[1].find("UserDoubleClickRow"), std::string::npos) << faults[1];
  EXPECT_NE(faults[2].find("disabled"), std::string::npos) << faults[2];
  EXPECT_EQ(States(), "--");
}

TEST_F(ListViewTest, DestroyReportsEveryRow) {
  Fill(view_, 2);
  Log().clear();
  // The page is still alive and must hear about each row, so that it can release whatever it keeps
  // behind lParam.
  DestroyWindow(view_);
  EXPECT_EQ(Log(), (std::vector<std::string>{"delete-all", "delete p100", "delete p101"}));
}

}  // namespace
