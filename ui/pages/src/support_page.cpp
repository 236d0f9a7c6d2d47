// The support page: its pictures from the support module and the link to
// the model's support address.
#include "ui_pages/support_page.h"

#include "driverdata/capability_file.h"
#include "platform/shellapi.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/mem_bitmap.h"
#include "ui_pages/mem_bitmap_platform.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/pages.h"

namespace {

constexpr int kUrlCch = 522;
constexpr WORD kPaletteVersion = 0x300;

// The control's top left in the coordinates of the page's window.
POINT PlaceOf(HWND hPage, int controlId) {
  // Both rectangles are in screen coordinates, so the subtraction drops the page's own position: a
  // page at (100, 200) with the control at (130, 250) gives (30, 50).
  RECT page{}, control{};
  GetWindowRect(hPage, &page);
  GetWindowRect(GetDlgItem(hPage, controlId), &control);
  return POINT{control.left - page.left, control.top - page.top};
}

// Returns null for a picture without a colour table, and the caller then draws without a palette.
// A palette that is returned belongs to the caller.
HPALETTE PaletteOf(const ResourceDib& dib) {
  if (!dib.colors || dib.colorCount == 0) return nullptr;
  // LOGPALETTE already contains one entry, so 256 colours need room for 255 more.
  const size_t cb = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (dib.colorCount - 1);
  auto* lp = static_cast<LOGPALETTE*>(LocalAlloc(LPTR, cb));
  if (!lp) return nullptr;
  lp->palVersion = kPaletteVersion;
  lp->palNumEntries = WORD(dib.colorCount);
  for (UINT i = 0; i < dib.colorCount; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{dib.colors[i].rgbRed, dib.colors[i].rgbGreen, dib.colors[i].rgbBlue, 0};
  HPALETTE pal = CreatePalette(lp);
  // CreatePalette copies the entries, so the buffer can go at once.
  LocalFree(lp);
  return pal;
}

// Needs at least one point. LineTo leaves its end point unpainted, so the last point of the list
// stays blank; the old pen goes back in so that the caller can delete its own.
void Line(HDC hdc, HPEN pen, std::initializer_list<POINT> points) {
  HGDIOBJ old = SelectObject(hdc, pen);
  auto p = points.begin();
  MoveToEx(hdc, p->x, p->y, nullptr);
  for (++p; p != points.end(); ++p) LineTo(hdc, p->x, p->y);
  SelectObject(hdc, old);
}

// The sunken frame around a picture of w x h at (x + 2, y + 2).
void DrawFrame(HDC hdc, int x, int y, int w, int h) {
  // For x = y = 0 and a 100 x 50 picture, the picture covers columns 2 to 101 and rows 2 to 51,
  // with r = 102 and b = 52. Black runs along column 1 and row 1, shadow along column 0 and row 0,
  // and the highlight along column 103 and row 53.
  const int b = y + h + 2, r = x + w + 2;
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  Line(hdc, black, {{x + 1, b - 1}, {x + 1, y + 1}, {r, y + 1}});
  Line(hdc, shadow, {{x, b}, {x, y}, {r + 1, y}});
  Line(hdc, light, {{r + 1, y}, {r + 1, b + 1}, {x, b + 1}});
  DeleteObject(black);
  DeleteObject(shadow);
  DeleteObject(light);
}

void OpenSupportAddress(HWND hDlg, const PropertySheetContext* ctx) {
  // Starts zeroed, so if the read stores nothing the text is empty and OpenWebAddress refuses it.
  WCHAR url[kUrlCch] = {};
  ReadCapabilityText(ctx->hPrinter, ctx->pdmWorking->szModelName, u"AskZebURL", url, kUrlCch);
  OpenWebAddress(hDlg, url);
}

INT_PTR OnNotify(HWND hDlg, PropertySheetContext* ctx, const NMHDR* hdr) {
  switch (hdr->code) {
    case PSN_SETACTIVE:
      DrawSupportPicture(hDlg, ctx->hSupportModule, SUPPORT_BITMAP_PICTURE, IDC_SUPPORT_PICTURE);
      return 1;
    case PSN_HELP:
      WinHelpW(hDlg, ctx->helpFile, HELP_CONTEXT, SUPPORT_HELP_TOPIC);
      return 1;
    case PSN_RESET:
      // Cancel takes back the mark that PSN_APPLY sets; the other bits of sheetFlags stay as they
      // are.
      ctx->sheetFlags &= ~WORD(SHEET_APPLIED);
      return 0;
    case PSN_APPLY:
      ctx->sheetFlags |= SHEET_APPLIED;
      return 0;
    case PSN_KILLACTIVE:
      return 0;
    default:
      return 1;
  }
}

INT_PTR OnDrawItem(HWND hDlg, PropertySheetContext* ctx, const DRAWITEMSTRUCT* dis) {
  if (!dis) return 1;
  // The owner-draw DC has its own coordinates, so the place comes from rcItem and not from the
  // control's window.
  const POINT origin{dis->rcItem.left, dis->rcItem.top};
  if (dis->CtlID == IDC_SUPPORT_PICTURE)
    DrawSupportPicture(hDlg, ctx->hSupportModule, SUPPORT_BITMAP_PICTURE, IDC_SUPPORT_PICTURE, dis->hDC,
                       origin);
  else if (dis->CtlID == IDC_SUPPORT_PICTURE2)
    DrawTransparentBitmap(hDlg, ctx->hSupportModule, IDC_SUPPORT_PICTURE2, SUPPORT_BITMAP_TRANSPARENT,
                          dis->hDC, origin);
  return 1;
}

}  // namespace

BOOL IsWebAddress(LPCWSTR address) {
  if (!address) return FALSE;
  auto starts = [&](LPCWSTR prefix) {
    int i = 0;
    for (; prefix[i]; ++i) {
      WCHAR c = address[i];
      // Only the address is folded to lower case, so the prefixes must be written in lower case.
      // An address shorter than the prefix fails at its terminator, before anything behind it is
      // read.
      if (c >= u'A' && c <= u'Z') c = WCHAR(c - u'A' + u'a');
      if (c != prefix[i]) return false;
    }
    return address[i] != 0;
  };
  return starts(u"http://") || starts(u"https://");
}

BOOL OpenWebAddress(HWND owner, LPCWSTR address) {
  // Only the web: a settings file must not run a program or open a file.
  if (!IsWebAddress(address)) return FALSE;
  // ShellExecuteW reports success as a value above 32; smaller values are error codes.
  return INT_PTR(ShellExecuteW(owner, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

// Without a DC it borrows the page's and finds the control's place itself; with one it draws at
// origin. FALSE means that nothing was drawn.
BOOL DrawSupportPicture(HWND hPage, HMODULE hModule, UINT bitmapId, int controlId, HDC hdc, POINT origin) {
  HGLOBAL data = nullptr;
  DWORD cb = 0;
  if (!hModule || !LoadPictureResource(hModule, bitmapId, &data, &cb)) return FALSE;
  const void* bytes = LockResource(data);
  ResourceDib dib;
  if (!bytes || !ReadResourceDib(bytes, cb, &dib)) return FALSE;
  const bool own = hdc == nullptr;
  POINT at = origin;
  if (own) {
    hdc = GetDC(hPage);
    at = PlaceOf(hPage, controlId);
  }
  if (!hdc) return FALSE;
  HPALETTE pal = PaletteOf(dib);
  HPALETTE oldPal = nullptr;
  // The palette has to be selected and realized before the bits are drawn, or their colours are
  // matched against the old one.
  if (pal) {
    oldPal = SelectPalette(hdc, pal, FALSE);
    RealizePalette(hdc);
  }
  // The bits as read: behind the colour table of biClrUsed entries and
  // the bit-field masks, whatever the depth.
  SetDIBitsToDevice(hdc, at.x + 2, at.y + 2, DWORD(dib.width), DWORD(dib.height), 0, 0, 0, UINT(dib.height),
                    dib.bits, static_cast<const BITMAPINFO*>(bytes), DIB_RGB_COLORS);
  DrawFrame(hdc, at.x, at.y, int(dib.width), int(dib.height));
  // A palette must be out of the DC before it is deleted.
  if (pal) {
    SelectPalette(hdc, oldPal, FALSE);
    RealizePalette(hdc);
    DeleteObject(pal);
  }
  if (own) ReleaseDC(hPage, hdc);
  return TRUE;
}

// Takes controlId before bitmapId, the reverse of DrawSupportPicture; both are integers, so
// swapped arguments would still compile.
BOOL DrawTransparentBitmap(HWND hPage, HMODULE hModule, int controlId, UINT bitmapId, HDC hdc, POINT origin) {
  HGLOBAL data = nullptr;
  DWORD cb = 0;
  if (!hModule || !LoadPictureResource(hModule, bitmapId, &data, &cb)) return FALSE;
  PictureSource pic;
  if (!BuildPicture(LockResource(data), cb, nullptr, &pic)) return FALSE;
  const bool own = hdc == nullptr;
  POINT at = origin;
  if (own) {
    hdc = GetDC(hPage);
    at = PlaceOf(hPage, controlId);
  }
  if (!hdc) return FALSE;
  DrawPicture(hdc, pic, at.x, at.y, pic.cx, pic.cy, 0, 0, pic.cx, pic.cy, false, false);
  // Only a DC obtained here is released; one passed in stays with its caller.
  if (own) ReleaseDC(hPage, hdc);
  return TRUE;
}

INT_PTR CALLBACK SupportPageDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    PropertySheetContext* ctx = PageInitContext(lParam);
    if (!ctx) return FALSE;
    KeepContext(hDlg, ctx);
    DrawSupportPicture(hDlg, ctx->hSupportModule, SUPPORT_BITMAP_PICTURE, IDC_SUPPORT_PICTURE);
    return 0;
  }
  // Messages that arrive before WM_INITDIALOG has stored the context find null and are left to the
  // default handling.
  PropertySheetContext* ctx = ContextOf(hDlg);
  if (!ctx) return FALSE;
  switch (msg) {
    case WM_ACTIVATE:
      DrawSupportPicture(hDlg, ctx->hSupportModule, SUPPORT_BITMAP_PICTURE, IDC_SUPPORT_PICTURE);
      return 1;
    case WM_DRAWITEM:
      return OnDrawItem(hDlg, ctx, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_NOTIFY: {
      if (!lParam) return FALSE;
      INT_PTR r = OnNotify(hDlg, ctx, reinterpret_cast<const NMHDR*>(lParam));
      // The sheet takes its answer from DWLP_MSGRESULT. PSNRET_NOERROR is itself 0, so 0 is stored
      // in each case, which lets the page be activated, left and applied.
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, r == 0 ? PSNRET_NOERROR : 0);
      return r;
    }
    case WM_CHILDACTIVATE:
      if (!ctx->canModify) EnableWindow(GetDlgItem(hDlg, IDC_SUPPORT_LINK), FALSE);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_SUPPORT_LINK && HIWORD(wParam) == BN_CLICKED) OpenSupportAddress(hDlg, ctx);
      return TRUE;
    default:
      return FALSE;
  }
}
