// The overlay dialogs: the job's choice of overlay groups with a test page
// (template 1300), and the definition of the machine's groups (1400).
#pragma once

#include "platform/windows.h"
#include "ui_pages/overlay_groups.h"

struct PropertySheetContext;

#define OVERLAY_DIALOG_TEMPLATE 1300
#define OVERLAY_GROUP_DIALOG_TEMPLATE 1400

// What the definition dialog is opened with: the sheet's context and the
// group it starts with (id 0: none).
struct OverlayGroupDialogArgs {
  PropertySheetContext* ctx;
  OverlayGroup* work;
};

DLLEXPORT INT_PTR CALLBACK OverlayDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK OverlayGroupDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// All groups in list order, or the job's groups in slot order.
void FillOverlayListView(HWND hDlg, PropertySheetContext* ctx, int control, BOOL all);
void AddOverlayColumns(HWND hDlg, PropertySheetContext* ctx, int control);
// The group of the list view's selected row; FALSE when none is selected.
BOOL CopySelectedOverlayGroup(HWND hDlg, PropertySheetContext* ctx, int control, OverlayGroup* work);
// Group ids of a list view's selected rows, in row order; returns the count.
int SelectedOverlayIds(HWND hDlg, int control, DWORD* ids, int maxIds);
