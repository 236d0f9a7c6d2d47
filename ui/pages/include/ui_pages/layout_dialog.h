// The layout dialog (template 700) for N-up, booklet and poster printing,
// and the poster dialog (template 800) it opens.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

#define IDD_LAYOUT 700
#define IDD_POSTER 800

// Layout dialog controls.
#define IDC_NUP_LIST 721
#define IDC_BORDER_LABEL 722
#define IDC_BORDER_LIST 723
#define IDC_ORDER_PORTRAIT_LABEL 725
#define IDC_ORDER_LANDSCAPE_LABEL 726
#define IDC_ORDER_PORTRAIT 727
#define IDC_ORDER_LANDSCAPE 728
#define IDC_NUP_BINDING_LABEL 729
#define IDC_SIGNATURE_LIST 742
#define IDC_BOOKLET_2UP 744
#define IDC_BOOKLET_RIGHT_TO_LEFT 745
#define IDC_BOOKLET_BINDING 746
#define IDC_BOOKLET_BIT0 2746
#define IDC_BOOKLET_BIT4 2747
#define IDC_MARGIN_EDIT 750
#define IDC_MARGIN_SPIN 751
#define IDC_MARGIN_UNIT 752
#define IDC_POSTER_LIST 761
#define IDC_POSTER_CUSTOM 762
#define IDC_REGISTRATION_MARKS 763
#define IDC_MARK_COLOR 764
#define IDC_OVERLAP 765
#define IDC_OVERLAP_EDIT 766
#define IDC_OVERLAP_SPIN 767
#define IDC_OVERLAP_UNIT 768

// Poster dialog controls.
#define IDC_POSTER_AUTO 811
#define IDC_POSTER_COLUMNS 822
#define IDC_POSTER_ROWS 824

#define IDS_NUMBER_ERROR 3804
#define IDS_FIELD_MARGIN 4302
#define IDS_FIELD_OVERLAP 4316
#define MARGIN_MAX 300
#define OVERLAP_MAX 200

INT_PTR CALLBACK LayoutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PosterDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void RefreshLayoutDialog(HWND hDlg, PropertySheetContext* ctx);
void RefreshPosterDialog(HWND hDlg, PropertySheetContext* ctx);
// FALSE when the printer cannot spool booklets (direct, raw only, and on the
// far-east code pages a remote printer).
BOOL PrinterSpoolsBooklets(const PropertySheetContext* ctx);
// The "Number Error" box: field name string, lowest and highest with the
// given decimals.
void ShowNumberError(const PropertySheetContext* ctx, HWND hDlg, UINT fieldNameId, int lowest, int highest,
                     int decimals);
// One step of the margin or overlap up-down: the value in the shown unit
// (0.1 mm, or 0.01 inch with U.S. measure), its bounds, and the scroll code
// and position; returns the new value (the old one for other codes).
int StepWrappedValue(int value, int lowest, int highest, int code, int position);
