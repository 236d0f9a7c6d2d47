// Synchronous, re-entrant message sending and the default window procedure.
#include <algorithm>
#include <deque>

#include "user_internal.h"

namespace plat::user {
namespace {

// Sends a message by calling the window's procedure directly, so the sender waits for the answer
// and procedures may nest. Posted messages wait in a queue of the posting thread until
// DeliverPosted sends them in order. What a procedure leaves unhandled can end in DefWindowProcW,
// which keeps text and font in the window record and marks it for painting; BeginPaint clears that
// mark.
struct Posted {
  HWND h;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

std::deque<Posted>& PostQueue() {
  static thread_local std::deque<Posted> q;
  return q;
}

// The limit counts the terminator, but the returned length does not: "abcdef" with max 4 copies
// "abc" and returns 3.
LRESULT CopyText(const std::u16string& text, WPARAM max, LPARAM buf) {
  auto* out = reinterpret_cast<WCHAR*>(buf);
  if (!out || max == 0) return 0;
  size_t n = std::min<size_t>(text.size(), size_t(max) - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
  return LRESULT(n);
}

}  // namespace

void NotifyParent(HWND control, WORD code) {
  auto w = Find(control);
  if (!w || !w->parent) return;
  // The control id travels in the low word and the notification code in the high word, so ids are
  // cut to 16 bits.
  SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(WORD(w->id), code), LPARAM(control));
}

// Posted messages are delivered once the current user action is done, as a
// message loop would.
void DeliverPosted() {
  while (!PostQueue().empty()) {
    // Copied and removed before sending, because the procedure may post more or empty the queue.
    // Messages posted meanwhile are delivered by this same loop.
    Posted p = PostQueue().front();
    PostQueue().pop_front();
    // The window may have been destroyed since the message was posted.
    if (IsWindow(p.h)) SendMessageW(p.h, p.msg, p.wp, p.lp);
  }
}

void DropPosted() {
  PostQueue().clear();
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI LRESULT WINAPI SendMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (h == HWND_BROADCAST) {
    // A broadcast is recorded for the test and reaches no window. Its lParam is read as text only
    // for WM_DEVMODECHANGE.
    UserCall call;
    call.name = "Broadcast";
    call.value = msg;
    if (msg == WM_DEVMODECHANGE && lp) call.text = Text(reinterpret_cast<LPCWSTR>(lp));
    Record(call);
    return 0;
  }
  // The record stays alive while its procedure runs, even if the window is
  // destroyed inside.
  auto w = Find(h);
  if (!w || !w->proc) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return w->proc(h, msg, wp, lp);
}

PLATAPI BOOL WINAPI PostMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (h == HWND_BROADCAST) return SendMessageW(h, msg, wp, lp), TRUE;
  if (!IsWindow(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the values are queued, so anything wp or lp points to has to live until delivery.
  PostQueue().push_back(Posted{h, msg, wp, lp});
  return TRUE;
}

PLATAPI LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageW(c, msg, wp, lp) : 0;
}

PLATAPI LRESULT WINAPI CallWindowProcW(WNDPROC fn, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return fn ? fn(h, msg, wp, lp) : 0;
}

PLATAPI LRESULT WINAPI DefWindowProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Find(h);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      // A name may be a resource ordinal instead of a pointer, and that must not be read as a
      // string.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = Text(reinterpret_cast<LPCWSTR>(lp));
      w->needsPaint = true;
      return TRUE;
    case WM_GETTEXT:
      return CopyText(w->text, wp, lp);
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wp);
      // The low word of lParam is the sender's redraw flag.
      if (LOWORD(lp)) w->needsPaint = true;
      return 0;
    case WM_GETFONT:
      return LRESULT(w->font);
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    case WM_PAINT: {
      // Draws nothing, but BeginPaint clears the window's paint mark.
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_RBUTTONUP: {
      // The right button's release asks for the context menu, at the
      // pointer's place on the screen.
      POINT at{SHORT(LOWORD(lp)), SHORT(HIWORD(lp))};
      ClientToScreen(h, &at);
      SendMessageW(h, WM_CONTEXTMENU, WPARAM(h), MAKELPARAM(WORD(SHORT(at.x)), WORD(SHORT(at.y))));
      return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      // Children pass help requests up to their parents.
      if ((w->style & WS_CHILD) && w->parent) return SendMessageW(w->parent, msg, wp, lp);
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // A stock brush, which the caller does not have to delete.
      return LRESULT(GetStockObject(WHITE_BRUSH));
  }
  return 0;
}

PLATAPI HDC WINAPI BeginPaint(HWND h, LPPAINTSTRUCT ps) {
  auto w = Find(h);
  if (!w || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  GetClientRect(h, &ps->rcPaint);
  ps->fErase = TRUE;
  ps->hdc = TakeWindowDc(h);
  w->needsPaint = false;
  return ps->hdc;
}

PLATAPI BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* ps) {
  // Returns the DC that BeginPaint took, so the two calls belong in pairs.
  if (ps && ps->hdc) GiveBackWindowDc(ps->hdc);
  return TRUE;
}
