// The window manager's side door for tests: scripted modal dialogs and
// message boxes, user actions that send exactly what a real control sends,
// the record of calls with a visible effect, faults, and live counts.
//
// A modal dialog (DialogBoxIndirectParamW) runs the first scenario queued
// for its template (or for any template, key nullptr); the scenario acts on
// the dialog and ends it, usually by clicking OK or Cancel. A dialog with no
// scenario, a scenario that leaves its dialog open, a message box with no
// scripted answer and an action on a control a user could not reach are
// faults: TakeUserFaults() hands them to the test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/compstui.h"
#include "platform/windows.h"

namespace plat::user {

using Scenario = std::function<void(HWND dialog)>;

// Queues a scenario for the next modal dialog made from this template.
PLATAPI_CPP void ScriptDialog(const void* templateKey, Scenario scenario);
// Queues the answer of the next message box.
PLATAPI_CPP void ScriptMessageBox(int result);
// Queues the answers of the next colour and font pickers (false: Cancel).
PLATAPI_CPP void ScriptChooseColor(bool ok, COLORREF colour);
PLATAPI_CPP void ScriptChooseFont(bool ok, const LOGFONTW& font);

// One call the manager recorded: name ("MessageBoxW", "DialogBox",
// "Broadcast", "MessageBeep", ...), its texts and numbers.
struct UserCall {
  std::string name;
  std::u16string text, caption;
  long long value = 0;
  long long result = 0;
};
PLATAPI_CPP std::vector<UserCall> TakeUserCalls();
PLATAPI_CPP std::vector<std::string> TakeUserFaults();

struct UserCounts {
  size_t windows = 0;         // live windows
  size_t classes = 0;         // registered classes, system classes left out
  size_t pendingScripts = 0;  // scenarios and message-box answers not used
  size_t pages = 0;           // property-sheet page records
  size_t icons = 0;           // icons loaded from modules, not destroyed
  size_t dcs = 0;             // window DCs not released
  size_t actCtxs = 0;         // activation contexts and theme handles not released
  size_t changeWatches = 0;   // printer change notifications not closed
  size_t menus = 0;           // popup menus not destroyed
};
PLATAPI_CPP UserCounts LiveUserObjects();
// Destroys every window, drops scripts, records, faults and the driver's
// classes: a clean manager for the next test.
PLATAPI_CPP void ResetUserState();

// ---- User actions ---------------------------------------------------------------

// A mouse click (down and up) on a button, static or check box.
PLATAPI_CPP void UserClick(HWND control);
PLATAPI_CPP void UserDoubleClick(HWND control);
// Picks item index of a combo box or list box from its list.
PLATAPI_CPP void UserSelect(HWND control, int index);
// Clicks a list view's row (-1: empty space below the rows), scrolling it
// into view first; control: with the Ctrl key (toggles the row).
PLATAPI_CPP void UserClickRow(HWND listView, int row, bool control = false);
PLATAPI_CPP void UserDoubleClickRow(HWND listView, int row);
// Focuses an edit control, selects all and types text key by key.
PLATAPI_CPP void UserType(HWND edit, const std::u16string& text);
// Focuses an edit control and pastes text over its selection.
PLATAPI_CPP void UserPaste(HWND edit, const std::u16string& text);
// A scroll on a trackbar (TB_* code; pos for a drag to TB_THUMBPOSITION) or
// a scroll bar (SB_* code).
PLATAPI_CPP void UserScroll(HWND control, int code, int pos = 0);
// Clicks on an up-down control's arrows: positive for up, negative for down.
PLATAPI_CPP void UserSpin(HWND updown, int clicks);
// Moves the focus as a click or the tab key would.
PLATAPI_CPP void UserFocus(HWND control);
// F1 on a control: WM_HELP to its dialog.
PLATAPI_CPP void UserHelp(HWND control);
// The close box of a dialog.
PLATAPI_CPP void UserClose(HWND dialog);
// The state GetAsyncKeyState reports for a virtual key.
PLATAPI_CPP void SetAsyncKeyState(int vKey, bool down);

// A mouse message (WM_MOUSEMOVE, WM_[LR]BUTTON{DOWN,UP,DBLCLK}) as the
// pointer at a point of window's client area sends it. While a window of
// this thread holds the capture, that window gets it instead, the point in
// its own client coordinates. A right button's release also brings
// WM_CONTEXTMENU through the default window procedure.
PLATAPI_CPP void UserMouse(HWND window, UINT msg, WPARAM keys, POINT at);
// Delivers the messages posted so far, as the message loop would next.
PLATAPI_CPP void DeliverPostedMessages();

// ---- Popup menus --------------------------------------------------------------------

// Queues the user's answer to the next popup menu (TrackPopupMenu): the
// command picked, or 0 when the user dismisses the menu. A menu with no
// scripted answer, or a pick the menu does not offer (absent, grayed,
// disabled, a separator), is a fault.
PLATAPI_CPP void ScriptMenu(UINT command);
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::u16string text;
};
// The last popup menu shown: its items in order, where (screen
// coordinates), its TPM_* flags and owner.
struct ShownMenu {
  std::vector<MenuItem> items;
  POINT at{};
  UINT flags = 0;
  HWND owner = nullptr;
};
PLATAPI_CPP ShownMenu LastShownMenu();

// WM_PAINT of this window (BeginPaint) and GetDC draw into target, a
// memory DC of the window's size the caller owns; null ends it.
PLATAPI_CPP void SetPaintTarget(HWND window, HDC target);

// Declares "UxTheme.dll" (the six visual-style calls, recorded, drawing
// the classic face) and "user32.dll" (TrackMouseEvent, recorded) as system
// modules, or removes them (false): themes present or absent.
PLATAPI_CPP void DeclareThemeModules(bool present);
// Whether the window's input method is on (ImmAssociateContext with null
// turns it off).
PLATAPI_CPP bool ImeEnabled(HWND window);

// ---- The common property sheet ---------------------------------------------------------

// What a sheet run did: the driver's INIT answer, the header it gave, the
// result, what it passed to CPSFUNC_SET_RESULT, and the events in order.
struct SheetRun {
  LONG initResult = 0;
  WORD headerFlags = 0;
  ULONG_PTR iconId = 0;
  std::u16string title;
  LRESULT result = 0;       // CPSUI_OK or CPSUI_CANCEL
  ULONG_PTR comResult = 0;  // the last CPSFUNC_SET_RESULT value
  std::vector<std::string> events;
};
// Opens a sheet over a driver's sheet function (DrvDocumentPropertySheets,
// DrvDevicePropertySheets) and runs the scenario on it; the scenario ends
// the sheet with its OK or Cancel button (IDOK, IDCANCEL; Apply is
// ID_APPLY_NOW).
PLATAPI_CPP SheetRun RunPropertySheet(PFNPROPSHEETUI fn, LPARAM lParamInit,
                                      const std::function<void(HWND sheet)>& scenario);
// The number of pages the driver added.
PLATAPI_CPP int SheetPageCount(HWND sheet);
// The page at index, made on its first activation (null before).
PLATAPI_CPP HWND SheetPage(HWND sheet, int index);
// The user picks a page's tab.
PLATAPI_CPP void SelectSheetPage(HWND sheet, int index);

}  // namespace plat::user
