// The printing-environment dialog: the kind of documents the printer gets,
// the print-time warning and the computer's free disk and memory.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

#define IDD_ENVIRONMENT 1700
#define IDC_ENV_FREE_DISK 1712
#define IDC_ENV_FREE_MEMORY 1715
#define IDC_ENV_FREE_PAGEFILE 1718
#define IDC_ENV_GENERAL 1721
#define IDC_ENV_DTP 1722
#define IDC_ENV_WARNING 1723
#define IDC_ENV_VERDICT 1731
#define IDS_ENV_MEETS 10200
#define IDS_ENV_DISK_SHORT 10201
#define IDS_ENV_MEMORY_SHORT 10202
#define IDS_ENV_ADVICE 10204

// The machine's measures: FALSE when not measured.
BOOL GetSpoolDiskFreeMegabytes(PropertySheetContext* ctx, DWORD* megabytes);
BOOL GetFreeMemoryMegabytes(DWORD* physical, DWORD* pageFile);

INT_PTR CALLBACK EnvironmentDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void RefreshEnvironmentDialog(HWND hDlg, PropertySheetContext* ctx, BOOL fromSelection);
void UpdateEnvironmentText(HWND hDlg, PropertySheetContext* ctx, int radioId);
