// The colour page: monochrome or one of four colour modes, the manual
// adjustments, lightness and contrast sliders with their sample picture,
// halftone, dither, black finish, and the colour sample utility.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

#define IDD_IMAGE 301
#define IDC_IMG_PREVIEW 320
#define IDC_IMG_CCM_LIST 347
#define IDC_IMG_COLOR_LIGHT 353
#define IDC_IMG_COLOR_CONTRAST 358
#define IDC_IMG_MONO_LIGHT 2610
#define IDC_IMG_MONO_CONTRAST 2614
#define IDC_IMG_SAMPLE_UTILITY 380

// Capability flags the page reads.
#define CAP_OFFICE_DOCUMENT 0x20000000

// DEVMODE offsets of the page's own fields.
#define IMG_OFF_CCM_KIND 918
#define IMG_OFF_CCM_ID 920
#define IMG_OFF_QUIBEL_TABLES 1054
#define IMG_OFF_LAST_COLOR_MODE 1728

DLLEXPORT INT_PTR CALLBACK ImageDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void RefreshColorPage(HWND hDlg, PropertySheetContext* ctx, BOOL keepSettingList);
void LoadCcmSettingLists(HWND hDlg, PropertySheetContext* ctx);

// The numbers of colour and gamma settings the lists hold, and whether the
// CCM info file has any.
struct CcmSettingCounts {
  int colors;
  int gammas;
  BOOL any;
};
CcmSettingCounts GetCcmSettingCounts();

// The kept slider values (-50..50) for the process.
struct ColorSliderValues {
  int monoLightness, monoContrast, colorLightness, colorContrast;
};
ColorSliderValues* ColorPageSliders();

// Starts the colour sample utility; FALSE (message 8910 shown) when it is
// not installed or its path does not fit.
BOOL StartColorSampleUtility(HWND hDlg, PropertySheetContext* ctx);
