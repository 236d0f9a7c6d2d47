// The numeric and text edit guards as a user meets them: typing key by
// key, pasting, leaving an empty field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../outside/dialogs/template_bytes.h"
#include "platform/internal/user_host.h"
#include "ui_pages/dialog_helpers.h"

namespace {

using namespace plat::user;
using sheet_modules::ControlSpec;

enum : WORD { kCopies = 10, kOffset = 11, kPin = 12, kName = 13, kOther = 14 };

// The numeric fields start with their defaults and the text fields start empty. A refused first
// entry therefore shows "1", "0" or nothing in the cases below.
constexpr ControlSpec kControls[] = {
    {u"Edit", kCopies, ES_AUTOHSCROLL | WS_TABSTOP, u"1", 5, 5, 40, 12},
    {u"Edit", kOffset, ES_AUTOHSCROLL | WS_TABSTOP, u"0", 5, 20, 40, 12},
    {u"Edit", kPin, ES_AUTOHSCROLL | WS_TABSTOP, u"", 5, 35, 40, 12},
    {u"Edit", kName, ES_AUTOHSCROLL | WS_TABSTOP, u"", 5, 50, 80, 12},
    {u"Button", kOther, BS_PUSHBUTTON | WS_TABSTOP, u"Other", 5, 65, 40, 12},
};
constexpr sheet_modules::TemplateBytes kTemplate =
    sheet_modules::MakeTemplate(WS_POPUP, u"Guards", kControls);

// One buffer for each field, since a refused entry must go back to that field's own last text. The
// dialog holds a pointer to this, so it has to outlive the window.
struct Saved {
  WCHAR copies[GUARD_SAVED_CCH] = {};
  WCHAR offset[GUARD_SAVED_CCH] = {};
  WCHAR pin[GUARD_SAVED_CCH] = {};
  WCHAR name[GUARD_SAVED_CCH] = {};
};

// Copies 1..32 (default 1), a signed offset -10..10 (default 0), a PIN of
// up to four digits (default "0000") and a name without commas.
INT_PTR CALLBACK GuardProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Stores the buffers' address for the notifications that follow; the guards themselves keep
  // nothing in this procedure.
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  auto* saved = reinterpret_cast<Saved*>(GetWindowLongPtrW(dlg, DWLP_USER));
  // Whatever notification arrives is passed on, as the guards act on changes of the text and also
  // on the loss of focus.
  UINT code = HIWORD(wp);
  switch (LOWORD(wp)) {
    case kCopies:
      // The numbers are the default, the minimum and the maximum; the final FALSE means that no
      // sign is accepted.
      GuardNumericEdit(dlg, code, kCopies, 1, 1, 32, saved->copies, FALSE);
      break;
    case kOffset:
      GuardNumericEdit(dlg, code, kOffset, 0, -10, 10, saved->offset, TRUE);
      break;
    case kPin:
      GuardCharacterEdit(dlg, code, kPin, u"0000", u'0', u'9', 4, saved->pin, GUARD_SAVED_CCH, 0);
      break;
    case kName:
      // The range from space to tilde includes the comma, so only the flag keeps commas out.
      GuardCharacterEdit(dlg, code, kName, u"Job", u' ', u'~', 16, saved->name, GUARD_SAVED_CCH,
                         GUARD_NO_COMMA);
      break;
  }
  return TRUE;
}

// Drives the guards through a real dialog with simulated user input. The fixture owns the saved
// texts, and since each test gets a new fixture they start empty.
class EditGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUserState();
    dialog_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(kTemplate.bytes), nullptr,
                                         GuardProc, LPARAM(&saved_));
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOW);
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    // Asked for after the window is destroyed, so faults raised during destruction fail the test
    // too, and before the state is reset.
    EXPECT_EQ(TakeUserFaults(), std::vector<std::string>{});
    ResetUserState();
  }
  std::u16string Text(int id) {
    WCHAR buffer[128] = {};
    GetDlgItemTextW(dialog_, id, buffer, 128);
    return buffer;
  }
  // Taking the calls also removes them, so a second count covers only what happened since the
  // first.
  int Beeps() {
    int n = 0;
    for (const UserCall& c : TakeUserCalls()) n += c.name == "MessageBeep";
    return n;
  }
  HWND Item(int id) { return GetDlgItem(dialog_, id); }

  HWND dialog_ = nullptr;
  Saved saved_;
};

struct TypedCase {
  const char* name;
  WORD control;
  const char16_t* typed;
  bool paste;
  const char16_t* shown;
  bool beeps;
};

// Typed text replaces the field's initial text: "12" gives 12, not 112. A value out of range is
// corrected without a beep, while a refused character beeps and the text goes back. A paste is
// refused as a whole, so "1a2" leaves the initial "1". A value in range keeps its spelling, as
// "-05" shows.
const TypedCase kTypedCases[] = {
    {"ZeroFirstIsRaisedToTheMinimum", kCopies, u"0", false, u"1", false},
    {"AboveTheMaximumIsLowered", kCopies, u"40", false, u"32", false},
    {"InRangeStays", kCopies, u"12", false, u"12", false},
    {"LetterAfterDigitsIsRefused", kCopies, u"12a", false, u"12", true},
    {"PastedLetterInsideIsRefused", kCopies, u"1a2", true, u"1", true},
    {"PastedSignInUnsignedIsRefused", kCopies, u"-3", true, u"1", true},
    {"SignedAcceptsMinusFive", kOffset, u"-5", false, u"-5", false},
    {"SignedRefusesTrailingSign", kOffset, u"5-", false, u"5", true},
    {"SignedRefusesDoubleSign", kOffset, u"--5", true, u"0", true},
    {"SignedBelowMinimumIsRaised", kOffset, u"-40", false, u"-10", false},
    {"DigitAfterALoneZeroIsAccepted", kOffset, u"05", false, u"05", false},
    {"DigitAfterSignAndZeroIsAccepted", kOffset, u"-05", false, u"-05", false},
    {"PinRefusesALetter", kPin, u"12a", false, u"12", true},
    {"PinRefusesAFifthDigit", kPin, u"12345", false, u"1234", true},
    {"PinRefusesPastedLetters", kPin, u"9x9", true, u"", true},
    {"NameRefusesAPastedComma", kName, u"a,b", true, u"", true},
    {"NameTakesPlainText", kName, u"Report 7", false, u"Report 7", false},
};

class TypedGuardTest : public EditGuardTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedGuardTest, ShowsWhatTheGuardAllows) {
  const TypedCase& c = GetParam();
  // Drops calls recorded while the dialog opened, so only this entry's beeps count.
  TakeUserCalls();
  if (c.paste)
    UserPaste(Item(c.control), c.typed);
  else
    UserType(Item(c.control), c.typed);
  EXPECT_EQ(Text(c.control), c.shown);
  // Whether there was a beep matters, not how many.
  EXPECT_EQ(Beeps() > 0, c.beeps);
}

// The case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Guards, TypedGuardTest, ::testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A zero typed in front of digits stands at the caret's first place and is
// refused; behind a digit it is taken.
TEST_F(EditGuardTest, AZeroIsTakenOnlyBehindTheFirstPlace) {
  UserType(Item(kOffset), u"5");
  TakeUserCalls();
  // Puts the caret before the 5. The character is then sent directly, so that it arrives at
  // exactly that place.
  SendMessageW(Item(kOffset), EM_SETSEL, 0, 0);
  SendMessageW(Item(kOffset), WM_CHAR, u'0', 1);
  EXPECT_EQ(Text(kOffset), u"5");
  EXPECT_EQ(Beeps(), 1);
  // Now behind the 5, where the zero is taken and makes 50, above the maximum of 10.
  SendMessageW(Item(kOffset), EM_SETSEL, 1, 1);
  SendMessageW(Item(kOffset), WM_CHAR, u'0', 1);
  EXPECT_EQ(Text(kOffset), u"10") << "50 is lowered to the maximum";
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(EditGuardTest, LeavingAnEmptyFieldRestoresTheDefault) {
  struct {
    WORD control;
    const char16_t* shown;
  } cases[] = {{kCopies, u"1"}, {kOffset, u"0"}, {kPin, u"0000"}, {kName, u"Job"}};
  for (auto& c : cases) {
    UserFocus(Item(c.control));
    // The field has the focus while it is emptied and may stay empty; a default put in at once
    // would get in the way of someone about to type.
    SetDlgItemTextW(dialog_, c.control, u"");
    EXPECT_EQ(Text(c.control), u"");
    // Moving to the button takes the focus away, and that is what brings the default back.
    UserFocus(Item(kOther));
    EXPECT_EQ(Text(c.control), c.shown);
  }
}

TEST_F(EditGuardTest, RefusedKeyPutsTheCaretBackBeforeIt) {
  UserType(Item(kCopies), u"12a");
  DWORD start = 0, end = 0;
  SendMessageW(Item(kCopies), EM_GETSEL, WPARAM(&start), LPARAM(&end));
  // Both ends at 2 mean no selection and a caret behind "12", so the next key continues where the
  // user was.
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);
}

}  // namespace
