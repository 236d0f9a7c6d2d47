// Process-wide state of the printer interface DLL, set up at process attach.
#pragma once

#include "platform/windows.h"

// String ids of the DLL's own string table.
#define IDS_WATERMARK_SECTION 2038
#define IDS_SETTINGS_FILE 2102
#define IDS_USER_PAPER_SECTION 2103
#define IDS_KEY_NUM_DEFINE 2105
#define IDS_KEY_PAPER_ENTRY 2106
#define IDS_KEY_PAPER_FORMAT 2107
#define IDS_KEY_UPDATE_NO 2112

// Room for the id list of the settings file's user papers.
#define USER_PAPER_ENTRY_CCH 2048

typedef void* HTHEME;
typedef HTHEME(WINAPI* PFN_OPENTHEMEDATA)(HWND hwnd, LPCWSTR pszClassList);
typedef HRESULT(WINAPI* PFN_CLOSETHEMEDATA)(HTHEME hTheme);
typedef HRESULT(WINAPI* PFN_DRAWTHEMEBACKGROUND)(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                                 const RECT* pRect, const RECT* pClipRect);
typedef HRESULT(WINAPI* PFN_GETTHEMEBACKGROUNDCONTENTRECT)(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                                           const RECT* pBoundingRect, RECT* pContentRect);
typedef HRESULT(WINAPI* PFN_DRAWTHEMETEXT)(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText,
                                           int cchText, DWORD dwTextFlags, DWORD dwTextFlags2, const RECT* pRect);
typedef HRESULT(WINAPI* PFN_DRAWTHEMEEDGE)(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pDestRect,
                                           UINT uEdge, UINT uFlags, RECT* pContentRect);
typedef BOOL(WINAPI* PFN_TRACKMOUSEEVENT)(void* lpEventTrack);

struct ThemeFunctionTable {
  PFN_OPENTHEMEDATA pfnOpenThemeData;
  PFN_CLOSETHEMEDATA pfnCloseThemeData;
  PFN_DRAWTHEMEBACKGROUND pfnDrawThemeBackground;
  PFN_GETTHEMEBACKGROUNDCONTENTRECT pfnGetThemeBackgroundContentRect;
  PFN_DRAWTHEMETEXT pfnDrawThemeText;
  PFN_DRAWTHEMEEDGE pfnDrawThemeEdge;
};

// The DLL's only lock: model data, the user paper list while it is rebuilt
// or read, the resource module slots, job records and the job-start colour
// set-up.
extern CRITICAL_SECTION DriverLock;
extern HINSTANCE hDriverModule;
extern HMODULE g_hStringModule;
extern HMODULE g_hDialogModule;
extern HMODULE g_hSupportModule;
extern OSVERSIONINFOW g_OsVersion;
extern WCHAR SettingsFilePath[MAX_PATH];
extern WCHAR UserPaperSection[20];
extern HGLOBAL UserPaperList;
extern ThemeFunctionTable ThemeFunctions;
extern int themesAvailable;
extern PFN_TRACKMOUSEEVENT pfnTrackMouseEvent;

// The DLL entry point (process attach and detach).
DLLEXPORT BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

// Rebuilds the user paper list when the settings file's UpdateNo changed.
void ReloadUserPaperList();
// Builds UserPaperList from the settings file (caller holds DriverLock).
void BuildUserPaperList();
// Locks the list for reading: enters DriverLock, so no reload frees the
// block meanwhile. NULL (and nothing held) when there is no list.
const BYTE* LockUserPaperList(DWORD* pcbBlock);
void UnlockUserPaperList();

// Key names of the user-paper section from the DLL's own strings.
void LoadUserPaperKeyNames();
// IDS_KEY_NUM_DEFINE, IDS_KEY_PAPER_ENTRY, IDS_KEY_PAPER_FORMAT or IDS_KEY_UPDATE_NO.
LPCWSTR UserPaperKeyName(int id);

// Reads the decimal digits at the start of text; returns how many.
int ParseDecimalDigits(LPCWSTR text, int* value);

// Binds the theme and mouse-tracking entry points by name (process attach)
// and frees their libraries (process detach).
void BindThemeFunctions();
void UnbindThemeFunctions();

// Registers this DLL with the driver data library.
void RegisterDriverDataHost();
