// Screen coordinates, the mouse capture and the pointer's messages. The
// capture belongs to a thread, as it does to a thread's input queue.
#include "user_internal.h"

namespace plat::user {

void DeliverPosted();

namespace {

thread_local HWND t_capture = nullptr;

// The client origin of a window on the screen (no frames).
bool ClientOrigin(HWND h, POINT* at) {
  RECT r;
  if (!GetWindowRect(h, &r)) return false;
  *at = POINT{r.left, r.top};
  return true;
}

bool IsMouseMessage(UINT msg) {
  return msg == WM_MOUSEMOVE || (msg >= WM_LBUTTONDOWN && msg <= WM_RBUTTONDBLCLK);
}

}  // namespace

// A window being destroyed gives the capture up first.
void DropCaptureOf(HWND h) {
  if (t_capture == h) ReleaseCapture();
}

void ResetCapture() {
  t_capture = nullptr;
}

void UserMouse(HWND window, UINT msg, WPARAM keys, POINT at) {
  if (!IsMouseMessage(msg)) {
    Fault("mouse action with message " + std::to_string(msg) + ", not a mouse message");
    return;
  }
  HWND target = t_capture && IsWindow(t_capture) ? t_capture : window;
  if (target != window) {
    // The point moves into the capturing window's client coordinates.
    if (!ClientToScreen(window, &at) || !ScreenToClient(target, &at)) {
      Fault("mouse action on a window that does not exist");
      return;
    }
  } else {
    if (!IsWindow(window)) {
      Fault("mouse action on a window that does not exist");
      return;
    }
    auto w = Find(window);
    std::string name = Narrow(w->cls->name) + " " + std::to_string(w->id);
    if (!IsWindowVisible(window)) {
      Fault("mouse action on hidden " + name);
      return;
    }
    for (auto p = w; p; p = (p->style & WS_CHILD) ? Find(p->parent) : nullptr)
      if (p->style & WS_DISABLED) {
        Fault("mouse action on disabled " + name);
        return;
      }
  }
  SendMessageW(target, msg, keys, MAKELPARAM(WORD(SHORT(at.x)), WORD(SHORT(at.y))));
  DeliverPosted();
}

void DeliverPostedMessages() {
  DeliverPosted();
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI BOOL WINAPI ClientToScreen(HWND h, LPPOINT pt) {
  POINT o;
  if (!pt || !ClientOrigin(h, &o)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

PLATAPI BOOL WINAPI ScreenToClient(HWND h, LPPOINT pt) {
  POINT o;
  if (!pt || !ClientOrigin(h, &o)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

PLATAPI HWND WINAPI SetCapture(HWND h) {
  HWND old = t_capture && IsWindow(t_capture) ? t_capture : nullptr;
  if (!IsWindow(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return old;
  }
  t_capture = h;
  if (old && old != h) SendMessageW(old, WM_CAPTURECHANGED, 0, LPARAM(h));
  return old;
}

PLATAPI BOOL WINAPI ReleaseCapture(void) {
  HWND old = t_capture;
  t_capture = nullptr;
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

PLATAPI HWND WINAPI GetCapture(void) {
  return t_capture && IsWindow(t_capture) ? t_capture : nullptr;
}
