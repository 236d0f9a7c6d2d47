// The setting-conflict dialog: names the setting that changed, lists every
// setting that has to follow with its current and new value, and applies
// those changes on OK.
#include <string>

#include "driverdata/common_tables.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/setting_conflict.h"

namespace {

constexpr int kIdPicture = 2210;
constexpr int kIdMessage = 2211;
constexpr int kIdList = 2212;
constexpr UINT kIdsCaption = 3801;
constexpr UINT kIdsMessage = 9200;
constexpr UINT kIdsColumn1 = 9201;
constexpr UINT kIdsOn = 9300, kIdsOff = 9301;
constexpr WORD kConflictBitmap = 294;
constexpr UINT kMbmSetBitmap = WM_USER + 1;
constexpr int kTextCch = 512;

// The dialog's own state: the change sets from its start until OK.
struct ConflictDialogState {
  PropertySheetContext* ctx;
  ConflictChanges changes;
};

// Null before InitDialog has stored the state and again once WM_DESTROY has cleared it, so callers
// test the result.
ConflictDialogState* StateOf(HWND hDlg) {
  return reinterpret_cast<ConflictDialogState*>(GetWindowLongPtrW(hDlg, GWLP_USERDATA));
}

std::u16string Str(const PropertySheetContext* ctx, UINT id) {
  WCHAR text[kTextCch] = {};
  LoadLocalizedString(ctx->hStringModule, id, text, kTextCch);
  return text;
}

// Maps trigger codes 1 to 17 to the string id of the setting's name, and other codes to 0. Codes
// may share a name: 6 and 11 both give 9209, 9 and 17 both give 9212.
UINT TriggerNameId(int code) {
  static constexpr UINT kNames[] = {0,    9204, 9205, 9206, 9207, 9208, 9209, 9210, 9211,
                                    9212, 9213, 9209, 9214, 9215, 9222, 9223, 9221, 9212};
  return code >= 1 && code <= 17 ? kNames[code] : 0;
}

bool FinisherInstalled(const DriverDevmode* dm) {
  return (dm->DeviceOption & DEVOPT_FINISHER) != 0;
}

// One id space covers two tables: ids from 512 up are looked for among the paper types, lower ones
// among the sources. An unknown id gives an empty string.
std::u16string SourceName(int id) {
  if (id >= 512) {
    for (const PaperTypeEntry& e : g_PaperTypeTable)
      if (e.wId == id) return std::u16string(e.szName, std::char_traits<char16_t>::length(e.szName));
  } else {
    for (const SourceEntry& e : g_SourceTable)
      if (e.wId == id) return std::u16string(e.szName, std::char_traits<char16_t>::length(e.szName));
  }
  return std::u16string();
}

std::u16string MediaName(const PropertySheetContext* ctx, int id) {
  for (const MediaRow& r : g_MediaRows)
    if (r.wMediaId == id) return Str(ctx, UINT(r.wStringId));
  return std::u16string();
}

// Asks for one text of a user-defined paper, its name or its full text depending on kind. A
// negative result becomes an empty string, and the last character is forced to zero before the
// buffer is read as a string. The size passed is in bytes.
std::u16string UserPaperQuery(const PropertySheetContext* ctx, int kind, int id) {
  WCHAR text[UPQ_TEXT_CCH] = {};
  if (QueryUserPaperList(&ctx->modelCaps, kind | UPQ_ALSO_OUTSIDE, text, sizeof text, id,
                         FinisherInstalled(ctx->pdmWorking), ctx->hStringModule) < 0)
    return std::u16string();
  text[UPQ_TEXT_CCH - 1] = 0;
  return text;
}

// Turns a paper id into a table row. User-defined papers have no row and give the marker -2, which
// callers must test before using the result; an id the model doesn't know takes the default
// paper's row.
int PaperRowOf(const PropertySheetContext* ctx, int id) {
  if (id >= USER_PAPER_FIRST_ID) return -2;
  int row = FindPaperIndex(&ctx->modelCaps, id, FinisherInstalled(ctx->pdmWorking));
  return row >= 0 ? row : ConflictDefaultPaperRow(ctx);
}

// The bare paper name, used for both sides of the "from -> to" text. DisplayName is its
// counterpart for a paper standing alone and also passes on the custom size and display unit.
std::u16string SecondName(const PropertySheetContext* ctx, int id) {
  int row = PaperRowOf(ctx, id);
  if (row == -2) return UserPaperQuery(ctx, UPQ_NAME, id);
  WCHAR name[PAPER_NAME_CCH] = {};
  LoadPaperNameString(ctx->hStringModule, &ctx->modelCaps, row, name, sizeof name);
  return name;
}

std::u16string DisplayName(const PropertySheetContext* ctx, int id) {
  int row = PaperRowOf(ctx, id);
  if (row == -2) return UserPaperQuery(ctx, UPQ_TEXT, id);
  const DriverDevmode* dm = ctx->pdmWorking;
  WCHAR name[kTextCch] = {};
  FormatPaperName(&ctx->modelCaps, row, name, sizeof name, dm->wCustomWidth, dm->wCustomLength,
                  dm->UDDispType, ctx->hStringModule);
  return name;
}

bool FitToPage(const PropertySheetContext* ctx) {
  return (ctx->pdmWorking->dwFitFlags & FIT_TO_OUTPUT_PAPER) != 0;
}

// With fit to page on, two papers matter, so the text reads document size, arrow, output paper.
std::u16string CurrentPaperText(const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  if (FitToPage(ctx))
    return SecondName(ctx, dm->dm.dmPaperSize) + u" -> " + SecondName(ctx, dm->dwOutputPaper);
  return DisplayName(ctx, dm->dm.dmPaperSize);
}

// With fit to page on, the left side stays the current document size because the new value
// concerns the output paper. Otherwise the default paper is named alone.
std::u16string DefaultPaperText(const PropertySheetContext* ctx) {
  int id = ConflictDefaultPaperId(ctx);
  if (FitToPage(ctx)) return SecondName(ctx, ctx->pdmWorking->dm.dmPaperSize) + u" -> " + SecondName(ctx, id);
  return DisplayName(ctx, id);
}

std::u16string A3PaperText(const PropertySheetContext* ctx) {
  if (FitToPage(ctx)) return SecondName(ctx, ctx->pdmWorking->dm.dmPaperSize) + u" -> A3";
  return Str(ctx, 325);
}

// Takes the DEVMODE duplex values: 2 (long edge) and 3 (short edge) have their own texts,
// everything else reads as simplex.
UINT DuplexTextId(int duplex) {
  return duplex == 2 ? 4701 : duplex == 3 ? 4702 : 4700;
}

UINT BinTextId(int bin) {
  return bin == 1 ? 4501 : bin == 17 ? 4502 : bin == 18 ? 4503 : 4500;
}

// Matches whole values, not single bits. The same three texts serve three groups of high bits:
// 0x10001, 0x100001 and 0x1000001 share 5402, and the same values without bit 0 share 5403. A
// combination not listed falls to 5400.
UINT FinishingTextId(DWORD fin) {
  switch (fin) {
    case 1:
      return 5401;
    case 0x10001:
    case 0x100001:
    case 0x1000001:
      return 5402;
    case 0x10000:
    case 0x100000:
    case 0x1000000:
      return 5403;
    case 0x20000:
    case 0x200000:
    case 0x2000000:
      return 5404;
    default:
      return 5400;
  }
}

// Puts the setting's name in by plain text replacement, so a percent sign in either string has no
// special meaning. Without "%s" the message is shown as loaded. The trigger code is the low word
// of conflictCode.
void SetMessageText(HWND hDlg, const PropertySheetContext* ctx) {
  std::u16string format = Str(ctx, kIdsMessage);
  std::u16string name = Str(ctx, TriggerNameId(int(ctx->conflictCode & 0xFFFF)));
  size_t at = format.find(u"%s");
  if (at != std::u16string::npos) format.replace(at, 2, name);
  SetDlgItemTextW(hDlg, kIdMessage, format.c_str());
}

// One row per change, in the dialog's order.
void AddChangeRows(HWND hDlg, PropertySheetContext* ctx, const ConflictChanges& ch) {
  const DriverDevmode* dm = ctx->pdmWorking;
  // Each tested bit in these two masks stands for one change and yields one row. A further change
  // needs its row here, or OK would apply something the user was not shown.
  const DWORD s1 = ch.set1, s2 = ch.set2;
  int row = 0;
  // The id -1 tells AddConflictListRow to use the text instead. The strings are temporaries of the
  // calling statement and live until the row has been added.
  auto texts = [&](UINT name, const std::u16string& cur, const std::u16string& next) {
    AddConflictListRow(hDlg, ctx, row++, name, -1, cur.c_str(), -1, next.c_str());
  };
  auto ids = [&](UINT name, int cur, int next) {
    AddConflictListRow(hDlg, ctx, row++, name, cur, nullptr, next, nullptr);
  };
  bool fin = FinisherInstalled(dm);
  if (s1 & 0x1) texts(9204, CurrentPaperText(ctx), DefaultPaperText(ctx));
  if (s1 & 0x4) texts(9205, SourceName(dm->dm.dmDefaultSource), SourceName(4));
  if (s1 & 0x8) texts(9205, SourceName(dm->dm.dmDefaultSource), SourceName(7));
  if (s1 & 0x10) texts(9206, MediaName(ctx, dm->wMediaType), MediaName(ctx, 0));
  if (s2 & 0x40) texts(9222, SourceName(dm->wCoverSource), SourceName(4));
  if (s2 & 0x80) texts(9222, SourceName(dm->wCoverSource), SourceName(4));
  if (s2 & 0x100) texts(9223, MediaName(ctx, dm->UDCoverPrintThick), MediaName(ctx, 0));
  if (s1 & 0x20) ids(9207, DuplexTextId(dm->dm.dmDuplex), 4700);
  // Without a finisher the new bin is the one named by 4501. With one, bin 17 changes to 4500 and
  // any other bin changes to 4502, the text of bin 17.
  if (s1 & 0x40) ids(9208, BinTextId(dm->UDOutputBin), !fin ? 4501 : dm->UDOutputBin == 17 ? 4500 : 4502);
  if (s1 & 0x2000) ids(9208, BinTextId(dm->UDOutputBin), 4503);
  if (s1 & 0x80) ids(9209, dm->UDdwFinishingMode == 2 ? 4602 : 4601, 4600);
  if (s1 & 0x400) ids(9208, BinTextId(dm->UDOutputBin), 4500);
  // This change is a toggle, so the new text is the opposite of the current one. The on/off rows
  // below have a fixed direction.
  if (s1 & 0x800) {
    bool on = (dm->wPaperCheckFlags & 2) != 0;
    ids(9212, on ? kIdsOn : kIdsOff, on ? kIdsOff : kIdsOn);
  }
  if (s1 & 0x1000) ids(9213, FinishingTextId(dm->dwFinishing), 5400);
  if (s1 & 0x4000) texts(9204, CurrentPaperText(ctx), A3PaperText(ctx));
  if (s2 & 0x4) ids(9214, kIdsOn, kIdsOff);
  if (s2 & 0x8) ids(9215, kIdsOn, kIdsOff);
  if (s2 & 0x10) ids(9221, kIdsOn, kIdsOff);
  if (s2 & 0x20) ids(9212, kIdsOff, kIdsOn);
}

BOOL InitDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  // Zeroed fixed memory, so the pointer is also the handle that WM_DESTROY frees.
  auto* state = static_cast<ConflictDialogState*>(GlobalAlloc(GPTR, sizeof(ConflictDialogState)));
  if (!state) {
    // Without state the changes could be neither listed nor applied, so the dialog ends as if the
    // user had cancelled.
    EndDialog(hDlg, CONFLICT_TAKE_BACK);
    return TRUE;
  }
  state->ctx = ctx;
  // Computed once and kept: the rows are built from this set and OK applies the same one, so what
  // was shown is what happens.
  state->changes = ComputeConflictChanges(ctx);
  SetWindowLongPtrW(hDlg, GWLP_USERDATA, LONG_PTR(state));
  SetWindowTextW(hDlg, Str(ctx, kIdsCaption).c_str());
  if (ctx->hDialogFont) SetDialogFont(hDlg, ctx->hDialogFont);
  static constexpr ControlTextEntry kTexts[] = {{IDOK, 2210}, {IDCANCEL, 2211}, {-1, 0}};
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  SetMessageText(hDlg, ctx);
  SendDlgItemMessageW(hDlg, kIdPicture, kMbmSetBitmap, WPARAM(ctx->hDialogModule), kConflictBitmap);
  // Columns come before the rows, since the second and third texts of a row are subitems that
  // belong to columns.
  InitConflictListColumns(hDlg, ctx);
  AddChangeRows(hDlg, ctx, state->changes);
  return TRUE;
}

}  // namespace

// Adds the three columns once; later calls find column 0 and leave the list alone.
void InitConflictListColumns(HWND hDlg, PropertySheetContext* ctx) {
  HWND list = GetDlgItem(hDlg, kIdList);
  if (!list) return;
  LVCOLUMNW probe{};
  probe.mask = LVCF_WIDTH;
  // Reading column 0 succeeds only if it exists already. Without this test a second call would add
  // another set of columns.
  if (SendMessageW(list, LVM_GETCOLUMNW, 0, LPARAM(&probe))) return;
  RECT rc{};
  GetClientRect(list, &rc);
  int w = int(rc.right - rc.left) - 4;
  int widths[3] = {w * 2 / 5, w * 3 / 10, 0};
  // The last column takes what integer division leaves over. For w = 301 the widths are 120, 90
  // and 91, which add up to the full width.
  widths[2] = w - widths[0] - widths[1];
  for (int i = 0; i < 3; ++i) {
    std::u16string title = Str(ctx, kIdsColumn1 + i);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.cx = widths[i];
    col.pszText = title.data();
    col.iSubItem = i;
    (void)ListView_InsertColumn(list, i, &col);
  }
}

// Either value may come as a string id or as text. An id other than -1 wins over the text, and a
// null text gives an empty cell.
void AddConflictListRow(HWND hDlg, PropertySheetContext* ctx, int row, UINT nameId, int currentId,
                        LPCWSTR currentText, int newId, LPCWSTR newText) {
  HWND list = GetDlgItem(hDlg, kIdList);
  if (!list) return;
  std::u16string name = Str(ctx, nameId);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = name.data();
  // The list reports where the item really went, and the subitems are set at that index and not at
  // the requested row. If the insert fails there is nothing to attach them to.
  int at = ListView_InsertItem(list, &item);
  if (at < 0) return;
  auto sub = [&](int column, int id, LPCWSTR text) {
    std::u16string value = id != -1 ? Str(ctx, UINT(id)) : std::u16string(text ? text : u"");
    LVITEMW s{};
    s.iSubItem = column;
    s.pszText = value.data();
    SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(at), LPARAM(&s));
  };
  sub(1, currentId, currentText);
  sub(2, newId, newText);
}

// Ends with CONFLICT_KEEP after applying the changes, or with CONFLICT_TAKE_BACK on cancel, where
// the DEVMODE is left as it was. The caller decides from that result what becomes of the setting
// that started the conflict.
INT_PTR CALLBACK ConflictDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      return InitDialog(hDlg, reinterpret_cast<PropertySheetContext*>(lParam));
    case WM_COMMAND: {
      ConflictDialogState* state = StateOf(hDlg);
      if (LOWORD(wParam) == IDOK) {
        // The changes go into the working settings before the dialog ends, because the state is
        // freed when the window is destroyed.
        if (state) ApplyConflictChanges(state->ctx, state->changes);
        EndDialog(hDlg, CONFLICT_KEEP);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDlg, CONFLICT_TAKE_BACK);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      if (ConflictDialogState* state = StateOf(hDlg)) {
        // The pointer is cleared before the memory goes, so a message arriving later finds null
        // and not a freed block.
        SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
        GlobalFree(state);
      }
      return FALSE;
  }
  return FALSE;
}
