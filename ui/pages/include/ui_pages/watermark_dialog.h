// The watermark list dialog and its editor: choosing, creating, changing
// and deleting watermarks, the preview they feed, and the colour chooser's
// custom colours.
#pragma once

#include "platform/windows.h"
#include "ui_pages/watermark_records.h"

struct PropertySheetContext;

#define IDD_WATERMARK_LIST 901
#define IDD_WATERMARK_EDIT 1000
#define IDC_WMK_LIST 911
#define IDC_WMK_PREVIEW 912
#define IDC_WMK_NEW 913
#define IDC_WMK_DELETE 914
#define IDC_WMK_EDIT 915
#define IDC_WMK_FIRST_PAGE 916
#define IDC_WMK_TEXT 1011
#define IDC_WMK_SIZE 1013
#define IDC_WMK_SIZE_SLIDER 1014
#define IDC_WMK_ANGLE 1016
#define IDC_WMK_ANGLE_SLIDER 1017
#define IDC_WMK_FONT 1018
#define IDC_WMK_COLOR 1019
#define IDC_WMK_BASE_POS 1031
#define IDC_WMK_OFFSET_X 1034
#define IDC_WMK_OFFSET_Y 1037
#define IDC_WMK_SAVE_STATE 2715
#define IDC_WMK_CENTRED 2719
#define IDC_WMK_OFFSET 2720
#define IDC_WMK_X_SLIDER 2721
#define IDC_WMK_Y_SLIDER 2722

#define WATERMARK_CUSTOM_COLORS 16

DLLEXPORT INT_PTR CALLBACK WatermarkDlg(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WatermarkEditDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

void SelectWatermark(HWND hDlg, PropertySheetContext* ctx, BOOL notified);
void FillWatermarkList(HWND hDlg, PropertySheetContext* ctx);
void RefreshWatermarkDialog(HWND hDlg, PropertySheetContext* ctx, BOOL skipSavedSettings);
void ShowWatermarkRecord(HWND hDlg, WatermarkRecord* record);
void ReadWatermarkControls(HWND hDlg, WatermarkRecord* record);
void FeedWatermarkPreview(HWND hDlg, PropertySheetContext* ctx, const WatermarkRecord* record);
void ShowJobInfoPreviewText(HWND hDlg, PropertySheetContext* ctx, const WatermarkRecord* record);

// The chooser's custom colours, kept for the process.
COLORREF* WatermarkCustomColors();
// A custom colour's value "R,G,B": three decimal numbers, each taken modulo
// 256; characters other than digits and commas are passed over.
COLORREF ParseCustomColorValue(LPCWSTR text);
void LoadCustomColors();
void SaveCustomColors();
LOGFONTW WatermarkLogFont(HWND hDlg, const WatermarkRecord* record);
