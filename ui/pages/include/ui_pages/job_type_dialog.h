// The job type dialog: the name and PIN of a held job, asked from the job
// options page (template 1100) and at print time (template 1101).
#pragma once

#include "platform/windows.h"

#define IDD_JOB_TYPE 1100
#define IDD_JOB_TYPE_PRINT 1101

// Its parameter is the PropertySheetContext whose working DEVMODE receives
// the entries; ends with IDOK or IDCANCEL.
INT_PTR CALLBACK JobTypeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
