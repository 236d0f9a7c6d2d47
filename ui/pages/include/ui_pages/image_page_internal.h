// Steps of the colour page its refresh, its commands and its sliders share.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

namespace imagepage {

void ShowItem(HWND hDlg, int id, bool on);
void EnableItem(HWND hDlg, int id, bool on);
bool HasCapability(const PropertySheetContext* ctx, DWORD flag);
bool IsMkk(const PropertySheetContext* ctx);
int QualityDpi(const PropertySheetContext* ctx);
// Picture 320: the sample adjusted by lightness and contrast.
void SetPreview(HWND hDlg, const PropertySheetContext* ctx, int lightness, int contrast, int bitmap);
// The colour values (5 darker for the brighter adjustment in manual mode).
void ShowColorPreview(HWND hDlg, const PropertySheetContext* ctx);
// 20 in automatic mode with the office-document density on, else 0.
int AutomaticLightness(const PropertySheetContext* ctx);
void ShowColorGroups(HWND hDlg, const PropertySheetContext* ctx, bool manual);
void ShowMonochromeGroup(HWND hDlg, bool on);
void ShowMonochromeLayout(HWND hDlg, const PropertySheetContext* ctx);
void EnableAdjustmentLists(HWND hDlg, const PropertySheetContext* ctx);
void OnSliderScroll(HWND hDlg, PropertySheetContext* ctx, HWND slider, WPARAM wParam);
void OnSliderEdit(HWND hDlg, PropertySheetContext* ctx, int editId, UINT code);
// A slider's new value (-50..50) as the user moved it.
void TakeSliderValue(HWND hDlg, PropertySheetContext* ctx, int sliderId, int value, bool fromScroll);

}  // namespace imagepage
