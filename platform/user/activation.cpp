// The active window of each thread, and the system parameters the window
// manager answers.
#include <algorithm>

#include "platform/errors.h"
#include "platform/gdi_structs.h"
#include "platform/wingdi_ui.h"
#include "user_internal.h"

namespace plat::user {

namespace {

thread_local HWND t_active = nullptr;

// The top-level window a window belongs to (itself when top-level).
HWND TopLevelOf(HWND h) {
  for (auto w = Find(h); w && (w->style & WS_CHILD); w = Find(w->parent)) h = w->parent;
  return h;
}

bool IsLiveTopLevel(HWND h) {
  auto w = Find(h);
  return w && !(w->style & WS_CHILD) && !w->destroying;
}

}  // namespace

void ActivateOnShow(HWND h, int cmd) {
  if (cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA) return;
  if (IsLiveTopLevel(h)) t_active = h;
}

void HandActivationOn(HWND h) {
  if (t_active != h) return;
  auto w = Find(h);
  HWND owner = w ? w->parent : nullptr;
  t_active = owner && IsLiveTopLevel(owner) && IsWindowVisible(owner) ? owner : nullptr;
}

void ResetActivation() {
  t_active = nullptr;
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI HWND WINAPI GetActiveWindow(void) {
  if (t_active && !IsWindow(t_active)) t_active = nullptr;
  return t_active;
}

PLATAPI HWND WINAPI SetActiveWindow(HWND h) {
  HWND previous = GetActiveWindow();
  if (h && !IsWindow(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  t_active = h ? TopLevelOf(h) : nullptr;
  return previous;
}

// The icon-title font is the dialogs' own: MS Shell Dlg, 8 points at 96 dpi.
PLATAPI BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT) {
  if (uiAction != SPI_GETICONTITLELOGFONT) {
    SetLastError(ERROR_INVALID_SPI_VALUE);
    return FALSE;
  }
  if (!pvParam || uiParam != sizeof(LOGFONTW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(8, 96, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  const char16_t face[] = u"MS Shell Dlg";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  *static_cast<LOGFONTW*>(pvParam) = lf;
  return TRUE;
}
