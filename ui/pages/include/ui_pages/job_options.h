// The job options page: orientation, quality, copies and scaling, job
// type, output bin and finishing, toner saving, super colour and the font
// mode, and the dialogs it opens.
#pragma once

#include <cstddef>

#include "platform/windows.h"

struct PropertySheetContext;

#define IDD_JOB_OPTIONS 200

// Controls the tests and other pages name.
#define IDC_JOB_QUALITY_PICTURE 211
#define IDC_JOB_COPIES 227
#define IDC_JOB_COPIES_SPIN 228
#define IDC_JOB_COLLATE 229
#define IDC_JOB_PORTRAIT 231
#define IDC_JOB_LANDSCAPE 232
#define IDC_JOB_ORIENTATION_PICTURE 235
#define IDC_JOB_OUTPUT_BIN 242
#define IDC_JOB_FINISHING 245
#define IDC_JOB_SCALE 252
#define IDC_JOB_SCALE_SPIN 253
#define IDC_JOB_NO_SCALING 254
#define IDC_JOB_JOB_INFO 264

// DEVMODE offsets the page reads and writes beyond the shared ones.
enum JobOptionsOffset : size_t {
  JO_PRINT_MODE_SEED = 424,
  JO_ORIENTATION_CODE = 442,
  JO_HBR_EFFECTIVE = 446,
  JO_HBR_MODE = 466,
  JO_TONER_SAVE = 470,
  JO_LAND_DIRECTION = 808,
  JO_TURN_FLAGS = 810,
  JO_NO_SCALING = 812,
  JO_PRINT_MODE = 814,
  JO_FONT_MODE = 818,
  JO_BINDING_POSITION = 890,
  JO_BAND_AREA_NUP = 892,
  JO_COLOR_ENABLED = 902,
  JO_IGNORE_AP_SCALE = 926,
  JO_JOB_TYPE = 930,
  JO_OUTPUT_BIN = 932,
  JO_DEVICE_OPTION = 934,
  JO_UI_QUALITY = 936,
  JO_JOB_TYPE_OPTION = 1028,
  JO_COLLATE = 1056,
  JO_PORT_DIRECT = 1062,
  JO_FINISHING = 1072,
  JO_COLOR_DENSITY = 1714,
  JO_SUPER_COLOR = 1716,
  JO_BLANK_SKIP = 1718,
};

DLLEXPORT INT_PTR CALLBACK JobOptionDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void RefreshJobOptionPage(HWND hDlg, PropertySheetContext* ctx);
// [Capability] <model> names the model's section; its "SuperColor" (0 when
// absent).
int ReadSuperColorCapability(HANDLE hPrinter, LPCWSTR modelName);

// The quality radio of a quality index for a model showing n radios.
int QualityRadioOf(int qualityCount, int quality);
// The quality index of a radio (0 for another control).
int QualityOfRadio(int radioId);
// The number of the model's quality entries that are not -1.
int CountModelQualities(const SHORT qualityType[4]);
// The quality index the page shows for a DEVMODE's quality fields.
int ShownQualityIndex(const PropertySheetContext* ctx);
// hbrModeEffective: the HBR mode, doubled in print mode 1 at 1200 dpi.
int EffectiveHbrMode(const PropertySheetContext* ctx);
// PSN_KILLACTIVE: copies and scale from their edits; FALSE (focus on the
// edit, message shown) when one is out of range.
BOOL ValidateCopiesAndScale(HWND hDlg, PropertySheetContext* ctx);
// The up-down of copies or scale: the edit's next value (wrapping).
int StepSpinValue(int value, int code, int position, int lowest, int highest);
