// The overlay test page: one page of the group alone, printed through GDI
// on the working DEVMODE's printer, with two ESC bytes as its only content.
#include "ui_core/property_sheet.h"
#include "ui_pages/overlay_groups.h"

namespace {

// What the test print changes in the DEVMODE, kept to be put back.
struct SavedOverlayFields {
  WORD overlayMode;
  WORD watermarkFlags;
  DWORD ids[OVERLAY_JOB_SLOTS];
};

SavedOverlayFields SaveFields(const DriverDevmode* dm) {
  SavedOverlayFields s{GetOverlayMode(dm), GetWatermarkFlags(dm), {}};
  for (int i = 0; i < OVERLAY_JOB_SLOTS; ++i) s.ids[i] = GetOverlayGroupId(dm, i);
  return s;
}

void RestoreFields(DriverDevmode* dm, const SavedOverlayFields& s) {
  SetOverlayMode(dm, s.overlayMode);
  SetWatermarkFlags(dm, s.watermarkFlags);
  for (int i = 0; i < OVERLAY_JOB_SLOTS; ++i) SetOverlayGroupId(dm, i, s.ids[i]);
}

void SetTestFields(DriverDevmode* dm, DWORD groupId) {
  SetOverlayMode(dm, OVERLAY_MODE_TEST_PRINT);
  SetWatermarkFlags(dm, 0);
  SetOverlayGroupId(dm, 0, groupId);
  for (int i = 1; i < OVERLAY_JOB_SLOTS; ++i) SetOverlayGroupId(dm, i, 0);
}

// The page: a PASSTHROUGH of the 16-bit count 2 and two ESC bytes.
BOOL PrintTestPage(HDC hdc) {
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = u"Overlay Test Print";
  if (StartDocW(hdc, &doc) <= 0) return FALSE;
  if (StartPage(hdc) <= 0) {
    AbortDoc(hdc);
    return FALSE;
  }
  static constexpr char kEscapes[4] = {2, 0, 0x1B, 0x1B};
  ExtEscape(hdc, PASSTHROUGH, sizeof kEscapes, kEscapes, 0, nullptr);
  EndPage(hdc);
  EndDoc(hdc);
  return TRUE;
}

}  // namespace

BOOL OverlayTestPrint(PropertySheetContext* ctx, DWORD groupId) {
  DriverDevmode* dm = ctx->pdmWorking;
  SavedOverlayFields saved = SaveFields(dm);
  SetTestFields(dm, groupId);
  BOOL printed = FALSE;
  WCHAR model[DEVMODE_MODEL_CCH + 1] = {};
  lstrcpynW(model, dm->szModelName, DEVMODE_MODEL_CCH + 1);
  WCHAR device[CCHDEVICENAME + 1] = {};
  lstrcpynW(device, dm->dm.dmDeviceName, CCHDEVICENAME + 1);
  if (HDC hdc = CreateDCW(model, device, nullptr, &dm->dm)) {
    printed = PrintTestPage(hdc);
    DeleteDC(hdc);
  }
  RestoreFields(dm, saved);
  return printed;
}
