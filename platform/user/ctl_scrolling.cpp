// Trackbar, up-down and scroll bar: positions in a range and the
// WM_HSCROLL / WM_VSCROLL reports to the parent.
#include <algorithm>

#include "platform/commctrl.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// Keeps a position within a range for trackbars, up-downs and scroll bars, which share one state
// type created on first use. The window procedures get and set that state by message without
// telling the parent; ScrollControl and SpinControl carry out a user's action and report it.
// Reports are synchronous, so a handler may destroy the control, and a further report is sent only
// after IsWindow confirms it still exists. Trackbars and up-downs store the new position before
// reporting it, so a handler that queries the control sees the new value.
struct RangeState : ControlState {
  int lo = 0, hi = 100, pos = 0;
  int line = 1, page = 20;
  HWND buddy = nullptr;
};

RangeState* StateOf(HWND h) {
  auto w = Find(h);
  if (!w) return nullptr;
  if (!w->ctl) {
    auto s = std::make_unique<RangeState>();
    // An up-down may have lo above hi. In such an inverted range the up arrow lowers the number,
    // so its other code orders the two bounds before using them.
    if (EqualNoCase(w->cls->name, UPDOWN_CLASSW)) s->hi = 0, s->lo = 100;  // as Windows makes them
    if (EqualNoCase(w->cls->name, u"ScrollBar")) s->hi = 0;
    w->ctl = std::move(s);
  }
  return static_cast<RangeState*>(w->ctl.get());
}

// wParam has room for only 16 bits of the position, so a parent that needs a wider value has to
// query the control. The handle in lParam tells it which control is reporting.
void Report(HWND h, bool vertical, WORD code, int pos) {
  auto w = Find(h);
  if (!w || !w->parent) return;
  SendMessageW(w->parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(pos)), LPARAM(h));
}

void ShowInBuddy(HWND h, RangeState* s) {
  if (!s->buddy || !(GetWindowLongPtrW(h, GWL_STYLE) & UDS_SETBUDDYINT)) return;
  std::u16string t = u"";
  // The wider type lets the lowest int be negated without overflow.
  long long v = s->pos;
  bool neg = v < 0;
  if (neg) v = -v;
  // Digits come out last first and are put in front: -45 gives "5", "45", then "-45". Testing at
  // the end makes 0 show as "0" rather than nothing.
  do {
    t.insert(t.begin(), char16_t(u'0' + v % 10));
    v /= 10;
  } while (v);
  if (neg) t.insert(t.begin(), u'-');
  SetWindowTextW(s->buddy, t.c_str());
}

}  // namespace

LRESULT CALLBACK TrackbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  RangeState* s = StateOf(h);
  if (!s) return 0;
  switch (msg) {
    case TBM_GETPOS:
      return s->pos;
    case TBM_GETRANGEMIN:
      return s->lo;
    case TBM_GETRANGEMAX:
      return s->hi;
    case TBM_SETPOS:
      // std::clamp needs ordered bounds, so an upper end below lo counts as lo: with 50 and 10 the
      // position is 50.
      s->pos = std::clamp(int(lp), s->lo, std::max(s->lo, s->hi));
      return 0;
    case TBM_SETRANGE:
      // Each half is read as signed, so a packed range of -10 to 10 keeps its negative end.
      s->lo = short(LOWORD(lp));
      s->hi = short(HIWORD(lp));
      s->pos = std::clamp(s->pos, s->lo, std::max(s->lo, s->hi));
      return 0;
    case TBM_SETRANGEMIN:
      s->lo = int(lp);
      s->pos = std::max(s->pos, s->lo);
      return 0;
    case TBM_SETRANGEMAX:
      s->hi = int(lp);
      s->pos = std::min(s->pos, s->hi);
      return 0;
    case TBM_SETPAGESIZE: {
      int old = s->page;
      s->page = int(lp);
      return old;
    }
    case TBM_GETPAGESIZE:
      return s->page;
    case TBM_SETLINESIZE: {
      int old = s->line;
      s->line = int(lp);
      return old;
    }
    case TBM_GETLINESIZE:
      return s->line;
    case TBM_SETTICFREQ:
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CALLBACK UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  RangeState* s = StateOf(h);
  if (!s) return 0;
  switch (msg) {
    case UDM_SETRANGE:
      // The upper end is in the low word here, the reverse of TBM_SETRANGE.
      s->hi = short(LOWORD(lp));
      s->lo = short(HIWORD(lp));
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(WORD(s->hi), WORD(s->lo));
    case UDM_SETRANGE32:
      s->lo = int(wp);
      s->hi = int(lp);
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = s->lo;
      if (lp) *reinterpret_cast<int*>(lp) = s->hi;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = s->pos;
      int v = msg == UDM_SETPOS ? short(LOWORD(lp)) : int(lp);
      // Works for either direction of range: with the initial 100 to 0, a request for 130 gives
      // 100.
      s->pos = std::clamp(v, std::min(s->lo, s->hi), std::max(s->lo, s->hi));
      ShowInBuddy(h, s);
      return old;
    }
    case UDM_GETPOS:
      return MAKELONG(WORD(s->pos), 0);
    case UDM_GETPOS32:
      // This output is an error flag, so FALSE reports success.
      if (lp) *reinterpret_cast<BOOL*>(lp) = FALSE;
      return s->pos;
    case UDM_SETBUDDY: {
      HWND old = s->buddy;
      // Only the handle is stored; the buddy's text changes at the next position set or arrow
      // click.
      s->buddy = reinterpret_cast<HWND>(wp);
      return LRESULT(old);
    }
    case UDM_GETBUDDY:
      return LRESULT(s->buddy);
  }
  return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  RangeState* s = StateOf(h);
  if (!s) return 0;
  switch (msg) {
    case SBM_SETPOS: {
      int old = s->pos;
      // The initial range is 0 to 0, so the position stays 0 until SBM_SETRANGE widens it.
      s->pos = std::clamp(int(wp), s->lo, std::max(s->lo, s->hi));
      return old;
    }
    case SBM_GETPOS:
      return s->pos;
    case SBM_SETRANGE:
      s->lo = int(wp);
      s->hi = int(lp);
      s->pos = std::clamp(s->pos, s->lo, std::max(s->lo, s->hi));
      return 0;
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = s->lo;
      if (lp) *reinterpret_cast<int*>(lp) = s->hi;
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// A user's scroll on a trackbar (it moves itself, then reports) or a scroll
// bar (it reports; the parent moves it).
void ScrollControl(HWND h, int code, int pos) {
  auto w = Find(h);
  RangeState* s = StateOf(h);
  if (!w || !s) return;
  if (EqualNoCase(w->cls->name, u"ScrollBar")) {
    bool vertical = (w->style & SBS_VERT) != 0;
    // The position is sent only with the thumb codes. The control's own pos is untouched, so the
    // thumb stays put unless the parent answers with a new position.
    Report(h, vertical, WORD(code), code == SB_THUMBPOSITION || code == SB_THUMBTRACK ? pos : 0);
    if (IsWindow(h)) Report(h, vertical, SB_ENDSCROLL, 0);
    return;
  }
  bool vertical = (w->style & TBS_VERT) != 0;
  int hi = std::max(s->lo, s->hi);
  switch (code) {
    case TB_LINEUP:
      s->pos -= s->line;
      break;
    case TB_LINEDOWN:
      s->pos += s->line;
      break;
    case TB_PAGEUP:
      s->pos -= s->page;
      break;
    case TB_PAGEDOWN:
      s->pos += s->page;
      break;
    case TB_TOP:
      s->pos = s->lo;
      break;
    case TB_BOTTOM:
      s->pos = hi;
      break;
    case TB_THUMBTRACK:
    case TB_THUMBPOSITION:
      s->pos = pos;
      break;
  }
  // Steps may overshoot and are cut here: a page of 20 from 90 in a range of 0 to 100 gives 110,
  // then 100.
  s->pos = std::clamp(s->pos, s->lo, hi);
  if (code == TB_THUMBPOSITION) {
    // A drag: the thumb moves, is let go, then the track ends.
    Report(h, vertical, TB_THUMBTRACK, s->pos);
    if (IsWindow(h)) Report(h, vertical, TB_THUMBPOSITION, s->pos);
  } else {
    // Line, page and end moves report 0, so the parent must ask the trackbar for its new position.
    Report(h, vertical, WORD(code), code == TB_THUMBTRACK ? s->pos : 0);
  }
  if (IsWindow(h)) Report(h, vertical, TB_ENDTRACK, 0);
}

// A click on an up-down arrow: UDN_DELTAPOS (the parent may refuse), the
// new position (wrapping with UDS_WRAP), the buddy's text, then WM_VSCROLL
// (WM_HSCROLL for UDS_HORZ) with SB_THUMBPOSITION and SB_ENDSCROLL.
void SpinControl(HWND h, int delta) {
  auto w = Find(h);
  RangeState* s = StateOf(h);
  if (!w || !s || !w->parent) return;
  // In the initial inverted range a delta of 1 at position 5 becomes -1 and leads to 4.
  int step = s->hi >= s->lo ? delta : -delta;  // the up arrow heads for the upper end
  NMUPDOWN nm{{h, UINT_PTR(w->id), UDN_DELTAPOS}, s->pos, step};
  if (SendMessageW(w->parent, WM_NOTIFY, WPARAM(w->id), LPARAM(&nm))) return;
  if (!IsWindow(h)) return;
  int lo = std::min(s->lo, s->hi), hi = std::max(s->lo, s->hi);
  // iDelta is read back from the structure because the parent may have changed the step while
  // handling UDN_DELTAPOS.
  int v = s->pos + nm.iDelta;
  // In a range of 0 to 10, one step up from 10 stays at 10, or goes to 0 with UDS_WRAP. Wrapping
  // lands on the opposite end, however far the step overshot.
  if (v < lo || v > hi) {
    if (!(w->style & UDS_WRAP))
      v = std::clamp(v, lo, hi);
    else
      v = v < lo ? hi : lo;
  }
  s->pos = v;
  ShowInBuddy(h, s);
  bool horizontal = (w->style & UDS_HORZ) != 0;
  Report(h, !horizontal, SB_THUMBPOSITION, s->pos);
  if (IsWindow(h)) Report(h, !horizontal, SB_ENDSCROLL, s->pos);
}

}  // namespace plat::user

// The classes are registered before the argument is examined, so a null or wrongly sized structure
// returns FALSE without preventing it. The requested class set is not consulted.
PLATAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  plat::user::RegisterSystemClasses();
  return icc && icc->dwSize == sizeof(INITCOMMONCONTROLSEX);
}

PLATAPI void WINAPI InitCommonControls(void) {
  plat::user::RegisterSystemClasses();
}
