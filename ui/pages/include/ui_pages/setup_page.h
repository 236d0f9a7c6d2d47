// The setup page (template 100): paper, source, media, layout mode,
// duplex, monochrome and the saved driver settings, with the printer
// picture, the layout preview and the support link.
#pragma once

#include "driverdata/devmode.h"
#include "platform/windows.h"
#include "ui_pages/devmode_fields.h"

struct PropertySheetContext;

#define IDD_SETUP_PAGE 100
#define IDC_SETUP_DEFAULTS 20
#define IDC_SETUP_RESET_ALL 21
#define IDC_COVER_LABEL 33
#define IDC_SETUP_LOGO 60
#define IDC_SETUP_LINK 70
#define IDC_PAPER_OPTIONS_BUTTON 117
#define IDC_LAYOUT_LIST 121
#define IDC_LAYOUT_BUTTON 122
#define IDC_DUPLEX_LABEL 130
#define IDC_DUPLEX_LIST 131
#define IDC_DUPLEX_PICTURE 132
#define IDC_MONOCHROME 160
#define IDC_FINISHING_LIST 245
#define IDC_SETUP_ABOUT 442
#define IDC_BINDING_LIST 730

// Layout list item data: 0 normal, 1 booklet, 2 poster, 3-8 N-up choices 1-6.
#define LAYOUT_ITEM_BOOKLET 1
#define LAYOUT_ITEM_POSTER 2
#define LAYOUT_ITEM_FIRST_NUP 3

#define IDS_LAYOUT_FIRST 4600
#define IDS_DUPLEX_FIRST 4700
#define IDS_FINISHING_FIRST 5400
#define IDS_COVER_LABEL 4400
#define IDS_NO_SPOOLING_LAYOUT 4117
#define IDS_WARNING_CAPTION_TEXT 3801

// Binding edge codes: 0x10 + 1..4 (left, top, right, bottom).
#define BINDING_LEFT 17
#define BINDING_TOP 18
#define BINDING_RIGHT 19
#define BINDING_BOTTOM 20

// Pages, rows and columns of an N-up choice 0..6 (any other: one page).
struct NupGrid {
  LONG pages, rows, columns;
};
NupGrid NupGridOf(int choice);
// Custom (256) or user paper wider than long, or paper 69.
BOOL IsWidePaper(const DriverDevmode* dm);
// Writes the N-up choice's grid (rows and columns swapped for a wide paper).
void SetNupGrid(DriverDevmode* dm, int choice);
// After a paper change: 2, 6 and 8 pages follow the paper's shape.
void ReshapeNupGrid(DriverDevmode* dm);
// After a duplex or paper change: a binding edge that the duplex turns
// away from is moved to the edge it binds.
void AdjustBindingForDuplex(DriverDevmode* dm);
// The option code of the printer picture: the fitted option trays, plus 8
// for the second manual-feed outline.
int SourcePictureCode(const DriverDevmode* dm);
// String id of a cover source's name.
UINT CoverSourceStringId(const PropertySheetContext* ctx, int sourceId);
// The cover label ("Cover : <source>"), empty without cover printing.
void FormatCoverLabel(const PropertySheetContext* ctx, LPWSTR out, int cch);
// Staple/punch list 245; returns the position selected.
int FillFinishingList(HWND hDlg, const PropertySheetContext* ctx);
// Layout list 121; returns the position selected.
int FillLayoutList(HWND hDlg, const PropertySheetContext* ctx);
// Duplex list 131; returns the position selected.
int FillDuplexList(HWND hDlg, const PropertySheetContext* ctx);
// FALSE (after the warning box) for a printer that prints directly or takes
// raw data only: no booklet or poster there.
BOOL ConfirmSpoolingLayout(HWND hDlg, const PropertySheetContext* ctx);
// The conflict check of a change on the setup page: trigger and new value
// into conflictCode, then the working DEVMODE's combination with the given
// paper id, source, media, duplex and layout.
int CheckSetupChange(HWND hDlg, PropertySheetContext* ctx, int trigger, int value, int paperId, int sourceId,
                     int mediaId, int duplex, int layout);

// Marks the saved setting as changed from a page or dialog, with or
// without the saved-setting list (entry 1, "user settings", either way).
void MarkSettingChanged(HWND hDlg, PropertySheetContext* ctx);

void RefreshSetupPage(HWND hDlg, PropertySheetContext* ctx, BOOL keepSettingList);
