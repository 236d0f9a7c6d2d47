// Dialogs: made from templates, the procedure's result rules, modal dialogs
// run by scenarios (nested ones included), faults of unscripted dialogs, and
// the destroy order of a dialog's tree.
#include "user_test_support.h"

namespace {

using namespace usertest;
using plat::user::ScriptDialog;
using plat::user::UserClick;
using plat::user::UserType;

// The static object gives ScriptDialog and the dialog calls the same template. The item order
// matters as well: the edit, 100, comes first and is the first tab stop, which the focus check in
// ModelessDialogFromTemplate relies on.
const Template& OptionsTemplate() {
  static Template t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, u"Options",
                    {{u"Edit", 100, WS_BORDER | WS_TABSTOP, u"", 10, 10, 60, 12},
                     {u"Button", 101, BS_AUTOCHECKBOX | WS_TABSTOP, u"Duplex", 10, 30, 60, 10},
                     {u"Button", 102, BS_PUSHBUTTON | WS_TABSTOP, u"More...", 10, 50, 60, 14},
                     {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 80, 90, 50, 14},
                     {u"Button", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, u"Cancel", 140, 90, 50, 14}});
  return t;
}

const Template& InnerTemplate() {
  static Template t(WS_POPUP | WS_CAPTION, u"Inner",
                    {{u"Edit", 200, WS_TABSTOP, u"", 10, 10, 60, 12},
                     {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 80, 90, 50, 14},
                     {u"Button", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, u"Cancel", 140, 90, 50, 14}});
  return t;
}

// Cuts each UTF-16 unit to one char, so it suits ASCII text only.
std::string Narrow(const std::u16string& s) {
  return std::string(s.begin(), s.end());
}

std::string TextOf(HWND dlg, int id) {
  // Room for 63 characters and the terminator; longer text would come back cut.
  WCHAR buf[64];
  GetDlgItemTextW(dlg, id, buf, 64);
  return Narrow(buf);
}

// Logs what it hears and ends on OK and Cancel; "More..." opens the inner
// dialog and copies its answer into the edit.
INT_PTR CALLBACK OptionsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // Logged to show that the font arrives before WM_INITDIALOG, so a procedure can already
    // measure with it there.
    case WM_SETFONT:
      Log().push_back("options SETFONT");
      return FALSE;
    case WM_INITDIALOG:
      Log().push_back("options INITDIALOG " + std::to_string(lp));
      SetDlgItemTextW(dlg, 100, u"start");
      return TRUE;
    case WM_COMMAND:
      // The edit reports its changes through WM_COMMAND too, with other codes in the high word.
      // Without this test, setting the text of item 100 would add lines to the log.
      if (HIWORD(wp) != BN_CLICKED) return FALSE;
      Log().push_back("options click " + std::to_string(LOWORD(wp)));
      if (LOWORD(wp) == 102) {
        // The call returns only after the inner dialog has ended, so the whole inner run happens
        // inside this click and its log lines come before "inner returned".
        INT_PTR r = DialogBoxIndirectParamW(
            nullptr, InnerTemplate().get(), dlg,
            [](HWND inner, UINT m, WPARAM w, LPARAM) -> INT_PTR {
              if (m == WM_INITDIALOG) {
                // The owner is disabled while the inner dialog runs.
                Log().push_back(std::string("inner INITDIALOG owner ") +
                                (IsWindowEnabled(GetParent(inner)) ? "enabled" : "disabled"));
                return TRUE;
              }
              // OK and Cancel both copy the text, so the scenario that cancels the inner dialog
              // still finds "typed" in the outer edit.
              if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
                WCHAR buf[32];
                GetDlgItemTextW(inner, 200, buf, 32);
                // The inner dialog is a popup, so GetParent gives its owner, which is the options
                // dialog.
                SetDlgItemTextW(GetParent(inner), 100, buf);
                EndDialog(inner, LOWORD(w));
                return TRUE;
              }
              return FALSE;
            },
            0);
        Log().push_back("inner returned " + std::to_string(r));
      }
      // 11 and 12 differ from the button ids 1 and 2, so a test can tell the value given to
      // EndDialog from the id of the button that was clicked.
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(dlg, LOWORD(wp) == IDOK ? 11 : 12);
      return TRUE;
  }
  return FALSE;
}

using DialogTest = UserTest;

TEST_F(DialogTest, ModelessDialogFromTemplate) {
  // The last argument, 5, reaches the procedure as the lParam of WM_INITDIALOG and shows up in the
  // log line.
  HWND dlg = CreateDialogIndirectParamW(nullptr, OptionsTemplate().get(), nullptr, OptionsProc, 5);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(Log(), (std::vector<std::string>{"options SETFONT", "options INITDIALOG 5"}));
  WCHAR cls[16];
  GetClassNameW(dlg, cls, 16);
  // The system's class name for dialogs whose template names no class of its own.
  EXPECT_EQ(std::u16string(cls), u"#32770");
  EXPECT_EQ(TextOf(dlg, 101), "Duplex");
  EXPECT_EQ(TextOf(dlg, 100), "start");
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_DLGPROC), LONG_PTR(&OptionsProc));
  // Control rectangles in pixels of the dialog units.
  RECT want{140, 90, 190, 104};
  // The input is the Cancel button's template rectangle in dialog units: left 140, top 90, right
  // 140 + 50 = 190, bottom 90 + 14 = 104. The mapping replaces it in place with pixels.
  MapDialogRect(dlg, &want);
  RECT got;
  GetWindowRect(GetDlgItem(dlg, IDCANCEL), &got);
  RECT dlgRect;
  GetWindowRect(dlg, &dlgRect);
  // Measured from the dialog's window rectangle, so this holds only while the client area starts
  // at the window's own corner, even with WS_CAPTION set.
  EXPECT_EQ(got.left - dlgRect.left, want.left);
  EXPECT_EQ(got.bottom - dlgRect.top, want.bottom);
  // TRUE from WM_INITDIALOG: the first tab stop has the focus.
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 100));
  // The controls share the dialog's font.
  HFONT font = HFONT(SendMessageW(dlg, WM_GETFONT, 0, 0));
  EXPECT_NE(font, nullptr);
  EXPECT_EQ(HFONT(SendDlgItemMessageW(dlg, 101, WM_GETFONT, 0, 0)), font);
  // A missing control is harmless.
  EXPECT_EQ(GetDlgItem(dlg, 999), nullptr);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 999, BM_GETCHECK, 0, 0), 0);
  EXPECT_FALSE(SetDlgItemTextW(dlg, 999, u"x"));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 999), 0u);
  DestroyWindow(dlg);
}

// ---- The procedure's result rules ------------------------------------------------------

struct Answer {
  UINT msg;
  // What the dialog procedure itself returns; for the colour and compare messages and
  // WM_INITDIALOG this is the answer, for the others it only says whether the message was handled.
  INT_PTR procReturns;
  LONG_PTR msgResult;  // written to DWLP_MSGRESULT first
  // What the sender must get from SendMessageW in the end.
  LRESULT sendGives;
};

// A dialog procedure is a plain function without captured state, so the current case reaches it
// through this global.
Answer g_answer;

INT_PTR CALLBACK AnsweringProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  // Every other message, those sent during creation included, is left to default handling.
  if (msg != g_answer.msg) return FALSE;
  // Written even when the procedure then returns FALSE. That is how the second case shows that 77
  // is ignored for an unhandled message and the sender gets 0.
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, g_answer.msgResult);
  return g_answer.procReturns;
}

TEST_F(DialogTest, ResultRules) {
  HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH));
  const Answer cases[] = {
      {WM_NOTIFY, TRUE, 77, 77},               // handled: DWLP_MSGRESULT
      {WM_NOTIFY, FALSE, 77, 0},               // not handled: default answer
      {WM_COMMAND, TRUE, 5, 5},                //
      {DM_GETDEFID, TRUE, 0x1234, 0x1234},     //
      {WM_CTLCOLORSTATIC, 0x4444, 9, 0x4444},  // the procedure's own value
      {WM_CTLCOLORSTATIC, 0, 9, LRESULT(white)},
      {WM_COMPAREITEM, -1, 9, -1},
  };
  for (const Answer& c : cases) {
    // Set before the dialog exists, because messages already reach the procedure during creation.
    g_answer = c;
    HWND dlg = CreateDialogIndirectParamW(nullptr, OptionsTemplate().get(), nullptr, AnsweringProc, 0);
    ASSERT_NE(dlg, nullptr);
    // The same header goes along with every message of the table; AnsweringProc looks at neither
    // wParam nor lParam.
    NMHDR nm{dlg, 1, 0};
    EXPECT_EQ(SendMessageW(dlg, c.msg, 0, LPARAM(&nm)), c.sendGives)
        << std::hex << c.msg << " " << c.procReturns;
    DestroyWindow(dlg);
  }
  // WM_INITDIALOG answers the procedure's value; DWLP_MSGRESULT starts at
  // zero for every message, so an old value does not leak into the next.
  g_answer = Answer{WM_INITDIALOG, 3, 55, 3};
  HWND dlg = CreateDialogIndirectParamW(nullptr, OptionsTemplate().get(), nullptr, AnsweringProc, 0);
  // 3 is the procedure's return value; the 55 it stored in DWLP_MSGRESULT is not used for this
  // message.
  EXPECT_EQ(SendMessageW(dlg, WM_INITDIALOG, 0, 0), 3);
  g_answer = Answer{WM_NOTIFY, TRUE, 0, 0};
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 99);
  NMHDR nm{dlg, 1, 0};
  EXPECT_EQ(SendMessageW(dlg, WM_NOTIFY, 0, LPARAM(&nm)), 0);
  DestroyWindow(dlg);
}

// ---- Modal dialogs and scenarios ----------------------------------------------------------------

TEST_F(DialogTest, NestedModalScenarios) {
  // Kept outside the scenario so that the handle can be checked after the modal call has returned.
  HWND seenOptions = nullptr;
  // Capturing by reference works because the scenario runs inside the DialogBoxIndirectParamW call
  // below, while these locals are still alive.
  ScriptDialog(OptionsTemplate().get(), [&](HWND dlg) {
    seenOptions = dlg;
    UserClick(GetDlgItem(dlg, 101));
    UserClick(GetDlgItem(dlg, 102));  // runs the inner dialog's scenario
    // The click on 102 returns only after the inner dialog has ended and copied its text, so the
    // result can be read at once.
    EXPECT_EQ(TextOf(dlg, 100), "typed");
    // The inner dialog disabled its owner; ending it must enable the owner again, or the click on
    // OK below would be a fault.
    EXPECT_TRUE(IsWindowEnabled(dlg));
    UserClick(GetDlgItem(dlg, IDOK));
  });
  ScriptDialog(InnerTemplate().get(), [](HWND inner) {
    UserType(GetDlgItem(inner, 200), u"typed");
    UserClick(GetDlgItem(inner, IDCANCEL));
  });
  // 11 is what OptionsProc gives EndDialog for OK.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, OptionsTemplate().get(), nullptr, OptionsProc, 8), 11);
  EXPECT_EQ(Log(), (std::vector<std::string>{"options SETFONT", "options INITDIALOG 8", "options click 101",
                                             "options click 102", "inner INITDIALOG owner disabled",
                                             "inner returned 2", "options click 1"}));
  // The modal call destroys its window before it returns.
  EXPECT_FALSE(IsWindow(seenOptions));
  auto calls = plat::user::TakeUserCalls();
  ASSERT_EQ(calls.size(), 2u);
  // Calls are listed in the order in which the dialogs ended, so the inner one comes first
  // although it was opened last.
  EXPECT_EQ(calls[0].caption, u"Inner");
  EXPECT_EQ(calls[0].result, IDCANCEL);
  EXPECT_EQ(calls[1].caption, u"Options");
  EXPECT_EQ(calls[1].result, 11);
}

TEST_F(DialogTest, CloseBoxIsCancel) {
  // A null template lets the scenario serve a dialog made from any template. Closing must arrive
  // as a WM_COMMAND with IDCANCEL and a zero high word, as OptionsProc ignores every other
  // notification code; it then ends with 12.
  ScriptDialog(nullptr, [](HWND dlg) { plat::user::UserClose(dlg); });
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, OptionsTemplate().get(), nullptr, OptionsProc, 0), 12);
}

TEST_F(DialogTest, ScriptFaults) {
  // No scenario: a fault, and the dialog does not stay.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, OptionsTemplate().get(), nullptr, OptionsProc, 0), -1);
  // Taking the faults also empties the list, so each step below can expect exactly one.
  auto faults = plat::user::TakeUserFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("no scenario"), std::string::npos);
  // A scenario that leaves its dialog open.
  ScriptDialog(OptionsTemplate().get(), [](HWND dlg) { UserClick(GetDlgItem(dlg, 101)); });
  // The click on the check box is handled but ends nothing, so the scenario returns with the
  // dialog still open and the call gives -1.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, OptionsTemplate().get(), nullptr, OptionsProc, 0), -1);
  faults = plat::user::TakeUserFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("left dialog"), std::string::npos);
  // A click on a disabled button never reaches it.
  ScriptDialog(OptionsTemplate().get(), [](HWND dlg) {
    EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    UserClick(GetDlgItem(dlg, IDOK));
    // Ends the dialog after the click that had no effect. The result 12 instead of 11 proves that
    // OK was never handled.
    UserClick(GetDlgItem(dlg, IDCANCEL));
  });
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, OptionsTemplate().get(), nullptr, OptionsProc, 0), 12);
  faults = plat::user::TakeUserFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("disabled"), std::string::npos);
  // No template: 0, and nothing runs.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, OptionsProc, 0), 0);
  EXPECT_EQ(CreateDialogIndirectParamW(nullptr, nullptr, nullptr, OptionsProc, 0), nullptr);
}

TEST_F(DialogTest, DialogEndedDuringInitNeedsNoScenario) {
  auto proc = [](HWND dlg, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    // EndDialog is called before the dialog would turn to its scenario, so the call returns 42
    // with nothing scripted.
    if (msg == WM_INITDIALOG) EndDialog(dlg, 42);
    return msg == WM_INITDIALOG;
  };
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, OptionsTemplate().get(), nullptr, proc, 0), 42);
}

// ---- Destroy order of a dialog tree -------------------------------------------------------------------

LRESULT CALLBACK PanelProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The control id can still be read in both messages, which lets the log tell the two panels
  // apart.
  if (msg == WM_DESTROY) Log().push_back("panel " + std::to_string(GetDlgCtrlID(h)) + " DESTROY");
  if (msg == WM_NCDESTROY) Log().push_back("panel " + std::to_string(GetDlgCtrlID(h)) + " NCDESTROY");
  return DefWindowProcW(h, msg, wp, lp);
}

// Returns FALSE for everything, so it only watches the dialog's own destruction and changes
// nothing in it.
INT_PTR CALLBACK TreeProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_DESTROY) {
    // Controls still answer while their dialog is being destroyed.
    Log().push_back("dialog DESTROY, panel " + std::string(IsWindow(GetDlgItem(dlg, 2)) ? "alive" : "gone"));
  }
  if (msg == WM_NCDESTROY) Log().push_back("dialog NCDESTROY");
  return FALSE;
}

TEST_F(DialogTest, DestroyOrderOfADialogTree) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PanelProc;
  wc.lpszClassName = u"Panel";
  // Must come before the dialog is made, since the template names this class for two of its
  // controls.
  ASSERT_NE(RegisterClassW(&wc), 0);
  Template t(WS_POPUP, u"Tree",
             {{u"Panel", 1, WS_VISIBLE, u"", 0, 0, 10, 10},
              {u"Panel", 2, WS_VISIBLE, u"", 0, 20, 10, 10},
              {u"Button", IDOK, BS_PUSHBUTTON, u"OK", 0, 40, 10, 10}});
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, TreeProc, 0);
  ASSERT_NE(dlg, nullptr);
  DestroyWindow(dlg);
  // The parent hears WM_DESTROY first, then each child is destroyed completely in creation order,
  // and the parent's WM_NCDESTROY comes last. The button is missing from the log because it does
  // not run PanelProc.
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"dialog DESTROY, panel alive", "panel 1 DESTROY", "panel 1 NCDESTROY",
                                      "panel 2 DESTROY", "panel 2 NCDESTROY", "dialog NCDESTROY"}));
  // Unregistering fails while a window of the class exists, so success also shows that both panels
  // are gone.
  EXPECT_TRUE(UnregisterClassW(u"Panel", nullptr));
}

TEST_F(DialogTest, FailedControlFailsTheDialog) {
  // No such class is registered and the template does not set DS_NOFAILCREATE, so one failed
  // control brings down the whole dialog.
  Template t(WS_POPUP, u"Broken", {{u"NoSuchControl", 1, 0, u"", 0, 0, 10, 10}});
  EXPECT_EQ(CreateDialogIndirectParamW(nullptr, t.get(), nullptr, TreeProc, 0), nullptr);
  // The dialog window that was made before its control failed must be destroyed again.
  EXPECT_EQ(plat::user::LiveUserObjects().windows, 0u);
}

// ---- Dialog helpers ---------------------------------------------------------------------------

TEST_F(DialogTest, ItemIntegers) {
  HWND dlg = CreateDialogIndirectParamW(nullptr, OptionsTemplate().get(), nullptr, OptionsProc, 0);
  // The limits are the edges of 32 bits: 4294967295 is the largest unsigned value and one more
  // fails. Signed text stops at 2147483647, so 2147483648 fails, while -2147483648 passes as
  // 0x80000000. Blanks around the number are allowed, trailing letters are not.
  struct {
    const char16_t* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  } cases[] = {
      {u"123", FALSE, TRUE, 123},        {u" 42 ", FALSE, TRUE, 42},
      {u"-5", TRUE, TRUE, UINT(-5)},     {u"-5", FALSE, FALSE, 0},
      {u"12a", FALSE, FALSE, 0},         {u"", FALSE, FALSE, 0},
      {u"4294967295", FALSE, TRUE, ~0u}, {u"4294967296", FALSE, FALSE, 0},
      {u"2147483648", TRUE, FALSE, 0},   {u"-2147483648", TRUE, TRUE, 0x80000000u},
  };
  for (auto& c : cases) {
    SetDlgItemTextW(dlg, 100, c.text);
    // Neither TRUE nor FALSE, so the check below notices if the call leaves the flag unwritten.
    BOOL ok = -1;
    EXPECT_EQ(GetDlgItemInt(dlg, 100, &ok, c.isSigned), c.value) << Narrow(c.text);
    EXPECT_EQ(ok, c.ok) << Narrow(c.text);
  }
  // The same 32 bits are written twice: signed they read -17, unsigned 4294967296 - 17 =
  // 4294967279.
  SetDlgItemInt(dlg, 100, UINT(-17), TRUE);
  EXPECT_EQ(TextOf(dlg, 100), "-17");
  SetDlgItemInt(dlg, 100, UINT(-17), FALSE);
  EXPECT_EQ(TextOf(dlg, 100), "4294967279");
  DestroyWindow(dlg);
}

TEST_F(DialogTest, MessageBoxesAreScriptedAndRecorded) {
  // One scripted answer serves one box. The second box below finds none, so it returns 0 and
  // records a fault that quotes its text.
  plat::user::ScriptMessageBox(IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Replace?", u"Driver", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Unexpected", u"Driver", MB_OK), 0);
  auto faults = plat::user::TakeUserFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("Unexpected"), std::string::npos);
  auto calls = plat::user::TakeUserCalls();
  // Both boxes are recorded, the unanswered one included.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "MessageBoxW");
  EXPECT_EQ(calls[0].text, u"Replace?");
  EXPECT_EQ(calls[0].caption, u"Driver");
  EXPECT_EQ(calls[0].value, MB_YESNO | MB_ICONQUESTION);
  // The broadcast is recorded as a call, with the message number as its value and the string
  // behind lParam as its text.
  SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, LPARAM(u"Printer 1"));
  calls = plat::user::TakeUserCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "Broadcast");
  EXPECT_EQ(calls[0].value, WM_DEVMODECHANGE);
  EXPECT_EQ(calls[0].text, u"Printer 1");
}

}  // namespace
