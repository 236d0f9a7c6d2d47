// The built-in classes: the dialog class and the standard controls.
#include <mutex>

#include "user_internal.h"

namespace plat::user {

// Registers the built-in window classes from one table of name, window procedure and style,
// handing each to AddClass as a system class so that lookups from any instance can find it.
ATOM AddClass(const WNDCLASSW& wc, bool system);
LRESULT CALLBACK DialogClassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

void RegisterSystemClasses() {
  static std::once_flag once;
  // RegisterClassW, GetClassInfoW and CreateWindowExW each call this first, so the table must go
  // in just once.
  std::call_once(once, [] {
    struct {
      LPCWSTR name;
      WNDPROC proc;
      UINT style;
    } classes[] = {
        {u"#32770", DialogClassProc, CS_SAVEBITS | CS_DBLCLKS},
        {u"Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC},
        {u"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC},
        {u"Static", StaticProc, CS_DBLCLKS | CS_PARENTDC},
        {u"ComboBox", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC},
        {u"ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC},
        {u"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_PARENTDC},
        {u"msctls_trackbar32", TrackbarProc, CS_DBLCLKS},
        {u"msctls_updown32", UpDownProc, 0},
        {u"SysListView32", ListViewProc, CS_DBLCLKS},
    };
    for (auto& c : classes) {
      WNDCLASSW wc{};
      wc.style = c.style | CS_GLOBALCLASS;
      wc.lpfnWndProc = c.proc;
      // CreateWindowExW sizes a window's zeroed extra bytes from this count.
      wc.cbWndExtra = c.proc == DialogClassProc ? DLGWINDOWEXTRA : 0;
      wc.lpszClassName = c.name;
      AddClass(wc, true);
    }
  });
}

}  // namespace plat::user
