// Classes and windows: registration, creation and destruction in the order
// Windows sends their messages, the window tree and its properties.
#include <algorithm>
#include <map>

#include "user_internal.h"

namespace plat::user {
namespace {

// Keeps the registry of window classes and live windows, and builds the creation, property, focus
// and tree calls on it. CreateWindowExW finds a class, enters a Window in the store and then sends
// the creation messages; DestroyWindow sends the teardown messages and takes the entry out. A
// handle is a key into the map, looked up with Find, and several calls look again after a message
// because a handler may have destroyed the window. The store is shared between threads under
// UserLock, while focus is per thread. Locks taken here are released before messages are sent.
struct Store {
  std::map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<std::shared_ptr<WindowClass>> classes;
  uintptr_t nextHandle = 0x10010;
};

Store& S() {
  // Allocated once and not deleted, so the store stays usable while other static objects are being
  // destroyed at exit.
  static Store* s = new Store;
  return *s;
}

thread_local HWND t_focus = nullptr;
// Lies below the first handle given out and has no entry in the store, so Find returns null for
// it. Callers that accept the desktop must compare with it explicitly.
HWND g_desktop = reinterpret_cast<HWND>(uintptr_t(0x10004));

// Folds only A to Z; other letters keep their case, so class names that differ in the case of an
// accented letter are different names.
std::u16string Lower(const std::u16string& s) {
  std::u16string out = s;
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

// Takes either a string or an atom in the pointer's place: 0x81 gives "Edit". A null name also
// passes IS_INTRESOURCE and is handled as an atom, not read as a string.
std::u16string ClassNameOf(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) {
    // Atoms of the built-in classes as dialog templates name them.
    switch (reinterpret_cast<uintptr_t>(name)) {
      case 0x80:
        return u"Button";
      case 0x81:
        return u"Edit";
      case 0x82:
        return u"Static";
      case 0x83:
        return u"ListBox";
      case 0x84:
        return u"ScrollBar";
      case 0x85:
        return u"ComboBox";
    }
    return u"";
  }
  return Text(name);
}

// A popup has an owner in parent but is not entered in the owner's children at creation; for a
// window not in the list the erase does nothing.
void Unlink(Window* w) {
  if (!w->parent) return;
  if (auto p = Find(w->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w->h), c.end());
  }
}

}  // namespace

// Recursive because functions that hold it call others that take it again, as ChildrenOf does with
// Find.
std::recursive_mutex& UserLock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

// The shared pointer keeps the record alive after the window leaves the store, so a caller can
// still read it. Only a new lookup tells whether the window still exists.
std::shared_ptr<Window> Find(HWND h) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  auto it = S().windows.find(reinterpret_cast<uintptr_t>(h));
  return it == S().windows.end() ? nullptr : it->second;
}

// Returns a copy, so callers can loop over it while handlers create, destroy or reorder children.
// Entries may be stale by the time they are reached.
std::vector<HWND> ChildrenOf(HWND h) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  auto w = Find(h);
  return w ? w->children : std::vector<HWND>{};
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  return Lower(a) == Lower(b);
}

std::u16string Text(LPCWSTR s) {
  return s ? std::u16string(s) : std::u16string();
}

// A class registered by the asking instance wins at once. Otherwise the last match that is
// built-in or CS_GLOBALCLASS is used, so a global class registered after a built-in one of the
// same name takes its place.
std::shared_ptr<WindowClass> FindClass(const std::u16string& name, HINSTANCE inst) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  std::shared_ptr<WindowClass> global;
  for (auto& c : S().classes) {
    if (!EqualNoCase(c->name, name)) continue;
    if (c->wc.hInstance == inst && !c->system) return c;
    if (c->system || (c->wc.style & CS_GLOBALCLASS)) global = c;
  }
  return global;
}

void ResetWindowStore() {
  // Handles are gathered first and destroyed after the lock is released, because DestroyWindow
  // changes the map being walked and runs window procedures. Children and owned popups are left
  // out, as they go with their parent or owner.
  std::vector<HWND> tops;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    for (auto& [h, w] : S().windows)
      if (!w->parent || !Find(w->parent)) tops.push_back(w->h);
  }
  for (HWND h : tops) DestroyWindow(h);
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  // Drops whatever is still there, such as windows that handlers created during the destruction
  // above.
  S().windows.clear();
  auto& c = S().classes;
  // The built-in classes must stay: RegisterSystemClasses runs its table only once per process and
  // would not add them again.
  c.erase(std::remove_if(c.begin(), c.end(), [](const auto& k) { return !k->system; }), c.end());
  t_focus = nullptr;
  ResetActivation();
  ResetCapture();
}

size_t LiveWindowCount() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  return S().windows.size();
}

size_t LiveClassCount() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  return size_t(
      std::count_if(S().classes.begin(), S().classes.end(), [](const auto& c) { return !c->system; }));
}

// Built-in and application classes are checked for duplicates separately, so an application may
// reuse a built-in name. Among application classes a name clashes within one instance or with an
// existing global class: if A registers a non-global "Foo", B may register "Foo" too, but a second
// "foo" from A fails.
ATOM AddClass(const WNDCLASSW& wc, bool system) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  std::u16string name = Text(wc.lpszClassName);
  for (auto& c : S().classes)
    if (EqualNoCase(c->name, name) && (c->system == system) &&
        (system || c->wc.hInstance == wc.hInstance || (c->wc.style & CS_GLOBALCLASS))) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->wc = wc;
  // The name lives on in the record's own string, so GetClassInfoW has to fill this field in
  // itself.
  c->wc.lpszClassName = nullptr;  // the caller's string need not live on
  c->wc.lpszMenuName = nullptr;
  c->system = system;
  S().classes.push_back(c);
  return ATOM(0xC000 + S().classes.size());
}

HWND& Focus() {
  return t_focus;
}

}  // namespace plat::user

using namespace plat::user;

// ---- Classes ---------------------------------------------------------------------

PLATAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  // The built-in classes go in first, so application classes come after them in the list, which
  // FindClass's last-match rule depends on.
  RegisterSystemClasses();
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc ||
      wc->cbWndExtra < 0 || wc->cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return AddClass(*wc, false);
}

PLATAPI BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE inst) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  std::u16string n = ClassNameOf(name);
  auto& classes = S().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    // Only the instance that registered a class can remove it, and built-in classes are passed
    // over, so asking for one ends in ERROR_CLASS_DOES_NOT_EXIST.
    if ((*it)->system || !EqualNoCase((*it)->name, n) || (*it)->wc.hInstance != inst) continue;
    if ((*it)->liveWindows != 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    // The erase invalidates the iterator, so the function must return without another loop step.
    classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

PLATAPI BOOL WINAPI GetClassInfoW(HINSTANCE inst, LPCWSTR name, LPWNDCLASSW out) {
  RegisterSystemClasses();
  auto c = FindClass(ClassNameOf(name), inst);
  if (!c || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = c->wc;
  // The stored pointer was cleared at registration; the caller gets back the name or atom it
  // passed in.
  out->lpszClassName = name;
  return TRUE;
}

PLATAPI int WINAPI GetClassNameW(HWND h, LPWSTR buf, int max) {
  auto w = Find(h);
  if (!w || !buf || max <= 0) return 0;
  // Leaves room for the terminator: with max 4, "Button" is cut to "But" and the result is 3.
  size_t n = std::min<size_t>(w->cls->name.size(), size_t(max - 1));
  std::copy_n(w->cls->name.begin(), n, buf);
  buf[n] = 0;
  return int(n);
}

// ---- Creation and destruction ---------------------------------------------------------

PLATAPI HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                                    int y, int cx, int cy, HWND parent, HMENU menu, HINSTANCE inst,
                                    LPVOID param) {
  RegisterSystemClasses();
  auto cls = FindClass(ClassNameOf(className), inst);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A child needs a live parent from the store. The desktop has no entry there, so it is refused
  // as the parent of a child, though a popup may name it below.
  if ((style & WS_CHILD) && !Find(parent)) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  if (parent && parent != g_desktop && !Find(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A default in x or cx resets its partner as well, so a y passed along with a default x is
  // ignored.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (cx == CW_USEDEFAULT) cx = cy = 0;
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  // A window owned by the desktop is stored with no parent, so later walks and lookups treat it as
  // top-level.
  w->parent = parent == g_desktop ? nullptr : parent;
  w->inst = inst;
  // For a child the menu argument carries the control id; for other windows it is not an id, and 0
  // is stored.
  w->id = (style & WS_CHILD) ? LONG_PTR(menu) : 0;
  w->style = style;
  w->exStyle = exStyle;
  w->rect = RECT{x, y, x + cx, y + cy};
  w->extra.assign(size_t(std::max(cls->wc.cbWndExtra, 0)), 0);
  {
    // The window must be in the store before the first message, or its procedure could not use its
    // own handle during WM_NCCREATE.
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    w->h = reinterpret_cast<HWND>(S().nextHandle);
    // Handles run 0x10010, 0x10014 and so on and are not reused after destruction, so a stale
    // handle does not come to mean a newer window.
    S().nextHandle += 4;
    S().windows[reinterpret_cast<uintptr_t>(w->h)] = w;
    ++cls->liveWindows;
    if (w->parent && (style & WS_CHILD)) Find(w->parent)->children.push_back(w->h);
  }
  HWND h = w->h;
  CREATESTRUCTW cs{param, inst, menu, parent, cy, cx, y, x, LONG(style), windowName, className, exStyle};
  // WM_CREATE is sent only if WM_NCCREATE returned nonzero. A refusal by either one tears the
  // window down through DestroyWindow, and the error is set afterwards so that the teardown cannot
  // overwrite it.
  if (!SendMessageW(h, WM_NCCREATE, 0, LPARAM(&cs)) || SendMessageW(h, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    if (IsWindow(h)) DestroyWindow(h);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A handler may have destroyed the window and still reported success.
  if (!IsWindow(h)) return nullptr;
  // A child tells its parent it was made, unless it asked not to.
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY) && w->parent)
    SendMessageW(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, WORD(w->id)), LPARAM(h));
  if (style & WS_VISIBLE) {
    // ShowWindow acts on a change of this bit, so it is cleared first; otherwise no WM_SHOWWINDOW
    // would be sent and the window would not be marked for painting.
    w->style &= ~WS_VISIBLE;
    ShowWindow(h, SW_SHOW);
  }
  return h;
}

PLATAPI BOOL WINAPI DestroyWindow(HWND h) {
  auto w = Find(h);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Handlers may call DestroyWindow again for the same window during the teardown; the flag stops
  // the messages from being sent twice.
  if (w->destroying) return TRUE;
  w->destroying = true;
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent && Find(w->parent))
    SendMessageW(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, WORD(w->id)), LPARAM(h));
  if (w->style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
  }
  // Owned popups go first.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    for (auto& [k, o] : S().windows)
      if (o->parent == h && !(o->style & WS_CHILD) && !o->destroying) owned.push_back(o->h);
  }
  // Done outside the lock from a gathered list, since each call runs handlers and erases from the
  // map.
  for (HWND o : owned) DestroyWindow(o);
  DropCaptureOf(h);
  HandActivationOn(h);
  // The window hears WM_DESTROY before its children, WM_NCDESTROY after them.
  SendMessageW(h, WM_DESTROY, 0, 0);
  // Each child unlinks itself from this window's list, which is why the loop runs over the copy
  // from ChildrenOf.
  for (HWND c : ChildrenOf(h)) DestroyWindow(c);
  // Cleared without WM_KILLFOCUS, and only for the calling thread; GetFocus drops a dead handle
  // left in another one.
  if (Focus() == h) Focus() = nullptr;
  SendMessageW(h, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    // Removal waits until after WM_NCDESTROY, so the handle still works in the last handler. The
    // count falls together with it, which lets UnregisterClassW succeed once the last window is
    // gone.
    Unlink(w.get());
    S().windows.erase(reinterpret_cast<uintptr_t>(h));
    --w->cls->liveWindows;
  }
  if (w->ownFont) DeleteObject(w->ownFont);
  // Freed here rather than with the record, because callers further up the stack may still hold a
  // shared pointer to it.
  w->ctl.reset();
  return TRUE;
}

// ---- The tree and properties ---------------------------------------------------------------

PLATAPI BOOL WINAPI IsWindow(HWND h) {
  auto w = Find(h);
  return w != nullptr;
}

PLATAPI HWND WINAPI GetDesktopWindow(void) {
  return g_desktop;
}

PLATAPI HWND WINAPI GetParent(HWND h) {
  auto w = Find(h);
  if (!w) return nullptr;
  // A popup's owner counts as its parent, as on Windows.
  return w->parent;
}

// Searches direct children only, and the first one in list order wins if two share an id.
PLATAPI HWND WINAPI GetDlgItem(HWND dlg, int id) {
  for (HWND c : ChildrenOf(dlg)) {
    auto w = Find(c);
    if (w && int(w->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

PLATAPI int WINAPI GetDlgCtrlID(HWND h) {
  auto w = Find(h);
  return w && (w->style & WS_CHILD) ? int(w->id) : 0;
}

PLATAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND h, int index) {
  auto w = Find(h);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return LONG_PTR(w->proc);
    case GWLP_HINSTANCE:
      return LONG_PTR(w->inst);
    case GWLP_HWNDPARENT:
      return LONG_PTR(w->parent);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      // Passing through LONG sign-extends the value: a style with WS_POPUP (0x80000000) comes back
      // negative on 64-bit builds.
      return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE:
      return LONG_PTR(LONG(w->exStyle));
    case GWLP_USERDATA:
      return w->userData;
  }
  if (w->isDialog && index >= 0 && size_t(index) < DWLP_USER + sizeof(LONG_PTR)) {
    if (index == DWLP_MSGRESULT) return w->msgResult;
    if (index == int(DWLP_DLGPROC)) return LONG_PTR(w->dlgProc);
    if (index == int(DWLP_USER)) return w->dlgUser;
  }
  // The whole value must fit: with 16 extra bytes and 8-byte values, offsets 0 to 8 work and 9
  // fails. The bytes are copied because the offset need not be aligned.
  if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
    LONG_PTR v;
    std::copy_n(w->extra.data() + index, sizeof v, reinterpret_cast<BYTE*>(&v));
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

PLATAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND h, int index, LONG_PTR v) {
  auto w = Find(h);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Read before the change, because each successful path returns the previous value.
  LONG_PTR old = GetWindowLongPtrW(h, index);
  switch (index) {
    case GWLP_WNDPROC:
      w->proc = reinterpret_cast<WNDPROC>(v);
      return old;
    case GWLP_HINSTANCE:
      w->inst = reinterpret_cast<HINSTANCE>(v);
      return old;
    case GWLP_HWNDPARENT:
      return old;  // owners do not change here
    case GWLP_ID:
      w->id = v;
      return old;
    case GWL_STYLE:
      // Replaces the bits only; no show, enable or paint step follows as it would from ShowWindow
      // or EnableWindow.
      w->style = DWORD(v);
      return old;
    case GWL_EXSTYLE:
      w->exStyle = DWORD(v);
      return old;
    case GWLP_USERDATA:
      w->userData = v;
      return old;
  }
  if (w->isDialog && index >= 0 && size_t(index) < DWLP_USER + sizeof(LONG_PTR)) {
    if (index == DWLP_MSGRESULT)
      w->msgResult = v;
    else if (index == int(DWLP_DLGPROC))
      w->dlgProc = reinterpret_cast<DLGPROC>(v);
    else if (index == int(DWLP_USER))
      w->dlgUser = v;
    else {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return old;
  }
  if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
    std::copy_n(reinterpret_cast<const BYTE*>(&v), sizeof v, w->extra.data() + index);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

PLATAPI LONG WINAPI GetWindowLongW(HWND h, int index) {
  auto w = Find(h);
  // Extra bytes are handled here as 4-byte values. The pointer-sized call would refuse the last 4
  // bytes of the block on 64-bit builds, and on a write would overwrite the neighbouring slot.
  // Dialogs and negative indexes go on to the wider call.
  if (w && index >= 0 && !w->isDialog && size_t(index) + sizeof(LONG) <= w->extra.size()) {
    LONG v;
    std::copy_n(w->extra.data() + index, sizeof v, reinterpret_cast<BYTE*>(&v));
    return v;
  }
  return LONG(GetWindowLongPtrW(h, index));
}

PLATAPI LONG WINAPI SetWindowLongW(HWND h, int index, LONG v) {
  auto w = Find(h);
  if (w && index >= 0 && !w->isDialog && size_t(index) + sizeof(LONG) <= w->extra.size()) {
    LONG old;
    std::copy_n(w->extra.data() + index, sizeof old, reinterpret_cast<BYTE*>(&old));
    std::copy_n(reinterpret_cast<const BYTE*>(&v), sizeof v, w->extra.data() + index);
    return old;
  }
  return LONG(SetWindowLongPtrW(h, index, v));
}

PLATAPI BOOL WINAPI ShowWindow(HWND h, int cmd) {
  auto w = Find(h);
  if (!w) return FALSE;
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  // WM_SHOWWINDOW goes out only on a change and before the style bit is updated, so its handler
  // still sees the old state. The activation step below runs even without a change.
  if (was != show) {
    SendMessageW(h, WM_SHOWWINDOW, show, 0);
    if (!IsWindow(h)) return was;
    w->style = show ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
    if (show) w->needsPaint = true;
  }
  if (show)
    ActivateOnShow(h, cmd);
  else
    HandActivationOn(h);
  return was;
}

PLATAPI BOOL WINAPI EnableWindow(HWND h, BOOL enable) {
  auto w = Find(h);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  // Already in the requested state: no WM_ENABLE is sent. The result tells whether the window was
  // disabled before the call, not whether the call worked.
  if (wasDisabled == !enable) return wasDisabled;
  // Focus is given up before the style changes, so WM_KILLFOCUS arrives while the window still
  // counts as enabled.
  if (!enable && Focus() == h) SetFocus(nullptr);
  w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
  SendMessageW(h, WM_ENABLE, enable ? TRUE : FALSE, 0);
  w->needsPaint = true;
  return wasDisabled;
}

PLATAPI BOOL WINAPI IsWindowEnabled(HWND h) {
  auto w = Find(h);
  return w && !(w->style & WS_DISABLED);
}

PLATAPI BOOL WINAPI IsWindowVisible(HWND h) {
  // Visible when it and every parent are.
  for (auto w = Find(h); w; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return Find(h) != nullptr;
}

PLATAPI HWND WINAPI SetFocus(HWND h) {
  HWND old = Focus();
  if (h == old) return old;
  if (h && !IsWindow(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (h && !IsWindowEnabled(h)) return nullptr;
  // Stored before either message, so GetFocus already returns the new window inside the
  // WM_KILLFOCUS handler.
  Focus() = h;
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, WPARAM(h), 0);
  // The old window's handler may have moved the focus on.
  if (h && Focus() == h) SendMessageW(h, WM_SETFOCUS, WPARAM(old), 0);
  return old;
}

PLATAPI HWND WINAPI GetFocus(void) {
  if (Focus() && !IsWindow(Focus())) Focus() = nullptr;
  return Focus();
}

PLATAPI BOOL WINAPI GetClientRect(HWND h, LPRECT r) {
  auto w = Find(h);
  if (!w || !r) return FALSE;
  *r = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

PLATAPI BOOL WINAPI GetWindowRect(HWND h, LPRECT r) {
  auto w = Find(h);
  if (!w || !r) return FALSE;
  // Screen coordinates: the sum of the parents' origins (no frames).
  RECT out = w->rect;
  // A child's rect is relative to its parent. With a popup at (100, 50), a child at left 10, top
  // 20 and 30 by 10 in size comes out as left 110, top 70, right 140, bottom 80. The walk ends
  // after the first window without WS_CHILD, as an owner's position does not count.
  for (auto p = (w->style & WS_CHILD) ? Find(w->parent) : nullptr; p;
       p = (p->style & WS_CHILD) ? Find(p->parent) : nullptr) {
    out.left += p->rect.left;
    out.right += p->rect.left;
    out.top += p->rect.top;
    out.bottom += p->rect.top;
  }
  *r = out;
  return TRUE;
}

PLATAPI BOOL WINAPI SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  auto w = Find(h);
  if (!w) return FALSE;
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    // Right and bottom shift before left and top are overwritten, which keeps the size: left 10,
    // right 50 moved to x 30 gives right 70, still 40 wide.
    r.right += x - r.left;
    r.bottom += y - r.top;
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + cx;
    r.bottom = r.top + cy;
  }
  bool sized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
               (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
  bool moved = r.left != w->rect.left || r.top != w->rect.top;
  // Stored before the messages go out, so a WM_SIZE handler that calls GetClientRect gets the new
  // size.
  w->rect = r;
  if (!(flags & SWP_NOZORDER) && w->parent) {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    if (auto p = Find(w->parent)) {
      auto& c = p->children;
      // Removed first so that it is listed once. HWND_TOP then means the front of the list, and a
      // sibling means the place right behind it: moving A behind B in A, B, C gives B, A, C. If
      // the sibling is not in the list, the window goes last.
      c.erase(std::remove(c.begin(), c.end(), h), c.end());
      auto at = c.end();
      if (after == HWND_TOP)
        at = c.begin();
      else if (after != HWND_BOTTOM) {
        auto it = std::find(c.begin(), c.end(), after);
        if (it != c.end()) at = it + 1;
      }
      c.insert(at, h);
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  if (moved) SendMessageW(h, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  if (sized) SendMessageW(h, WM_SIZE, 0, MAKELPARAM(r.right - r.left, r.bottom - r.top));
  return TRUE;
}

PLATAPI BOOL WINAPI MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL) {
  // The null second argument equals HWND_TOP; SWP_NOZORDER keeps it from moving the window to the
  // front.
  return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

PLATAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  if (!fn) return FALSE;
  // Depth first: each child, then its own children.
  for (HWND c : ChildrenOf(parent)) {
    // An earlier callback may have destroyed this child, as the loop runs over a copy of the list.
    if (!IsWindow(c)) continue;
    if (!fn(c, lp)) return FALSE;
    // A FALSE from the callback at any depth ends the whole walk. Children are listed after the
    // callback, so ones it just created are visited too.
    if (!ChildrenOf(c).empty() && !EnumChildWindows(c, fn, lp)) return FALSE;
  }
  return TRUE;
}

PLATAPI BOOL WINAPI InvalidateRect(HWND h, const RECT*, BOOL) {
  auto w = Find(h);
  if (!w) return h == nullptr;
  // The rectangle is ignored: the whole window is marked, and nothing is painted until a later
  // step such as UpdateWindow.
  w->needsPaint = true;
  return TRUE;
}

PLATAPI BOOL WINAPI UpdateWindow(HWND h) {
  auto w = Find(h);
  if (!w) return FALSE;
  // A hidden window, or one in a hidden parent, keeps its mark for later. The mark is not cleared
  // here.
  if (w->needsPaint && IsWindowVisible(h)) SendMessageW(h, WM_PAINT, 0, 0);
  return TRUE;
}

PLATAPI BOOL WINAPI SetWindowTextW(HWND h, LPCWSTR s) {
  // Text goes through messages, so the window's procedure decides how it is stored, also in a
  // subclassed control.
  return SendMessageW(h, WM_SETTEXT, 0, LPARAM(s)) != 0;
}

PLATAPI int WINAPI GetWindowTextW(HWND h, LPWSTR buf, int max) {
  if (!buf || max <= 0) return 0;
  // Leaves an empty string if the handle is bad or the procedure writes nothing.
  buf[0] = 0;
  return int(SendMessageW(h, WM_GETTEXT, WPARAM(max), LPARAM(buf)));
}

PLATAPI int WINAPI GetWindowTextLengthW(HWND h) {
  return int(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0));
}
