// The advanced dialog: switches kept in working copies until OK, density
// sign and level, the HBR mode at 1200 dpi, trackbar positions kept within
// their tables, and the switch only Ctrl+Alt+Shift reveals.
#include "ui_pages/advanced_page.h"

#include "job_options_fixture.h"
#include "ui_pages/job_options.h"
#include "ui_pages/setting_groups.h"

namespace joboptstest {
namespace {

using plat::user::SetAsyncKeyState;
using plat::user::UserScroll;
using settings::GetI16;
using settings::SetI16;

// These are the Windows virtual-key codes for Shift, Ctrl and Alt; Menu is the system's word for
// the Alt key.
constexpr int kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

// Adds two things to the job options fixture: a way to run the advanced dialog, and the release of
// the modifier keys. Settings live in the record behind Dm(), so a test sets fields there first,
// acts inside the dialog, and reads the same fields after it closes.
class AdvancedDialogTest : public JobOptsTest {
 protected:
  // Blocks until the dialog ends, so every scenario has to finish with a click on OK or Cancel.
  // The checks after Run then see what the closed dialog left behind.
  INT_PTR Run(const std::function<void(HWND)>& scenario) {
    return RunModal(IDD_ADVANCED, AdvancedDlgProc, scenario);
  }
  // Key state outlives a dialog, so all three keys are let go here even when a test stops early. A
  // key left down could reveal the hidden switch in a later test.
  void TearDown() override {
    for (int k : {kVkShift, kVkControl, kVkMenu}) SetAsyncKeyState(k, false);
    JobOptsTest::TearDown();
  }
};

TEST_F(AdvancedDialogTest, NegativeDensityOpensOffAtItsLevelAndOkWritesItBack) {
  // The sign holds on or off and the magnitude holds the level, so -3 means off at level 3.
  SetI16(Dm(), ADV_OFF_PR_DENSITY, -3);
  Run([&](HWND d) {
    EXPECT_FALSE(Checked(d, IDC_ADV_DENSITY_ON));
    EXPECT_EQ(SendDlgItemMessageW(d, IDC_ADV_DENSITY, TBM_GETPOS, 0, 0), 2);  // level 3 of {1..5}
    EXPECT_FALSE(Enabled(d, IDC_ADV_DENSITY));
    Keep(d, "advanced_dialog_density_off");
    Click(d, IDOK);
  });
  // An untouched OK has to keep the sign as well as the level; writing 3 here would turn density
  // on.
  EXPECT_EQ(GetI16(Dm(), ADV_OFF_PR_DENSITY), -3);
  // Turning density on keeps the level and makes it positive.
  Run([&](HWND d) {
    // This second dialog opens on the -3 that the first one wrote, so one click has to give 3.
    Click(d, IDC_ADV_DENSITY_ON);
    EXPECT_TRUE(Enabled(d, IDC_ADV_DENSITY));
    Click(d, IDOK);
  });
  EXPECT_EQ(GetI16(Dm(), ADV_OFF_PR_DENSITY), 3);
}

TEST_F(AdvancedDialogTest, HbrModeIsDoubledInPrintMode1At1200Dpi) {
  struct Case {
    const char* name;
    // hbr is the stored mode and want the effective value worked out from it. Only print mode 1
    // together with 1200 dpi doubles: 2 gives 4 and 1 gives 2, while either condition alone leaves
    // 2 at 2.
    int printMode, quality, hbr, want;
  } cases[] = {
      {"print mode 1 at 1200 dpi", 1, 1200, 2, 4},
      {"print mode 0 at 1200 dpi", 0, 1200, 2, 2},
      {"print mode 1 at 600 dpi", 1, 600, 2, 2},
      {"print mode 1 at 1200 dpi, mode 1", 1, 1200, 1, 2},
  };
  for (const Case& c : cases) {
    SetI16(Dm(), JO_PRINT_MODE, c.printMode);
    Dm()->dm.dmPrintQuality = SHORT(c.quality);
    SetI16(Dm(), JO_HBR_MODE, c.hbr);
    Run([&](HWND d) {
      // The box stands for mode 2, so mode 1 opens it unchecked. Nothing is clicked but OK, which
      // alone must work out the effective value.
      EXPECT_EQ(Checked(d, 1234), c.hbr == 2) << c.name;
      Click(d, IDOK);
    });
    // The doubling goes to a field of its own. Were the stored mode doubled, each further OK would
    // double it again.
    EXPECT_EQ(GetI16(Dm(), JO_HBR_MODE), c.hbr) << c.name;
    EXPECT_EQ(GetI16(Dm(), JO_HBR_EFFECTIVE), c.want) << c.name;
  }
}

// Each check box and the bit it stands for; OK writes them, Cancel drops them.
TEST_F(AdvancedDialogTest, ChecksEditWorkingCopiesUntilOk) {
  struct Case {
    int control;
    size_t offset;
    int bit;
    // True where a clear bit shows as a checked box; clicking such a box unchecks it and sets the
    // bit.
    bool shownInverted;
  } cases[] = {
      {1221, ADV_OFF_DETAIL_FLAGS, 0x1, false},
      {1225, ADV_OFF_DETAIL_FLAGS, 0x8, false},
      {1226, ADV_OFF_DETAIL_FLAGS, 0x8000, true},
      {1227, ADV_OFF_DETAIL_FLAGS, 0x10, false},
      {1228, ADV_OFF_DETAIL_FLAGS, 0x20, false},
      {2796, ADV_OFF_DETAIL_FLAGS, 0x80, false},
      {1222, ADV_OFF_BLACK_FINISH_FLAGS, 0x100, false},
      {1231, ADV_OFF_BLACK_FINISH_FLAGS, 0x200, false},
      {1224, ADV_OFF_OVERPRINT, 0x1, false},
      {1235, settings::OFF_FCOLOR, 0x1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // Starting from zero means a bit found after OK can only come from this dialog.
    SetI16(Dm(), c.offset, 0);
    const int before = GetI16(Dm(), c.offset);
    Run([&](HWND d) {
      EXPECT_EQ(Checked(d, c.control), c.shownInverted);
      Click(d, c.control);
      EXPECT_EQ(Checked(d, c.control), !c.shownInverted);
      // The box has already changed on screen, but the record must still hold its old value while
      // the dialog is open.
      EXPECT_EQ(GetI16(Dm(), c.offset), before);
      Click(d, IDCANCEL);
    });
    EXPECT_EQ(GetI16(Dm(), c.offset), before);
    Run([&](HWND d) {
      Click(d, c.control);
      Click(d, IDOK);
    });
    // The mask matters for 0x8000: the field is read as signed, so that bit alone comes back as
    // -32768, and masking gives 0x8000 again.
    EXPECT_EQ(GetI16(Dm(), c.offset) & c.bit, c.bit);
  }
}

TEST_F(AdvancedDialogTest, HiddenSwitchOnlyWithCtrlAltShiftHeld) {
  struct Case {
    const char* name;
    bool control, alt, shift, shown;
  } cases[] = {
      {"none", false, false, false, false},
      {"ctrl and alt", true, true, false, false},
      {"ctrl and shift", true, false, true, false},
      {"all three", true, true, true, true},
  };
  for (const Case& c : cases) {
    // The keys are set before the dialog opens, so their state is in place when it decides whether
    // to show the switch.
    SetAsyncKeyState(kVkControl, c.control);
    SetAsyncKeyState(kVkMenu, c.alt);
    SetAsyncKeyState(kVkShift, c.shift);
    SetI16(Dm(), ADV_OFF_DETAIL_FLAGS, 0);
    Run([&](HWND d) {
      EXPECT_EQ(Visible(d, IDC_ADV_HIDDEN_SWITCH), c.shown) << c.name;
      EXPECT_EQ(Enabled(d, IDC_ADV_HIDDEN_SWITCH), c.shown) << c.name;
      if (c.shown) {
        Click(d, IDC_ADV_HIDDEN_SWITCH);
        Keep(d, "advanced_dialog_hidden_switch");
      }
      Click(d, IDOK);
    });
    // Bit 0x2 is set only in the case where the switch could be clicked; the other cases must
    // leave it clear after OK.
    EXPECT_EQ(GetI16(Dm(), ADV_OFF_DETAIL_FLAGS) & 0x2, c.shown ? 0x2 : 0) << c.name;
  }
}

// Thinning 40 is not in {33, 50, 66, 100}: the trackbar shows the default
// place and the value stays until the thumb is moved.
TEST_F(AdvancedDialogTest, UnlistedThinningStaysUntilMoved) {
  SetI16(Dm(), ADV_OFF_THIN_OUT, 40);
  Run([&](HWND d) {
    // Place 2 belongs to 66, so the thumb alone would mislead; the text beside it still shows the
    // real 40.
    EXPECT_EQ(SendDlgItemMessageW(d, IDC_ADV_THIN_OUT, TBM_GETPOS, 0, 0), 2);
    EXPECT_EQ(Text(d, IDC_ADV_THIN_OUT_TEXT), u"40");
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(GetI16(Dm(), ADV_OFF_THIN_OUT), 40);
  // A drag to the last place writes 100 at once; Cancel keeps it.
  Run([&](HWND d) {
    // Place 3 is the last of the four values. Unlike the check boxes, this trackbar writes
    // straight to the record, which is why Cancel cannot take it back.
    UserScroll(GetDlgItem(d, IDC_ADV_THIN_OUT), TB_THUMBPOSITION, 3);
    EXPECT_EQ(Text(d, IDC_ADV_THIN_OUT_TEXT), u"100");
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(GetI16(Dm(), ADV_OFF_THIN_OUT), 100);
}

TEST_F(AdvancedDialogTest, TonerSaveTrackbarWritesAtTheEndOfADrag) {
  SetI16(Dm(), JO_TONER_SAVE, 0);
  Run([&](HWND d) {
    EXPECT_EQ(SendDlgItemMessageW(d, IDC_ADV_TONER_SAVE, TBM_GETRANGEMAX, 0, 0), 2);
    // TB_BOTTOM moves to the end of the range, here place 2, and the value is stored although the
    // dialog is then cancelled.
    UserScroll(GetDlgItem(d, IDC_ADV_TONER_SAVE), TB_BOTTOM);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(GetI16(Dm(), JO_TONER_SAVE), 2);
}

// A position beyond a table reads its last value, never past it.
TEST(AdvancedTablesTest, PositionsAreKeptWithinTheirTables) {
  struct Case {
    int (*at)(int);
    // Positions below zero read the first value, so ThinOutAt(-1) gives 33 just as position 0
    // does.
    int position, want;
  } cases[] = {
      {ThinOutAt, -1, 33}, {ThinOutAt, 0, 33}, {ThinOutAt, 3, 100}, {ThinOutAt, 9, 100}, {DensityAt, 0, 1},
      {DensityAt, 4, 5},   {DensityAt, 40, 5}, {TonerSaveAt, 2, 2}, {TonerSaveAt, 7, 2}, {TonerSaveAt, -3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.at(c.position), c.want) << c.position;
  EXPECT_EQ(ThinOutPosition(66), 2);
  // An unlisted value takes a fixed default place instead of the nearest end: 40 shares place 2
  // with 66, and density 9 below gets place 3, not the last place 4.
  EXPECT_EQ(ThinOutPosition(40), 2);
  EXPECT_EQ(DensityPosition(1), 0);
  EXPECT_EQ(DensityPosition(9), 3);
}

TEST_F(AdvancedDialogTest, ForeignTrackbarPositionSelectsTheLastValue) {
  SetI16(Dm(), ADV_OFF_PR_DENSITY, 2);
  Run([&](HWND d) {
    // A trackbar reporting beyond its range at the end of a track.
    SendMessageW(GetDlgItem(d, IDC_ADV_DENSITY), TBM_SETRANGE, TRUE, MAKELPARAM(0, 20));
    // TBM_SETPOS does not notify the parent, so the scroll message is sent by hand. Its position
    // word is 0, so the 17 has to be read from the control and then held to the last level, 5.
    SendMessageW(GetDlgItem(d, IDC_ADV_DENSITY), TBM_SETPOS, TRUE, 17);
    SendMessageW(d, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(GetDlgItem(d, IDC_ADV_DENSITY)));
    Click(d, IDOK);
  });
  EXPECT_EQ(GetI16(Dm(), ADV_OFF_PR_DENSITY), 5);
}

TEST_F(AdvancedDialogTest, MatteBlackOnlyOnMkkModels) {
  // The capability bit is set or cleared explicitly on each pass, so the result does not depend on
  // what the fixture's model starts with.
  for (bool mkk : {false, true}) {
    if (mkk)
      ctx_->modelCaps.dwCapabilities |= CAP_MKK;
    else
      ctx_->modelCaps.dwCapabilities &= ~DWORD(CAP_MKK);
    Run([&](HWND d) {
      EXPECT_EQ(Visible(d, 1223), mkk);
      Click(d, IDCANCEL);
    });
  }
}

}  // namespace
}  // namespace joboptstest
