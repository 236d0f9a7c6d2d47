// The window manager's records: classes, windows and their control state.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/internal/user_host.h"
#include "platform/windows.h"

namespace plat::user {

struct WindowClass {
  std::u16string name;  // as registered
  WNDCLASSW wc{};
  bool system = false;  // the built-in control classes
  size_t liveWindows = 0;
};

// A control's own state, kept beside the window.
struct ControlState {
  virtual ~ControlState() = default;
};

struct Window {
  HWND h = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  HWND parent = nullptr;  // parent of a child, owner of a popup
  HINSTANCE inst = nullptr;
  LONG_PTR id = 0;
  std::u16string text;
  DWORD style = 0, exStyle = 0;
  RECT rect{};  // in the parent's client coordinates
  HFONT font = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::vector<HWND> children;  // creation order
  bool destroying = false;
  bool needsPaint = false;
  // Dialogs.
  bool isDialog = false;
  DLGPROC dlgProc = nullptr;
  LRESULT msgResult = 0;
  LONG_PTR dlgUser = 0;
  bool ended = false;
  INT_PTR endResult = 0;
  HFONT ownFont = nullptr;  // made from the template, deleted with the dialog
  std::unique_ptr<ControlState> ctl;
};

std::recursive_mutex& UserLock();
std::shared_ptr<Window> Find(HWND h);
std::shared_ptr<WindowClass> FindClass(const std::u16string& name, HINSTANCE inst);
std::vector<HWND> ChildrenOf(HWND h);

// Records and faults.
void Record(UserCall call);
void Fault(const std::string& what);
std::string Narrow(const std::u16string& s);

// Sends WM_COMMAND with a notification code to the control's parent.
void NotifyParent(HWND control, WORD code);
// Built-in control classes, registered once.
void RegisterSystemClasses();

bool EqualNoCase(const std::u16string& a, const std::u16string& b);
std::u16string Text(LPCWSTR s);

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK TrackbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// Window DCs (window_dc.cpp): handed out by GetDC and BeginPaint.
HDC TakeWindowDc(HWND h);
bool GiveBackWindowDc(HDC dc);

// The thread's active window (activation.cpp): a top-level window shown
// with activation takes it; hiding or destroying it hands it to its owner.
void ActivateOnShow(HWND h, int cmd);
void HandActivationOn(HWND h);
void ResetActivation();

// The mouse capture (mouse.cpp): a window being destroyed gives it up.
void DropCaptureOf(HWND h);
void ResetCapture();

// The clipboard text a paste action brings.
void SetPasteText(const std::u16string& text);
const std::u16string& PasteText();

}  // namespace plat::user
