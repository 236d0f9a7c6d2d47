// Helpers every page and dialog of the sheets shares: the sheet's change
// notice, combo boxes and control texts from the string module, the
// sheet's font, the icon cache, edit guards, context help, the link font,
// and the layout preview and summary texts fed from the working DEVMODE.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

// Control ids of the preview and the two summary texts.
#define IDC_LAYOUT_PREVIEW 30
#define IDC_PAPER_SIZE_TEXT 31
#define IDC_SETTINGS_SUMMARY 32
// Poster direction radio buttons of the layout dialogs.
#define IDC_POSTER_DIRECTION_1 812
#define IDC_POSTER_DIRECTION_2 813

// Messages of the layout preview control.
#define LPVM_SETPAPERSIZE 0x1117
#define LPVM_SETORIENTATION 0x1118
#define LPVM_SETBORDER 0x1119
#define LPVM_SETMAXPAPERSIZE 0x111A
#define LPVM_SETCUSTOMNUP 0x111B
#define LPVM_REFRESH 0x111C
#define LPVM_SETPAPERKIND 0x111D
#define LPVM_SETDUPLEX 0x111E
#define LPVM_SETBINDING 0x111F
#define LPVM_SETOUTPUTSIZE 0x1120
#define LPVM_SETLAYOUTTYPE 0x1121
#define LPVM_SETFINISHING 0x1122
#define LPVM_SETPOSTERTILES 0x1126
#define LPVM_SETPOSTERBIT2 0x1128
#define LPVM_SETPOSTERBIT3 0x1129
#define LPVM_SETOVERLAPWIDTH 0x112A
#define LPVM_SETPOSTERMODE 0x112B
#define LPVM_SETLAYOUTBIT1 0x112C
#define LPVM_SETLAYOUTBIT5 0x112D
#define LPVM_SETPICTUREMODULE 0x112E
#define LPVM_SETCOLOR 0x112F
#define LPVM_SETSIGNATURE 0x1130

// Summary parts.
#define SUMMARY_PAPER 0x1
#define SUMMARY_QUALITY 0x2
#define SUMMARY_COLOR 0x4
#define SUMMARY_CCH 768

// GuardCharacterEdit modes that refuse one more character.
#define GUARD_NO_QUOTE 4
#define GUARD_NO_COMMA 8
#define GUARD_SAVED_CCH 64

struct ControlTextEntry {
  INT controlId;  // -1 ends the table
  INT stringId;
};
struct HelpTableEntry {
  DWORD controlId;  // 0 ends the table
  DWORD contextId;
};

void NotifySheetChanged(HWND page);
// The sheet context a page or dialog keeps in DWLP_USER.
PropertySheetContext* ContextOf(HWND hDlg);
void KeepContext(HWND hDlg, PropertySheetContext* ctx);
// The context a property page's WM_INITDIALOG brings (its PROPSHEETPAGEW's
// lParam), or nullptr.
PropertySheetContext* PageInitContext(LPARAM lParam);
void FillComboFromStringIds(HWND hDlg, int comboId, UINT firstId, UINT lastId, const INT* values, INT select,
                            HMODULE hStringModule);
int FillComboFromStrings(HWND hDlg, const PropertySheetContext* ctx, int comboId, int count, UINT firstId,
                         INT selected);
void SetDialogTextsFromTable(HWND hDlg, const ControlTextEntry* table, HMODULE hStringModule);
void SetDialogFont(HWND hwnd, HFONT font);

// The sheet's icon cache (in its context, so sheets on two threads never
// share one). The icon of a slot is loaded once; NULL for a bad slot.
HICON LoadCachedIcon(PropertySheetContext* ctx, int slot, HINSTANCE module, LPCWSTR iconName);
void DestroyIconCache(PropertySheetContext* ctx);

BOOL IsSheetUpright(const PropertySheetContext* ctx);
// The preview's binding edge 1..4 for an N-up edge code 17..20 (else 0).
int BindingEdgeOfCode(const PropertySheetContext* ctx, int code);
void UpdatePagePreview(HWND hDlg, PropertySheetContext* ctx);
// The paper text of control 31; withScale FALSE leaves the scale out. The
// text goes to out as well when given (cchOut characters).
void FormatPaperSizeText(const PropertySheetContext* ctx, BOOL withScale, LPWSTR out, int cchOut);
void UpdatePaperSizeText(HWND hDlg, PropertySheetContext* ctx);
void FormatSettingsSummary(const PropertySheetContext* ctx, UINT parts, LPWSTR out, int cchOut);
void UpdateSettingsSummary(HWND hDlg, PropertySheetContext* ctx, UINT parts);

UINT GuardNumericEdit(HWND hDlg, UINT notification, int controlId, int defaultValue, int minimum, int maximum,
                      LPWSTR savedText, BOOL isSigned);
UINT GuardCharacterEdit(HWND hDlg, UINT notification, int controlId, LPCWSTR defaultText, WCHAR lowest,
                        WCHAR highest, int maxLength, LPWSTR savedText, int savedCapacity, int mode);

// The help file's popup for a control of a page or dialog whose user data
// holds the sheet's context.
HWND ShowContextHelpPopup(HWND control, const HelpTableEntry* table);
// WM_HELP (the control under the pointer) and WM_CONTEXTMENU (the clicked
// control) answered with that popup; TRUE for both.
INT_PTR AnswerHelpMessage(UINT msg, WPARAM wParam, LPARAM lParam, const HelpTableEntry* table);
HFONT CreateLinkFont(HWND hwnd);
int ReadNewLogoCapability(HANDLE hPrinter, LPCWSTR modelName);
