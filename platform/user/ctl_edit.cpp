// EDIT, single line: text with a limit, selection and caret, typing and
// pasting, and the EN_* notifications in the order Windows sends them.
#include <algorithm>

#include "user_internal.h"

namespace plat::user {
namespace {

constexpr size_t kDefaultLimit = 30000;
constexpr size_t kMaxLimit = 0x7FFFFFFE;

struct EditState : ControlState {
  size_t selStart = 0, selEnd = 0;  // selEnd is the caret
  size_t limit = kDefaultLimit;
  bool modified = false;
};

EditState* StateOf(HWND h) {
  auto w = Find(h);
  if (!w) return nullptr;
  if (!w->ctl) w->ctl = std::make_unique<EditState>();
  return static_cast<EditState*>(w->ctl.get());
}

// Text changed by the user or by a message: EN_UPDATE before the change is
// shown, EN_CHANGE after. The parent may change the text again inside
// either; nothing here touches the state after sending them.
void Changed(HWND h) {
  NotifyParent(h, EN_UPDATE);
  if (IsWindow(h)) NotifyParent(h, EN_CHANGE);
}

// Replaces the selection with text, the limit applied; false when nothing
// of it fits.
bool ReplaceSelection(HWND h, std::u16string text, bool user) {
  auto w = Find(h);
  EditState* s = StateOf(h);
  if (!w || !s) return false;
  DWORD style = w->style;
  if (style & ES_UPPERCASE)
    for (auto& c : text) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  if (style & ES_LOWERCASE)
    for (auto& c : text) c = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  size_t a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
  b = std::min(b, w->text.size());
  a = std::min(a, b);
  size_t room = s->limit > w->text.size() - (b - a) ? s->limit - (w->text.size() - (b - a)) : 0;
  bool cut = text.size() > room;
  if (cut) text.resize(room);
  if (cut && user) NotifyParent(h, EN_MAXTEXT);
  if (!IsWindow(h)) return false;
  if (text.empty() && a == b) return false;
  w->text.replace(a, b - a, text);
  s->selStart = s->selEnd = a + text.size();
  s->modified = true;
  w->needsPaint = true;
  Changed(h);
  return true;
}

}  // namespace

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Find(h);
  EditState* s = StateOf(h);
  if (!w || !s) return 0;
  switch (msg) {
    case WM_CREATE:
      if (w->style & ES_MULTILINE) s->limit = kMaxLimit;
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
      // Not held to the limit; the caret goes to the start.
      w->text = Text(reinterpret_cast<LPCWSTR>(lp));
      s->selStart = s->selEnd = 0;
      s->modified = false;
      w->needsPaint = true;
      if (w->style & ES_MULTILINE)
        NotifyParent(h, EN_UPDATE);
      else
        Changed(h);
      return TRUE;
    }
    case WM_CHAR: {
      if (w->style & ES_READONLY) {
        MessageBeep(0);
        return 0;
      }
      char16_t c = char16_t(wp);
      if (c == 8) {  // backspace
        if (s->selStart == s->selEnd && s->selEnd > 0) s->selStart = s->selEnd - 1;
        ReplaceSelection(h, u"", true);
        return 0;
      }
      if (c < 0x20) return 0;
      if ((w->style & ES_NUMBER) && (c < u'0' || c > u'9')) {
        MessageBeep(0);
        return 0;
      }
      ReplaceSelection(h, std::u16string(1, c), true);
      return 0;
    }
    case WM_PASTE:
      if (!(w->style & ES_READONLY)) ReplaceSelection(h, PasteText(), true);
      return 0;
    case WM_CLEAR:
    case WM_CUT:
      if (!(w->style & ES_READONLY)) ReplaceSelection(h, u"", true);
      return 0;
    case EM_REPLACESEL:
      ReplaceSelection(h, Text(reinterpret_cast<LPCWSTR>(lp)), false);
      return 0;
    case EM_SETSEL: {
      long long a = LONG(wp), b = LONG(lp);
      size_t n = w->text.size();
      if (a == -1) {
        s->selStart = s->selEnd;  // no selection, the caret stays
        return 0;
      }
      if (b < 0 || size_t(b) > n) b = LONG(n);
      if (a < 0 || size_t(a) > n) a = LONG(n);
      s->selStart = size_t(a);
      s->selEnd = size_t(b);
      return 0;
    }
    case EM_GETSEL: {
      DWORD a = DWORD(std::min(s->selStart, s->selEnd)), b = DWORD(std::max(s->selStart, s->selEnd));
      if (wp) *reinterpret_cast<DWORD*>(wp) = a;
      if (lp) *reinterpret_cast<DWORD*>(lp) = b;
      return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_LIMITTEXT:
      s->limit = wp == 0 ? kMaxLimit : size_t(wp);
      return 0;
    case EM_GETLIMITTEXT:
      return LRESULT(s->limit);
    case EM_GETMODIFY:
      return s->modified;
    case EM_SETMODIFY:
      s->modified = wp != 0;
      return 0;
    case EM_SETREADONLY:
      w->style = wp ? (w->style | ES_READONLY) : (w->style & ~DWORD(ES_READONLY));
      return TRUE;
    case EM_LINELENGTH:
      return LRESULT(w->text.size());
    case EM_GETLINECOUNT:
      return 1;
    case WM_SETFOCUS:
      NotifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->selStart = s->selEnd;
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace plat::user
