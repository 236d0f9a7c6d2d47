// What a user does, as the messages a real control would get. A control the
// user cannot reach (gone, hidden or disabled) is a fault of the test or of
// the dialog, never silently clicked.
#include "user_internal.h"

namespace plat::user {

// Plays user input on a window by sending it the messages or control calls that the input would
// cause. Each action first asks Reachable, which reports a fault and stops the action if the
// window is gone, hidden or disabled. Row actions also turn a row number into a mouse point
// through RowPoint. Since a handler may destroy the window, the multi-message actions check
// IsWindow between sends. An action that gets through ends with DeliverPosted.
void DeliverPosted();
void PickItem(HWND h, int index, bool doubleClick);
void ScrollControl(HWND h, int code, int pos);
void SpinControl(HWND h, int delta);
bool ListViewRowPoint(HWND h, int row, LPARAM* point);

namespace {

// Checks in order that the window exists, is visible and is enabled, and reports only the first
// failure. Existence must come first, because the name used in the later faults is read from the
// window record.
bool Reachable(HWND h, const char* action) {
  if (!IsWindow(h)) {
    Fault(std::string(action) + " on a window that does not exist");
    return false;
  }
  auto w = Find(h);
  std::string name = Narrow(w->cls->name) + " " + std::to_string(w->id);
  if (!IsWindowVisible(h)) {
    Fault(std::string(action) + " on hidden " + name);
    return false;
  }
  // IsWindowEnabled looks at one window's own style, so this walks up the parents too: a button in
  // a disabled dialog counts as disabled. The walk stops at the first window without WS_CHILD, so
  // a disabled owner does not block its popup.
  for (auto p = w; p; p = (p->style & WS_CHILD) ? Find(p->parent) : nullptr)
    if (p->style & WS_DISABLED) {
      Fault(std::string(action) + " on disabled " + name);
      return false;
    }
  return true;
}

}  // namespace

void UserClick(HWND control) {
  if (!Reachable(control, "click")) return;
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  if (IsWindow(control)) SendMessageW(control, WM_LBUTTONUP, 0, 0);
  DeliverPosted();
}

void UserDoubleClick(HWND control) {
  if (!Reachable(control, "double-click")) return;
  auto w = Find(control);
  if (EqualNoCase(w->cls->name, u"SysListView32")) {
    Fault("double-click on a list view needs a row: use UserDoubleClickRow");
    return;
  }
  // These checks come before the first press, so a refused double-click sends no messages at all.
  if (EqualNoCase(w->cls->name, u"ListBox") || EqualNoCase(w->cls->name, u"ComboBox")) {
    Fault("double-click on a list needs an item: use UserSelect first");
    return;
  }
  // Down, up, then the second press arrives as a double-click.
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  if (IsWindow(control)) SendMessageW(control, WM_LBUTTONUP, 0, 0);
  if (IsWindow(control)) SendMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  if (IsWindow(control)) SendMessageW(control, WM_LBUTTONUP, 0, 0);
  DeliverPosted();
}

void UserSelect(HWND control, int index) {
  if (!Reachable(control, "select")) return;
  PickItem(control, index, false);
  DeliverPosted();
}

// A row of a list view, where the mouse would press it; -1 is empty space.
bool RowPoint(HWND listView, int row, LPARAM* at) {
  auto w = Find(listView);
  if (!EqualNoCase(w->cls->name, u"SysListView32")) {
    Fault("row click on " + Narrow(w->cls->name) + ", not a list view");
    return false;
  }
  if (!ListViewRowPoint(listView, row, at)) {
    Fault("click on row " + std::to_string(row) + " that the list view does not have");
    return false;
  }
  return true;
}

void UserClickRow(HWND listView, int row, bool control) {
  LPARAM at;
  // Reachable has to run first: RowPoint uses the window record without a null check.
  if (!Reachable(listView, "row click") || !RowPoint(listView, row, &at)) return;
  WPARAM keys = MK_LBUTTON | (control ? MK_CONTROL : 0);
  SendMessageW(listView, WM_LBUTTONDOWN, keys, at);
  // The left button is no longer down on release, so its bit is cleared while Ctrl stays: 0x0009
  // on the press becomes 0x0008 here.
  if (IsWindow(listView)) SendMessageW(listView, WM_LBUTTONUP, keys & ~WPARAM(MK_LBUTTON), at);
  DeliverPosted();
}

void UserDoubleClickRow(HWND listView, int row) {
  LPARAM at;
  if (!Reachable(listView, "row double-click") || !RowPoint(listView, row, &at)) return;
  SendMessageW(listView, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (IsWindow(listView)) SendMessageW(listView, WM_LBUTTONUP, 0, at);
  if (IsWindow(listView)) SendMessageW(listView, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  if (IsWindow(listView)) SendMessageW(listView, WM_LBUTTONUP, 0, at);
  DeliverPosted();
}

void UserScroll(HWND control, int code, int pos) {
  if (!Reachable(control, "scroll")) return;
  ScrollControl(control, code, pos);
  DeliverPosted();
}

void UserSpin(HWND updown, int clicks) {
  if (!Reachable(updown, "spin")) return;
  // The sign gives the direction and the size gives the number of steps: -3 makes three calls with
  // -1, and 0 makes none.
  for (int i = 0; i < (clicks < 0 ? -clicks : clicks) && IsWindow(updown); ++i)
    SpinControl(updown, clicks < 0 ? -1 : 1);
  DeliverPosted();
}

void UserFocus(HWND control) {
  if (!Reachable(control, "focus")) return;
  SetFocus(control);
  DeliverPosted();
}

void UserType(HWND edit, const std::u16string& text) {
  if (!Reachable(edit, "typing")) return;
  SetFocus(edit);
  // Selects the whole text so that the first character typed replaces it. With an empty string no
  // character follows, and the old text stays.
  if (IsWindow(edit)) SendMessageW(edit, EM_SETSEL, 0, -1);
  for (char16_t c : text) {
    // A character's handler may destroy the edit or move the focus; the remaining characters are
    // then dropped.
    if (!IsWindow(edit) || GetFocus() != edit) break;
    SendMessageW(edit, WM_CHAR, WPARAM(c), 1);
  }
  DeliverPosted();
}

void UserPaste(HWND edit, const std::u16string& text) {
  if (!Reachable(edit, "paste")) return;
  SetFocus(edit);
  SetPasteText(text);
  if (IsWindow(edit)) SendMessageW(edit, WM_PASTE, 0, 0);
  // Takes the text back so that a later paste does not find it.
  SetPasteText(u"");
  DeliverPosted();
}

void UserHelp(HWND control) {
  if (!Reachable(control, "help")) return;
  HELPINFO hi{};
  hi.cbSize = sizeof hi;
  hi.iContextType = HELPINFO_WINDOW;
  // This is 0 when the window is not a child.
  hi.iCtrlId = GetDlgCtrlID(control);
  hi.hItemHandle = control;
  SendMessageW(control, WM_HELP, 0, LPARAM(&hi));
  DeliverPosted();
}

void UserClose(HWND dialog) {
  if (!Reachable(dialog, "close")) return;
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  DeliverPosted();
}

}  // namespace plat::user
