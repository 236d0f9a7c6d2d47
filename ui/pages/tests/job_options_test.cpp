// The job options page opened on the fixture model and driven as a user
// would: the DEVMODE fields each control writes, copies and scale checked
// when the page is left, the quality radios, the job type guard, the
// up-downs, the finishing fix-ups and the dialogs the page opens.
#include "ui_pages/job_options.h"

#include <cstring>

#include "driverdata/common_tables.h"
#include "driverdata/model_lookups.h"
#include "job_options_fixture.h"
#include "picture_probe.h"
#include "ui_pages/job_options_controls.h"
#include "ui_pages/job_options_handlers.h"
#include "ui_pages/job_type_dialog.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"

namespace joboptstest {
namespace {

using plat::user::ScriptDialog;
using plat::user::ScriptMessageBox;
using plat::user::UserType;
using settings::GetI16;
using settings::GetI32;
using settings::SetI16;
using settings::SetI32;

// Opens the job options page, works its controls through simulated clicks, typing and messages,
// and compares the DEVMODE fields and the state of the controls with what is expected. Tests seed
// the fields first, mostly before opening the page, so that a control which writes nothing is
// noticed. Message boxes and modal dialogs run inside the call that raises them, so their scripted
// answers must be queued before that call. The spin and punch tests need no page and call the
// helper functions directly. The job type guards are reset before each test because they are not
// part of the page.
class JobOptionsTest : public JobOptsTest {
 protected:
  // A Cancel remembered in the guards would otherwise keep the job type dialog closed in a later
  // test and make the results depend on test order.
  void SetUp() override {
    JobOptsTest::SetUp();
    if (HasFatalFailure()) return;
    *JobOptionJobTypeGuards() = JobTypeGuards{};
  }
  HWND Open() { return OpenPage(IDD_JOB_OPTIONS, JobOptionDlgProc); }
  // PSN_KILLACTIVE as the sheet sends it: TRUE when the page keeps the focus.
  bool LeaveRefused(HWND d) {
    NMHDR n{GetParent(d), 0, UINT(PSN_KILLACTIVE)};
    // Cleared first, so that a refusal left over from an earlier call cannot be taken for the
    // answer to this one.
    SetWindowLongPtrW(d, DWLP_MSGRESULT, 0);
    SendMessageW(d, WM_NOTIFY, 0, LPARAM(&n));
    return GetWindowLongPtrW(d, DWLP_MSGRESULT) != 0;
  }
  // Sends what an up-down sends its parent: the scroll code with position 0, and the control's own
  // handle to tell which number it belongs to.
  void Spin(HWND d, int id, int code) {
    SendMessageW(d, WM_VSCROLL, MAKEWPARAM(code, 0), LPARAM(GetDlgItem(d, id)));
  }
  void Select(HWND d, int id, int index) { plat::user::UserSelect(GetDlgItem(d, id), index); }
};

// Copies 1..999 and scale 25..400 pass; one past either end keeps the page
// with the number error, and copies are stored even when the scale fails.
TEST_F(JobOptionsTest, LeavingThePageChecksCopiesAndScale) {
  HWND d = Open();
  // Every case starts from 5 copies and scale 90. With copies 1000 neither field changes. With
  // copies 3 and scale 24 the copies are stored as 3 before the scale is refused and stays 90.
  struct Case {
    const char* name;
    UINT copies, scale;
    bool refused;
    SHORT storedCopies, storedScale;
  } cases[] = {
      {"copies 0", 0, 100, true, 5, 90},    {"copies 1000", 1000, 100, true, 5, 90},
      {"scale 24", 3, 24, true, 3, 90},     {"scale 401", 3, 401, true, 3, 90},
      {"lowest both", 1, 25, false, 1, 25}, {"highest both", 999, 400, false, 999, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dm()->dm.dmCopies = 5;
    Dm()->dm.dmScale = 90;
    SetDlgItemInt(d, IDC_JOB_COPIES, c.copies, FALSE);
    SetDlgItemInt(d, IDC_JOB_SCALE, c.scale, FALSE);
    Boxes();
    // The answer is queued only where a box is expected, so the script is not left unused in the
    // accepted cases.
    if (c.refused) ScriptMessageBox(IDOK);
    EXPECT_EQ(LeaveRefused(d), c.refused);
    EXPECT_EQ(Dm()->dm.dmCopies, c.storedCopies);
    EXPECT_EQ(Dm()->dm.dmScale, c.storedScale);
    EXPECT_EQ(Boxes().size(), c.refused ? 1u : 0u);
  }
}

// Copies typed key by key, as a user enters them: 1000 stays 1000 and
// keeps the page with the number error.
TEST_F(JobOptionsTest, TypedCopiesAreCheckedAsTyped) {
  HWND d = Open();
  struct Case {
    const char* name;
    const char16_t* typed;
    bool refused;
    SHORT stored;
  } cases[] = {{"1000", u"1000", true, 5}, {"0", u"0", true, 5}, {"999", u"999", false, 999}, {"1", u"1", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dm()->dm.dmCopies = 5;
    // A valid scale, so that only the copies can cause a refusal.
    SetDlgItemInt(d, IDC_JOB_SCALE, 100, FALSE);
    UserType(GetDlgItem(d, IDC_JOB_COPIES), c.typed);
    // If the edit box cut 1000 to three digits, the page would read 100 and accept it, and the
    // range check would never see the mistake.
    EXPECT_EQ(Text(d, IDC_JOB_COPIES), c.typed);
    Boxes();
    if (c.refused) ScriptMessageBox(IDOK);
    EXPECT_EQ(LeaveRefused(d), c.refused);
    EXPECT_EQ(Dm()->dm.dmCopies, c.stored);
    EXPECT_EQ(Boxes().size(), c.refused ? 1u : 0u);
  }
}

TEST_F(JobOptionsTest, NumberErrorNamesTheFieldAndItsRange) {
  HWND d = Open();
  SetDlgItemInt(d, IDC_JOB_COPIES, 1000, FALSE);
  Boxes();
  ScriptMessageBox(IDOK);
  EXPECT_TRUE(LeaveRefused(d));
  // The message is built around string 4120, the name of the field, so the test holds for whatever
  // text the string module gives it.
  std::u16string want = u"Number Error\n " + String(4120) + u" must lie between 1 and 999.";
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{want});
  // The user is taken back to the field that has to be corrected.
  EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_JOB_COPIES));
}

TEST(JobOptionsSpinTest, UpDownsWrapAtTheirEnds) {
  struct Case {
    // For SB_THUMBPOSITION the position gives the direction: 0 steps up, so 100 becomes 101, and 1
    // steps down, so 25 wraps to 400. SB_ENDSCROLL leaves the value as it is.
    int value, code, position, lowest, highest, want;
  } cases[] = {
      {999, SB_LINEUP, 0, 1, 999, 1},           {1, SB_LINEDOWN, 0, 1, 999, 999},
      {400, SB_PAGEUP, 0, 25, 400, 25},         {25, SB_THUMBPOSITION, 1, 25, 400, 400},
      {100, SB_THUMBPOSITION, 0, 25, 400, 101}, {100, SB_ENDSCROLL, 0, 25, 400, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepSpinValue(c.value, c.code, c.position, c.lowest, c.highest), c.want)
        << c.value << " " << c.code;
}

TEST_F(JobOptionsTest, CopiesUpDownAt999WrapsTo1) {
  HWND d = Open();
  SetDlgItemInt(d, IDC_JOB_COPIES, 999, FALSE);
  // Checks the wiring from the up-down's message to the edit box; the arithmetic is covered by the
  // test above.
  Spin(d, IDC_JOB_COPIES_SPIN, SB_LINEUP);
  EXPECT_EQ(GetDlgItemInt(d, IDC_JOB_COPIES, nullptr, FALSE), 1u);
}

// Quality radios by the number of the model's quality entries; a
// resolution in dmPrintQuality is looked up among them.
TEST_F(JobOptionsTest, QualityRadioOfEachModelShape) {
  // The same index belongs to a different radio on each model shape: -3 is 236 with two entries,
  // 213 with three and 216 with four. That is why the count has to be passed.
  struct Case {
    const char* name;
    int count, quality, radio;
  } cases[] = {
      {"two: -3", 2, -3, 236},   {"two: other", 2, -2, 237}, {"three: -4", 3, -4, 212},
      {"three: -2", 3, -2, 214}, {"three: -3", 3, -3, 213},  {"four: -1", 4, -1, 218},
      {"four: -2", 4, -2, 217},  {"four: -3", 4, -3, 216},   {"four: -4", 4, -4, 215},
  };
  for (const Case& c : cases) EXPECT_EQ(QualityRadioOf(c.count, c.quality), c.radio) << c.name;
  // The way back needs no count, because each radio belongs to one shape only.
  const int radios[] = {212, 213, 214, 215, 216, 217, 218, 236, 237};
  const int indexes[] = {-4, -3, -2, -4, -3, -2, -1, -3, -2};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(QualityOfRadio(radios[i]), indexes[i]) << radios[i];
}

TEST_F(JobOptionsTest, ThreeEntryModelShows300DpiAsItsFastRadio) {
  // Entries of the resolution table: -4 and -3 the finer rows, -2 the 300 dpi row.
  int row300 = -1, rowOther = -1;
  // The rows are searched by resolution instead of being fixed here, so the table may be reordered
  // without breaking the test.
  for (int i = 0; i < RESOLUTION_ROWS; ++i) {
    if (g_ResolutionTable[i].dpi == 300 && row300 < 0) row300 = i;
    if (g_ResolutionTable[i].dpi == 600 && rowOther < 0) rowOther = i;
  }
  ASSERT_GE(row300, 0);
  ASSERT_GE(rowOther, 0);
  // Three entries and the -1 that ends them. Index -4 is the first entry, -3 the second and -2 the
  // third, the 300 dpi one.
  const SHORT shape[4] = {SHORT(rowOther), SHORT(rowOther), SHORT(row300), -1};
  std::memcpy(ctx_->modelCaps.aQualityType, shape, sizeof shape);
  ASSERT_EQ(CountModelQualities(ctx_->modelCaps.aQualityType), 3);
  // A positive value is a resolution, not an index. Looking up 300 finds the third entry, index
  // -2, and in a three-entry model that is radio 214.
  Dm()->dm.dmPrintQuality = 300;
  SetI16(Dm(), JO_UI_QUALITY, 0);
  HWND d = Open();
  EXPECT_TRUE(Checked(d, 214));
  // One radio of each group is enough to tell which shape the page chose.
  EXPECT_TRUE(Visible(d, 212));
  EXPECT_FALSE(Visible(d, 215));
  EXPECT_FALSE(Visible(d, 236));
}

TEST_F(JobOptionsTest, QualityRadioWritesIndexOrResolutionByTheModelDefault) {
  HWND d = Open();
  const int n = CountModelQualities(ctx_->modelCaps.aQualityType);
  const int radio = QualityRadioOf(n, -4);
  Click(d, radio);
  EXPECT_EQ(GetI16(Dm(), JO_UI_QUALITY), -4);
  const int dflt = GetModelDefaultQuality(&ctx_->modelCaps);
  // The field follows the form of the model's default: a negative default stores the index -4,
  // otherwise the resolution of that entry is stored. JO_UI_QUALITY holds the index in both cases.
  const int want = dflt < 0 ? -4 : GetQualityDpi(&ctx_->modelCaps, -4);
  EXPECT_EQ(Dm()->dm.dmPrintQuality, want);
  EXPECT_TRUE(Checked(d, radio));
}

// The fields each check box, radio and list writes.
TEST_F(JobOptionsTest, ControlsWriteTheirFields) {
  // The seeds mostly differ from the expected values, so a control that writes nothing fails its
  // case.
  SetI16(Dm(), JO_COLLATE, 0);
  SetI16(Dm(), JO_TONER_SAVE, 0);
  SetI16(Dm(), JO_BLANK_SKIP, 0);
  SetI16(Dm(), JO_PORT_DIRECT, 0);
  SetI16(Dm(), JO_LAND_DIRECTION, 0);
  SetI16(Dm(), JO_ORIENTATION_CODE, 2);
  SetI16(Dm(), JO_PRINT_MODE_SEED, 0);
  Dm()->dm.dmOrientation = DMORIENT_PORTRAIT;
  HWND d = Open();
  // The order matters where a case expects the seeded value. Toner save off proves something only
  // after it was on, and the portrait case expects code 2 only after landscape has changed it.
  struct Case {
    const char* name;
    int control;
    size_t offset;
    int want;
  } cases[] = {
      {"collate on", IDC_JOB_COLLATE, JO_COLLATE, 1},
      {"toner save on", 219, JO_TONER_SAVE, 1},
      {"toner save level 2", 2573, JO_TONER_SAVE, 2},
      {"toner save off", 2571, JO_TONER_SAVE, 0},
      {"blank pages skipped", 265, JO_BLANK_SKIP, 1},
      {"portrait turned", 234, JO_PORT_DIRECT, 1},
      {"landscape", IDC_JOB_LANDSCAPE, settings::DM_OFF_ORIENTATION, DMORIENT_LANDSCAPE},
      {"orientation code follows", IDC_JOB_PORTRAIT, JO_ORIENTATION_CODE, 2},
      {"printer fonts: font mode", 2690, JO_FONT_MODE, 1},
      {"printer fonts: print mode", 2690, JO_PRINT_MODE, 1},
      {"standard fonts without a seed", 2689, JO_PRINT_MODE, 0},
  };
  for (const Case& c : cases) {
    Click(d, c.control);
    EXPECT_EQ(GetI16(Dm(), c.offset), c.want) << c.name;
  }
  Click(d, IDC_JOB_LANDSCAPE);
  EXPECT_EQ(GetI16(Dm(), JO_ORIENTATION_CODE), 3);
  // The flag marks the collate field as filled in, so the click has to set it along with the
  // value.
  EXPECT_NE(Dm()->dm.dmFields & DM_COLLATE, 0u);
}

TEST_F(JobOptionsTest, HbrModeDoublesInPrintMode1At1200Dpi) {
  HWND d = Open();
  // Radio 2690 selects print mode 1, and each click works the effective value out again. At 1200
  // dpi mode 2 becomes 2 * 2 = 4. At 600 dpi it is 2 again, so the stored mode itself was not
  // doubled.
  SetI16(Dm(), JO_HBR_MODE, 2);
  Dm()->dm.dmPrintQuality = 1200;
  Click(d, 2690);
  EXPECT_EQ(GetI16(Dm(), JO_HBR_EFFECTIVE), 4);
  Dm()->dm.dmPrintQuality = 600;
  Click(d, 2690);
  EXPECT_EQ(GetI16(Dm(), JO_HBR_EFFECTIVE), 2);
}

TEST_F(JobOptionsTest, FontButtonFollowsTheFontMode) {
  // Only the lowest bit decides: modes 1 and 3 check the printer fonts radio and disable the
  // button, 0 and 2 do the opposite.
  struct Case {
    int mode;
    bool enabled;
  } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}};
  for (const Case& c : cases) {
    SetI16(Dm(), JO_FONT_MODE, c.mode);
    HWND d = Open();
    EXPECT_EQ(Enabled(d, 441), c.enabled) << c.mode;
    EXPECT_TRUE(Checked(d, (c.mode & 1) ? 2690 : 2689)) << c.mode;
    DestroyWindow(page_);
    DestroyWindow(parent_);
    page_ = parent_ = nullptr;
  }
}

TEST_F(JobOptionsTest, NoScalingSetsScaleTo100) {
  SetI16(Dm(), JO_IGNORE_AP_SCALE, 0);
  // Without the model's own switch, this bit is the state of the check box: set means that scaling
  // applies and the box is clear. The click removes the bit and puts the scale back from 150 to
  // 100.
  Dm()->dm.dmFields |= DM_SCALE;
  Dm()->dm.dmScale = 150;
  HWND d = Open();
  EXPECT_FALSE(Checked(d, IDC_JOB_NO_SCALING));
  Click(d, IDC_JOB_NO_SCALING);
  EXPECT_EQ(Dm()->dm.dmFields & DM_SCALE, 0u);
  EXPECT_EQ(Dm()->dm.dmScale, 100);
  EXPECT_EQ(GetDlgItemInt(d, IDC_JOB_SCALE, nullptr, FALSE), 100u);
  EXPECT_FALSE(Enabled(d, IDC_JOB_SCALE));
  // With the model's own switch the field noScaling carries it.
  SetI16(Dm(), JO_IGNORE_AP_SCALE, 1);
  // The box is still checked from the first click, so the field is set to match and the next click
  // turns the option off.
  SetI16(Dm(), JO_NO_SCALING, 1);
  Click(d, IDC_JOB_NO_SCALING);
  EXPECT_EQ(GetI16(Dm(), JO_NO_SCALING), 0);
  EXPECT_NE(Dm()->dm.dmFields & DM_SCALE, 0u);
  EXPECT_TRUE(Enabled(d, IDC_JOB_SCALE));
}

TEST_F(JobOptionsTest, WithoutAHardDiskTheJobTypeIsNormalAndLocked) {
  Dm()->DeviceOption &= ~WORD(DEVICE_OPTION_HARD_DISK);
  // A type left over from a printer with a disk. Opening the page must put it back to 0, not just
  // grey out the radios.
  SetI16(Dm(), JO_JOB_TYPE, 2);
  HWND d = Open();
  EXPECT_EQ(GetI16(Dm(), JO_JOB_TYPE), 0);
  EXPECT_TRUE(Checked(d, 221));
  for (int id : {221, 222, 223, 224}) EXPECT_FALSE(Enabled(d, id)) << id;
}

// Choosing a held job without a PIN opens the job type dialog once; after
// a Cancel it stays closed until normal printing is chosen again.
TEST_F(JobOptionsTest, JobTypeGuardSequence) {
  // Without the disk the radios are disabled and the job type is forced to normal, so the sequence
  // could not start.
  Dm()->DeviceOption |= DEVICE_OPTION_HARD_DISK;
  SetI16(Dm(), JO_JOB_TYPE, 0);
  SetI32(Dm(), JO_JOB_TYPE_OPTION, JOB_TYPE_NO_PIN);
  HWND d = Open();
  int opened = 0;
  auto cancel = [&](HWND dlg) {
    ++opened;
    Click(dlg, IDCANCEL);
  };
  ScriptDialog(nullptr, cancel);
  Click(d, 223);
  EXPECT_EQ(opened, 1);
  // The Cancel takes back the type as well as the radio, so the page and the DEVMODE still agree.
  EXPECT_EQ(GetI16(Dm(), JO_JOB_TYPE), 0);
  EXPECT_EQ(GetI32(Dm(), JO_JOB_TYPE_OPTION), LONG(JOB_TYPE_NO_PIN));
  EXPECT_TRUE(Checked(d, 221));
  EXPECT_FALSE(Checked(d, 223));

  Click(d, 224);  // no dialog after a Cancel
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(GetI16(Dm(), JO_JOB_TYPE), 2);
  // Radio 224 stores type 2 and marks it with the variant bit. The missing PIN stays recorded,
  // since no dialog was there to ask for it.
  EXPECT_EQ(GetI32(Dm(), JO_JOB_TYPE_OPTION), LONG(JOB_TYPE_NO_PIN | JOB_TYPE_VARIANT));
  EXPECT_TRUE(Enabled(d, 225));

  Click(d, 221);  // normal printing opens the way again
  // Normal printing drops the variant bit and leaves the no-PIN bit, which is what lets the next
  // choice open the dialog.
  EXPECT_EQ(GetI32(Dm(), JO_JOB_TYPE_OPTION), LONG(JOB_TYPE_NO_PIN));
  ScriptDialog(nullptr, [&](HWND dlg) {
    ++opened;
    UserType(GetDlgItem(dlg, 1112), u"held");
    UserType(GetDlgItem(dlg, 1121), u"2468");
    Click(dlg, IDOK);
  });
  Click(d, 222);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(GetI16(Dm(), JO_JOB_TYPE), 1);
  // The PIN typed in the dialog reaches the DEVMODE as a number, and the no-PIN bit goes with it.
  // The choice of 223 below depends on that.
  EXPECT_EQ(Dm()->dwPIN, 2468);
  EXPECT_EQ(GetI32(Dm(), JO_JOB_TYPE_OPTION) & JOB_TYPE_NO_PIN, 0);
  EXPECT_FALSE(Visible(d, IDC_JOB_COLLATE));  // proof prints collate themselves

  Click(d, 223);  // a PIN is known: no dialog
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(Visible(d, IDC_JOB_COLLATE));
}

TEST_F(JobOptionsTest, OutputBinListByFinisher) {
  // The data values are listed in the order of the items, so the test checks the order of the list
  // as well as its contents.
  struct Case {
    bool finisher;
    std::vector<LRESULT> data;
  } cases[] = {{false, {0, 1}}, {true, {0, 17, 18}}};
  for (const Case& c : cases) {
    // Set in both cases, so that the finisher bit alone makes the difference.
    ctx_->modelCaps.dwCapabilities |= CAP_A3_PRINTER;
    if (c.finisher)
      Dm()->DeviceOption |= DEVICE_OPTION_FINISHER;
    else
      Dm()->DeviceOption &= ~WORD(DEVICE_OPTION_FINISHER);
    HWND d = Open();
    std::vector<LRESULT> data;
    const LRESULT n = SendDlgItemMessageW(d, IDC_JOB_OUTPUT_BIN, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
      data.push_back(SendDlgItemMessageW(d, IDC_JOB_OUTPUT_BIN, CB_GETITEMDATA, WPARAM(i), 0));
    EXPECT_EQ(data, c.data) << c.finisher;
    EXPECT_EQ(Visible(d, IDC_JOB_FINISHING), c.finisher);
    DestroyWindow(page_);
    DestroyWindow(parent_);
    page_ = parent_ = nullptr;
  }
}

// A punch on the left edge moves a top binding to the left and short-edge
// duplex to long-edge; a top punch does the reverse.
TEST(JobOptionsPunchTest, PunchEdgeMovesBindingAndDuplex) {
  // Binding codes are 17 left, 18 top, 19 bottom and 20 right. When left and top punch bits are
  // both set, left wins. One-sided printing has no edge to follow, so the bottom binding in the
  // DMDUP_SIMPLEX case moves from 19 to 18 while the duplex value stays.
  struct Case {
    const char* name;
    DWORD punch;
    int bindingBefore, duplexBefore;
    int bindingAfter, duplexAfter;
  } cases[] = {
      {"left punch, top binding", 0x10000, 18, DMDUP_HORIZONTAL, 17, DMDUP_VERTICAL},
      {"left punch, right binding", 0x100000, 20, DMDUP_VERTICAL, 17, DMDUP_VERTICAL},
      {"left and top punch count as left", 0x1000000 | 0x2000000, 19, DMDUP_HORIZONTAL, 17, DMDUP_VERTICAL},
      {"top punch, left binding", 0x20000, 17, DMDUP_VERTICAL, 18, DMDUP_HORIZONTAL},
      {"top punch, bottom binding", 0x2000000, 19, DMDUP_SIMPLEX, 18, DMDUP_SIMPLEX},
      {"top punch keeps a top binding", 0x200000, 18, DMDUP_HORIZONTAL, 18, DMDUP_HORIZONTAL},
      {"staple only leaves both", 0x1, 19, DMDUP_HORIZONTAL, 19, DMDUP_HORIZONTAL},
  };
  for (const Case& c : cases) {
    DriverDevmode dm{};
    SetI16(&dm, JO_BINDING_POSITION, c.bindingBefore);
    // Both fields start with the same position and must move together, so each is seeded and
    // checked.
    SetI16(&dm, JO_BAND_AREA_NUP, c.bindingBefore);
    dm.dm.dmDuplex = SHORT(c.duplexBefore);
    jobopts::FollowPunchEdge(&dm, c.punch);
    EXPECT_EQ(GetI16(&dm, JO_BINDING_POSITION), c.bindingAfter) << c.name;
    EXPECT_EQ(GetI16(&dm, JO_BAND_AREA_NUP), c.bindingAfter) << c.name;
    EXPECT_EQ(dm.dm.dmDuplex, c.duplexAfter) << c.name;
  }
}

// A staple/punch choice the conflict dialog takes back leaves the DEVMODE
// and the list as they were.
TEST_F(JobOptionsTest, RefusedFinishingIsTakenBack) {
  ctx_->modelCaps.dwCapabilities |= CAP_A3_PRINTER;
  ctx_->modelCaps.wFinisherType = SHORT(0x8000);
  Dm()->DeviceOption |= DEVICE_OPTION_FINISHER;
  SetI32(Dm(), JO_FINISHING, 0);
  // A top binding, which the left punch chosen below would move to 17. That shows whether the
  // fix-up ran or was taken back.
  SetI16(Dm(), JO_BINDING_POSITION, 18);
  HWND d = Open();
  int asked = 0;
  ScriptDialog(nullptr, [&](HWND dlg) {
    ++asked;
    Click(dlg, IDCANCEL);
  });
  Select(d, IDC_JOB_FINISHING, 3);
  if (asked == 0) plat::user::TakeUserFaults();  // no conflict on this paper: the script stays unused
  // Whether the dialog appears depends on the paper, so both outcomes are checked. A refusal
  // restores the finishing value, the list selection and the binding. An accepted choice stores
  // 0x10000 and moves the binding from 18 to 17.
  if (asked == 1) {
    EXPECT_EQ(GetI32(Dm(), JO_FINISHING), 0);
    EXPECT_EQ(SendDlgItemMessageW(d, IDC_JOB_FINISHING, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(GetI16(Dm(), JO_BINDING_POSITION), 18);
  } else {
    EXPECT_EQ(GetI32(Dm(), JO_FINISHING), 0x10000);
    EXPECT_EQ(GetI16(Dm(), JO_BINDING_POSITION), 17);
  }
}

TEST_F(JobOptionsTest, ReadOnlySheetDisablesTheControls) {
  // The fixture allows changes by default, so this has to be withdrawn before the page is opened.
  ctx_->canModify = FALSE;
  HWND d = Open();
  for (int id : {IDC_JOB_COPIES, IDC_JOB_COLLATE, IDC_JOB_PORTRAIT, 219, 260, 262, 20})
    EXPECT_FALSE(Enabled(d, id)) << id;
}

TEST_F(JobOptionsTest, JobInformationButtonOnlyWithTheAddOn) {
  HWND d = Open();
  EXPECT_FALSE(Visible(d, IDC_JOB_JOB_INFO));
  // Hiding the button is not enough; the call behind it must refuse as well.
  EXPECT_FALSE(RunJobInfoSettings(d, ctx_));
}

TEST_F(JobOptionsTest, AdvancedDialogOkMarksTheSettingChanged) {
  HWND d = Open();
  // Set after the page is open, so that nothing done on opening can account for the 1 expected
  // below.
  SetI16(Dm(), OFF_SAVED_SETTING_INDEX, 0);
  // Queued before the click, because the modal dialog runs inside it and control returns only when
  // the script has closed it.
  ScriptDialog(nullptr, [&](HWND dlg) {
    Keep(dlg, "advanced_dialog");
    Click(dlg, IDOK);
  });
  Click(d, 262);
  EXPECT_EQ(GetI16(Dm(), OFF_SAVED_SETTING_INDEX), 1);
}

// The page's picture: every picture control shows its bitmap, every list
// item its text; the orientation picture changes with the orientation.
TEST_F(JobOptionsTest, Picture) {
  HWND d = Open();
  const sheetshot::Picture portrait = sheetshot::RenderWindow(d);
  // The check returns a list of faults, so an empty list means that none was found.
  EXPECT_EQ(sheetshot::CheckPicture(d, portrait), std::vector<std::string>{});
  Keep(d, "job_options_page");
  Click(d, 232);
  const sheetshot::Picture landscape = sheetshot::RenderWindow(d);
  // Only the area of the orientation picture is compared. The radios change too, so comparing
  // whole windows would pass even if this picture stayed the same.
  EXPECT_NE(pagestest::AreaOf(landscape, d, GetDlgItem(d, 235)), pagestest::AreaOf(portrait, d, GetDlgItem(d, 235)));
}

}  // namespace
}  // namespace joboptstest
