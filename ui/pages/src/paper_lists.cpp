/*
 * Fills the paper size, source, output paper and media combo boxes from the model's tables and the
 * user's own papers, and finds the entry that matches the working DEVMODE. Item data links a
 * choice back to its table: a paper id for papers, a table row for sources and an index into the
 * filtered media list for media. Filling a paper list can also change the DEVMODE, because a paper
 * that cannot be used is first replaced by the model's default. The paper and source fillers
 * return a position for the caller to select, while the media filler selects it itself. The media
 * filter has to be loaded before a media list is filled.
 */
#include "ui_pages/paper_lists.h"

#include <vector>

#include "driverdata/common_tables.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"

namespace {

constexpr int kFirstUserPaperId = 356;
constexpr int kPaperTextCch = 128;
constexpr int kSourceTextCch = 80;
constexpr int kOutputTextCch = 64;
constexpr int kMediaTextCch = 256;
constexpr WORD kPaperSizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
constexpr DWORD kMaskOutputPaper = 0x200;
constexpr DWORD kMaskBooklet = 0x100;
constexpr WORD kPaperNameIsFormat = 0x1;
constexpr WORD kFeederFitted = 0x100;

BOOL FinisherInstalled(const PropertySheetContext* ctx) {
  return (ctx->modelCaps.wFinisherType & FINISHER_INSTALLED) != 0;
}

// A model paper the installed finisher cannot take.
bool HiddenByFinisher(const PropertySheetContext* ctx, int row) {
  return FinisherInstalled(ctx) && !(GetPaperSourceMask(&ctx->modelCaps, row) & PAPER_MASK_FINISHER);
}

// A row in the model's table is usable unless the finisher hides it. Without a row, the id counts
// as a user paper if the lookup gave -2 and the id is 356 or more; other failures are unusable.
bool PaperUsable(const PropertySheetContext* ctx, int paperId) {
  int row = FindPaperIndex(&ctx->modelCaps, paperId, FinisherInstalled(ctx));
  if (row >= 0) return !HiddenByFinisher(ctx, row);
  return row == -2 && paperId >= kFirstUserPaperId;
}

// PaperOrder serves directly as a row of the paper table, not as a paper id.
int DefaultPaperRow(const PropertySheetContext* ctx) {
  return ctx->modelCaps.PaperOrder;
}

bool NameIsSizeFormat(const PropertySheetContext* ctx, int row) {
  const PaperRecord* rec = PaperRecordAtRow(&ctx->modelCaps, row);
  return rec && (rec->wFlags & kPaperNameIsFormat);
}

LRESULT ComboMessage(HWND hDlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  return SendDlgItemMessageW(hDlg, id, msg, wp, lp);
}

void AddItem(HWND hDlg, int id, LPCWSTR text, LPARAM data) {
  // The data is attached at the position the list returns, as a sorted list need not add at the
  // end. A negative result means nothing was added, so no other item gets the data.
  LRESULT item = ComboMessage(hDlg, id, CB_ADDSTRING, 0, LPARAM(text));
  if (item >= 0) ComboMessage(hDlg, id, CB_SETITEMDATA, WPARAM(item), data);
}

// The position whose item data satisfies the test, else -1.
template <typename Test>
int FindItem(HWND hDlg, int id, Test test) {
  LRESULT count = ComboMessage(hDlg, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (test(ComboMessage(hDlg, id, CB_GETITEMDATA, WPARAM(i), 0))) return int(i);
  }
  return -1;
}

// Appends as much as fits and always terminates: with cch 4, "ab" and "cde" give "abc". The
// destination must already hold a terminated string shorter than cch.
void Append(LPWSTR dst, int cch, LPCWSTR src) {
  int n = lstrlenW(dst);
  while (*src && n + 1 < cch) dst[n++] = *src++;
  dst[n] = 0;
}

// Step 1 of the paper list: an unusable paper becomes the model default.
void CorrectPaperSize(PropertySheetContext* ctx) {
  DEVMODEW& dm = ctx->pdmWorking->dm;
  if (PaperUsable(ctx, dm.dmPaperSize)) return;
  int row = DefaultPaperRow(ctx);
  dm.dmPaperSize = SHORT(GetPaperIdAt(&ctx->modelCaps, row));
  SHORT w = 0, l = 0;
  // If the model gives no size for the default paper, the old width and length stay.
  if (GetPaperSizeTenthMm(&ctx->modelCaps, row, &w, &l)) {
    dm.dmPaperWidth = w;
    dm.dmPaperLength = l;
  }
  // Clearing both bits marks the explicit length and width as not set, leaving the paper id to
  // name the size. Widening the mask before inverting it preserves the upper half of dmFields.
  dm.dmFields &= ~DWORD(kPaperSizeFields);
}

void AddModelPapers(HWND hDlg, const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  for (int row = 0; row < ctx->modelCaps.nPapers; ++row) {
    if (HiddenByFinisher(ctx, row)) continue;
    int id = GetPaperIdAt(&ctx->modelCaps, row);
    // Custom paper 3 and rows without an id are left out of the list.
    if (id == PAPER_ID_CUSTOM_3 || id == 0) continue;
    // The four extra characters hold the dots added below, so a name that fills its 128 characters
    // is not cut by them.
    WCHAR text[kPaperTextCch + 4] = {};
    FormatPaperName(&ctx->modelCaps, row, text, kPaperTextCch * sizeof(WCHAR), dm->wCustomWidth,
                    dm->wCustomLength, dm->UDDispType, ctx->hStringModule);
    if (NameIsSizeFormat(ctx, row)) Append(text, kPaperTextCch + 4, u"...");
    AddItem(hDlg, IDC_PAPER_SIZE_LIST, text, id);
  }
}

void AddUserPapers(HWND hDlg, const PropertySheetContext* ctx) {
  const BOOL finisher = FinisherInstalled(ctx);
  LONG count = QueryUserPaperList(&ctx->modelCaps, UPQ_COUNT, nullptr, 0, 0, finisher, ctx->hStringModule);
  if (count <= 0) return;
  // One slot is a two-byte id followed by a fixed text field. The first query gives the count that
  // sizes the buffer, the second fills it.
  constexpr DWORD kSlot = 2 + UPQ_TEXT_CCH * sizeof(WCHAR);
  std::vector<BYTE> buf(size_t(count) * kSlot);
  LONG got = QueryUserPaperList(&ctx->modelCaps, UPQ_ID_TEXT, buf.data(), DWORD(buf.size()), 0, finisher,
                                ctx->hStringModule);
  // Both bounds are needed: got says how many slots were filled, and count how many the buffer can
  // hold.
  for (LONG i = 0; i < got && i < count; ++i) {
    const BYTE* p = buf.data() + size_t(i) * kSlot;
    // The id is stored low byte first: bytes 0x64 and 0x01 make 356.
    SHORT id = SHORT(p[0] | (p[1] << 8));
    // One zeroed character beyond the slot's text ends the string even when the text fills its
    // field.
    WCHAR text[UPQ_TEXT_CCH + 1] = {};
    CopyMemory(text, p + 2, UPQ_TEXT_CCH * sizeof(WCHAR));
    AddItem(hDlg, IDC_PAPER_SIZE_LIST, text, id);
  }
}

// The low byte of SourceOption is the number of optional trays: with 2, the first and second are
// offered and the third is not. The automatic source is refused here because FillSourceList puts
// it at the top itself.
bool SourceOffered(const PropertySheetContext* ctx, int sourceId) {
  const WORD option = ctx->pdmWorking->SourceOption;
  const int trays = option & 0xFF;
  switch (sourceId) {
    case SOURCE_AUTO:
      return false;
    case SOURCE_FEEDER:
      return (option & kFeederFitted) != 0;
    case SOURCE_OPTION_TRAY_1:
    case SOURCE_OPTION_TRAY_1 + 1:
    case SOURCE_OPTION_TRAY_1 + 2:
    case SOURCE_OPTION_TRAY_1 + 3:
      return trays >= sourceId - SOURCE_OPTION_TRAY_1 + 1;
    default:
      return true;
  }
}

// The item data is the source's row, which readers turn into an id with GetSourceIdAt.
void AddSource(HWND hDlg, int listId, const PropertySheetContext* ctx, int row) {
  WCHAR text[kSourceTextCch] = {};
  CopySourceName(&ctx->modelCaps, row, text, sizeof text);
  AddItem(hDlg, listId, text, row);
}

// Second name of the paper being printed and the arrow.
void OutputPrefix(const PropertySheetContext* ctx, LPWSTR out, int cch) {
  const int paperId = ctx->pdmWorking->dm.dmPaperSize;
  const BOOL finisher = FinisherInstalled(ctx);
  int row = FindPaperIndex(&ctx->modelCaps, paperId, finisher);
  out[0] = 0;
  // A row of -2 sends the lookup to the user papers. If that query fails, the prefix is the arrow
  // alone.
  if (row == -2) {
    WCHAR name[UPQ_NAME_CCH + 1] = {};
    if (QueryUserPaperList(&ctx->modelCaps, UPQ_NAME, name, UPQ_NAME_CCH * sizeof(WCHAR), paperId, finisher,
                           ctx->hStringModule) >= 0)
      Append(out, cch, name);
  } else {
    WCHAR name[kOutputTextCch] = {};
    LoadPaperNameString(ctx->hStringModule, &ctx->modelCaps, row, name, sizeof name);
    Append(out, cch, name);
  }
  Append(out, cch, u" -> ");
}

bool OutputPaperOffered(const PropertySheetContext* ctx, int row) {
  const DWORD mask = GetPaperSourceMask(&ctx->modelCaps, row);
  const int id = GetPaperIdAt(&ctx->modelCaps, row);
  const bool booklet = ctx->pdmWorking->UDdwFinishingMode == 1;
  // Papers flagged 0x200, custom paper 3, rows without an id and names that are size formats are
  // not offered. In finishing mode 1 the paper must also carry flag 0x100.
  return !(mask & kMaskOutputPaper) && (!booklet || (mask & kMaskBooklet)) && id != PAPER_ID_CUSTOM_3 &&
         id != 0 && !NameIsSizeFormat(ctx, row);
}

void SetOutputPaperDefault(PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  int row = DefaultPaperRow(ctx);
  dm->dwOutputPaper = GetPaperIdAt(&ctx->modelCaps, row);
  SHORT w = 0, l = 0;
  if (GetPaperSizeTenthMm(&ctx->modelCaps, row, &w, &l)) {
    dm->wOutputCustomWidth = w;
    dm->wOutputCustomLength = l;
  }
}

// Whether the row is shown by the media filter.
bool MediaShown(const PropertySheetContext* ctx, int row) {
  // Three media ids depend on a flag from the settings file; other media are shown regardless.
  switch (GetMediaTypeIdAt(&ctx->modelCaps, row)) {
    case 21:
      return ctx->mediaFilterFlags & MEDIA_SHOW_CUSTOM;
    case 6:
      return ctx->mediaFilterFlags & MEDIA_SHOW_SPECIAL1;
    case 8:
      return ctx->mediaFilterFlags & MEDIA_SHOW_SPECIAL2;
    default:
      return true;
  }
}

void SelectPosition(HWND hDlg, int id, int pos) {
  ComboMessage(hDlg, id, CB_SETCURSEL, WPARAM(pos), 0);
}

}  // namespace

// Returns the position to select but does not select it, and gives 0 when the paper is not listed.
// The correction must come first, since the paper id read afterwards may be the replaced one.
int FillPaperSizeList(HWND hDlg, PropertySheetContext* ctx) {
  CorrectPaperSize(ctx);
  ComboMessage(hDlg, IDC_PAPER_SIZE_LIST, CB_RESETCONTENT, 0, 0);
  AddModelPapers(hDlg, ctx);
  AddUserPapers(hDlg, ctx);
  const int paperId = ctx->pdmWorking->dm.dmPaperSize;
  int pos = FindItem(hDlg, IDC_PAPER_SIZE_LIST, [&](LRESULT d) { return d == paperId; });
  return pos < 0 ? 0 : pos;
}

int FillSourceList(HWND hDlg, PropertySheetContext* ctx, int which) {
  const int listId = which == 0 ? IDC_SOURCE_LIST : IDC_COVER_SOURCE_LIST;
  const ModelCapabilityRecord* cap = &ctx->modelCaps;
  ComboMessage(hDlg, listId, CB_RESETCONTENT, 0, 0);
  if (which == 0) {
    // The automatic source is added ahead of the others, and just in the main list; the cover list
    // goes without it.
    int autoRow = FindSourceIndex(cap, SOURCE_AUTO);
    if (autoRow >= 0) AddSource(hDlg, listId, ctx, autoRow);
  }
  for (int row = 0; row < cap->nSources; ++row) {
    if (SourceOffered(ctx, GetSourceIdAt(cap, row))) AddSource(hDlg, listId, ctx, row);
  }
  for (int row = 0; row < cap->nPaperTypes; ++row) {
    WCHAR text[kSourceTextCch] = {};
    CopyPaperTypeName(cap, row, text, sizeof text);
    // The offset keeps paper type rows apart from source rows in the same item data. GetSourceIdAt
    // receives the offset value unchanged when the list is searched.
    AddItem(hDlg, listId, text, PAPER_TYPE_ROW_BASE + row);
  }
  const int target = which == 0 ? ctx->pdmWorking->dm.dmDefaultSource : ctx->pdmWorking->wCoverSource;
  int pos = FindItem(hDlg, listId, [&](LRESULT d) { return GetSourceIdAt(cap, int(d)) == target; });
  return pos < 0 ? 0 : pos;
}

// Searches from the end, so among items with equal ids the last one wins, whereas FillSourceList
// reports the first. Without a match it returns 0 and leaves the selection as it was.
int SelectSourceItem(HWND hDlg, PropertySheetContext* ctx, int sourceId) {
  LRESULT count = ComboMessage(hDlg, IDC_SOURCE_LIST, CB_GETCOUNT, 0, 0);
  for (LRESULT i = count - 1; i >= 0; --i) {
    LRESULT data = ComboMessage(hDlg, IDC_SOURCE_LIST, CB_GETITEMDATA, WPARAM(i), 0);
    if (GetSourceIdAt(&ctx->modelCaps, int(data)) == sourceId) {
      SelectPosition(hDlg, IDC_SOURCE_LIST, int(i));
      return int(i);
    }
  }
  return 0;
}

// Returns the position to select. It may replace the output paper and its size in the DEVMODE,
// even when the caller merely wants the list refreshed.
int FillOutputPaperList(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (!PaperUsable(ctx, dm->dwOutputPaper)) SetOutputPaperDefault(ctx);
  WCHAR prefix[kOutputTextCch] = {};
  OutputPrefix(ctx, prefix, kOutputTextCch);
  ComboMessage(hDlg, IDC_OUTPUT_PAPER_LIST, CB_RESETCONTENT, 0, 0);
  for (int row = 0; row < ctx->modelCaps.nPapers; ++row) {
    if (HiddenByFinisher(ctx, row) || !OutputPaperOffered(ctx, row)) continue;
    WCHAR text[kOutputTextCch] = {};
    WCHAR name[kOutputTextCch] = {};
    LoadPaperNameString(ctx->hStringModule, &ctx->modelCaps, row, name, sizeof name);
    Append(text, kOutputTextCch, prefix);
    Append(text, kOutputTextCch, name);
    AddItem(hDlg, IDC_OUTPUT_PAPER_LIST, text, GetPaperIdAt(&ctx->modelCaps, row));
  }
  auto find = [&] {
    const LONG id = dm->dwOutputPaper;
    return FindItem(hDlg, IDC_OUTPUT_PAPER_LIST, [&](LRESULT d) { return d == id; });
  };
  int pos = find();
  if (pos >= 0) return pos;
  // A usable paper can still be missing from the list, for instance when finishing mode 1 excludes
  // it. The model default then takes its place and is looked up again; if that is missing too,
  // position 0 is returned.
  SetOutputPaperDefault(ctx);
  pos = find();
  return pos < 0 ? 0 : pos;
}

void LoadMediaFilter(PropertySheetContext* ctx) {
  WCHAR file[MAX_PATH] = {};
  WCHAR section[64] = {};
  LoadStringW(ctx->hDriverModule, IDS_SETTINGS_FILE, file, MAX_PATH);
  LoadStringW(ctx->hDriverModule, IDS_MEDIA_FILTER_SECTION, section, 64);
  ctx->mediaFilterFlags = 0;
  for (int bit = 0; bit < 3; ++bit) {
    WCHAR key[64] = {};
    // The three key names must have consecutive string ids. Keys 0, 1 and 2 set flags 1, 2 and 4,
    // so their order has to agree with the flags MediaShown tests.
    LoadStringW(ctx->hDriverModule, IDS_MEDIA_FILTER_KEY_CUSTOM + bit, key, 64);
    // The file by its bare name: the Windows folder's.
    if (GetPrivateProfileIntW(section, key, 0, file) != 0) ctx->mediaFilterFlags |= WORD(1 << bit);
  }
  ctx->pMediaIndexList = ctx->mediaIndexList;
  ctx->mediaIndexCount = 0;
  ctx->mediaIndexSelected = 0;
  for (int row = 0; row < ctx->modelCaps.nMedia && ctx->mediaIndexCount < SHEET_MEDIA_INDEX_MAX; ++row) {
    if (!MediaShown(ctx, row)) continue;
    // The default is recorded as a position in the filtered list, not as a row. If rows 0 and 2
    // are shown and row 2 is the default, the selected index is 1. A hidden default leaves it at
    // 0.
    if (row == ctx->modelCaps.MediatypeOrder) ctx->mediaIndexSelected = ctx->mediaIndexCount;
    ctx->mediaIndexList[ctx->mediaIndexCount++] = row;
  }
}

void FillMediaList(HWND hDlg, PropertySheetContext* ctx, int cover) {
  const int listId = cover ? IDC_COVER_MEDIA_LIST : IDC_MEDIA_LIST;
  const int media = cover ? ctx->pdmWorking->UDCoverPrintThick : ctx->pdmWorking->wMediaType;
  int row = FindMediaTypeIndex(&ctx->modelCaps, media);
  if (row < 0) row = ctx->modelCaps.MediatypeOrder;
  // When the wanted medium is filtered out, the default position found by LoadMediaFilter is
  // selected instead.
  int pos = ctx->mediaIndexSelected;
  for (int i = 0; i < ctx->mediaIndexCount; ++i) {
    if (ctx->mediaIndexList[i] == row) {
      pos = i;
      break;
    }
  }
  if (!GetDlgItem(hDlg, listId)) return;
  ComboMessage(hDlg, listId, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < ctx->mediaIndexCount; ++i) {
    WCHAR text[kMediaTextCch] = {};
    LoadLocalizedString(ctx->hStringModule,
                        UINT(GetMediaTypeStringId(&ctx->modelCaps, ctx->mediaIndexList[i])), text,
                        kMediaTextCch);
    // The data is the index into mediaIndexList, so a reader goes through that list to reach the
    // row and then the media id.
    AddItem(hDlg, listId, text, i);
  }
  SelectPosition(hDlg, listId, pos);
}

// Rebuilds the lists other than the one just changed, so the user's choice there is not disturbed.
// With fitting on, the output paper list is refreshed in place of the paper size list. Id 150 is
// treated like the source list.
void RefreshPaperSourceMediaLists(HWND hDlg, PropertySheetContext* ctx, int changedId) {
  if (changedId != IDC_PAPER_SIZE_LIST && changedId != IDC_OUTPUT_PAPER_LIST) {
    if (ctx->pdmWorking->dwFitFlags & FIT_TO_OUTPUT_PAPER)
      SelectPosition(hDlg, IDC_OUTPUT_PAPER_LIST, FillOutputPaperList(hDlg, ctx));
    else
      SelectPosition(hDlg, IDC_PAPER_SIZE_LIST, FillPaperSizeList(hDlg, ctx));
  }
  if (changedId != IDC_SOURCE_LIST && changedId != 150)
    SelectSourceItem(hDlg, ctx, ctx->pdmWorking->dm.dmDefaultSource);
  if (changedId != IDC_MEDIA_LIST) FillMediaList(hDlg, ctx, 0);
}
