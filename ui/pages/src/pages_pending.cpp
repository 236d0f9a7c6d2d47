// Stand-ins for the pages, the sheet's list loaders and the custom
// controls that arrive with their own work; the real definitions replace
// these. The pages keep the sheet's context and answer the sheet's
// notifications; the controls keep the state-block rules of their class.
#include "ui_core/property_sheet.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/pages.h"

namespace {

// A page that changes nothing: keeps its context, lets the sheet apply and
// reset.
INT_PTR PendingPage(HWND hDlg, UINT msg, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      KeepContext(hDlg, PageInitContext(lParam));
      return TRUE;
    case WM_NOTIFY: {
      auto* ctx = ContextOf(hDlg);
      auto* n = reinterpret_cast<NMHDR*>(lParam);
      if (!ctx || !n) return FALSE;
      if (n->code == PSN_APPLY) {
        ctx->sheetFlags |= SHEET_APPLIED;
        ApplyPropertySheet(ctx, TRUE);
      } else if (n->code == PSN_RESET) {
        ctx->sheetFlags &= ~SHEET_APPLIED;
      }
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
      return TRUE;
    }
  }
  return FALSE;
}

// Layout and watermark previews hold their block from WM_CREATE to
// WM_DESTROY; the bitmap and region controls from WM_NCCREATE to
// WM_NCDESTROY.
LRESULT PendingControl(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool fromNcCreate) {
  switch (msg) {
    case WM_NCCREATE:
      if (fromNcCreate && !CreateControlState(hwnd, sizeof(LONG))) return FALSE;
      break;
    case WM_CREATE:
      if (!fromNcCreate && !CreateControlState(hwnd, sizeof(LONG))) {
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        return 1;
      }
      return 0;
    case WM_DESTROY:
      if (!fromNcCreate) DestroyControlState(hwnd);
      return 0;
    case WM_NCDESTROY:
      if (fromNcCreate) DestroyControlState(hwnd);
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

__attribute__((weak)) INT_PTR CALLBACK SetupDlgProc(HWND h, UINT m, WPARAM, LPARAM l) {
  return PendingPage(h, m, l);
}
__attribute__((weak)) INT_PTR CALLBACK JobOptionDlgProc(HWND h, UINT m, WPARAM, LPARAM l) {
  return PendingPage(h, m, l);
}
__attribute__((weak)) INT_PTR CALLBACK ImageDlgProc(HWND h, UINT m, WPARAM, LPARAM l) {
  return PendingPage(h, m, l);
}
__attribute__((weak)) INT_PTR CALLBACK DeviceOptionDlgProc(HWND h, UINT m, WPARAM, LPARAM l) {
  return PendingPage(h, m, l);
}
__attribute__((weak)) INT_PTR CALLBACK SupportPageDlgProc(HWND h, UINT m, WPARAM, LPARAM l) {
  return PendingPage(h, m, l);
}

__attribute__((weak)) int LoadWatermarkList(PropertySheetContext*) {
  return 0;
}
__attribute__((weak)) int LoadDefinedOverlayList(PropertySheetContext*) {
  return 0;
}
__attribute__((weak)) int LoadFontSubstitutionTable(PropertySheetContext*) {
  return 0;
}

__attribute__((weak)) LRESULT CALLBACK MemBmpWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return PendingControl(h, m, w, l, true);
}
__attribute__((weak)) LRESULT CALLBACK RgnSelectWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return PendingControl(h, m, w, l, true);
}
__attribute__((weak)) LRESULT CALLBACK WatermarkProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return PendingControl(h, m, w, l, false);
}
__attribute__((weak)) LRESULT CALLBACK LayoutPreviewProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return PendingControl(h, m, w, l, false);
}
