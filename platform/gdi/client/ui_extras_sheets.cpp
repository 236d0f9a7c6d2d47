// GetObjectW for fonts, and printer change notifications that nothing
// signals. Weak: a fuller definition elsewhere in the platform wins.
#include "platform/ui_extras_sheets.h"

#include <cstring>

#include "client.h"

using plat::gdi::client::GdiObject;
using plat::gdi::client::ObjectOf;
using plat::gdi::client::ObjKind;

// Fonts are the single kind answered here; an unknown handle and an object of another kind fail
// alike, with a result of 0 bytes.
PLATAPI __attribute__((weak)) int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  GdiObject* o = ObjectOf(HGDIOBJ(h));
  if (!o || o->kind != ObjKind::Font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A null buffer is a size query and is tested before c, so such a caller may pass any c.
  if (!pv) return int(sizeof(LOGFONTW));
  // The cast to int keeps the comparison signed, so a negative c is refused too. Nothing is copied
  // in part.
  if (c < int(sizeof(LOGFONTW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(pv, &o->font, sizeof(LOGFONTW));
  return int(sizeof(LOGFONTW));
}

PLATAPI __attribute__((weak)) HANDLE WINAPI FindFirstPrinterChangeNotification(HANDLE hPrinter,
                                                                               DWORD fdwFilter, DWORD,
                                                                               LPVOID) {
  if (!hPrinter || !fdwFilter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // A manual-reset event, created unsignalled, gives the caller a real handle to wait on and to
  // close.
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // CreateEventW reports failure as null, while callers of this function test for
  // INVALID_HANDLE_VALUE.
  return h ? h : INVALID_HANDLE_VALUE;
}

PLATAPI __attribute__((weak)) BOOL WINAPI FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange,
                                                                            LPVOID, LPVOID* ppInfo) {
  if (!hChange || hChange == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Both outputs are optional; zero flags and a null info pointer say that nothing has changed.
  if (pdwChange) *pdwChange = 0;
  if (ppInfo) *ppInfo = nullptr;
  return TRUE;
}

PLATAPI __attribute__((weak)) BOOL WINAPI FindClosePrinterChangeNotification(HANDLE hChange) {
  if (!hChange || hChange == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(hChange);
}
