// The state of one document or device property sheet, and the sheet entry
// points the common property sheet calls.
#pragma once

#include "driverdata/device_fonts.h"
#include "driverdata/devmode.h"
#include "driverdata/model_record.h"
#include "platform/windows.h"
#include "ui_pages/handle_list.h"
#include "ui_pages/watermark_records.h"

// fMode bits of DOCUMENTPROPERTYHEADER.
#ifndef DM_UPDATE
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#endif
#ifndef DM_NOPERMISSION
#define DM_NOPERMISSION 0x20
#endif

// sheetFlags bits.
#define SHEET_APPLIED 0x0001
#define SHEET_DEVICE 0x8000
// The sheet's result when the caller's DEVMODE could not be written.
#define SHEET_RESULT_FAILED (-1)

// Pages and their strings.
#define SHEET_TEMPLATE_SETUP 100
#define SHEET_TEMPLATE_JOB_OPTIONS 200
#define SHEET_TEMPLATE_IMAGE 301
#define SHEET_TEMPLATE_DEVICE 400
#define SHEET_TEMPLATE_SUPPORT 800
#define IDS_PAGE_SETUP 2014
#define IDS_PAGE_JOB_OPTIONS 2015
#define IDS_PAGE_IMAGE 2004
#define IDS_PAGE_DEVICE 2013
#define SUPPORT_PAGE_ICON 1102
#define DOCUMENT_SHEET_ICON 13
#define DEVICE_SHEET_ICON 64082

#define SHEET_PRINTER_NAME_CCH 64
#define SHEET_ICON_SLOTS 24
#define SHEET_MEDIA_INDEX_MAX 32

// The capability flag of models with resident device fonts.
#define CAPS_RESIDENT_FONT 0x2

struct PropertySheetContext {
  DriverDevmode* pdmWorking;
  void* pPrivate;
  HandleList* watermarkList;
  HINSTANCE hDriverModule;
  HMODULE hStringModule;
  HMODULE hDialogModule;
  WORD sheetFlags;
  ModelCapabilityRecord modelCaps;
  WORD mediaFilterFlags;
  INT* pMediaIndexList;
  SHORT mediaIndexCount;
  INT mediaIndexSelected;
  BOOL canModify;
  DeviceFontTable* pDeviceFontTable;
  HandleList* fontSubstList;
  HandleList* overlayList;
  HFONT hDialogFont;
  DWORD measureSystem;
  DWORD conflictBits1;
  DWORD conflictBits2;
  DWORD conflictCode;
  HANDLE hPrinter;
  BYTE privateBackup[200];
  SHORT layoutBackup[6];
  SHORT paperOptionsBackup[7];
  SHORT overlayBackup;
  SHORT advancedBackup[4];
  SHORT environmentBackup[2];
  WCHAR printerNameW[256];
  char printerNameA[512];
  struct {
    WORD flags;
    SHORT value1;
    SHORT value2;
    LONG value3;
  } advancedState;
  SHORT paperBackup[6];
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  DEVMODEW* pdmOut;
  WORD fMode;
  DWORD isValid;
  WCHAR printerName[SHEET_PRINTER_NAME_CCH];
  DriverDevmode devmodeDefault;
  DriverDevmode devmodeInitial;
  DriverDevmode devmodeWorking;
  HandleList watermarkListHeader;
  HandleList fontSubstListHeader;
  HandleList overlayListHeader;
  INT mediaIndexList[SHEET_MEDIA_INDEX_MAX];
  DEVMODEW* pdmIn;
  // Behind the fields above: state that would otherwise be shared by every
  // sheet of the process.
  HGLOBAL hContext;                   // the block itself
  HMODULE hSupportModule;             // the support page's module
  HICON hSupportIcon;                 // its tab icon
  WCHAR helpFile[MAX_PATH];           // the sheet's help file
  HICON iconCache[SHEET_ICON_SLOTS];  // icons the pages show
  WCHAR pageTitles[4][128];           // tab titles, alive as long as the pages
  WatermarkElement watermarkWork;     // the watermark the dialogs show and edit
  BOOL copyOutFailed;                 // the last copy to pdmOut failed
};

// Allocates a zeroed context block, locked for the sheet's life; NULL on
// failure.
PropertySheetContext* AllocPropertySheetContext();
void FreePropertySheetContext(PropertySheetContext* ctx);
// 1 done; -1 without a valid context, or when the copy to pdmOut failed
// (pdmOut untouched, the sheet's result a failure).
int ApplyPropertySheet(PropertySheetContext* ctx, BOOL saveWorking);

DLLEXPORT LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);
DLLEXPORT LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);
LONG GetDocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info,
                               const SHORT* stamp);

UINT CALLBACK DocumentPageCallback(HWND hwnd, UINT msg, PROPSHEETPAGEW* ppsp);
UINT CALLBACK DevicePageCallback(HWND hwnd, UINT msg, PROPSHEETPAGEW* ppsp);

// The public part up to the smaller dmSize; the private part only from a
// source of dmSize 220 with at least 664 private bytes, at most 1640.
void CopyDevmodeChecked(DriverDevmode* dst, const DEVMODEW* src);
// The caller's DEVMODE, or NULL when it is too short to declare its own
// sizes: such a DEVMODE carries nothing and is taken as none.
const DEVMODEW* ReadableCallerDevmode(const DEVMODEW* pdm);
// CopyDevmodeOut into the caller's buffer, staged so that the buffer is
// written only when the copy succeeds; FALSE (buffer untouched) otherwise.
BOOL CopyDevmodeToCaller(const DriverDevmode* pdm, const DEVMODEW* pdmRef, DEVMODEW* pdmOut);
// At most n - 1 characters, always terminated within n; NULL (destination
// untouched) for a NULL source.
LPWSTR CopyBoundedText(LPWSTR dst, LPCWSTR src, size_t n);

// Thread start of the old systems' wait for the printer's change after the
// device sheet closed.
struct PrinterChangeWaitStart {
  PropertySheetContext* ctx;
  HANDLE nameTaken;  // signalled once the printer name is copied
};
DWORD WINAPI PrinterChangeWaitThread(LPVOID start);

// Set-up steps shared by both sheets.
// The string and dialog modules and the help file of the working DEVMODE's
// model.
void LoadSheetResourceModules(PropertySheetContext* ctx);
// Adds one page; FALSE when it could not be made or added.
BOOL AddSheetPage(PropertySheetContext* ctx, WORD templateId, DLGPROC proc, UINT titleId, DWORD flags,
                  LPFNPSPCALLBACKW callback);
// The support page of models whose capability file names a support module.
void AddSupportPage(PropertySheetContext* ctx);

// Steps owned by the printer events, the colour-correction records and the
// option detection; pending stand-ins answer until they are built.
void InstallDcsLoaderService(HANDLE hPrinter);
void DetectInstalledOptions(HANDLE hPrinter, DriverDevmode* pdm);
// Reads the colour-correction records of the working DEVMODE (kind 1: the
// model's CCM data file; 3: the capability file's CCM INI).
void LoadColorCorrectionRecords(PropertySheetContext* ctx, int kind);
