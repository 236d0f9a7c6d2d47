// The setup page's controls from the working DEVMODE: lists, printer
// picture, duplex, monochrome, link, cover label and the N-up and binding
// rules they share with the page's handlers.
#include "driverdata/capability_file.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"
#include "driverdata/spooler_info.h"
#include "driverdata/user_papers.h"
#include "platform/commctrl.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/binding_list.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/mem_bitmap.h"
#include "ui_pages/paper_lists.h"
#include "ui_pages/region_select.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_conflict.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/settings_changed.h"
#include "ui_pages/setup_page.h"

using settings::GetI16;
using settings::SetI16;

namespace {

constexpr int kTextCch = 128;
constexpr int kLinkCch = 522;
constexpr WORD kFeederFitted = 0x100;
constexpr int kFinisherBit1 = 0x2;
constexpr int kFinisherBit2 = 0x4;

// Missing controls are skipped, so the refresh can run on a template that lacks some of them.
void Enable(HWND hDlg, int id, BOOL on) {
  if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, on);
}
void Show(HWND hDlg, int id, BOOL on) {
  if (HWND h = GetDlgItem(hDlg, id)) ShowWindow(h, on ? SW_SHOW : SW_HIDE);
}

void AddItem(HWND hDlg, int id, LPCWSTR text, LPARAM data) {
  // The returned position is used because a sorted list may not append the item. A negative result
  // is an error, and then there is no item to attach data to.
  LRESULT item = SendDlgItemMessageW(hDlg, id, CB_ADDSTRING, 0, LPARAM(text));
  if (item >= 0) SendDlgItemMessageW(hDlg, id, CB_SETITEMDATA, WPARAM(item), data);
}

void AddStringItem(HWND hDlg, int id, const PropertySheetContext* ctx, UINT stringId, LPARAM data) {
  WCHAR text[kTextCch] = {};
  LoadLocalizedString(ctx->hStringModule, stringId, text, kTextCch);
  AddItem(hDlg, id, text, data);
}

// The position whose item data is value, else -1.
int FindData(HWND hDlg, int id, LPARAM value) {
  // A failed count is negative, so the loop doesn't run and the answer is -1. With equal values
  // the first position wins.
  LRESULT n = SendDlgItemMessageW(hDlg, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i)
    if (SendDlgItemMessageW(hDlg, id, CB_GETITEMDATA, WPARAM(i), 0) == value) return int(i);
  return -1;
}

void Select(HWND hDlg, int id, int pos) {
  SendDlgItemMessageW(hDlg, id, CB_SETCURSEL, WPARAM(pos), 0);
}

void SetNupRowsColumns(DriverDevmode* dm, LONG rows, LONG columns) {
  // The assignment is crossed on purpose, as the offsets show. Callers pass rows first and should
  // not write the two fields themselves, except where both are equal.
  dm->dwNupColumns = rows;  // offset 228 holds the rows
  dm->dwNupRows = columns;  // offset 232 the columns
}

// Step 1: the saved-setting list and the selection the settings still match.
void RefreshSavedSettings(HWND hDlg, PropertySheetContext* ctx) {
  // The list is filled first, then the stored settings of a selected entry are read, and only then
  // are the current settings compared with it.
  FillSavedSettingCombo(hDlg, ctx);
  DriverDevmode* dm = ctx->pdmWorking;
  // Indexes 0 and 1 have no stored entry to read from the settings file.
  if (GetI16(dm, OFF_SAVED_SETTING_INDEX) > 1) {
    if (ModelRecord* record = FindModelRecord(dm->szModelName)) ReadStoredSettingFile(ctx, record);
  }
  // Index 1 is the value MarkSettingChanged writes for changed settings, so it needs no
  // comparison.
  if (GetI16(dm, OFF_SAVED_SETTING_INDEX) != 1 && SettingsDifferFromSelection(ctx))
    MarkSavedSettingModified(hDlg, ctx);
}

void RefreshSourcePicture(HWND hDlg, PropertySheetContext* ctx) {
  BuildSourceRegions(hDlg, SourcePictureCode(ctx->pdmWorking), ctx);
  // The highlight follows the list's current selection, so the source list must be filled and
  // selected before this runs.
  LRESULT pos = SendDlgItemMessageW(hDlg, IDC_SOURCE_LIST, CB_GETCURSEL, 0, 0);
  SendDlgItemMessageW(hDlg, IDC_SOURCE_REGIONS, RSM_SETSELECTION, WPARAM(pos < 0 ? 0 : pos), 0);
}

// Step 8: the duplex group.
void RefreshDuplexGroup(HWND hDlg, PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  // Visibility and enabling are separate: the model's capability and the layout mode decide
  // whether the group shows, and the device option decides whether it can be used. Modes 1 and 2
  // hide it.
  const BOOL shown = (ctx->modelCaps.dwCapabilities & CAP_DUPLEX) && dm->UDdwFinishingMode != 1 &&
                     dm->UDdwFinishingMode != 2;
  const BOOL enabled = (dm->DeviceOption & DEVOPT_DUPLEX) != 0;
  for (int id : {IDC_DUPLEX_LABEL, IDC_DUPLEX_LIST, IDC_DUPLEX_PICTURE}) {
    Show(hDlg, id, shown);
    Enable(hDlg, id, enabled);
  }
  Select(hDlg, IDC_DUPLEX_LIST, FillDuplexList(hDlg, ctx));
  // An unset duplex value counts as 1, so the picture is 120 and not 119.
  const int duplex = dm->dm.dmDuplex == 0 ? 1 : dm->dm.dmDuplex;
  SendDlgItemMessageW(hDlg, IDC_DUPLEX_PICTURE, MBM_SETBITMAP, WPARAM(ctx->hDialogModule),
                      LPARAM(119 + duplex));
}

void RefreshMonochrome(HWND hDlg, const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  const BOOL shown = dm->UDMonoStupDlg != 0;
  Show(hDlg, IDC_MONOCHROME, shown);
  Enable(hDlg, IDC_MONOCHROME, shown);
  // The tick means monochrome, so it is the reverse of the colour mode: 0 is ticked.
  if (shown) CheckDlgButton(hDlg, IDC_MONOCHROME, dm->wColorMode == 0 ? BST_CHECKED : BST_UNCHECKED);
}

// Step 11: the link text and the logo.
void RefreshLink(HWND hDlg, const PropertySheetContext* ctx) {
  LPCWSTR model = ctx->pdmWorking->szModelName;
  WCHAR name[kLinkCch] = {}, url[kLinkCch] = {};
  ReadCapabilityText(ctx->hPrinter, model, u"TabLinkName", name, kLinkCch);
  ReadCapabilityText(ctx->hPrinter, model, u"TabURL", url, kLinkCch);
  // A name without an address, or the reverse, hides and disables the link. The logo below is
  // shown in either case.
  const BOOL link = name[0] && url[0];
  if (link) SetDlgItemTextW(hDlg, IDC_SETUP_LINK, name);
  Show(hDlg, IDC_SETUP_LINK, link);
  Enable(hDlg, IDC_SETUP_LINK, link);
  Show(hDlg, IDC_SETUP_LOGO, TRUE);
  SendDlgItemMessageW(hDlg, IDC_SETUP_LOGO, MBM_SETVALUE, 1, 0);
  const int logo = ReadNewLogoCapability(ctx->hPrinter, model) == 1 ? 331 : 330;
  SendDlgItemMessageW(hDlg, IDC_SETUP_LOGO, MBM_SETBITMAP, WPARAM(ctx->hDialogModule), LPARAM(logo));
}

}  // namespace

// Takes the choice number and not the page count: choice 3 is 6 pages in a 2 by 3 grid. Numbers
// outside 0 to 6 give the single page.
NupGrid NupGridOf(int choice) {
  static const NupGrid kGrids[7] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3},
                                    {8, 2, 4}, {9, 3, 3}, {16, 4, 4}};
  return choice >= 0 && choice <= 6 ? kGrids[choice] : kGrids[0];
}

BOOL IsWidePaper(const DriverDevmode* dm) {
  const int paper = dm->dm.dmPaperSize;
  // This id counts as wide without looking at the stored size. Of the others, only PAPER_ID_CUSTOM
  // and user papers are measured, and a square sheet is not wide.
  if (paper == 69) return TRUE;
  return (paper == PAPER_ID_CUSTOM || paper >= USER_PAPER_FIRST_ID) &&
         dm->dm.dmPaperWidth > dm->dm.dmPaperLength;
}

void SetNupGrid(DriverDevmode* dm, int choice) {
  const NupGrid g = NupGridOf(choice);
  dm->dwNupPages = g.pages;
  // Wide paper swaps the two sides of the grid while the page count stays: choice 3 changes from 2
  // by 3 to 3 by 2.
  if (IsWidePaper(dm))
    SetNupRowsColumns(dm, g.columns, g.rows);
  else
    SetNupRowsColumns(dm, g.rows, g.columns);
}

void ReshapeNupGrid(DriverDevmode* dm) {
  const LONG k = dm->UDmultipage;
  // Only the 2, 6 and 8 page grids have unequal sides. The 4, 9 and 16 page grids look the same
  // after a swap, so a paper change leaves them alone.
  if (k == 1 || k == 3 || k == 4) SetNupGrid(dm, int(k));
}

void AdjustBindingForDuplex(DriverDevmode* dm) {
  const int duplex = dm->dm.dmDuplex;
  // One-sided printing puts no limit on the binding edge, so the stored edges stay.
  if (duplex != DMDUP_VERTICAL && duplex != DMDUP_HORIZONTAL) return;
  const bool wide = IsWidePaper(dm) != FALSE;
  // Long edge binds left on upright paper, top on wide paper; short edge
  // the other way round.
  const bool bindTop = (duplex == DMDUP_HORIZONTAL) != wide;
  auto remap = [&](SHORT v) -> SHORT {
    // Edges on the wrong axis go to top or left, so right also becomes top. Values already on the
    // right axis, and values that are none of the four edges, pass through.
    if (bindTop && (v == BINDING_LEFT || v == BINDING_RIGHT)) return BINDING_TOP;
    if (!bindTop && (v == BINDING_TOP || v == BINDING_BOTTOM)) return BINDING_LEFT;
    return v;
  };
  dm->wBandArea = remap(dm->wBandArea);
  // The N-up copy is corrected too; otherwise TakeBindingOfLayout would bring the old edge back at
  // the next layout change.
  dm->UDBandArea_Nup = remap(dm->UDBandArea_Nup);
}

int SourcePictureCode(const DriverDevmode* dm) {
  int code = dm->SourceOption & 0xFF;
  const int source = dm->dm.dmDefaultSource;
  // Bit 8 joins the low byte only for these sources and only without the fitted flag: options 0x03
  // with manual feed give 0x0B.
  if (!(dm->SourceOption & kFeederFitted) && (source == DMBIN_MANUAL || source == 257)) code |= 8;
  return code;
}

// Kept apart from the summary's source mapping because the results differ: 4 and 258 share 2108
// with 257 here, and unlisted ids give 2112.
UINT CoverSourceStringId(const PropertySheetContext* ctx, int sourceId) {
  switch (sourceId) {
    case 1:
      return (ctx->modelCaps.dwCapabilities & CAP_DUPLEX) ? 206 : 2103;
    case 4:
    case 257:
    case 258:
      return 2108;
    case 259:
      return 2104;
    case 260:
      return 2107;
    case 261:
      return 2110;
    case 262:
      return 2111;
    default:
      if (sourceId >= 512 && sourceId <= 519) return UINT(9800 + sourceId - 512);
      return 2112;
  }
}

void FormatCoverLabel(const PropertySheetContext* ctx, LPWSTR out, int cch) {
  if (cch <= 0) return;
  // The terminator is written before the cover test, so a caller gets an empty label when no cover
  // is printed.
  out[0] = 0;
  const DriverDevmode* dm = ctx->pdmWorking;
  if (!dm->UDCoverPrint) return;
  WCHAR head[kTextCch] = {}, name[kTextCch] = {};
  LoadLocalizedString(ctx->hStringModule, IDS_COVER_LABEL, head, kTextCch);
  LoadLocalizedString(ctx->hStringModule, CoverSourceStringId(ctx, dm->wCoverSource), name, kTextCch);
  int n = 0;
  for (LPCWSTR part : {LPCWSTR(head), LPCWSTR(u" : "), LPCWSTR(name)})
    for (LPCWSTR p = part; *p && n + 1 < cch; ++p) out[n++] = *p;
  out[n] = 0;
}

int FillFinishingList(HWND hDlg, const PropertySheetContext* ctx) {
  if (!GetDlgItem(hDlg, IDC_FINISHING_LIST)) return 0;
  const WORD finisher = WORD(ctx->modelCaps.wFinisherType);
  DWORD b = 0x10000, a = 0x20000;
  // The second bit is tested first and wins when both are set. Item data then becomes 0, 1,
  // 0x1000001, 0x1000000 and 0x2000000, in list order.
  if (finisher & kFinisherBit2) {
    b = 0x1000000;
    a = 0x2000000;
  } else if (finisher & kFinisherBit1) {
    b = 0x100000;
    a = 0x200000;
  }
  const DWORD data[5] = {0, 1, b | 1, b, a};
  SendDlgItemMessageW(hDlg, IDC_FINISHING_LIST, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 5; ++i)
    AddStringItem(hDlg, IDC_FINISHING_LIST, ctx, IDS_FINISHING_FIRST + i, LPARAM(data[i]));
  int pos = FindData(hDlg, IDC_FINISHING_LIST, LPARAM(ctx->pdmWorking->dwFinishing));
  // An unmatched value shows the first item but leaves dwFinishing as it was.
  if (pos < 0) pos = 0;
  Select(hDlg, IDC_FINISHING_LIST, pos);
  return pos;
}

int FillLayoutList(HWND hDlg, const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  SendDlgItemMessageW(hDlg, IDC_LAYOUT_LIST, CB_RESETCONTENT, 0, 0);
  for (int e = 0; e <= 8; ++e) {
    // Without duplex the booklet item is left out, which is why item data and not the position
    // identifies a layout.
    if (e == LAYOUT_ITEM_BOOKLET && !(dm->DeviceOption & DEVOPT_DUPLEX)) continue;
    AddStringItem(hDlg, IDC_LAYOUT_LIST, ctx, UINT(IDS_LAYOUT_FIRST + e), e);
  }
  // By item data: without the booklet item the N-up items sit one lower.
  LONG want = dm->UDdwFinishingMode;
  // Mode 0 covers both the plain layout and N-up, so UDmultipage tells them apart: choice 3 looks
  // for item data 5.
  if (want == 0 && dm->UDmultipage != 0) want = dm->UDmultipage + 2;
  int pos = FindData(hDlg, IDC_LAYOUT_LIST, want);
  if (pos < 0) pos = 0;
  Select(hDlg, IDC_LAYOUT_LIST, pos);
  return pos;
}

int FillDuplexList(HWND hDlg, const PropertySheetContext* ctx) {
  const DWORD punch = ctx->pdmWorking->dwFinishing;
  const bool left = (punch & PUNCH_LEFT_GROUP) != 0;
  const bool top = (punch & PUNCH_TOP_GROUP) != 0;
  SendDlgItemMessageW(hDlg, IDC_DUPLEX_LIST, CB_RESETCONTENT, 0, 0);
  for (int j = 1; j <= 3; ++j) {
    // A left punch removes the short-edge mode and a top punch the long-edge mode. When both
    // groups are set the left one decides, so at least two modes remain.
    if (j == DMDUP_HORIZONTAL && left) continue;
    if (j == DMDUP_VERTICAL && top && !left) continue;
    AddStringItem(hDlg, IDC_DUPLEX_LIST, ctx, UINT(IDS_DUPLEX_FIRST + j - 1), j);
  }
  int pos = FindData(hDlg, IDC_DUPLEX_LIST, ctx->pdmWorking->dm.dmDuplex);
  // Only returns the position; unlike the layout and finishing lists, the selection is left to the
  // caller.
  return pos < 0 ? 0 : pos;
}

BOOL ConfirmSpoolingLayout(HWND hDlg, const PropertySheetContext* ctx) {
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(ctx->hPrinter));
  // When the printer can't be queried the layout is allowed and not blocked.
  if (!info) return TRUE;
  const bool direct = (info->Attributes & (PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_RAW_ONLY)) != 0;
  // The block is freed before the message box, since the one fact needed from it has already been
  // taken.
  GlobalFree(info);
  if (!direct) return TRUE;
  WCHAR text[256] = {}, caption[kTextCch] = {};
  LoadLocalizedString(ctx->hStringModule, IDS_NO_SPOOLING_LAYOUT, text, 256);
  LoadLocalizedString(ctx->hStringModule, IDS_WARNING_CAPTION_TEXT, caption, kTextCch);
  MessageBoxW(hDlg, text, caption, MB_ICONWARNING);
  return FALSE;
}

int CheckSetupChange(HWND hDlg, PropertySheetContext* ctx, int trigger, int value, int paperId, int sourceId,
                     int mediaId, int duplex, int layout) {
  const DriverDevmode* dm = ctx->pdmWorking;
  // Stored in the context before the check is called, so the code for this trigger and value is in
  // place when it runs.
  ctx->conflictCode = MakeConflictCode(trigger, value);
  // The check works with a paper row, so the proposed id is converted first. Values the caller
  // doesn't pass, such as the output bin and finishing, come from the working DEVMODE.
  const int row = GetConflictPaperRow(ctx, paperId, dm->dwOutputPaper);
  return CheckSettingConflict(hDlg, ctx, row, sourceId, mediaId, duplex, dm->UDOutputBin, layout,
                              dm->DeviceOption, dm->wPaperCheckFlags, dm->dwFinishing);
}

void MarkSettingChanged(HWND hDlg, PropertySheetContext* ctx) {
  // A page without the saved-setting list can't update it, so the index and the name are written
  // straight into the DEVMODE.
  if (GetDlgItem(hDlg, IDC_SAVED_SETTING_COMBO)) {
    MarkSavedSettingModified(hDlg, ctx);
    return;
  }
  DriverDevmode* dm = ctx->pdmWorking;
  SetI16(dm, OFF_SAVED_SETTING_INDEX, 1);
  WCHAR name[SAVED_SETTING_NAME_CCH] = {};
  LoadLocalizedString(ctx->hStringModule, IDS_SAVED_SETTING_USER, name, SAVED_SETTING_NAME_CCH);
  // The whole buffer is copied with its zero padding, so no end of a longer earlier name remains.
  CopyMemory(reinterpret_cast<BYTE*>(dm) + OFF_SAVED_SETTING_NAME, name, sizeof name);
}

// Rebuilds the page from the DEVMODE in a fixed order, because later steps read what earlier ones
// set up. Handlers therefore store their change first and then call this.
void RefreshSetupPage(HWND hDlg, PropertySheetContext* ctx, BOOL keepSettingList) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (!keepSettingList) RefreshSavedSettings(hDlg, ctx);
  // Read after the step above, which may have marked the setting as modified and so changed the
  // index.
  const SHORT saved = GetI16(dm, OFF_SAVED_SETTING_INDEX);
  SendDlgItemMessageW(hDlg, IDC_SAVED_SETTING_COMBO, CB_SETCURSEL, WPARAM(saved), 0);
  Enable(hDlg, IDC_SAVED_SETTING_DELETE, saved >= 2 && ctx->canModify);
  Select(hDlg, IDC_PAPER_SIZE_LIST, FillPaperSizeList(hDlg, ctx));
  // The list has to be selected before the picture is refreshed, because the picture copies its
  // position.
  Select(hDlg, IDC_SOURCE_LIST, FillSourceList(hDlg, ctx, 0));
  RefreshSourcePicture(hDlg, ctx);
  // The filter is loaded just before the media list is filled; OnMedia later reads the same index
  // list to turn an item back into a media row.
  LoadMediaFilter(ctx);
  FillMediaList(hDlg, ctx, 0);
  FillLayoutList(hDlg, ctx);
  RefreshDuplexGroup(hDlg, ctx);
  RefreshMonochrome(hDlg, ctx);
  RefreshLink(hDlg, ctx);
  if (GetDlgItem(hDlg, IDC_BINDING_LIST)) Select(hDlg, IDC_BINDING_LIST, FillBindingList(hDlg, ctx));
  FillFinishingList(hDlg, ctx);
  UpdatePagePreview(hDlg, ctx);
  UpdatePaperSizeText(hDlg, ctx);
  // Twice the single text size leaves room for most of a long heading and source name together;
  // FormatCoverLabel cuts off the rest.
  WCHAR cover[kTextCch * 2] = {};
  FormatCoverLabel(ctx, cover, kTextCch * 2);
  SetDlgItemTextW(hDlg, IDC_COVER_LABEL, cover);
  UpdateSettingsSummary(hDlg, ctx, SUMMARY_QUALITY | SUMMARY_COLOR);
}
