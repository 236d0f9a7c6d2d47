// The property-sheet host over a small driver sheet function: INIT and the
// header, pages made on first activation, activation order, a page that
// keeps the focus, apply on OK, reset on Cancel, and the close order.
#include "user_test_support.h"

namespace {

using namespace usertest;
using namespace plat::user;

// Runs a two-page driver sheet through the property-sheet host and checks the order of the
// traffic. SheetFunction adds the pages at INIT, and each page carries the test's Context from its
// lParam into its DWLP_USER slot. An apply sets the flag there, and DESTROY turns that flag into
// the sheet's result. Page procedure, page callback and sheet function all write to the shared
// Log(), while the host keeps its own trace in run.events. The user's part is the lambda given to
// RunPropertySheet. Context lives on the test's stack and must outlast that call.
const Template& PageTemplate(int n) {
  static Template a(WS_CHILD, u"General",
                    {{u"Button", 10, BS_AUTOCHECKBOX | WS_TABSTOP, u"Duplex", 5, 5, 60, 10}});
  static Template b(WS_CHILD, u"Finish", {{u"Edit", 20, WS_TABSTOP, u"", 5, 5, 60, 12}});
  return n == 0 ? a : b;
}

// One per test, shared by both pages. pagesMade counts the pages the host accepted, and failInit
// takes effect only after both were added, so that the failure leaves pages to release.
struct Context {
  int pagesMade = 0;
  bool applied = false;
  bool failInit = false;
};

std::string Code(UINT code) {
  switch (code) {
    case PSN_SETACTIVE:
      return "PSN_SETACTIVE";
    case PSN_KILLACTIVE:
      return "PSN_KILLACTIVE";
    case PSN_APPLY:
      return "PSN_APPLY";
    case PSN_RESET:
      return "PSN_RESET";
  }
  // Any other code is logged as a number, so an unexpected notification still shows up in a failed
  // comparison.
  return std::to_string(code);
}

// Page 1 keeps the focus while its edit is empty.
INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  // Both pages share this procedure, and only the first template has a control 10. The test also
  // works during WM_DESTROY, which a window gets before its children are destroyed.
  int n = GetDlgItem(page, 10) ? 0 : 1;
  std::string who = "page" + std::to_string(n) + " ";
  switch (msg) {
    case WM_INITDIALOG: {
      // A page's WM_INITDIALOG brings its PROPSHEETPAGEW, not the bare lParam, so the context has
      // to be taken out and kept for later messages.
      auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lp);
      SetWindowLongPtrW(page, DWLP_USER, psp->lParam);
      Log().push_back(who + "INITDIALOG");
      return TRUE;
    }
    case WM_CHILDACTIVATE:
      Log().push_back(who + "CHILDACTIVATE");
      return FALSE;
    case WM_COMMAND:
      // A sheet learns that a page has changed only when the page tells it. The host's trace shows
      // this message as "PSM_CHANGED 0".
      if (LOWORD(wp) == 10 && HIWORD(wp) == BN_CLICKED)
        SendMessageW(GetParent(page), PSM_CHANGED, WPARAM(page), 0);
      return FALSE;
    case WM_NOTIFY: {
      auto* n2 = reinterpret_cast<PSHNOTIFY*>(lp);
      // Only PSN_APPLY logs its lParam, which is 1 when the apply comes from the OK button.
      Log().push_back(who + Code(n2->hdr.code) +
                      (n2->hdr.code == PSN_APPLY ? " " + std::to_string(n2->lParam) : ""));
      LONG_PTR answer = 0;
      // TRUE refuses to give up the focus. This holds up both a page change and OK, since each
      // asks the current page first.
      if (n2->hdr.code == PSN_KILLACTIVE && n == 1 && GetWindowTextLengthW(GetDlgItem(page, 20)) == 0)
        answer = TRUE;
      if (n2->hdr.code == PSN_APPLY)
        reinterpret_cast<Context*>(GetWindowLongPtrW(page, DWLP_USER))->applied = true;
      // Set for each notification, so that an earlier refusal is not left behind as the answer to
      // a later one.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_DESTROY:
      Log().push_back(who + "DESTROY");
      return FALSE;
  }
  return FALSE;
}

UINT CALLBACK PageCallback(HWND, UINT msg, PROPSHEETPAGEW* psp) {
  // Indexed by the message itself: PSPCB_ADDREF is 0, PSPCB_RELEASE 1 and PSPCB_CREATE 2.
  const char* names[] = {"ADDREF", "RELEASE", "CREATE"};
  Log().push_back(std::string("callback ") + names[msg] + " " + std::to_string(psp->lParam != 0));
  // For PSPCB_CREATE a zero here would keep the page from being made.
  return 1;
}

// A driver's sheet function in the form the common property sheet calls.
LONG CALLBACK SheetFunction(PROPSHEETUI_INFO* info, LPARAM lp) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto* ctx = reinterpret_cast<Context*>(info->lParamInit);
      for (int n = 0; n < 2; ++n) {
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof psp;
        // Only the first page has the callback, so each callback message appears once in the log
        // although there are two pages.
        psp.dwFlags = PSP_DLGINDIRECT | (n == 0 ? PSP_USECALLBACK : 0);
        psp.pResource = PageTemplate(n).get();
        psp.pfnDlgProc = PageProc;
        psp.pfnCallback = PageCallback;
        psp.lParam = LPARAM(ctx);
        HPROPSHEETPAGE h = CreatePropertySheetPageW(&psp);
        // An accepted page is the host's to release; nothing here destroys it, not even when INIT
        // fails afterwards.
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, LPARAM(h), 0)) return -1;
        ++ctx->pagesMade;
      }
      if (ctx->failInit) return -1;
      // DESTROY finds the context through UserData, so it has to be stored before INIT succeeds.
      info->UserData = ULONG_PTR(ctx);
      Log().push_back("INIT");
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* hdr = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lp);
      hdr->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      // Static because the host reads the title after this function has returned.
      static WCHAR title[] = u"Printer 1";
      hdr->pTitle = title;
      hdr->IconID = 13;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      Log().push_back("SET_RESULT " + std::to_string(reinterpret_cast<SETRESULT_INFO*>(lp)->Result));
      info->Result = ULONG_PTR(reinterpret_cast<SETRESULT_INFO*>(lp)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY: {
      auto* ctx = reinterpret_cast<Context*>(info->UserData);
      // Hands over whether anything was applied, which the tests see as run.comResult.
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, ctx->applied ? 1 : 0);
      Log().push_back("DESTROY");
      return 1;
    }
  }
  return -1;
}

class SheetTest : public UserTest {
 protected:
  void TearDown() override {
    // Counted before the base teardown runs.
    EXPECT_EQ(LiveUserObjects().pages, 0u) << "page records left behind";
    UserTest::TearDown();
  }
};

TEST_F(SheetTest, OkAppliesEveryMadePageThenClosesInOrder) {
  Context ctx;
  SheetRun run = RunPropertySheet(SheetFunction, LPARAM(&ctx), [](HWND sheet) {
    HWND first = SheetPage(sheet, 0);
    EXPECT_EQ(SheetPage(sheet, 1), nullptr);              // not made before it is shown
    EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);  // the header asked for no Apply
    UserClick(GetDlgItem(first, 10));
    SelectSheetPage(sheet, 1);
    // Page 1 would refuse OK while its edit is empty, so the text must come first.
    UserType(GetDlgItem(SheetPage(sheet, 1), 20), u"x");
    UserClick(GetDlgItem(sheet, IDOK));
  });
  EXPECT_EQ(run.initResult, 1);
  EXPECT_EQ(run.title, u"Printer 1");
  EXPECT_EQ(run.headerFlags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
  EXPECT_EQ(run.iconId, 13u);
  EXPECT_EQ(run.result, CPSUI_OK);
  EXPECT_EQ(run.comResult, 1u);
  // Page 1 is made only after page 0 has given up the focus. OK asks the current page alone, then
  // applies both in page order. The release follows once both windows are gone, and the sheet
  // function hears the result before its DESTROY.
  EXPECT_EQ(Log(),
            (std::vector<std::string>{
                "callback ADDREF 1", "INIT", "callback CREATE 1", "page0 INITDIALOG", "page0 PSN_SETACTIVE",
                "page0 CHILDACTIVATE", "page0 PSN_KILLACTIVE", "page1 INITDIALOG", "page1 PSN_SETACTIVE",
                "page1 CHILDACTIVATE", "page1 PSN_KILLACTIVE", "page0 PSN_APPLY 1", "page1 PSN_APPLY 1",
                "page0 DESTROY", "page1 DESTROY", "callback RELEASE 1", "SET_RESULT 1", "DESTROY"}));
  auto has = [&](const std::string& e) {
    return std::find(run.events.begin(), run.events.end(), e) != run.events.end();
  };
  EXPECT_TRUE(has("PSM_CHANGED 0"));
}

TEST_F(SheetTest, KillActiveTrueKeepsThePage) {
  Context ctx;
  SheetRun run = RunPropertySheet(SheetFunction, LPARAM(&ctx), [](HWND sheet) {
    SelectSheetPage(sheet, 1);
    SelectSheetPage(sheet, 0);  // refused: the edit is empty
    EXPECT_EQ(HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), SheetPage(sheet, 1));
    EXPECT_TRUE(IsWindowVisible(SheetPage(sheet, 1)));
    EXPECT_FALSE(IsWindowVisible(SheetPage(sheet, 0)));
    UserClick(GetDlgItem(sheet, IDOK));  // refused as well: nothing applied
    // With the refusal as the last entry, no PSN_APPLY can have followed it.
    EXPECT_EQ(Log().back(), "page1 PSN_KILLACTIVE");
    UserType(GetDlgItem(SheetPage(sheet, 1), 20), u"ok");
    SelectSheetPage(sheet, 0);
    EXPECT_EQ(HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), SheetPage(sheet, 0));
    UserClick(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(run.result, CPSUI_CANCEL);
  EXPECT_FALSE(ctx.applied);
  auto count = [&](const std::string& e) { return std::count(run.events.begin(), run.events.end(), e); };
  // One refusal for the page change and one for OK; the second page change passes because the edit
  // has text by then.
  EXPECT_EQ(count("page 1 stays"), 2);
}

TEST_F(SheetTest, CancelResetsOnlyPagesThatWereMade) {
  Context ctx;
  SheetRun run = RunPropertySheet(SheetFunction, LPARAM(&ctx),
                                  [](HWND sheet) { UserClick(GetDlgItem(sheet, IDCANCEL)); });
  EXPECT_EQ(run.result, CPSUI_CANCEL);
  EXPECT_EQ(run.comResult, 0u);
  std::vector<std::string> tail(Log().end() - 5, Log().end());
  // Page 1 was never shown, so it gets neither a reset nor a destroy. A reset for it would push
  // the entry for page 0 out of place.
  EXPECT_EQ(tail, (std::vector<std::string>{"page0 PSN_RESET", "page0 DESTROY", "callback RELEASE 1",
                                            "SET_RESULT 0", "DESTROY"}));
}

TEST_F(SheetTest, FailedInitShowsNothingAndReleasesItsPages) {
  Context ctx;
  ctx.failInit = true;
  bool ran = false;
  SheetRun run = RunPropertySheet(SheetFunction, LPARAM(&ctx), [&](HWND) { ran = true; });
  EXPECT_EQ(run.initResult, -1);
  EXPECT_FALSE(ran);
  // The first page is released without ever being created. "INIT" is missing because the sheet
  // function returns before logging it.
  EXPECT_EQ(Log(), (std::vector<std::string>{"callback ADDREF 1", "callback RELEASE 1"}));
}

TEST_F(SheetTest, PageRecordsNeedTheirSize) {
  PROPSHEETPAGEW psp{};
  // Too short for even the oldest form of the record. All other fields stay zero throughout, so
  // the size alone decides between failure and success.
  psp.dwSize = 40;
  EXPECT_EQ(CreatePropertySheetPageW(&psp), nullptr);
  EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
  psp.dwSize = PROPSHEETPAGEW_V1_SIZE;
  HPROPSHEETPAGE h = CreatePropertySheetPageW(&psp);
  ASSERT_NE(h, nullptr);
  // A page never given to a sheet is the caller's to destroy, and only once.
  EXPECT_TRUE(DestroyPropertySheetPage(h));
  EXPECT_FALSE(DestroyPropertySheetPage(h));
}

}  // namespace
