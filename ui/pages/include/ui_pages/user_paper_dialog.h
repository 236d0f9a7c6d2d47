// User-defined papers and custom sizes: the custom size dialog (templates
// 1900 and 1901), the user paper dialog (template 2000) with its edit
// list, and the custom N-up grid dialog.
#pragma once

#include "driverdata/user_papers.h"
#include "platform/windows.h"

struct PropertySheetContext;

// Templates.
#define IDD_CUSTOM_SIZE 1900
#define IDD_CUSTOM_SIZE_KIND 1901
#define IDD_USER_PAPER 2000
#define IDD_POS_CUSTOM 2770

// Custom size dialog controls.
#define IDC_FS_WIDTH_LABEL 1910
#define IDC_FS_WIDTH 1911
#define IDC_FS_LENGTH_LABEL 1912
#define IDC_FS_LENGTH 1913
#define IDC_FS_LIMITS 1920  // four statics: max length, min length, max width, min width
#define IDC_FS_UNIT_GROUP 1930
#define IDC_FS_MM 1931
#define IDC_FS_INCH 1932
#define IDC_FS_KIND_GROUP 1940
#define IDC_FS_KIND_0 1941
#define IDC_FS_KIND_1 1942
#define IDC_FS_DEFAULT 1950

// User paper dialog controls.
#define IDC_UP_LIST 2010
#define IDC_UP_NAME_LABEL 2011
#define IDC_UP_NAME 2012
#define IDC_UP_WIDTH_LABEL 2013
#define IDC_UP_WIDTH 2014
#define IDC_UP_LENGTH_LABEL 2015
#define IDC_UP_LENGTH 2016
#define IDC_UP_LIMITS 2020
#define IDC_UP_UNIT_GROUP 2030
#define IDC_UP_MM 2031
#define IDC_UP_INCH 2032
#define IDC_UP_ENVELOPE_GROUP 2040
#define IDC_UP_ENVELOPE_0 2041
#define IDC_UP_ENVELOPE_1 2042
#define IDC_UP_ADD 2050
#define IDC_UP_CHANGE 2051
#define IDC_UP_DELETE 2052
#define IDC_UP_LIMITS_LABEL 2741

// Custom N-up grid dialog controls.
#define IDC_POS_ROWS 2778
#define IDC_POS_ROWS_SPIN 2779
#define IDC_POS_COLUMNS 2781
#define IDC_POS_COLUMNS_SPIN 2782
#define IDC_POS_PORTRAIT_ORDER 2785
#define IDC_POS_LANDSCAPE_ORDER 2787

// Messages.
#define IDS_CUSTOM_SIZE_CAPTION 2202
#define IDS_USER_PAPER_CAPTION 2204
#define IDS_LENGTH_BELOW_WIDTH 1904
#define IDS_WIDTH_OUT_OF_RANGE 1905
#define IDS_LENGTH_OUT_OF_RANGE 1906
#define IDS_COMMA_IN_NAME 1907
#define IDS_NAME_IN_USE 1908
#define IDS_NO_ROOM_FOR_PAPER 1916
#define IDS_CONFIRM_DELETE 3800
#define IDS_CONFIRM_DELETE_CAPTION 3801
#define IDS_UNIT_MM 2902
#define IDS_UNIT_INCH 2903
#define IDS_NUP_ORDER_FIRST 7400

#define USER_PAPER_LIST_MAX 32
#define USER_PAPER_NAME_MAX 37
#define PAPER_EDIT_LIST_START 32
#define PAPER_EDIT_LIST_STEP 16

// ValidateUserPaper fields.
#define UPV_NAME 0x1
#define UPV_WIDTH 0x2
#define UPV_LENGTH 0x4
#define UPV_NO_LENGTH_TEST 0x400

// UpdatePaperEditList actions.
#define PEL_STORE 1
#define PEL_ADD 2
#define PEL_DROP 3

// The parameter of DialogDm_FreeSize.
struct CustomSizeRecord {
  SHORT width;  // tenths of a millimetre
  SHORT length;
  SHORT kind;  // 0 or 1
  SHORT unit;  // 0 millimetres, 1 inches
  PropertySheetContext* ctx;
};

// The edit list block: this header, then capacity records.
struct PaperEditListHeader {
  INT capacity;
  INT used;
  INT count;
};
static_assert(sizeof(PaperEditListHeader) == 12);
// The deleted-ids and result blocks: a count, then the ids.
struct PaperIdListHeader {
  INT count;
  INT ids[1];
};

// The parameter of DialogDm_UdefPaper: the sheet, and on OK the three
// blocks the caller writes the settings file from and frees (NULL after
// Cancel, when the dialog has freed them itself).
struct UserPaperDialogParam {
  PropertySheetContext* ctx;
  HGLOBAL hEditList;
  HGLOBAL hDeletedIds;
  HGLOBAL hResultList;
};

// 0.1 mm to 0.01 inch and back.
inline int TenthMmToHundredthInch(int c) {
  return (c * 100 + 127) / 254;
}
inline int HundredthInchToTenthMm(int c) {
  return (c * 2540 + 500) / 1000;
}

struct SizeLimitRecord;
// The sheet's custom-size limits (the finisher ones when one is installed).
const SizeLimitRecord* SheetSizeLimits(const PropertySheetContext* ctx);
// A size in 0.1 mm as the unit's text: millimetres with one decimal,
// inches with two.
void FormatSizeText(LPWSTR out, int cchOut, int tenthMm, int unit);
// The number in an edit with the unit's decimals (0 for an unreadable text);
// cch characters are read.
int ReadScaledEdit(HWND hDlg, int id, int digits, int cch);
// A warning box of a string of the sheet's string module, no caption.
void ShowSheetMessage(HWND hDlg, const PropertySheetContext* ctx, UINT stringId);

// Writes the limits into the four statics from firstId in the unit's form.
void ShowCustomSizeLimits(HWND hDlg, int firstId, int unit, const PropertySheetContext* ctx);

// Edit list of the user paper dialog. *phList is made on first use; the
// result is the record's id, 0 when nothing was stored.
int UpdatePaperEditList(HGLOBAL* phList, int action, const UserPaperRecord* record);
// 0 and the record when the list holds the id, else -1.
int FindEditedPaper(HGLOBAL hList, UserPaperRecord* out, int id);

struct UserPaperDialog;
// Reads and checks the dialog's fields into the record: 0 valid, 1 name,
// 2 width, 3 length, 4 length below width (each with its message).
int ValidateUserPaper(HWND hDlg, UserPaperRecord* record, UINT fields, UserPaperDialog* state);

DLLEXPORT INT_PTR CALLBACK DialogDm_FreeSize(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
DLLEXPORT INT_PTR CALLBACK DialogDm_UdefPaper(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
DLLEXPORT INT_PTR CALLBACK DialogDm_POSCustom(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
