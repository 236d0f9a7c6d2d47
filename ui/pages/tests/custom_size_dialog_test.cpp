// The custom size dialog: sizes within the model's limits in millimetres
// or inches, the errors 1904 to 1906, the unit switch and the paper kind.
#include <functional>

#include "driverdata/model_lookups.h"
#include "driverdata/numbers.h"
#include "mem_bitmap_support.h"
#include "platform/internal/user_host.h"
#include "ui_core/process_state.h"
#include "ui_pages/user_paper_dialog.h"

namespace pagestest {
namespace {

using namespace plat::user;

// Runs the dialog on record_, which carries the starting size, kind and unit in and the accepted
// values out. Sizes are in tenths of a millimetre whatever unit is shown. The expected limits come
// from the model in ctx_ and not from fixed numbers, so the tests follow the model data.
class CustomSizeDialogTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked here
    // before ctx_ is used.
    if (HasFatalFailure()) return;
    limits_ = *GetCustomSizeLimits(&ctx_->modelCaps, FALSE);
    // With this capability off, a size wider than long is refused; a test that wants it accepted
    // turns it on itself.
    ctx_->modelCaps.dwCapabilities &= ~CAP_WIDE_USER_DEFINE_PAPER;
    // The order is width, length, kind, unit and context: 210.0 x 297.0 mm, kind 0, shown in
    // millimetres.
    record_ = CustomSizeRecord{2100, 2970, 0, 0, ctx_};
  }
  // Returns 1 after OK and 2 after Cancel. The scenario is queued before the dialog call because
  // that call does not return until the dialog has ended.
  INT_PTR Run(int templateId, const std::function<void(HWND)>& scenario) {
    HRSRC r = FindResourceW(dialogs_, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    EXPECT_NE(r, nullptr);
    auto* t = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(dialogs_, r)));
    ScriptDialog(nullptr, scenario);
    return DialogBoxIndirectParamW(hDriverModule, t, nullptr, DialogDm_FreeSize, LPARAM(&record_));
  }
  // Gives a size as the millimetre fields show it, with one decimal: 2100 becomes 210.0.
  std::u16string Mm(int v) {
    WCHAR s[16];
    FormatScaledNumber(s, 16, v, 1);
    return s;
  }
  std::u16string Edit(HWND d, int id) {
    WCHAR s[16] = {};
    GetDlgItemTextW(d, id, s, 16);
    return s;
  }
  // Takes the recorded calls and keeps the texts of the message boxes. Tests that count messages
  // call TakeUserCalls first, so earlier calls do not mix in.
  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> out;
    for (const UserCall& c : TakeUserCalls())
      if (c.name == "MessageBoxW") out.push_back(c.text);
    return out;
  }
  // Reads the expected message from the string module, so the comparison holds whatever its
  // wording.
  std::u16string Text(UINT id) {
    WCHAR s[256] = {};
    LoadStringW(ctx_->hStringModule, id, s, 256);
    return s;
  }
  SizeLimitRecord limits_{};
  CustomSizeRecord record_{};
};

TEST_F(CustomSizeDialogTest, OkTakesSizesWithinTheLimits) {
  // Halfway between the limits is valid on any model whose limits are in order.
  int w = (limits_.minWidth + limits_.maxWidth) / 2;
  ASSERT_EQ(Run(IDD_CUSTOM_SIZE,
                [&](HWND d) {
                  EXPECT_EQ(Edit(d, IDC_FS_WIDTH), u"210.0");
                  // The limit fields have consecutive ids: the first holds the greatest length, +2
                  // the greatest width and +3 the least width.
                  EXPECT_EQ(Edit(d, IDC_FS_LIMITS), Mm(limits_.maxLength));
                  EXPECT_EQ(Edit(d, IDC_FS_LIMITS + 3), Mm(limits_.minWidth));
                  UserType(GetDlgItem(d, IDC_FS_WIDTH), Mm(w));
                  UserClick(GetDlgItem(d, IDOK));
                }),
            1);
  EXPECT_EQ(record_.width, w);
  EXPECT_EQ(record_.length, 2970);
}

TEST_F(CustomSizeDialogTest, RefusedSizesKeepTheDialogOpen) {
  struct Case {
    const char* name;
    // Out-of-range cases miss a limit by a single tenth of a millimetre, which pins down the exact
    // boundary.
    int width, length;
    bool wide;
    UINT message;  // 0: accepted
  } cases[] = {
      {"WidthAboveMaximum", limits_.maxWidth + 1, limits_.maxLength, false, IDS_WIDTH_OUT_OF_RANGE},
      {"WidthBelowMinimum", limits_.minWidth - 1, limits_.maxLength, false, IDS_WIDTH_OUT_OF_RANGE},
      {"LengthAboveMaximum", limits_.minWidth, limits_.maxLength + 1, false, IDS_LENGTH_OUT_OF_RANGE},
      // Wider than long: the widest paper one tenth of a millimetre shorter.
      {"LandscapeSize", limits_.maxWidth, limits_.maxWidth - 1, false, IDS_LENGTH_BELOW_WIDTH},
      {"LandscapeSizeOnAWideModel", limits_.maxWidth, limits_.maxWidth - 1, true, 0},
  };
  // Makes sure the landscape length is not too short in itself, so only its being less than the
  // width can cause the refusal.
  ASSERT_GT(limits_.maxWidth - 1, limits_.minLength);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wide)
      ctx_->modelCaps.dwCapabilities |= CAP_WIDE_USER_DEFINE_PAPER;
    else
      ctx_->modelCaps.dwCapabilities &= ~CAP_WIDE_USER_DEFINE_PAPER;
    // Each case starts from 1000 x 1500, so a refused size that leaked into the record would show
    // up as a changed width.
    record_ = CustomSizeRecord{1000, 1500, 0, 0, ctx_};
    TakeUserCalls();
    INT_PTR result = Run(IDD_CUSTOM_SIZE, [&](HWND d) {
      UserType(GetDlgItem(d, IDC_FS_WIDTH), Mm(c.width));
      UserType(GetDlgItem(d, IDC_FS_LENGTH), Mm(c.length));
      // The answer has to be ready before the click, because the message box opens while the click
      // is being handled.
      if (c.message) ScriptMessageBox(IDOK);
      UserClick(GetDlgItem(d, IDOK));
      // A refused OK leaves the dialog open, so Cancel is needed to end it; an accepted OK has
      // already done so.
      if (c.message) UserClick(GetDlgItem(d, IDCANCEL));
    });
    if (c.message) {
      EXPECT_EQ(result, 2);
      EXPECT_EQ(Messages(), std::vector<std::u16string>{Text(c.message)});
      EXPECT_EQ(record_.width, 1000);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(record_.width, c.width);
      EXPECT_EQ(record_.length, c.length);
    }
  }
}

TEST_F(CustomSizeDialogTest, InchesConvertBothWays) {
  ASSERT_EQ(Run(IDD_CUSTOM_SIZE,
                [&](HWND d) {
                  UserClick(GetDlgItem(d, IDC_FS_INCH));
                  // 210.0 mm is 8.268 in and 297.0 mm is 11.693 in, both rounded to two decimals.
                  EXPECT_EQ(Edit(d, IDC_FS_WIDTH), u"8.27");
                  EXPECT_EQ(Edit(d, IDC_FS_LENGTH), u"11.69");
                  // 8.27 in typed is 210.1 mm.
                  UserType(GetDlgItem(d, IDC_FS_WIDTH), u"8.27");
                  UserClick(GetDlgItem(d, IDOK));
                }),
            1);
  // 8.27 in is 2100.58 tenths of a millimetre, stored as 2101, so retyping the shown text does not
  // give back 2100.
  EXPECT_EQ(record_.width, 2101);
  // The length was not typed and stays 2970, although the shown 11.69 in works out at 2969.26.
  EXPECT_EQ(record_.length, 2970);
  EXPECT_EQ(record_.unit, 1);
}

TEST_F(CustomSizeDialogTest, SwitchingWithAWidthOutOfRangeKeepsTheUnit) {
  TakeUserCalls();
  Run(IDD_CUSTOM_SIZE, [&](HWND d) {
    // One millimetre too wide. The switch checks the width first, and on refusal the millimetre
    // radio must be the checked one again.
    UserType(GetDlgItem(d, IDC_FS_WIDTH), Mm(limits_.maxWidth + 10));
    ScriptMessageBox(IDOK);
    UserClick(GetDlgItem(d, IDC_FS_INCH));
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_FS_MM), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_FS_INCH), BST_UNCHECKED);
    UserClick(GetDlgItem(d, IDCANCEL));
  });
  EXPECT_EQ(Messages(), std::vector<std::u16string>{Text(IDS_WIDTH_OUT_OF_RANGE)});
  EXPECT_EQ(record_.unit, 0);
}

// The default-size button shows the model's default paper in the unit
// shown; the limits follow the unit.
TEST_F(CustomSizeDialogTest, DefaultSizeAndLimitsInTheUnitShown) {
  SHORT w = 0, l = 0;
  ASSERT_TRUE(GetPaperSizeTenthMm(&ctx_->modelCaps, ctx_->modelCaps.PaperOrder, &w, &l));
  // The fourth value, 1, opens the dialog in inches.
  record_ = CustomSizeRecord{1000, 1500, 0, 1, ctx_};
  ASSERT_EQ(Run(IDD_CUSTOM_SIZE,
                [&](HWND d) {
                  WCHAR inch[16];
                  FormatScaledNumber(inch, 16, TenthMmToHundredthInch(limits_.maxWidth), 2);
                  EXPECT_EQ(Edit(d, IDC_FS_LIMITS + 2), inch);
                  UserClick(GetDlgItem(d, IDC_FS_DEFAULT));
                  FormatScaledNumber(inch, 16, TenthMmToHundredthInch(w), 2);
                  EXPECT_EQ(Edit(d, IDC_FS_WIDTH), inch);
                  UserClick(GetDlgItem(d, IDOK));
                }),
            1);
  // The exact size has to come back even though only hundredths of an inch were shown; reading the
  // text again could be off by a tenth, as 2100 shown as 8.27 would be.
  EXPECT_EQ(record_.width, w);
  EXPECT_EQ(record_.length, l);
}

TEST_F(CustomSizeDialogTest, KindRadiosOfTheSecondTemplate) {
  ASSERT_EQ(Run(IDD_CUSTOM_SIZE_KIND,
                [&](HWND d) {
                  EXPECT_EQ(IsDlgButtonChecked(d, IDC_FS_KIND_0), BST_CHECKED);
                  UserClick(GetDlgItem(d, IDC_FS_KIND_1));
                  // The picture is taken after the click, so it shows the second kind selected.
                  Keep(sheetshot::RenderWindow(d), "custom_size_dialog");
                  UserClick(GetDlgItem(d, IDOK));
                }),
            1);
  EXPECT_EQ(record_.kind, 1);
}

}  // namespace
}  // namespace pagestest
