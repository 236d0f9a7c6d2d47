/*
 * Registers the window classes of the driver's own dialog controls from one table. A class name
 * comes from a string resource, with a built-in name as fallback, and both registering and undoing
 * load it the same way so that they address the same class. Registration is all or nothing: if one
 * class fails, the function undoes its rows and reports failure.
 */
#include "ui_pages/control_classes.h"

#include "ui_core/process_state.h"
#include "ui_core/resource_modules.h"

#ifndef COLOR_BTNFACE
#define COLOR_BTNFACE 15
#endif

namespace {

const ControlClassInfo kClasses[CONTROL_CLASS_COUNT] = {
    {u"ZEBBITMAP_CTL", 5, MemBmpWndProc, FALSE},
    {u"ZEBPAGE_REGION_CTL", 3, RgnSelectWndProc, FALSE},
    {u"ZEBPAGE_WATERMARK_CTL", 2, WatermarkProc, TRUE},
    {u"ZEBLAYOUTPREVIEW_CTL", 4, LayoutPreviewProc, TRUE},
};

BOOL RegisterControlClass(const ControlClassInfo& info, LPCWSTR name) {
  WNDCLASSW wc{};
  wc.style = CONTROL_CLASS_STYLE;
  wc.lpfnWndProc = info.proc;
  wc.cbClsExtra = 0;
  // These per-window bytes hold the handle of the control's state at offset 0, so they must have
  // room for a pointer.
  wc.cbWndExtra = CONTROL_WINDOW_EXTRA;
  wc.hInstance = hDriverModule;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Windows accepts a system colour index plus one in place of a brush. With a null brush the
  // background is not erased and the control has to paint its whole area itself.
  wc.hbrBackground =
      info.buttonFaceBackground ? reinterpret_cast<HBRUSH>(INT_PTR(COLOR_BTNFACE + 1)) : nullptr;
  wc.lpszClassName = name;
  return RegisterClassW(&wc) != 0;
}

// Undoes rows last..0, last first.
void UnregisterControlClasses(HMODULE hDialogModule, int last) {
  for (int row = last; row >= 0; --row) {
    WCHAR name[CONTROL_CLASS_NAME_CCH];
    UnregisterClassW(LoadControlClassName(hDialogModule, row, name, CONTROL_CLASS_NAME_CCH), hDriverModule);
  }
}

}  // namespace

const ControlClassInfo* ControlClassTable() {
  return kClasses;
}

// Returns out so that the call can stand as an argument. The fallback is cut to cchOut - 1
// characters and still terminated.
LPWSTR LoadControlClassName(HMODULE hDialogModule, int row, LPWSTR out, int cchOut) {
  if (LoadLocalizedString(hDialogModule, kClasses[row].nameStringId, out, cchOut) == 0) {
    int i = 0;
    for (LPCWSTR s = kClasses[row].fallbackName; s[i] && i + 1 < cchOut; ++i) out[i] = s[i];
    out[i] = 0;
  }
  return out;
}

BOOL RegisterControlClasses(HMODULE hDialogModule) {
  for (int row = 0; row < CONTROL_CLASS_COUNT; ++row) {
    WCHAR name[CONTROL_CLASS_NAME_CCH];
    LoadControlClassName(hDialogModule, row, name, CONTROL_CLASS_NAME_CCH);
    WNDCLASSW existing{};
    // A class that is already registered is skipped, so calling this again succeeds instead of
    // failing on a duplicate.
    if (GetClassInfoW(hDriverModule, name, &existing)) continue;
    if (!RegisterControlClass(kClasses[row], name)) {
      // Starts at the failed row itself; unregistering a class that doesn't exist merely fails.
      UnregisterControlClasses(hDialogModule, row);
      return FALSE;
    }
  }
  return TRUE;
}
