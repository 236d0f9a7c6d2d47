// What the watermark dialogs keep for the process (one list dialog and one
// editor at a time), and the record controls both dialogs handle alike.
#pragma once

#include "platform/windows.h"
#include "ui_pages/watermark_records.h"

struct PropertySheetContext;

struct WatermarkDialogState {
  PropertySheetContext* ctx;
  BOOL listEdited;
  BOOL editorEdited;
  BOOL refreshing;
  WORD optionAtStart;  // bit 1 of watermarkFlags when the list opened
  WCHAR keyAtStart[WATERMARK_KEY_CCH];
  int lastSize, lastAngle, lastX, lastY;
  WCHAR savedText[WATERMARK_TEXT_CCH];
  WCHAR savedNumber[64];
};
WatermarkDialogState* WatermarkDialogs();

namespace wmkdlg {

// The list element at a list box index (FALSE when there is none).
BOOL RecordAt(const PropertySheetContext* ctx, int index, WatermarkRecord* out);
// Slider ranges, edit limits and spinner ranges of a dialog.
void PrepareRecordControls(HWND hDlg);
// Commands and scrolls on the record's controls; TRUE when handled. The
// record is the context's watermarkWork; edited names the flag a change
// sets (listEdited or editorEdited).
BOOL OnRecordCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code, BOOL* edited);
BOOL OnRecordScroll(HWND hDlg, PropertySheetContext* ctx, HWND control, WPARAM wParam, BOOL* edited);
void EnableControl(HWND hDlg, int id, BOOL on);

}  // namespace wmkdlg

struct ControlTextEntry;
struct HelpTableEntry;
// The control texts of both dialogs and their help topics.
const ControlTextEntry* WatermarkControlTexts();
const HelpTableEntry* WatermarkListHelp();
const HelpTableEntry* WatermarkEditorHelp();
// TRUE when the model defines a job-information watermark (UDJobInfo).
BOOL WatermarkModelHasJobInfo(const PropertySheetContext* ctx);
