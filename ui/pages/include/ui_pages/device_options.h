// The device options page: installed trays, feeder, duplex unit, hard disk,
// job spooling and finisher, the printer's picture, and the options the
// network option-detection library reports.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

#define IDD_DEVICE_OPTIONS 400
#define IDC_TRAY_LABEL 411
#define IDC_TRAY_EDIT 412
#define IDC_TRAY_SPIN 413
#define IDC_DUPLEX_UNIT 414
#define IDC_HARD_DISK 415
#define IDC_JOB_SPOOL 416
#define IDC_FINISHER 417
#define IDC_PRINTER_PICTURE 420
#define IDC_NETWORK_LABEL 430
#define IDC_NETWORK_LIST 431
#define IDC_NETWORK_READ 432
#define IDC_ENVIRONMENT 440
#define IDC_FONT_SUBSTITUTION 441
#define IDC_ABOUT 442
#define IDC_ONE_TRAY_OPTION 2749
#define IDC_ONE_TRAY_FEEDER 2750
#define IDC_LOGO 60

// Model capability bits the page reads.
#define CAP_OPTION_TRAY 0x04000000
#define CAP_OPERATION_PANEL 0x08000000

// Module table id and default name of the network option library.
#define MODULE_TOLBRIX_FILE 21
#define TOLBRIX_DEFAULT_FILE u"QXLANVEX.DLL"

// The tray-count range of a model.
struct TrayCountRange {
  int row;  // -1: the model has none
  int minimum;
  int maximum;
};
TrayCountRange TrayCountRangeOf(WORD modelId);

// Bitmap id of the dialog module's picture of the configured printer.
int DeviceBitmapId(const PropertySheetContext* ctx, int trayCount);
void InitDeviceOptionControls(HWND hDlg, PropertySheetContext* ctx, BOOL fromSelection);
// List view 431 from the data file's section.
void FillInstalledOptionsList(HWND hDlg, PropertySheetContext* ctx, LPCWSTR section, LPCWSTR dataFile);
// The next tray count after a typed value: with a finisher that allows only
// some counts, a refused count moves on in the direction of the change.
int NextAllowedTrayCount(int value, int oldCount, WORD finisherWord, const TrayCountRange& range);
// Applies an "Installed" mask of the option library to the working DEVMODE
// with the consequences the check boxes have.
void ApplyInstalledMask(HWND hDlg, PropertySheetContext* ctx, DWORD installed, const TrayCountRange& range);

// The page's option library (loaded once for the process).
HMODULE LoadNetworkOptionLibrary(const PropertySheetContext* ctx);
