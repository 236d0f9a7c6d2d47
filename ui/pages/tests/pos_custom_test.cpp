// The custom N-up grid dialog: rows and columns with their spin wrap, the
// orders of both orientations, and what OK writes.
#include <functional>

#include "devmode_bytes.h"
#include "mem_bitmap_support.h"
#include "platform/internal/user_host.h"
#include "ui_core/process_state.h"
#include "ui_pages/user_paper_dialog.h"

namespace pagestest {
namespace {

using namespace plat::user;

// Each test puts the grid fields into the fixture's device mode, runs the dialog through Run with
// a scripted user, and reads the fields back once the dialog has closed. Run returns the dialog's
// result: 1 after OK, 2 after Cancel.
class PosCustomTest : public ControlsTest {
 protected:
  INT_PTR Run(const std::function<void(HWND)>& scenario) {
    HRSRC r = FindResourceW(dialogs_, MAKEINTRESOURCEW(IDD_POS_CUSTOM), RT_DIALOG);
    EXPECT_NE(r, nullptr);
    auto* t = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(dialogs_, r)));
    // The scenario has to be in place before the modal call below, which returns only when the
    // dialog ends.
    ScriptDialog(nullptr, scenario);
    return DialogBoxIndirectParamW(hDriverModule, t, nullptr, DialogDm_POSCustom, LPARAM(ctx_));
  }
};

TEST_F(PosCustomTest, OkWritesTheSquareGridAndOrders) {
  PutI32(Dm(), kNupRows, 1);
  PutI32(Dm(), kNupColumns, 2);
  // The low half holds the portrait order and the high half the landscape order. In this test's
  // values each half is 1 shifted left by the list index: 2 shows as index 1 here, and indexes 3
  // and 0 chosen below come back as 8 and 1, so 0x10008.
  PutI32(Dm(), kNupOrder, 0x20002);
  ASSERT_EQ(Run([&](HWND d) {
              EXPECT_EQ(GetDlgItemInt(d, IDC_POS_ROWS, nullptr, FALSE), 1u);
              EXPECT_EQ(GetDlgItemInt(d, IDC_POS_COLUMNS, nullptr, FALSE), 2u);
              EXPECT_EQ(SendDlgItemMessageW(d, IDC_POS_PORTRAIT_ORDER, CB_GETCURSEL, 0, 0), 1);
              EXPECT_EQ(SendDlgItemMessageW(d, IDC_POS_LANDSCAPE_ORDER, CB_GETCURSEL, 0, 0), 1);
              UserType(GetDlgItem(d, IDC_POS_ROWS), u"3");
              UserType(GetDlgItem(d, IDC_POS_COLUMNS), u"2");
              UserSelect(GetDlgItem(d, IDC_POS_PORTRAIT_ORDER), 3);
              UserSelect(GetDlgItem(d, IDC_POS_LANDSCAPE_ORDER), 0);
              Keep(sheetshot::RenderWindow(d), "pos_custom_dialog");
              UserClick(GetDlgItem(d, IDOK));
            }),
            1);
  EXPECT_EQ(GetI32(Dm(), kNupRows), 3);
  // Typed as 3 by 2, the grid is stored square with the larger side, giving 3 * 3 = 9 pages. A
  // single row is not squared: the next test keeps 1 by 32.
  EXPECT_EQ(GetI32(Dm(), kNupColumns), 3);
  EXPECT_EQ(GetI32(Dm(), kNupPages), 9);
  EXPECT_EQ(GetI32(Dm(), kNupOrder), 0x10008);
}

TEST_F(PosCustomTest, SpinsWrapAndBadValuesBecomeOne) {
  PutI32(Dm(), kNupRows, 32);
  PutI32(Dm(), kNupColumns, 1);
  PutI32(Dm(), kNupOrder, 0x10001);
  ASSERT_EQ(Run([&](HWND d) {
              UserSpin(GetDlgItem(d, IDC_POS_ROWS_SPIN), 1);  // 32 -> 1
              EXPECT_EQ(GetDlgItemInt(d, IDC_POS_ROWS, nullptr, FALSE), 1u);
              UserSpin(GetDlgItem(d, IDC_POS_COLUMNS_SPIN), -1);  // 1 -> 32
              EXPECT_EQ(GetDlgItemInt(d, IDC_POS_COLUMNS, nullptr, FALSE), 32u);
              // 40 lies above the top value of 32 and is stored as 1, not clamped to 32.
              UserType(GetDlgItem(d, IDC_POS_ROWS), u"40");
              UserClick(GetDlgItem(d, IDOK));
            }),
            1);
  EXPECT_EQ(GetI32(Dm(), kNupRows), 1);
  EXPECT_EQ(GetI32(Dm(), kNupColumns), 32);
  EXPECT_EQ(GetI32(Dm(), kNupPages), 32);
}

TEST_F(PosCustomTest, CancelChangesNothing) {
  PutI32(Dm(), kNupRows, 2);
  PutI32(Dm(), kNupColumns, 2);
  PutI32(Dm(), kNupPages, 4);
  ASSERT_EQ(Run([&](HWND d) {
              UserType(GetDlgItem(d, IDC_POS_ROWS), u"5");
              UserClick(GetDlgItem(d, IDCANCEL));
            }),
            2);
  EXPECT_EQ(GetI32(Dm(), kNupRows), 2);
  EXPECT_EQ(GetI32(Dm(), kNupPages), 4);
}

}  // namespace
}  // namespace pagestest
