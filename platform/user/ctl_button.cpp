// BUTTON: push and default push buttons, check boxes, radio buttons and
// group boxes with their check state and BN_* notifications.
#include "user_internal.h"

namespace plat::user {
namespace {

// Kept in the window's ctl slot. pushed is set by a press and cleared by the release or by losing
// the focus. The image handle is only stored and handed back; nothing here frees it.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HANDLE image = nullptr;
};

// Creates the state on first use, so it does not matter which message comes first. Returns nullptr
// for a gone window. The pointer belongs to the window: fetch it again after a call that may
// destroy the button.
ButtonState* StateOf(HWND h) {
  auto w = Find(h);
  if (!w) return nullptr;
  if (!w->ctl) w->ctl = std::make_unique<ButtonState>();
  return static_cast<ButtonState*>(w->ctl.get());
}

// Read from the style each time, because BM_SETSTYLE can change the kind of a living button.
DWORD Kind(HWND h) {
  return DWORD(GetWindowLongPtrW(h, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsRadio(DWORD kind) {
  return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// The buttons of this one's group: back to the sibling that starts it with
// WS_GROUP, forward to the next that does.
std::vector<HWND> GroupOf(HWND h) {
  // With siblings A (WS_GROUP), B, C (WS_GROUP), D, asking for A or B gives A and B, and asking
  // for C or D gives C and D.
  std::vector<HWND> sibs = ChildrenOf(GetParent(h));
  size_t at = 0;
  while (at < sibs.size() && sibs[at] != h) ++at;
  if (at == sibs.size()) return {h};
  size_t first = at;
  while (first > 0 && !(GetWindowLongPtrW(sibs[first], GWL_STYLE) & WS_GROUP)) --first;
  size_t last = at + 1;
  while (last < sibs.size() && !(GetWindowLongPtrW(sibs[last], GWL_STYLE) & WS_GROUP)) ++last;
  return std::vector<HWND>(sibs.begin() + ptrdiff_t(first), sibs.begin() + ptrdiff_t(last));
}

// The check state changes first and BN_CLICKED goes last, so the parent reads the new state and
// may destroy the button in its handler. Kinds that are not automatic only notify.
void Clicked(HWND h) {
  ButtonState* s = StateOf(h);
  switch (Kind(h)) {
    case BS_AUTOCHECKBOX:
      s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked, checked, indeterminate: 0, 1, 2, then 0 again.
      s->check = (s->check + 1) % 3;
      break;
    case BS_AUTORADIOBUTTON:
      // The class is compared too, because the same style bits mean something else in other
      // controls. BM_SETCHECK sends no BN_CLICKED, so the parent hears only of the button clicked.
      for (HWND o : GroupOf(h))
        if (o != h && Kind(o) == BS_AUTORADIOBUTTON && Find(o) && EqualNoCase(Find(o)->cls->name, u"Button"))
          SendMessageW(o, BM_SETCHECK, BST_UNCHECKED, 0);
      s->check = BST_CHECKED;
      break;
  }
  InvalidateRect(h, nullptr, FALSE);
  NotifyParent(h, BN_CLICKED);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ButtonState* s = StateOf(h);
  if (!s) return 0;
  DWORD kind = Kind(h);
  switch (msg) {
    case WM_GETDLGCODE:
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (kind == BS_GROUPBOX) return 0;
      SetFocus(h);
      // Moving the focus runs other windows' code, which may have destroyed this button.
      s = StateOf(h);
      if (!s) return 0;
      s->pushed = true;
      if (msg == WM_LBUTTONDBLCLK &&
          (IsRadio(kind) || kind == BS_OWNERDRAW || (GetWindowLongPtrW(h, GWL_STYLE) & BS_NOTIFY)))
        NotifyParent(h, BN_DOUBLECLICKED);
      return 0;
    case WM_LBUTTONUP:
      // A release without a press is no click; losing the focus in between cancels the press.
      if (!s->pushed) return 0;
      s->pushed = false;
      Clicked(h);
      return 0;
    case BM_CLICK:
      // Goes through the same two messages as the mouse, so focus and notifications match a real
      // click.
      if (!IsWindowEnabled(h)) return 0;
      SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(h, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_GETCHECK:
      return s->check;
    case BM_SETCHECK:
      if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_GROUPBOX) return 0;
      // 5 gives 2 on a three-state button; on the others any nonzero value means checked.
      s->check =
          (kind == BS_3STATE || kind == BS_AUTO3STATE) ? UINT(wp) % 3 : (wp ? BST_CHECKED : BST_UNCHECKED);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case BM_GETSTATE:
      // The flags do not overlap: checked, pushed and focused together give 1 + 4 + 8 = 13.
      return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      s->pushed = wp != 0;
      return 0;
    case BM_SETSTYLE: {
      LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
      // Only the low 16 bits are replaced, so window styles such as WS_GROUP and WS_VISIBLE
      // survive.
      SetWindowLongPtrW(h, GWL_STYLE, (style & ~LONG_PTR(0xFFFF)) | LONG_PTR(wp & 0xFFFF));
      return 0;
    }
    case BM_SETIMAGE: {
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lp);
      return LRESULT(old);
    }
    case BM_GETIMAGE:
      return LRESULT(s->image);
    case WM_SETFOCUS:
      s->focused = true;
      if (GetWindowLongPtrW(h, GWL_STYLE) & BS_NOTIFY) NotifyParent(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      s->pushed = false;
      if (GetWindowLongPtrW(h, GWL_STYLE) & BS_NOTIFY) NotifyParent(h, BN_KILLFOCUS);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace plat::user
