// The dialog manager: dialogs made from templates, the dialog procedure's
// result rules, modal dialogs driven by scenarios, and the dialog helpers.
#include <algorithm>
#include <cstdint>
#include <cwctype>

#include "dialog_template.h"
#include "user_internal.h"

namespace plat_loader {
// The loader's resources (module_loader.cpp).
bool ResourceBytesFrom(const void* p, size_t* left);
}  // namespace plat_loader

namespace plat::user {

// Scripts (scripts.cpp).
bool TakeScenario(const void* key, Scenario* out);
// Runs what a scenario posted, so that its effects land before the modal dialog is checked for
// having ended.
void DeliverPosted();

namespace {

// Dialog base units of the dialog font: 4 x 8 dialog units.
constexpr int kBaseX = 6, kBaseY = 13;

// Messages whose answer is the dialog procedure's own value, not
// DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg) {
  switch (msg) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
      return true;
  }
  return false;
}

// Converts the far edges from x + cx and y + cy, not the sizes alone, so items that touch in
// dialog units also touch in pixels. With x 1 and cx 1 the edges round to 2 and 3, a width of 1,
// where cx alone would round to 2.
RECT Pixels(short x, short y, short cx, short cy) {
  return RECT{MulDiv(x, kBaseX, 4), MulDiv(y, kBaseY, 8), MulDiv(x + cx, kBaseX, 4),
              MulDiv(y + cy, kBaseY, 8)};
}

HWND FirstTabStop(HWND dlg) {
  for (HWND c : ChildrenOf(dlg)) {
    auto w = Find(c);
    // Looks at the control's own style bits, because the dialog itself is still hidden when
    // MakeDialog asks.
    if (w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) return c;
  }
  return nullptr;
}

HWND DefaultButtonOf(HWND dlg) {
  for (HWND c : ChildrenOf(dlg)) {
    auto w = Find(c);
    // The button type is a number in the low style bits, not a flag, so it is masked out before
    // the compare.
    if (w && EqualNoCase(w->cls->name, u"Button") && (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return c;
  }
  return nullptr;
}

LRESULT DefaultDialogAnswer(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE: {
      // The close box is Cancel, when there is one to press.
      HWND cancel = GetDlgItem(dlg, IDCANCEL);
      // A disabled Cancel blocks closing. With no Cancel control the command is still sent, with a
      // null handle in lParam.
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
      return 0;
    }
    case DM_GETDEFID: {
      HWND def = DefaultButtonOf(dlg);
      // The id goes in the low word and DC_HASDEFID in the high word, so 0 can only mean that
      // there is no default button.
      return def ? MAKELONG(GetDlgCtrlID(def), DC_HASDEFID) : 0;
    }
    case WM_NCDESTROY:
    case WM_INITDIALOG:
      return 0;
  }
  // The WM_CTLCOLOR messages are numbered without gaps, so a range test covers them.
  if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) return DefWindowProcW(dlg, msg, wp, lp);
  // Help and context requests stop at the dialog.
  if (msg == WM_HELP || msg == WM_CONTEXTMENU) {
    auto w = Find(dlg);
    if (w && (w->style & WS_CHILD) && w->parent) return SendMessageW(w->parent, msg, wp, lp);
    return 0;
  }
  return DefWindowProcW(dlg, msg, wp, lp);
}

HFONT DialogFont(const DialogDesc& d) {
  if (!(d.style & DS_SETFONT)) return nullptr;
  LOGFONTW lf{};
  // Points become pixels at 96 per inch, so 9 points give -12. The minus sign asks for the
  // character height rather than the cell height.
  lf.lfHeight = -MulDiv(d.pointSize, 96, 72);
  lf.lfWeight = d.weight ? d.weight : 400;
  lf.lfItalic = d.italic;
  // Cut to leave room for the terminator, which the zeroed LOGFONTW already holds.
  std::u16string face = d.face.substr(0, LF_FACESIZE - 1);
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// Creates the controls in template order and stops at the first failure. The caller then destroys
// the dialog, and the children made so far go with it.
HWND CreateControls(HWND dlg, HINSTANCE inst, const DialogDesc& d, HFONT font) {
  for (const DialogItem& item : d.items) {
    RECT r = Pixels(item.x, item.y, item.cx, item.cy);
    std::u16string title = item.title;
    const void* data = item.data.empty() ? nullptr : item.data.data();
    // WS_CHILD is forced and WS_POPUP removed whatever the template says, because for a child
    // window the menu argument carries the control id. A title given as an ordinal leaves the text
    // empty.
    HWND c = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, item.cls.c_str(),
                             item.titleOrdinal ? u"" : title.c_str(), (item.style | WS_CHILD) & ~WS_POPUP,
                             r.left, r.top, r.right - r.left, r.bottom - r.top, dlg,
                             reinterpret_cast<HMENU>(UINT_PTR(item.id)), inst, const_cast<void*>(data));
    if (!c) return nullptr;
    if (font) SendMessageW(c, WM_SETFONT, WPARAM(font), 0);
  }
  return dlg;
}

// A template inside a module's resource is read within that resource; one
// in the caller's own memory has no size to keep to.
size_t TemplateRoom(const void* tmpl) {
  size_t left = 0;
  return plat_loader::ResourceBytesFrom(tmpl, &left) ? left : SIZE_MAX;
}

}  // namespace

// Builds the dialog hidden, then sets the font, creates the controls and sends WM_INITDIALOG, in
// that order, so the procedure finds all its controls in place. Each step may run program code
// that destroys the dialog, hence the repeated IsWindow checks. Returns null if the dialog did not
// survive.
HWND MakeDialog(HINSTANCE inst, const void* tmpl, HWND parent, DLGPROC proc, LPARAM param, bool modal) {
  DialogDesc d;
  if (!ReadDialogTemplate(tmpl, TemplateRoom(tmpl), &d)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RECT r = Pixels(d.x, d.y, d.cx, d.cy);
  DWORD style = d.style & ~(DS_SETFONT | DS_FIXEDSYS);
  // A modal dialog has an owner, not a parent, so it cannot be a child window.
  if (modal) style &= ~WS_CHILD;
  std::u16string cls = d.cls.empty() ? u"#32770" : d.cls;
  // The dialog procedure hears nothing before WM_SETFONT.
  HWND dlg = CreateWindowExW(d.exStyle, cls.c_str(), d.title.c_str(), style & ~WS_VISIBLE, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, parent, nullptr, inst, nullptr);
  if (!dlg) return nullptr;
  auto w = Find(dlg);
  w->isDialog = true;
  w->dlgProc = proc;
  w->ownFont = DialogFont(d);
  if (w->ownFont) SendMessageW(dlg, WM_SETFONT, WPARAM(w->ownFont), 0);
  if (!IsWindow(dlg)) return nullptr;
  if (!CreateControls(dlg, inst, d, w->ownFont)) {
    DestroyWindow(dlg);
    return nullptr;
  }
  HWND first = FirstTabStop(dlg);
  // A nonzero answer asks for the focus to go to the first tab stop; zero leaves the focus where
  // the procedure put it.
  if (SendMessageW(dlg, WM_INITDIALOG, WPARAM(first), param) && IsWindow(dlg) && first && IsWindow(first))
    SetFocus(first);
  // A dialog ended inside WM_INITDIALOG stays hidden. The record w can still be read here even if
  // the window is gone.
  if (IsWindow(dlg) && (d.style & WS_VISIBLE) && !w->ended) ShowWindow(dlg, SW_SHOW);
  return IsWindow(dlg) ? dlg : nullptr;
}

LRESULT CALLBACK DialogClassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return DefDlgProcW(h, msg, wp, lp);
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI LRESULT WINAPI DefDlgProcW(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Find(dlg);
  if (!w) return 0;
  INT_PTR r = 0;
  if (w->dlgProc) {
    // Cleared so that a result left by an earlier message is not returned. A nested message to the
    // same dialog clears it too, so the procedure has to set its result after any such send.
    w->msgResult = 0;
    r = w->dlgProc(dlg, msg, wp, lp);
    if (!IsWindow(dlg)) return r;
  }
  // For these messages the procedure's return value is itself the answer. Zero means unanswered
  // and gets the default, except for WM_INITDIALOG, where zero is a real answer.
  if (AnswersDirectly(msg)) return r ? r : (msg == WM_INITDIALOG ? 0 : DefaultDialogAnswer(dlg, msg, wp, lp));
  // Nonzero only says that the message was handled; the answer itself is in msgResult.
  if (r) return w->msgResult;
  return DefaultDialogAnswer(dlg, msg, wp, lp);
}

PLATAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tmpl, HWND parent,
                                               DLGPROC proc, LPARAM param) {
  if (!tmpl) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return MakeDialog(inst, tmpl, parent, proc, param, false);
}

// Runs a modal dialog without a message loop: the scenario registered for this template plays the
// user and runs to its end in place. The result is -1 if the dialog could not be made or was never
// ended.
PLATAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tmpl, HWND parent,
                                               DLGPROC proc, LPARAM param) {
  if (!tmpl) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // The owner is the top-level window of the parent; it is disabled while
  // the dialog runs.
  HWND owner = parent;
  // Climbs through child windows to the first one that is not a child.
  for (auto p = Find(owner); p && (p->style & WS_CHILD); p = Find(p->parent)) owner = p->parent;
  // Remembered so that an owner already disabled beforehand is not enabled at the end.
  bool disabled = owner && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  UserCall call;
  call.name = "DialogBox";
  Scenario scenario;
  HWND dlg = MakeDialog(inst, tmpl, owner, proc, param, true);
  INT_PTR result = -1;
  if (dlg) {
    auto w = Find(dlg);
    call.caption = w->text;
    if (!w->ended) ShowWindow(dlg, SW_SHOW);
    // A dialog that ended during WM_INITDIALOG does not ask for a scenario, so none is needed for
    // it.
    bool scripted = !w->ended && TakeScenario(tmpl, &scenario);
    if (!w->ended && !scripted) {
      Fault("modal dialog \"" + Narrow(w->text) + "\" has no scenario");
    } else if (!w->ended) {
      scenario(dlg);
      DeliverPosted();
      if (IsWindow(dlg) && !w->ended) Fault("scenario left dialog \"" + Narrow(w->text) + "\" open");
    }
    // Read from the record, which outlives the window if the scenario destroyed it.
    if (w->ended) result = w->endResult;
    if (IsWindow(dlg)) DestroyWindow(dlg);
  }
  if (disabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  call.result = result;
  Record(call);
  return result;
}

PLATAPI BOOL WINAPI EndDialog(HWND dlg, INT_PTR result) {
  auto w = Find(dlg);
  if (!w || !w->isDialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only marks and hides the dialog. DialogBoxIndirectParamW destroys it later, so the calling
  // procedure can go on using its window and controls.
  w->ended = true;
  w->endResult = result;
  ShowWindow(dlg, SW_HIDE);
  return TRUE;
}

// Converts in place, edge by edge as Pixels does, so right and bottom are taken as edges and not
// as sizes.
PLATAPI BOOL WINAPI MapDialogRect(HWND dlg, LPRECT r) {
  if (!Find(dlg) || !r) return FALSE;
  r->left = MulDiv(r->left, kBaseX, 4);
  r->right = MulDiv(r->right, kBaseX, 4);
  r->top = MulDiv(r->top, kBaseY, 8);
  r->bottom = MulDiv(r->bottom, kBaseY, 8);
  return TRUE;
}

PLATAPI BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR s) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextW(c, s) : FALSE;
}

PLATAPI UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR buf, int max) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    // A missing control still leaves the caller with an empty, terminated string.
    if (buf && max > 0) buf[0] = 0;
    return 0;
  }
  return UINT(GetWindowTextW(c, buf, max));
}

PLATAPI BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  std::u16string s;
  bool negative = isSigned && int(value) < 0;
  // Widened before the sign is changed, because -2147483648 has no positive counterpart in an int.
  unsigned long long v = negative ? (unsigned long long)(-(long long)int(value)) : value;
  // The body runs at least once, so 0 is written as "0". Digits come out lowest first and are put
  // in front.
  do {
    s.insert(s.begin(), char16_t(u'0' + v % 10));
    v /= 10;
  } while (v);
  if (negative) s.insert(s.begin(), u'-');
  return SetDlgItemTextW(dlg, id, s.c_str());
}

// Takes optional spaces, a minus if signed, digits and trailing spaces; anything else fails.
// Failure returns 0, so only ok tells it from a real zero.
PLATAPI UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned) {
  if (ok) *ok = FALSE;
  HWND c = GetDlgItem(dlg, id);
  if (!c) return 0;
  WCHAR buf[64];
  GetWindowTextW(c, buf, 64);
  std::u16string s(buf);
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool negative = false;
  if (i < s.size() && s[i] == u'-' && isSigned) {
    negative = true;
    ++i;
  }
  if (i >= s.size() || s[i] < u'0' || s[i] > u'9') return 0;
  unsigned long long v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    v = v * 10 + unsigned(s[i] - u'0');
    // Checked after each digit, so v cannot overflow however long the text is. The signed limit
    // lets 2147483648 through for the negative case.
    if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  while (i < s.size() && s[i] == u' ') ++i;
  if (i != s.size()) return 0;
  // Without a minus the signed limit is one lower: "-2147483648" passes and "2147483648" fails.
  if (isSigned && !negative && v > 0x7FFFFFFF) return 0;
  if (ok) *ok = TRUE;
  // A negative value comes back as its bit pattern: "-5" gives 0xFFFFFFFB.
  return negative ? UINT(-(long long)v) : UINT(v);
}

PLATAPI BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

PLATAPI UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? UINT(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

// Goes through the ids from first to last inclusive and skips those with no control. If check lies
// outside the range, every button in it is cleared.
PLATAPI BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check) {
  if (!Find(dlg)) return FALSE;
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dlg, id))
      SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}
