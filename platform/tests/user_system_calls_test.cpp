// Calls around the windows the pages make: input method association,
// activation contexts, visual-style modules present or absent, and the
// sheet's Help button and cancel query.
#include <algorithm>

#include "user_test_support.h"

namespace {

using namespace usertest;
using namespace plat::user;

// Exercises input method contexts, activation contexts, theme functions looked up by name, and a
// one-page sheet whose page may refuse Cancel. The first three tests make the calls and then
// compare what TakeUserCalls recorded, while the sheet test reads the page's Log() entries and the
// host's trace. Activation contexts and open themes share one live count, which the teardown
// expects to be zero, so each must be given back. Narrow cuts each UTF-16 unit down to a char,
// which keeps ASCII text intact but not other characters.
std::string Narrow(const std::u16string& s) {
  return std::string(s.begin(), s.end());
}

class SystemCallsTest : public UserTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(LiveUserObjects().actCtxs, 0u) << "activation contexts or themes left open";
    UserTest::TearDown();
  }
};

TEST_F(SystemCallsTest, InputMethodFollowsItsWindow) {
  static Template t(WS_POPUP | WS_VISIBLE, u"Numbers", {{u"Edit", 412, ES_NUMBER, u"", 0, 0, 40, 12}});
  // The procedure handles nothing, which leaves each message to the default dialog handling.
  HWND dlg = CreateDialogIndirectParamW(
      nullptr, t.get(), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  HWND edit = GetDlgItem(dlg, 412);
  EXPECT_TRUE(ImeEnabled(edit));
  HIMC before = ImmGetContext(edit);
  ASSERT_NE(before, nullptr);
  // The call returns the context it replaces. The test keeps that handle, as it is needed to
  // switch the input method on again.
  EXPECT_EQ(ImmAssociateContext(edit, nullptr), before);
  EXPECT_FALSE(ImeEnabled(edit));
  EXPECT_EQ(ImmGetContext(edit), nullptr);
  EXPECT_TRUE(ImeEnabled(dlg));  // only the edit lost it
  EXPECT_EQ(ImmAssociateContext(edit, before), nullptr);
  EXPECT_TRUE(ImeEnabled(edit));
  auto calls = TakeUserCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "ImmAssociateContext");
  // The recorded value is the control's ID, and the recorded result is the new on/off state, not
  // the handle returned.
  EXPECT_EQ(calls[0].value, 412);
  EXPECT_EQ(calls[0].result, 0);  // off
  EXPECT_EQ(calls[1].result, 1);  // on again
  DestroyWindow(dlg);
  EXPECT_EQ(ImmAssociateContext(edit, nullptr), nullptr);  // a window that is gone
}

TEST_F(SystemCallsTest, ActivationContextsNestAndCheckTheirCookies) {
  ACTCTXW ctx{};
  ctx.cbSize = sizeof ctx;
  ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
  ctx.lpSource = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\VRDX_UI.DLL";
  // The ID travels inside the pointer and is no string to read; the record shows it as "#2" after
  // the module's path.
  ctx.lpResourceName = MAKEINTRESOURCEW(2);
  HANDLE a = CreateActCtxW(&ctx);
  // Failure has its own value because a null handle means the process default.
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  auto calls = TakeUserCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(Narrow(calls[0].text), "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\VRDX_UI.DLL#2");

  ULONG_PTR outer = 0, inner = 0;
  ASSERT_TRUE(ActivateActCtx(a, &outer));
  ASSERT_TRUE(ActivateActCtx(nullptr, &inner));  // the process default
  // Starts as a value the call would not give here, so that the null below proves it was written.
  HANDLE cur = INVALID_HANDLE_VALUE;
  ASSERT_TRUE(GetCurrentActCtx(&cur));
  EXPECT_EQ(cur, nullptr);
  // The outer one may not end before the inner one.
  SetLastError(0);
  // Only the newest activation may end in the normal way. The refusal leaves the stack as it was,
  // so ending the inner one still works.
  EXPECT_FALSE(DeactivateActCtx(0, outer));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SXS_EARLY_DEACTIVATION));
  EXPECT_TRUE(DeactivateActCtx(0, inner));
  ASSERT_TRUE(GetCurrentActCtx(&cur));
  EXPECT_EQ(cur, a);
  ReleaseActCtx(cur);  // GetCurrentActCtx added a reference
  EXPECT_TRUE(DeactivateActCtx(0, outer));
  EXPECT_FALSE(DeactivateActCtx(0, outer));  // already ended
  // Forced: the newer activations end with it.
  ASSERT_TRUE(ActivateActCtx(a, &outer));
  ASSERT_TRUE(ActivateActCtx(a, &inner));
  EXPECT_TRUE(DeactivateActCtx(DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION, outer));
  EXPECT_FALSE(DeactivateActCtx(0, inner));
  // Only the context itself is still counted, with no activation left on it; the release below
  // brings the count to zero.
  EXPECT_EQ(LiveUserObjects().actCtxs, 1u);
  ReleaseActCtx(a);
  EXPECT_EQ(CreateActCtxW(nullptr), INVALID_HANDLE_VALUE);
}

using OpenTheme = HANDLE(WINAPI*)(HWND, LPCWSTR);
using CloseTheme = HRESULT(WINAPI*)(HANDLE);

TEST_F(SystemCallsTest, ThemeModulesPresentOrAbsent) {
  // The module can't be loaded until the test declares it.
  EXPECT_EQ(LoadLibraryW(u"UxTheme.dll"), nullptr);
  DeclareThemeModules(true);
  HMODULE ux = LoadLibraryW(u"UxTheme.dll");
  HMODULE user = LoadLibraryW(u"user32.dll");
  ASSERT_NE(ux, nullptr);
  ASSERT_NE(user, nullptr);
  for (const char* name : {"OpenThemeData", "CloseThemeData", "DrawThemeBackground",
                           "GetThemeBackgroundContentRect", "DrawThemeText", "DrawThemeEdge"})
    EXPECT_NE(GetProcAddress(ux, name), nullptr) << name;
  EXPECT_NE(GetProcAddress(user, "TrackMouseEvent"), nullptr);
  // GetProcAddress gives an untyped function pointer, so these casts must match the real
  // signatures and calling convention.
  auto open = reinterpret_cast<OpenTheme>(GetProcAddress(ux, "OpenThemeData"));
  auto close = reinterpret_cast<CloseTheme>(GetProcAddress(ux, "CloseThemeData"));
  HANDLE theme = open(nullptr, u"BUTTON");
  EXPECT_EQ(LiveUserObjects().actCtxs, 1u);
  EXPECT_EQ(close(theme), S_OK);
  EXPECT_NE(close(theme), S_OK);  // once only
  auto calls = TakeUserCalls();
  // One open and two closes: the close that failed is recorded as well.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].name, "OpenThemeData");
  EXPECT_EQ(Narrow(calls[0].text), "BUTTON");
  FreeLibrary(ux);
  FreeLibrary(user);
  // Undone here so that the module is absent again, as it was at the start.
  DeclareThemeModules(false);
  EXPECT_EQ(LoadLibraryW(u"UxTheme.dll"), nullptr);
}

// ---- The sheet's Help button and the cancel query ----------------------------------------

struct SheetState {
  // The counter lives on the test's stack and reaches the page by way of lParamInit, the page's
  // lParam and DWLP_USER.
  int cancelRefusals = 1;  // the page keeps the sheet open this many times
};

INT_PTR CALLBACK HelpPageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<PROPSHEETPAGEW*>(lp)->lParam);
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  auto* st = reinterpret_cast<SheetState*>(GetWindowLongPtrW(page, DWLP_USER));
  LONG_PTR answer = 0;
  switch (reinterpret_cast<NMHDR*>(lp)->code) {
    case PSN_HELP:
      Log().push_back("help");
      break;
    case PSN_QUERYCANCEL:
      // Compared before it is lowered: with 1 the first Cancel gives 1 > 0 and is refused, the
      // second gives 0 > 0 and goes through.
      answer = st->cancelRefusals-- > 0;
      Log().push_back(answer ? "keep open" : "let go");
      break;
    case PSN_RESET:
      Log().push_back("reset");
      break;
  }
  // Help and reset leave the answer at zero; only a refused cancel sets it.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
  return TRUE;
}

LONG CALLBACK HelpSheet(PROPSHEETUI_INFO* info, LPARAM) {
  if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
  static Template t(WS_CHILD, u"Help", {{u"Static", 1, SS_LEFT, u"Page", 0, 0, 40, 10}});
  PROPSHEETPAGEW psp{};
  psp.dwSize = sizeof psp;
  // PSP_HASHELP on a page is what gives the sheet its Help button.
  psp.dwFlags = PSP_DLGINDIRECT | PSP_HASHELP;
  psp.pResource = t.get();
  psp.pfnDlgProc = HelpPageProc;
  psp.lParam = info->lParamInit;
  HPROPSHEETPAGE h = CreatePropertySheetPageW(&psp);
  // The host answers a successful add with a positive value, which becomes the 1 or -1 a sheet
  // function returns.
  return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, LPARAM(h), 0) > 0 ? 1 : -1;
}

TEST_F(SystemCallsTest, SheetHelpButtonAndCancelQuery) {
  SheetState st;
  SheetRun run = RunPropertySheet(HelpSheet, LPARAM(&st), [](HWND sheet) {
    HWND help = GetDlgItem(sheet, IDHELP);
    // A failed ASSERT leaves only this lambda, not the test around it.
    ASSERT_NE(help, nullptr);  // a page asked for help
    UserClick(help);
    UserClick(GetDlgItem(sheet, IDCANCEL));  // refused: the sheet stays
    EXPECT_TRUE(IsWindowVisible(SheetPage(sheet, 0)));
    UserClick(GetDlgItem(sheet, IDCANCEL));
  });
  // PSN_RESET comes only after the page has let go, so the refused Cancel leaves no reset in the
  // log.
  EXPECT_EQ(Log(), (std::vector<std::string>{"help", "keep open", "let go", "reset"}));
  EXPECT_EQ(run.result, CPSUI_CANCEL);
  EXPECT_NE(std::find(run.events.begin(), run.events.end(), "cancel refused"), run.events.end());
  EXPECT_NE(std::find(run.events.begin(), run.events.end(), "PSN_HELP 0"), run.events.end());
}

}  // namespace
