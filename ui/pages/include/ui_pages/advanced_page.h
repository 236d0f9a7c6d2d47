// The advanced dialog of the job options page: rendering switches kept in
// working copies until OK, density, thinning and toner saving.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

#define IDD_ADVANCED 1201
#define IDC_ADV_THIN_OUT 1211
#define IDC_ADV_DENSITY_ON 1236
#define IDC_ADV_DENSITY 1237
#define IDC_ADV_TONER_SAVE 2575
#define IDC_ADV_THIN_OUT_TEXT 2703
#define IDC_ADV_LEVEL 2791
#define IDC_ADV_HIDDEN_SWITCH 2794

// Offsets of the DEVMODE fields the dialog owns.
#define ADV_OFF_DETAIL_FLAGS 1064
#define ADV_OFF_BLACK_FINISH_FLAGS 1066
#define ADV_OFF_ADVANCED_LEVEL 1068
#define ADV_OFF_OVERPRINT 1070
#define ADV_OFF_PR_DENSITY 456
#define ADV_OFF_THIN_OUT 1060

DLLEXPORT INT_PTR CALLBACK AdvancedDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void RefreshAdvancedDialog(HWND hDlg, PropertySheetContext* ctx);

// The table positions of a value (the default position when it is not in
// the table) and the value of a position, kept within the table.
int ThinOutPosition(int value);
int ThinOutAt(int position);
int DensityPosition(int magnitude);
int DensityAt(int position);
int TonerSaveAt(int position);
