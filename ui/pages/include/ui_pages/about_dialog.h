// The about dialog: driver version, model, data-file versions and notice.
#pragma once

#include "platform/windows.h"

#define IDD_ABOUT 1800
#define IDC_ABOUT_LOGO 1810
#define IDC_ABOUT_MODEL 1811
#define IDC_ABOUT_VERSION 1812
#define IDC_ABOUT_NOTICE 1813
#define IDC_ABOUT_DATA_FILES 1814

DLLEXPORT INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
