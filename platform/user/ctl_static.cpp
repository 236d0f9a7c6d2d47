// STATIC: text, icon or picture; clicks reported with SS_NOTIFY.
#include "user_internal.h"

namespace plat::user {
namespace {

// Keeps one image handle per static control and answers the messages that set, read or click it;
// the rest, text included, falls through to DefWindowProcW. The state is made when the first
// message reaches the procedure.
struct StaticState : ControlState {
  HANDLE image = nullptr;
};

StaticState* StateOf(HWND h) {
  auto w = Find(h);
  if (!w) return nullptr;
  if (!w->ctl) w->ctl = std::make_unique<StaticState>();
  return static_cast<StaticState*>(w->ctl.get());
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  StaticState* s = StateOf(h);
  if (!s) return 0;
  bool notify = (GetWindowLongPtrW(h, GWL_STYLE) & SS_NOTIFY) != 0;
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETICON:
    case STM_SETIMAGE: {
      HANDLE old = s->image;
      // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. The previous handle goes
      // back to the sender; nothing here frees it.
      s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : WPARAM(lp));
      InvalidateRect(h, nullptr, TRUE);
      return LRESULT(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE:
      return LRESULT(s->image);
    case WM_LBUTTONUP:
      if (notify) NotifyParent(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (notify) NotifyParent(h, STN_DBLCLK);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace plat::user
