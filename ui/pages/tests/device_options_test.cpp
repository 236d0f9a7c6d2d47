// The device options page: tray-count ranges, wrap and finisher-allowed
// counts, the printer picture id, and the consequences of the check boxes.
#include "ui_pages/device_options.h"

#include <memory>

#include "platform/commctrl.h"
#include "settings_fixture.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/environment_dialog.h"
#include "ui_pages/pages.h"

namespace settingstest {
namespace {

// Models share rows of limits, for example 0, 24 and 32 all take 1 to 3 trays. Model 30 stands for
// one without a row: it reports row -1 and gets the range 1 to 5.
TEST(TrayCountRangeTest, RowsByModel) {
  struct Case {
    WORD model;
    int row, minimum, maximum;
  } cases[] = {{1, 0, 1, 5},  {0, 1, 1, 3},  {24, 1, 1, 3}, {32, 1, 1, 3}, {16, 2, 1, 2},
               {23, 2, 1, 2}, {26, 2, 1, 2}, {29, 2, 1, 2}, {30, -1, 1, 5}};
  for (const Case& c : cases) {
    TrayCountRange r = TrayCountRangeOf(c.model);
    EXPECT_EQ(r.row, c.row) << c.model;
    EXPECT_EQ(r.minimum, c.minimum) << c.model;
    EXPECT_EQ(r.maximum, c.maximum) << c.model;
  }
}

// A finisher word allowing 2, 4 and 5 trays (bits 9, 11, 12) on a 1..5 model.
TEST(TrayCountRangeTest, FinisherMovesOnInTheDirectionOfTheChange) {
  // Bit n allows n - 7 trays, so 0x1A00 with bits 9, 11 and 12 gives 2, 4 and 5. Bit 15 stands for
  // no count.
  const WORD word = 0x1A00 | 0x8000;
  const TrayCountRange r{0, 1, 5};
  struct Case {
    const char* name;
    int typed, old, want;
  } cases[] = {
      {"typing 3 after 2 moves up to 4", 3, 2, 4}, {"spinning down from 4 to 3 moves on to 2", 3, 4, 2},
      {"an allowed count stays", 5, 4, 5},         {"down from 2 to 1 wraps to 5", 1, 2, 5},
      {"max to min counts as upward", 1, 5, 2},
  };
  // The old count supplies the direction: 3 after 2 searches upward and finds 4, 3 after 4
  // searches downward and finds 2. Going from 5 to 1 is a wrap, so it searches upward from 1 and
  // stops at 2; taken as downward it would wrap straight back to 5.
  for (const Case& c : cases) EXPECT_EQ(NextAllowedTrayCount(c.typed, c.old, word, r), c.want) << c.name;
  // A finisher word without tray bits allows every count.
  EXPECT_EQ(NextAllowedTrayCount(3, 2, 0x8000, r), 3);
}

// The page is already open when a test body starts. Tests therefore change the DEVMODE beneath it,
// send a notification, and check what the page's handler made of the record and the controls.
class DeviceOptionsTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // Without a context from the base class the lines below have nothing to work on.
    if (HasFatalFailure()) return;
    ctx_->canModify = TRUE;
    ASSERT_TRUE(RegisterControlClasses(nullptr));
    HRSRC r = FindResourceW(ctx_->hDialogModule, MAKEINTRESOURCEW(400), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    auto* t = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(ctx_->hDialogModule, r)));
    page_.lParam = LPARAM(ctx_);
    parent_ =
        CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
    // The dialog gets the address of page_, so the page structure has to live as long as the
    // window does.
    dlg_ = CreateDialogIndirectParamW(nullptr, t, parent_, DeviceOptionDlgProc, LPARAM(&page_));
    ASSERT_NE(dlg_, nullptr);
    // Sent by hand, as no property sheet is there to activate the page.
    SendMessageW(dlg_, WM_CHILDACTIVATE, 0, 0);
  }
  // The page is destroyed before its parent, which would otherwise take the page along and leave a
  // stale handle.
  void TearDown() override {
    if (dlg_) DestroyWindow(dlg_);
    if (parent_) DestroyWindow(parent_);
    SettingsTest::TearDown();
  }
  // Sends only the notification and doesn't press the control, so the check mark doesn't move by
  // itself; the handler has to do the switching.
  void Click(int id) {
    SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dlg_, id)));
  }
  // Imitates the spin control's scroll message; the handle in lParam tells the page which control
  // scrolled.
  void Spin(int code) {
    SendMessageW(dlg_, WM_VSCROLL, MAKEWPARAM(code, 0), LPARAM(GetDlgItem(dlg_, IDC_TRAY_SPIN)));
  }
  int Trays() { return int(GetDlgItemInt(dlg_, IDC_TRAY_EDIT, nullptr, FALSE)); }
  PROPSHEETPAGEW page_{};
  HWND dlg_ = nullptr;
  HWND parent_ = nullptr;
};

// The fixture model (id 32) takes 1 to 3 trays.
TEST_F(DeviceOptionsTest, SpinWrapsAtTheModelsRange) {
  // The expectations below hold only for the 1 to 3 range, so another fixture model should stop
  // the test here.
  ASSERT_EQ(ctx_->modelCaps.wModelID, 32);
  // The record stores the count less one, so 2 agrees with the 3 written to the edit field.
  Dm()->SourceOption = 2;
  SetDlgItemInt(dlg_, IDC_TRAY_EDIT, 3, FALSE);
  // Up from 3 passes the maximum and wraps to 1; down from 1 passes the minimum and wraps to 3;
  // the last step down is an ordinary one to 2.
  Spin(SB_LINEUP);
  EXPECT_EQ(Trays(), 1);
  Spin(SB_LINEDOWN);
  EXPECT_EQ(Trays(), 3);
  Spin(SB_LINEDOWN);
  EXPECT_EQ(Trays(), 2);
}

// Duplex and booklet both depend on the unit, so removing it must reset the mode, the finishing
// mode and the DM_DUPLEX field flag together.
TEST_F(DeviceOptionsTest, ClearingTheDuplexUnitSwitchesDuplexAndBookletOff) {
  Dm()->DeviceOption |= 0x8;
  Dm()->dm.dmDuplex = DMDUP_VERTICAL;
  Dm()->dm.dmFields |= DM_DUPLEX;
  Dm()->UDdwFinishingMode = 1;
  Click(IDC_DUPLEX_UNIT);
  EXPECT_EQ(Dm()->DeviceOption & 0x8, 0);
  EXPECT_EQ(Dm()->dm.dmDuplex, DMDUP_SIMPLEX);
  EXPECT_EQ(Dm()->UDdwFinishingMode, 0);
  EXPECT_EQ(Dm()->dm.dmFields & DM_DUPLEX, 0u);
  // Bringing the unit back restores the field flag. Whether the earlier duplex mode returns is not
  // asked here.
  Click(IDC_DUPLEX_UNIT);
  EXPECT_EQ(Dm()->DeviceOption & 0x8, 0x8);
  EXPECT_NE(Dm()->dm.dmFields & DM_DUPLEX, 0u);
}

// The finisher bit, the output bin and bit 0x8000 of wFinisherType move together. Bin 17 comes
// with the finisher, and bin 1 is what remains without it.
TEST_F(DeviceOptionsTest, FinisherBringsAndTakesItsBinsAndPunching) {
  Dm()->DeviceOption &= ~WORD(1);
  Dm()->UDOutputBin = 1;
  Click(IDC_FINISHER);
  EXPECT_EQ(Dm()->DeviceOption & 1, 1);
  EXPECT_EQ(Dm()->UDOutputBin, 17);
  EXPECT_NE(ctx_->modelCaps.wFinisherType & 0x8000, 0);
  // A finisher bin other than the default 17, to show that removal resets this one too.
  Dm()->UDOutputBin = 18;
  Dm()->dwFinishing = 0x5;
  Click(IDC_FINISHER);
  EXPECT_EQ(Dm()->DeviceOption & 1, 0);
  EXPECT_EQ(Dm()->UDOutputBin, 1);
  EXPECT_EQ(Dm()->dwFinishing, 0u);
  EXPECT_EQ(ctx_->modelCaps.wFinisherType & 0x8000, 0);
}

// Job type 2 needs the disk, so clearing the disk puts the type back to 0 and disables the spool
// button; setting it again enables the button.
TEST_F(DeviceOptionsTest, HardDiskGatesJobSpooling) {
  Dm()->DeviceOption |= 0x2;
  Dm()->UDwJobType = 2;
  Click(IDC_HARD_DISK);
  EXPECT_EQ(Dm()->DeviceOption & 0x2, 0);
  EXPECT_EQ(Dm()->UDwJobType, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg_, IDC_JOB_SPOOL)));
  Click(IDC_HARD_DISK);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg_, IDC_JOB_SPOOL)));
}

TEST_F(DeviceOptionsTest, InstalledMaskIsClampedAndAppliedLikeTheCheckBoxes) {
  // Added after the page has opened, which is early enough because the mask is applied by the
  // direct call below.
  ctx_->modelCaps.dwCapabilities |= CAP_OPTION_TRAY | CAP_DUPLEX;
  Dm()->UDOutputBin = 17;
  Dm()->DeviceOption = 0x1;
  // Four optional trays, feeder, duplex, hard disk, no finisher.
  ApplyInstalledMask(dlg_, ctx_, 0x0F | 0x10 | 0x20 | 0x80, TrayCountRangeOf(32));
  EXPECT_EQ(Dm()->SourceOption, 0x100 | 2);  // 5 trays clamped to 3
  // The whole word is compared: the finisher bit set above must be gone and no further bit may
  // appear.
  EXPECT_EQ(Dm()->DeviceOption, 0x2 | 0x8);
  EXPECT_EQ(Dm()->UDOutputBin, 1);
}

// Four keys are written and four rows expected, but not one for one: Installed and the last key
// give none, Memory gives one and Trays gives three.
TEST_F(DeviceOptionsTest, ReportedOptionsOneRowPerField) {
  const char16_t* file = u"C:\\ProgramData\\options.dat";
  WritePrivateProfileStringW(u"P", u"Installed", u"7", file);
  WritePrivateProfileStringW(u"P", u"Memory", u"512 MB", file);
  // A value with commas is split into a row for each part. Only the first row carries the field
  // name; the others show a single space there.
  WritePrivateProfileStringW(u"P", u"Trays", u"Tray 2,Tray 3,Tray 4", file);
  WritePrivateProfileStringW(u"P", u"zeb tolbrix", u"x", file);
  FillInstalledOptionsList(dlg_, ctx_, u"P", file);
  HWND list = GetDlgItem(dlg_, IDC_NETWORK_LIST);
  // The row goes in wParam and the column in the item structure. The buffer starts zeroed, so a
  // cell that isn't filled in reads as empty.
  auto cell = [&](int row, int col) {
    WCHAR s[64] = {};
    LVITEMW item{};
    item.iSubItem = col;
    item.pszText = s;
    item.cchTextMax = 64;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&item));
    return std::u16string(s);
  };
  // A fatal check, so that cells aren't compared in a list of the wrong length.
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
  const std::u16string want[4][2] = {
      {u"Memory", u"512 MB"}, {u"Trays", u"Tray 2"}, {u" ", u"Tray 3"}, {u" ", u"Tray 4"}};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(cell(r, 0), want[r][0]) << r;
    EXPECT_EQ(cell(r, 1), want[r][1]) << r;
  }
}

// A zeroed context is enough, since the model id and the operation panel flag are what the cases
// vary. With the panel model 32 gives 322, without it 392.
TEST(DeviceBitmapIdTest, ByModelAndPanel) {
  PropertySheetContext ctx{};
  struct Case {
    WORD model;
    bool panel;
    int want;
  } cases[] = {{17, true, 402},  {17, false, 412}, {19, false, 322}, {20, true, 392}, {22, false, 432},
               {25, false, 442}, {27, false, 453}, {32, true, 322},  {32, false, 392}};
  for (const Case& c : cases) {
    ctx.modelCaps.wModelID = c.model;
    // Assigned and not added, so the panel flag of one case doesn't reach the next.
    ctx.modelCaps.dwCapabilities = c.panel ? CAP_OPERATION_PANEL : 0;
    EXPECT_EQ(DeviceBitmapId(&ctx, 2), c.want) << c.model;
  }
}

}  // namespace
}  // namespace settingstest
