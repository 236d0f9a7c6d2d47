// Font substitution: which printer font the printer uses for a TrueType
// face, kept per machine in one of three settings-file sections and held
// while a sheet is open in the context's font-substitution list.
#pragma once

#include <cstddef>

#include "platform/windows.h"

struct PropertySheetContext;

#define FONT_FACE_CCH 32
#define FONT_SUBST_KEYS_MAX 93
#define FONT_SUBST_NO_DEVICE_FONT (-1)

struct FontSubstRow {
  WCHAR faceName[FONT_FACE_CCH];
  LONG deviceFont;  // index in the device font table, -1 for none
};
static_assert(sizeof(FontSubstRow) == 68);

// The section strings of the DLL's own string table.
#define IDS_FONT_SUBST_SECTION_JAPAN 2041
#define IDS_FONT_SUBST_SECTION_HEISEI 2042
#define IDS_FONT_SUBST_SECTION_OTHER 2043

// Device font flags and types the dialog reads.
#define DEVICE_FONT_PROPORTIONAL 0x100
#define DEVICE_FONT_SUBSTITUTES 0x800
#define DEVICE_FONT_TYPE_HIGH_CHARSET 12
#define CAP_HEISEI_FONT 0x80

// The section of the model's capability flags; returns out.
LPWSTR FontSubstSectionName(const PropertySheetContext* ctx, LPWSTR out, int cchOut);

// 0 when loaded; 0 with the list untouched without a device font table; 1
// when memory runs out (the rows read so far stay).
int LoadFontSubstitutionTable(PropertySheetContext* ctx);
// Rewrites the section from the list; nothing without a device font table
// (the section was never read, so it is not replaced).
BOOL SaveFontSubstitutionTable(PropertySheetContext* ctx);

// List helpers over exact face names. FindFontSubstRow copies the row out.
BOOL FindFontSubstRow(PropertySheetContext* ctx, LPCWSTR face, FontSubstRow* out);
BOOL AddFontSubstRow(PropertySheetContext* ctx, LPCWSTR face, LONG deviceFont);
BOOL SetFontSubstDeviceFont(PropertySheetContext* ctx, LPCWSTR face, LONG deviceFont);
BOOL RemoveFontSubstRow(PropertySheetContext* ctx, LPCWSTR face);

// The first printer font taking part in substitution with that name: which
// 1 gives its proportional bit (0 or 1), which 2 gives 1 for type 12; 0
// when there is none.
int DeviceFontAttribute(const PropertySheetContext* ctx, LPCWSTR name, int which);
// Index of the first substituting printer font of that name, else -1.
LONG FindSubstitutingDeviceFont(const PropertySheetContext* ctx, LPCWSTR name);
// TRUE when a substituting printer font's model row names the face.
BOOL IsModelDefaultFace(const PropertySheetContext* ctx, LPCWSTR face);
// Position of a printer font in the dialog's list: 1 + the substituting
// fonts before it; 0 for -1 or an index that is no substituting font.
int DeviceFontListPosition(const PropertySheetContext* ctx, LONG deviceFont);

// The printer font choice of the dialog for the working face: the row is
// set, kept at -1 for a model default, removed, or added. noneChosen: the
// entry that stands for no printer font.
void ApplyDeviceFontChoice(PropertySheetContext* ctx, LPCWSTR face, BOOL noneChosen, LPCWSTR deviceFontName);

// Font enumeration callbacks.
int CALLBACK AddTrueTypeFontNameProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType,
                                     LPARAM listBox);
int CALLBACK IsVariablePitchFontProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM);
int CALLBACK IsHighCharsetFontProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM);
int CALLBACK MatchFullNameFontProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM name);
// Enumerates one face with a callback; the value of its last call.
int EnumOneFace(HDC hdc, LPCWSTR face, FONTENUMPROCW proc, LPARAM lParam);

// The dialog (template 1600).
#define FONT_DIALOG_TEMPLATE 1600
DLLEXPORT INT_PTR CALLBACK FontDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void InitFontDialog(HWND hDlg, PropertySheetContext* ctx, BOOL skipSavedCombo);
void AddSameNameSubstitutions(HWND hDlg, PropertySheetContext* ctx);
