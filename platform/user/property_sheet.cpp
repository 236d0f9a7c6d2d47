// The property-sheet host: page records, the common property sheet's calls
// into a driver's sheet function, pages made as they are first shown, their
// activation, apply, reset, and the close in the order the driver relies on
// (pages destroyed, release callbacks, SET_RESULT, DESTROY).
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/compstui.h"
#include "user_internal.h"

namespace plat::user {

// Runs a driver's property sheet under the control of a scenario function. RunPropertySheet calls
// the driver with INIT, the driver adds pages through HostComPropSheet, and after GET_INFO_HEADER
// the frame gets its buttons and page 0 is shown. Button clicks reach FrameProc, which notifies
// the pages and, on OK or Cancel, goes on to Close. Page records live in a process-wide map keyed
// by handle, while a Sheet lives on the stack of RunPropertySheet and is found through its frame
// window. Steps are appended to the sheet's events in the order they happen, and that list is part
// of the result.
void DeliverPosted();
ATOM AddClass(const WNDCLASSW& wc, bool system);
HWND MakeDialog(HINSTANCE inst, const void* tmpl, HWND parent, DLGPROC proc, LPARAM param, bool modal);

namespace {

struct Page {
  // The host's own copy of the caller's structure. Its address is given to the page callback and
  // the dialog, so the record must not move before it is released.
  PROPSHEETPAGEW psp{};
  bool released = false;
};

// Entry i of pages and entry i of windows describe the same page, so both vectors must grow
// together, as they do in CPSFUNC_ADD_HPROPSHEETPAGE.
struct Sheet {
  PFNPROPSHEETUI fn = nullptr;
  PROPSHEETUI_INFO info{};
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<HWND> windows;  // per page, made on first activation
  // Stays -1 until a page is activated; Deactivate and the Help and Cancel branches test for that
  // before they index windows.
  int current = -1;
  HWND frame = nullptr;
  // What the driver passed with CPSFUNC_SET_RESULT. It is handed back as comResult and has no
  // effect on result, which follows the buttons.
  ULONG_PTR setResult = 0;
  bool closed = false;
  bool applyButton = true;
  // Starts as cancelled and becomes CPSUI_OK after a successful Apply. The Cancel button does not
  // set it back, so Apply followed by Cancel closes with CPSUI_OK.
  LRESULT result = CPSUI_CANCEL;
  std::vector<std::string> events;
};

// Allocated once and never freed, so it stays usable during static destruction. UserLock must be
// held while the map is used.
std::map<HPROPSHEETPAGE, Page*>& Pages() {
  static auto* m = new std::map<HPROPSHEETPAGE, Page*>;
  return *m;
}

std::map<HWND, Sheet*>& Sheets() {
  static auto* m = new std::map<HWND, Sheet*>;
  return *m;
}

// Doubles as the validity check for a handle: one that was never created, or is already destroyed,
// gives null and is not dereferenced.
Page* PageOf(HPROPSHEETPAGE h) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  auto it = Pages().find(h);
  return it == Pages().end() ? nullptr : it->second;
}

Sheet* SheetOf(HWND frame) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  auto it = Sheets().find(frame);
  return it == Sheets().end() ? nullptr : it->second;
}

std::string Hex(long long v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%llx", v);
  return buf;
}

// Sends synchronously, so the notification can live on this stack frame. The page must already
// have a window; callers skip null entries or pass the current page.
LRESULT Notify(Sheet* s, int index, UINT code, LPARAM lp) {
  HWND page = s->windows[size_t(index)];
  PSHNOTIFY n{{s->frame, 0, code}, lp};
  return SendMessageW(page, WM_NOTIFY, 0, LPARAM(&n));
}

// With PSP_DLGINDIRECT the template is already in memory; otherwise it is looked up as a dialog
// resource of the page's module. A failed lookup gives null, which CreatePage turns into a page
// without a dialog.
const void* TemplateOf(const PROPSHEETPAGEW& p) {
  if (p.dwFlags & PSP_DLGINDIRECT) return p.pResource;
  HRSRC r = FindResourceW(p.hInstance, p.pszTemplate, RT_DIALOG);
  HGLOBAL g = r ? LoadResource(p.hInstance, r) : nullptr;
  return g ? LockResource(g) : nullptr;
}

// Makes the page's dialog the first time it is shown.
bool CreatePage(Sheet* s, int index) {
  // Later activations reuse the window, so the PSPCB_CREATE callback is not asked again once a
  // dialog exists.
  if (s->windows[size_t(index)]) return true;
  Page* p = PageOf(s->pages[size_t(index)]);
  if (!p) return false;
  // The callback may veto the page by returning 0. It has to run before the dialog is made,
  // because a refused page must leave no window behind.
  if ((p->psp.dwFlags & PSP_USECALLBACK) && p->psp.pfnCallback &&
      !p->psp.pfnCallback(nullptr, PSPCB_CREATE, &p->psp)) {
    s->events.push_back("page " + std::to_string(index) + " refused creation");
    return false;
  }
  const void* tmpl = TemplateOf(p->psp);
  HWND w = tmpl ? MakeDialog(p->psp.hInstance, tmpl, s->frame, p->psp.pfnDlgProc, LPARAM(&p->psp), false)
                : nullptr;
  if (!w) {
    s->events.push_back("page " + std::to_string(index) + " has no dialog");
    return false;
  }
  // Pages are children of the sheet, hidden until shown.
  LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  // The saved style still shows what the template asked for, and the test below relies on that old
  // value. A page that was not a child at first is added to the frame's child list by hand.
  SetWindowLongPtrW(w, GWL_STYLE, (style | WS_CHILD) & ~LONG_PTR(WS_POPUP));
  if (!(style & WS_CHILD)) {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    if (auto fw = Find(s->frame)) fw->children.push_back(w);
  }
  s->windows[size_t(index)] = w;
  return true;
}

bool Activate(Sheet* s, int index) {
  if (!CreatePage(s, index)) return false;
  // Set before PSN_SETACTIVE is sent, so a page that asks for the current page while handling it
  // gets its own window.
  s->current = index;
  s->events.push_back("PSN_SETACTIVE " + std::to_string(index));
  Notify(s, index, PSN_SETACTIVE, 0);
  HWND page = s->windows[size_t(index)];
  // The page may have been destroyed while it handled PSN_SETACTIVE, so its handle is checked
  // again before it is shown.
  if (!IsWindow(page)) return false;
  ShowWindow(page, SW_SHOW);
  s->events.push_back("WM_CHILDACTIVATE " + std::to_string(index));
  SendMessageW(page, WM_CHILDACTIVATE, 0, 0);
  return true;
}

// False when the current page keeps the focus (TRUE from PSN_KILLACTIVE).
bool Deactivate(Sheet* s) {
  if (s->current < 0) return true;
  s->events.push_back("PSN_KILLACTIVE " + std::to_string(s->current));
  if (Notify(s, s->current, PSN_KILLACTIVE, 0)) {
    s->events.push_back("page " + std::to_string(s->current) + " stays");
    return false;
  }
  return true;
}

// PSN_APPLY to every page made; false when one refuses.
bool Apply(Sheet* s, bool ok) {
  // The current page gets PSN_KILLACTIVE first and can stop the whole apply there, before any page
  // has seen PSN_APPLY.
  if (!Deactivate(s)) return false;
  for (size_t i = 0; i < s->windows.size(); ++i) {
    // A page that was never shown has no dialog and so nothing to apply.
    if (!s->windows[i]) continue;
    s->events.push_back("PSN_APPLY " + std::to_string(i));
    LRESULT r = Notify(s, int(i), PSN_APPLY, ok ? TRUE : FALSE);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      s->events.push_back("page " + std::to_string(i) + " refused apply");
      // The refusing page is brought forward. With pages 0 to 2 all made, page 0 current and page
      // 1 refusing, pages 0 and 1 have received PSN_APPLY, page 2 has not, page 0 is hidden and
      // page 1 is activated. The sheet stays open and result is unchanged.
      if (int(i) != s->current) {
        ShowWindow(s->windows[size_t(s->current)], SW_HIDE);
        Activate(s, int(i));
      }
      return false;
    }
  }
  s->result = CPSUI_OK;
  // Nothing is left to apply until the next PSM_CHANGED. The lookup gives null when the driver
  // asked for no Apply button.
  if (HWND apply = GetDlgItem(s->frame, ID_APPLY_NOW)) EnableWindow(apply, FALSE);
  return true;
}

void Close(Sheet* s) {
  if (s->closed) return;
  // Set before anything is torn down, so a nested call made from a dialog procedure or driver
  // callback returns at once and no page is released twice.
  s->closed = true;
  // The page dialogs go first, then each page record's release callback.
  for (size_t i = 0; i < s->windows.size(); ++i)
    if (s->windows[i] && IsWindow(s->windows[i])) DestroyWindow(s->windows[i]);
  for (size_t i = 0; i < s->pages.size(); ++i) {
    s->events.push_back("release " + std::to_string(i));
    DestroyPropertySheetPage(s->pages[i]);
  }
  // RunPropertySheet destroys whatever is still in pages at its end; emptying the vector keeps it
  // from handling these again.
  s->pages.clear();
  SETRESULT_INFO sri{sizeof(SETRESULT_INFO), 0, s->info.hComPropSheet, s->result};
  s->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
  s->events.push_back("SET_RESULT " + std::to_string(s->result));
  // The driver gets the final result while its own data still exists; the DESTROY call that
  // follows is where it can free that data.
  s->fn(&s->info, LPARAM(&sri));
  s->info.Reason = PROPSHEETUI_REASON_DESTROY;
  s->events.push_back("DESTROY");
  s->fn(&s->info, 0);
}

// The sheet's buttons in a row at the bottom right, 80 pixels apart.
int ButtonX(int slot) {
  // Slots 0 to 3 start at 420 - 320 = 100, then 180, 260 and 340. With buttons 75 wide the last
  // one ends at 415, just inside the 420 wide frame.
  return 420 - 4 * 80 + slot * 80;
}

// The sheet shows a Help button when a page asks for one.
bool AnyPageHasHelp(const Sheet& s) {
  // Reads the flags from the page records, so it works before a single dialog has been made.
  for (HPROPSHEETPAGE h : s.pages)
    if (Page* p = PageOf(h); p && (p->psp.dwFlags & PSP_HASHELP)) return true;
  return false;
}

LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Sheet* s = SheetOf(h);
  // The frame is not in the map while it is being created, nor while it is destroyed at the end of
  // the run, so messages of those phases get default handling.
  if (!s) return DefWindowProcW(h, msg, wp, lp);
  switch (msg) {
    case WM_COMMAND:
      // BN_CLICKED is 0, so a bare control id in wParam counts as a click too; other button
      // notifications are dropped.
      if (HIWORD(wp) != BN_CLICKED) return 0;
      if (LOWORD(wp) == IDOK) {
        // Close is skipped when a page refuses, which leaves the sheet open for another try.
        if (Apply(s, true)) Close(s);
      } else if (LOWORD(wp) == ID_APPLY_NOW) {
        Apply(s, false);
      } else if (LOWORD(wp) == IDHELP) {
        // The page on show answers the sheet's Help button.
        if (s->current >= 0) {
          s->events.push_back("PSN_HELP " + std::to_string(s->current));
          Notify(s, s->current, PSN_HELP, 0);
        }
      } else if (LOWORD(wp) == IDCANCEL) {
        // The page on show may keep the sheet open (TRUE from PSN_QUERYCANCEL).
        if (s->current >= 0) {
          s->events.push_back("PSN_QUERYCANCEL " + std::to_string(s->current));
          if (Notify(s, s->current, PSN_QUERYCANCEL, 0)) {
            s->events.push_back("cancel refused");
            return 0;
          }
        }
        // Pages are reset while their dialogs still exist, since Close destroys them.
        for (size_t i = 0; i < s->windows.size(); ++i) {
          if (!s->windows[i]) continue;
          s->events.push_back("PSN_RESET " + std::to_string(i));
          Notify(s, int(i), PSN_RESET, FALSE);
        }
        Close(s);
      }
      return 0;
    case PSM_CHANGED:
      // The logged number is the page's index. A window that is not a page gives the number of
      // pages, one past the last index.
      s->events.push_back(
          "PSM_CHANGED " +
          std::to_string(std::find(s->windows.begin(), s->windows.end(), HWND(wp)) - s->windows.begin()));
      if (HWND apply = GetDlgItem(h, ID_APPLY_NOW)) EnableWindow(apply, TRUE);
      return 0;
    case PSM_UNCHANGED:
      s->events.push_back("PSM_UNCHANGED");
      return 0;
    case PSM_GETCURRENTPAGEHWND:
      return s->current >= 0 ? LRESULT(s->windows[size_t(s->current)]) : 0;
    case PSM_SETCURSEL:
      SelectSheetPage(h, int(wp));
      return TRUE;
    case WM_NOTIFY:
    case WM_HELP:
    case WM_CONTEXTMENU:
      // Stopping these here keeps default processing from passing help and context menu requests
      // on from the frame.
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// The function the driver calls back during INIT. The handle it passes is the frame window, so an
// unknown handle finds no sheet and gets -1.
LONG_PTR CALLBACK HostComPropSheet(HANDLE hComPropSheet, UINT fn, LPARAM l1, LPARAM l2) {
  Sheet* s = SheetOf(reinterpret_cast<HWND>(hComPropSheet));
  if (!s) return -1;
  switch (fn) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
      if (!PageOf(reinterpret_cast<HPROPSHEETPAGE>(l1))) return 0;
      s->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(l1));
      s->windows.push_back(nullptr);
      s->events.push_back("ADD_HPROPSHEETPAGE " + std::to_string(s->pages.size() - 1));
      // Returns the count after adding, so the first page yields 1 and 0 is left to mean that the
      // handle was not a live page.
      return LONG_PTR(s->pages.size());
    case CPSFUNC_SET_RESULT:
      s->setResult = ULONG_PTR(l2);
      s->events.push_back("CPSFUNC_SET_RESULT " + std::to_string(l2));
      return 1;
    case CPSFUNC_GET_PAGECOUNT:
      return LONG_PTR(s->pages.size());
  }
  s->events.push_back("pfnComPropSheet " + std::to_string(fn));
  return -1;
}

void EnsureFrameClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = u"PlatPropertySheet";
    AddClass(wc, true);
  });
}

}  // namespace

size_t LivePageCount() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  return Pages().size();
}

void SelectSheetPage(HWND sheet, int index) {
  Sheet* s = SheetOf(sheet);
  if (!s || index < 0 || index >= int(s->pages.size())) {
    Fault("page " + std::to_string(index) + " is not in the sheet");
    return;
  }
  // Choosing the current page again does nothing and is no fault. Otherwise the old page is asked
  // before it is hidden, so a page that refuses stays visible.
  if (index == s->current || !Deactivate(s)) return;
  if (s->current >= 0) ShowWindow(s->windows[size_t(s->current)], SW_HIDE);
  Activate(s, index);
  DeliverPosted();
}

int SheetPageCount(HWND sheet) {
  Sheet* s = SheetOf(sheet);
  return s ? int(s->pages.size()) : 0;
}

HWND SheetPage(HWND sheet, int index) {
  Sheet* s = SheetOf(sheet);
  return s && index >= 0 && index < int(s->windows.size()) ? s->windows[size_t(index)] : nullptr;
}

SheetRun RunPropertySheet(PFNPROPSHEETUI fn, LPARAM lParamInit,
                          const std::function<void(HWND sheet)>& scenario) {
  SheetRun run;
  RegisterSystemClasses();
  EnsureFrameClass();
  Sheet s;
  s.fn = fn;
  s.frame = CreateWindowExW(0, u"PlatPropertySheet", u"", WS_POPUP | WS_CAPTION, 0, 0, 420, 480, nullptr,
                            nullptr, nullptr, nullptr);
  if (!s.frame) return run;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    // Must happen before the driver's INIT call, because HostComPropSheet finds the sheet through
    // this entry.
    Sheets()[s.frame] = &s;
  }
  s.info = PROPSHEETUI_INFO{sizeof(PROPSHEETUI_INFO),
                            PROPSHEETUI_INFO_VERSION,
                            0,
                            PROPSHEETUI_REASON_INIT,
                            HANDLE(s.frame),
                            HostComPropSheet,
                            lParamInit,
                            0,
                            0};
  s.events.push_back("INIT");
  run.initResult = fn(&s.info, 0);
  // A result of 0 or less means the driver failed: no header is requested, no page is shown, and
  // SET_RESULT and DESTROY are not sent.
  if (run.initResult > 0) {
    // Zeroed first, so a driver that fills in nothing gets no title, no flags and therefore an
    // Apply button.
    PROPSHEETUI_INFO_HEADER hdr{};
    hdr.cbSize = sizeof hdr;
    hdr.hWndParent = s.frame;
    s.info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    s.events.push_back("GET_INFO_HEADER");
    fn(&s.info, LPARAM(&hdr));
    run.headerFlags = hdr.Flags;
    run.iconId = hdr.IconID;
    if (hdr.pTitle) run.title = hdr.pTitle;
    SetWindowTextW(s.frame, run.title.c_str());
    s.applyButton = !(hdr.Flags & PSUIHDRF_NOAPPLYNOW);
    struct {
      int id;
      LPCWSTR text;
      bool on;
      int x;
    } buttons[] = {{IDOK, u"OK", true, ButtonX(0)},
                   {IDCANCEL, u"Cancel", true, ButtonX(1)},
                   {ID_APPLY_NOW, u"Apply", s.applyButton, ButtonX(2)},
                   {IDHELP, u"Help", AnyPageHasHelp(s), ButtonX(3)}};
    for (auto& b : buttons)
      if (b.on)
        CreateWindowExW(
            WS_EX_NOPARENTNOTIFY, u"Button", b.text,
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), b.x, 448,
            75, 23, s.frame, reinterpret_cast<HMENU>(INT_PTR(b.id)), nullptr, nullptr);
    // Apply starts disabled and is enabled when a page reports a change with PSM_CHANGED.
    if (HWND apply = GetDlgItem(s.frame, ID_APPLY_NOW)) EnableWindow(apply, FALSE);
    ShowWindow(s.frame, SW_SHOW);
    if (!s.pages.empty() && Activate(&s, 0)) {
      if (scenario) scenario(s.frame);
      DeliverPosted();
      if (!s.closed) Fault("sheet scenario left the sheet open");
    } else {
      s.events.push_back("no page to show");
    }
    // A sheet the scenario left open is cancelled.
    if (!s.closed) {
      s.result = CPSUI_CANCEL;
      Close(&s);
    }
    run.result = s.result;
  }
  for (HPROPSHEETPAGE p : s.pages) DestroyPropertySheetPage(p);  // pages of a failed INIT
  run.comResult = s.setResult;
  run.events = std::move(s.events);
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    // The entry points at a local variable, so it must go before this function returns.
    Sheets().erase(s.frame);
  }
  DestroyWindow(s.frame);
  return run;
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW psp) {
  // Structures of the oldest accepted size pass, so callers built for older layouts work.
  if (!psp || psp->dwSize < PROPSHEETPAGEW_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new Page;
  // Copies no more than both sides hold. Fields beyond a shorter caller structure keep the zeros
  // of the new record.
  std::memcpy(&p->psp, psp, std::min<size_t>(psp->dwSize, sizeof(PROPSHEETPAGEW)));
  p->psp.dwSize = std::min<DWORD>(psp->dwSize, sizeof(PROPSHEETPAGEW));
  auto h = reinterpret_cast<HPROPSHEETPAGE>(p);
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    Pages()[h] = p;
  }
  // Runs after the page is registered and outside the lock, so the callback can already use the
  // handle through other calls.
  if ((p->psp.dwFlags & PSP_USECALLBACK) && p->psp.pfnCallback)
    p->psp.pfnCallback(nullptr, PSPCB_ADDREF, &p->psp);
  return h;
}

PLATAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE h) {
  Page* p;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    auto it = Pages().find(h);
    if (it == Pages().end()) return FALSE;
    p = it->second;
    // Unregistered before the callback runs, so a second destroy of the same handle, even from
    // inside that callback, finds nothing and returns FALSE.
    Pages().erase(it);
  }
  if ((p->psp.dwFlags & PSP_USECALLBACK) && p->psp.pfnCallback)
    p->psp.pfnCallback(nullptr, PSPCB_RELEASE, &p->psp);
  // The record is freed last because the release callback still reads it.
  delete p;
  return TRUE;
}
