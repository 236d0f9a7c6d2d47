// Colour and font pickers, scripted by tests in the headless manager.
#pragma once

#include "platform/gdi_structs.h"
#include "platform/winuser.h"

typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// rgbResult is the initial colour when CC_RGBINIT is set, and the chosen one on success.
// lpCustColors points to 16 colours owned by the caller, which the dialog may update.
typedef struct tagCHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
} CHOOSECOLORW, *LPCHOOSECOLORW;
static_assert(sizeof(CHOOSECOLORW) == PlatLayout(36, 72));

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

typedef struct tagCHOOSEFONTW {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LPLOGFONTW lpLogFont;
  // In tenths of a point: 120 is 12 points.
  INT iPointSize;
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  HINSTANCE hInstance;
  LPWSTR lpszStyle;
  WORD nFontType;
  // Fills the two bytes after nFontType so that nSizeMin starts on a 4-byte boundary.
  WORD ___MISSING_ALIGNMENT__;
  INT nSizeMin;
  INT nSizeMax;
} CHOOSEFONTW, *LPCHOOSEFONTW;
static_assert(sizeof(CHOOSEFONTW) == PlatLayout(60, 104));

#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004L
#define CF_INITTOLOGFONTSTRUCT 0x00000040L
#define CF_EFFECTS 0x00000100L
// nSizeMin and nSizeMax count only with this flag.
#define CF_LIMITSIZE 0x00002000L
#define CF_NOVERTFONTS 0x01000000L

PLATAPI BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc);
PLATAPI BOOL WINAPI ChooseFontW(LPCHOOSEFONTW lpcf);
// FALSE from a picker can mean either cancel or failure; zero here means the user cancelled.
PLATAPI DWORD WINAPI CommDlgExtendedError(void);
