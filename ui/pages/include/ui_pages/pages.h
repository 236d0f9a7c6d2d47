// The property pages' dialog procedures and the lists a sheet loads.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

DLLEXPORT INT_PTR CALLBACK SetupDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
DLLEXPORT INT_PTR CALLBACK JobOptionDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
DLLEXPORT INT_PTR CALLBACK ImageDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
DLLEXPORT INT_PTR CALLBACK DeviceOptionDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SupportPageDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// The sheet's lists: 0 when loaded, 1 when the sheet must not open.
int LoadWatermarkList(PropertySheetContext* ctx);
int LoadDefinedOverlayList(PropertySheetContext* ctx);
int LoadFontSubstitutionTable(PropertySheetContext* ctx);
