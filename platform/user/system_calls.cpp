// Calls the pages make around their windows, kept honest where the pages
// read the effect back and recorded otherwise: input method association per
// window, activation contexts (a stack per thread, cookies checked), and
// the visual-style and mouse-tracking entry points tests declare as the
// exports of "UxTheme.dll" and "user32.dll".
#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "platform/internal/loader_hooks.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// Keeps the state behind input method, activation context and theme calls, and records many of
// them for tests. Shared state sits in one Calls object under UserLock, while the stack of active
// contexts belongs to each thread. Contexts and themes are invented handles that count as live
// until released or closed. The theme and mouse functions are reached by export name once
// DeclareThemeModules has registered them.
constexpr HRESULT kInvalidArg = HRESULT(0x80070057), kBadHandle = HRESULT(0x80070006);
const HIMC kDefaultImc = reinterpret_cast<HIMC>(uintptr_t(0x50000));

struct ActCtx {
  // The creator holds the first reference, so one ReleaseActCtx without any AddRefActCtx removes
  // the context.
  long refs = 1;
  std::u16string source;
};

struct Calls {
  std::map<HWND, HIMC> imc;  // windows whose context was changed
  std::map<HANDLE, ActCtx> contexts;
  uintptr_t nextContext = 0x60000;
  ULONG_PTR nextCookie = 1;
  // Maps an open theme handle to the control id of the window it was opened for.
  std::map<HANDLE, int> themes;
  uintptr_t nextTheme = 0x70000;
};

Calls& C() {
  static auto* c = new Calls;
  return *c;
}

struct Frame {
  HANDLE context;
  ULONG_PTR cookie;
};
// Newest activation last. A cookie is found only on the thread that activated it.
thread_local std::vector<Frame> t_active;

void Note(const char* name, std::u16string text = u"", long long value = 0, long long result = 0) {
  UserCall c;
  c.name = name;
  c.text = std::move(text);
  c.value = value;
  c.result = result;
  Record(c);
}

}  // namespace

size_t LiveActCtxCount() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  // Open themes are counted with the contexts, so a forgotten CloseThemeData shows up in the same
  // number.
  return C().contexts.size() + C().themes.size();
}

void ResetSystemCalls() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  C() = Calls{};
  t_active.clear();
}

bool ImeEnabled(HWND h) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  auto it = C().imc.find(h);
  // A window without an entry still has the default context; an entry holding null means input was
  // switched off.
  return it == C().imc.end() || it->second != nullptr;
}

}  // namespace plat::user

using namespace plat::user;

// ---- Input method -------------------------------------------------------------------

PLATAPI HIMC WINAPI ImmGetContext(HWND h) {
  if (!IsWindow(h)) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  auto it = C().imc.find(h);
  return it == C().imc.end() ? kDefaultImc : it->second;
}

PLATAPI BOOL WINAPI ImmReleaseContext(HWND h, HIMC) {
  return IsWindow(h);
}

PLATAPI HIMC WINAPI ImmAssociateContext(HWND h, HIMC imc) {
  if (!IsWindow(h)) return nullptr;
  HIMC old;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    auto it = C().imc.find(h);
    old = it == C().imc.end() ? kDefaultImc : it->second;
    // Passing null disables input for the window. The first such call returns the default context,
    // and handing that value back later enables input again.
    C().imc[h] = imc;
  }
  Note("ImmAssociateContext", u"", GetDlgCtrlID(h), imc != nullptr);
  return old;
}

// ---- Activation contexts --------------------------------------------------------------

PLATAPI HANDLE WINAPI CreateActCtxW(PCACTCTXW ctx) {
  // Accepts a structure that ends before the trailing module handle. Failure is
  // INVALID_HANDLE_VALUE, not null, as callers of this API expect.
  if (!ctx || ctx->cbSize < sizeof(ACTCTXW) - sizeof(HMODULE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string source = ctx->lpSource ? ctx->lpSource : u"";
  // A numeric resource id is appended to the source, so a.dll with id 2 becomes a.dll#2. A
  // resource named by a string is left out.
  if ((ctx->dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID) && IS_INTRESOURCE(ctx->lpResourceName)) {
    std::string id = "#" + std::to_string(reinterpret_cast<uintptr_t>(ctx->lpResourceName));
    source += std::u16string(id.begin(), id.end());
  }
  HANDLE h;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    h = reinterpret_cast<HANDLE>(C().nextContext);
    C().nextContext += 4;
    C().contexts[h] = ActCtx{1, source};
  }
  Note("CreateActCtxW", source, ctx->dwFlags);
  return h;
}

PLATAPI void WINAPI AddRefActCtx(HANDLE h) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  auto it = C().contexts.find(h);
  if (it != C().contexts.end()) ++it->second.refs;
}

PLATAPI void WINAPI ReleaseActCtx(HANDLE h) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  auto it = C().contexts.find(h);
  // Unknown handles are ignored. Dropping the last reference makes the handle invalid for later
  // activations.
  if (it != C().contexts.end() && --it->second.refs == 0) C().contexts.erase(it);
}

PLATAPI BOOL WINAPI ActivateActCtx(HANDLE h, ULONG_PTR* cookie) {
  if (!cookie) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  // A null handle is allowed and pushes an empty context, which hides the ones below it until it
  // is deactivated.
  if (h && !C().contexts.count(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *cookie = C().nextCookie++;
  // Activation takes no reference, so the caller must keep its own for as long as the context is
  // in use.
  t_active.push_back(Frame{h, *cookie});
  return TRUE;
}

PLATAPI BOOL WINAPI DeactivateActCtx(DWORD flags, ULONG_PTR cookie) {
  // Only the newest activation may end, unless forced (then the newer ones go too).
  auto it =
      std::find_if(t_active.begin(), t_active.end(), [&](const Frame& f) { return f.cookie == cookie; });
  if (it == t_active.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (it + 1 != t_active.end() && !(flags & DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION)) {
    SetLastError(ERROR_SXS_EARLY_DEACTIVATION);
    return FALSE;
  }
  // With cookies 1, 2 and 3 active, ending 2 fails unless forced; forced, it removes 2 and 3 and
  // leaves 1 active.
  t_active.erase(it, t_active.end());
  return TRUE;
}

PLATAPI BOOL WINAPI GetCurrentActCtx(HANDLE* h) {
  if (!h) return FALSE;
  *h = t_active.empty() ? nullptr : t_active.back().context;
  // The caller receives its own reference and has to release it. With nothing active the handle is
  // null and the call still succeeds.
  if (*h) AddRefActCtx(*h);
  return TRUE;
}

// ---- Visual styles and mouse tracking (exports of declared system modules) -----------------

namespace {

HANDLE WINAPI ThemeOpen(HWND h, LPCWSTR classes) {
  HANDLE t;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    t = reinterpret_cast<HANDLE>(C().nextTheme);
    // Opening twice for one window gives two handles, and each must be closed.
    C().nextTheme += 4;
    C().themes[t] = GetDlgCtrlID(h);
  }
  Note("OpenThemeData", classes ? classes : u"", GetDlgCtrlID(h));
  return t;
}

HRESULT WINAPI ThemeClose(HANDLE t) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  // Recording locks UserLock again while it is held here, which the recursive mutex permits.
  Note("CloseThemeData");
  return C().themes.erase(t) ? S_OK : kBadHandle;
}

HRESULT WINAPI ThemeBackground(HANDLE, HDC dc, int part, int state, const RECT* r, const RECT*) {
  // Part and state share one number: part 1 with state 3 is recorded as 0x10003.
  Note("DrawThemeBackground", u"", (long long)part << 16 | state);
  // Drawn as the classic face so pictures show the part.
  if (r) FillRect(dc, r, GetSysColorBrush(COLOR_BTNFACE));
  return S_OK;
}

HRESULT WINAPI ThemeContentRect(HANDLE, HDC, int part, int state, const RECT* bounds, RECT* content) {
  Note("GetThemeBackgroundContentRect", u"", (long long)part << 16 | state);
  // The content area is the bounds less 2 pixels on each side, so 0, 0, 20, 10 gives 2, 2, 18, 8.
  if (!bounds || !content) return kInvalidArg;
  *content = RECT{bounds->left + 2, bounds->top + 2, bounds->right - 2, bounds->bottom - 2};
  return S_OK;
}

HRESULT WINAPI ThemeText(HANDLE, HDC dc, int part, int state, LPCWSTR text, int n, DWORD flags, DWORD,
                         const RECT* r) {
  // A negative length means the text ends at its terminator; otherwise exactly n characters are
  // recorded.
  Note("DrawThemeText",
       text ? std::u16string(text, n < 0 ? std::char_traits<char16_t>::length(text) : size_t(n)) : u"",
       (long long)part << 16 | state);
  if (text && r) {
    // DrawTextW may write to its rectangle, and the caller's is const.
    RECT copy = *r;
    DrawTextW(dc, text, n, &copy, flags);
  }
  return S_OK;
}

HRESULT WINAPI ThemeEdge(HANDLE, HDC, int part, int state, const RECT* r, UINT, UINT, RECT* content) {
  Note("DrawThemeEdge", u"", (long long)part << 16 | state);
  // No edge is drawn, so the content area is the full rectangle.
  if (r && content) *content = *r;
  return S_OK;
}

BOOL WINAPI TrackMouse(void* track) {
  Note("TrackMouseEvent");
  return track != nullptr;
}

}  // namespace

namespace plat::user {

void DeclareThemeModules(bool present) {
  // Static, so the tables outlive this call for the loader.
  static const PLAT_EXPORT theme[] = {
      {"OpenThemeData", reinterpret_cast<FARPROC>(&ThemeOpen)},
      {"CloseThemeData", reinterpret_cast<FARPROC>(&ThemeClose)},
      {"DrawThemeBackground", reinterpret_cast<FARPROC>(&ThemeBackground)},
      {"GetThemeBackgroundContentRect", reinterpret_cast<FARPROC>(&ThemeContentRect)},
      {"DrawThemeText", reinterpret_cast<FARPROC>(&ThemeText)},
      {"DrawThemeEdge", reinterpret_cast<FARPROC>(&ThemeEdge)}};
  static const PLAT_EXPORT user32[] = {{"TrackMouseEvent", reinterpret_cast<FARPROC>(&TrackMouse)}};
  if (present) {
    PlatLoaderDeclareSystemModule(u"UxTheme.dll", theme, DWORD(std::size(theme)));
    PlatLoaderDeclareSystemModule(u"user32.dll", user32, DWORD(std::size(user32)));
  } else {
    // Both modules go together, so mouse tracking disappears along with the themes.
    PlatLoaderRemoveSystemModule(u"UxTheme.dll");
    PlatLoaderRemoveSystemModule(u"user32.dll");
  }
}

}  // namespace plat::user
