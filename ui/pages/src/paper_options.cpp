// The paper options dialog: its controls from the working DEVMODE, the
// handlers with their conflict checks, Cancel from the three backups, and
// the user paper dialog whose list it writes back.
#include "ui_pages/paper_options.h"

#include <cstring>

#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "platform/shellapi.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/paper_lists.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_conflict.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/setup_page.h"
#include "ui_pages/user_paper_dialog.h"

namespace {

// Byte offset where the backup of the private data starts; 220 is the size of the public DEVMODEW.
constexpr int kPrivateOffset = 220;
constexpr UINT kHtmlHelpContext = 15;
constexpr DWORD kHelpTopic = 5023;
constexpr DWORD kEnvelopeOutput = 0x10;
constexpr int kTextCch = 256;

constexpr ControlTextEntry kTexts[] = {
    {610, 4800},  {611, 4801}, {612, 5307}, {620, 4400},  {621, 4213},  {622, 2317}, {624, 2306},
    {630, 9701},  {631, 4002}, {632, 7808}, {643, 10902}, {640, 10900}, {642, 2313}, {641, 10901},
    {650, 10003}, {2, 2211},   {1, 2210},   {50, 2209},   {20, 2207},   {-1, 0},
};
constexpr HelpTableEntry kHelp[] = {
    {610, 5040}, {611, 5040}, {612, 5040}, {613, 5040}, {620, 5048}, {621, 5048}, {622, 5021}, {623, 5021},
    {624, 5022}, {625, 5022}, {630, 5042}, {631, 5042}, {632, 5043}, {643, 5049}, {640, 5045}, {641, 5045},
    {642, 5044}, {650, 5046}, {20, 5027},  {50, 5047},  {1, 5011},   {2, 5012},   {0, 0},
};

// Hiding alone would leave a control reachable by its access key, so it is disabled as well. A
// control the dialog does not have is skipped.
void ShowEnable(HWND hDlg, int id, BOOL on) {
  if (HWND h = GetDlgItem(hDlg, id)) {
    ShowWindow(h, on ? SW_SHOW : SW_HIDE);
    EnableWindow(h, on);
  }
}
void Check(HWND hDlg, int id, bool on) {
  CheckDlgButton(hDlg, id, on ? BST_CHECKED : BST_UNCHECKED);
}
// Gives -1 when nothing is selected, so callers test for a negative value before using the data as
// an id or a row.
LRESULT SelectedData(HWND hDlg, int id) {
  LRESULT pos = SendDlgItemMessageW(hDlg, id, CB_GETCURSEL, 0, 0);
  return pos < 0 ? -1 : SendDlgItemMessageW(hDlg, id, CB_GETITEMDATA, WPARAM(pos), 0);
}
void Select(HWND hDlg, int id, int pos) {
  SendDlgItemMessageW(hDlg, id, CB_SETCURSEL, WPARAM(pos), 0);
}

BOOL IsA3(const PropertySheetContext* ctx) {
  return (ctx->modelCaps.dwCapabilities & CAP_A3_PRINTER) != 0;
}
BOOL FinisherInstalled(const PropertySheetContext* ctx) {
  return (ctx->modelCaps.wFinisherType & FINISHER_INSTALLED) != 0;
}

// The source and media the cover lists show.
int CoverSourceShown(HWND hDlg, const PropertySheetContext* ctx) {
  // Without a selection the DEVMODE's cover source stands in, so checks still get a value.
  LRESULT row = SelectedData(hDlg, IDC_COVER_SOURCE_LIST);
  return row < 0 ? ctx->pdmWorking->wCoverSource : GetSourceIdAt(&ctx->modelCaps, int(row));
}
int CoverMediaShown(HWND hDlg, const PropertySheetContext* ctx) {
  LRESULT i = SelectedData(hDlg, IDC_COVER_MEDIA_LIST);
  // The item data is an index into the filtered media list. The bound is tested before that list
  // leads from index to row and from row to media id.
  if (i < 0 || i >= ctx->mediaIndexCount) return ctx->pdmWorking->UDCoverPrintThick;
  return GetMediaTypeIdAt(&ctx->modelCaps, ctx->pMediaIndexList[i]);
}

// A check of the working DEVMODE's combination with the paper row of
// outputPaper (when fitting) and the given source, media and feed flags.
int CheckCombination(HWND hDlg, PropertySheetContext* ctx, int trigger, int value, int outputPaper,
                     int sourceId, int mediaId, int feedFlags) {
  const DriverDevmode* dm = ctx->pdmWorking;
  // The code naming the trigger and its new value is set before the check runs. The callers pass
  // proposed values as arguments and store them only on CONFLICT_KEEP, so a refusal needs little
  // undoing.
  ctx->conflictCode = MakeConflictCode(trigger, value);
  const int row = GetConflictPaperRow(ctx, dm->dm.dmPaperSize, outputPaper);
  return CheckSettingConflict(hDlg, ctx, row, sourceId, mediaId, dm->dm.dmDuplex, dm->UDOutputBin,
                              dm->UDdwFinishingMode, dm->DeviceOption, feedFlags, dm->dwFinishing);
}
// Checks what the DEVMODE holds now, so a caller must have put its change there first, as OnFit
// does.
int CheckCurrent(HWND hDlg, PropertySheetContext* ctx, int trigger, int value) {
  const DriverDevmode* dm = ctx->pdmWorking;
  return CheckCombination(hDlg, ctx, trigger, value, dm->dwOutputPaper, dm->dm.dmDefaultSource,
                          dm->wMediaType, dm->wPaperCheckFlags);
}

void ShowCoverControls(HWND hDlg, BOOL on) {
  for (int id : {IDC_COVER_SOURCE_LABEL, IDC_COVER_SOURCE_LIST, IDC_COVER_MEDIA_LABEL, IDC_COVER_MEDIA_LIST})
    ShowEnable(hDlg, id, on);
}

void TakeBackups(PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  std::memcpy(ctx->privateBackup, reinterpret_cast<const BYTE*>(dm) + kPrivateOffset,
              sizeof ctx->privateBackup);
  // The order of this array and of the paper array below is fixed by the indexes in
  // RestoreBackups; a field added or moved must change in both places.
  const SHORT options[7] = {dm->UDCoverPrint,     SHORT(dm->UDautotray),       SHORT(dm->DeviceOption),
                            dm->UDMPFisManual,    SHORT(dm->wPaperCheckFlags), dm->wCoverSource,
                            dm->UDCoverPrintThick};
  std::memcpy(ctx->paperOptionsBackup, options, sizeof options);
  const SHORT paper[6] = {dm->dm.dmDefaultSource, dm->dm.dmPaperSize, dm->dm.dmPaperWidth,
                          dm->dm.dmPaperLength,   dm->dm.dmDuplex,    dm->wMediaType};
  std::memcpy(ctx->paperBackup, paper, sizeof paper);
}

void RestoreBackups(PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // The raw block goes back first and the single fields after it, so the separately saved values
  // are the ones that remain. The public paper fields lie before offset 220 and depend on their
  // own backup.
  std::memcpy(reinterpret_cast<BYTE*>(dm) + kPrivateOffset, ctx->privateBackup, sizeof ctx->privateBackup);
  const SHORT* o = ctx->paperOptionsBackup;
  dm->UDCoverPrint = o[0];
  dm->UDautotray = o[1];
  dm->DeviceOption = WORD(o[2]);
  dm->UDMPFisManual = o[3];
  dm->wPaperCheckFlags = WORD(o[4]);
  dm->wCoverSource = o[5];
  dm->UDCoverPrintThick = o[6];
  const SHORT* p = ctx->paperBackup;
  dm->dm.dmDefaultSource = p[0];
  dm->dm.dmPaperSize = p[1];
  dm->dm.dmPaperWidth = p[2];
  dm->dm.dmPaperLength = p[3];
  dm->dm.dmDuplex = p[4];
  dm->wMediaType = p[5];
}

// The output paper's size in 0.1 mm.
void OutputPaperSize(const PropertySheetContext* ctx, int paperId, SHORT* w, SHORT* l) {
  const DriverDevmode* dm = ctx->pdmWorking;
  // Custom papers take their size from the DEVMODE, user papers from their record and other papers
  // from the model's table. If the user paper query fails, both outputs keep their previous
  // values.
  if (paperId == PAPER_ID_CUSTOM || paperId == PAPER_ID_CUSTOM_2 || paperId == PAPER_ID_CUSTOM_3) {
    *w = dm->wCustomWidth;
    *l = dm->wCustomLength;
  } else if (paperId >= USER_PAPER_FIRST_ID) {
    UserPaperRecord r{};
    if (QueryUserPaperList(&ctx->modelCaps, UPQ_RECORD | UPQ_ALSO_OUTSIDE, &r, sizeof r, paperId,
                           FinisherInstalled(ctx), ctx->hStringModule) >= 0) {
      *w = r.width;
      *l = r.length;
    }
  } else {
    GetPaperSizeTenthMm(&ctx->modelCaps, FindPaperIndex(&ctx->modelCaps, paperId, FALSE), w, l);
  }
}

// The handlers have already written most choices to the DEVMODE. What is left is the output
// paper's size, the envelope flag and the cover lists.
void OnOk(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  LRESULT paper = SelectedData(hDlg, IDC_OUTPUT_PAPER_LIST);
  if (paper >= 0) {
    dm->dwOutputPaper = LONG(paper);
    OutputPaperSize(ctx, int(paper), &dm->wOutputCustomWidth, &dm->wOutputCustomLength);
  }
  // The flag is derived from the output paper, so it has to follow the assignment above.
  if (IsEnvelopePaper(&ctx->modelCaps, dm->dwOutputPaper, dm->UDfPaperKind))
    dm->dwFitFlags |= kEnvelopeOutput;
  else
    dm->dwFitFlags &= ~kEnvelopeOutput;
  MarkSettingChanged(hDlg, ctx);
  // The values shown are stored because a filled list falls back to another entry when the
  // DEVMODE's own value is not in it.
  dm->wCoverSource = SHORT(CoverSourceShown(hDlg, ctx));
  dm->UDCoverPrintThick = SHORT(CoverMediaShown(hDlg, ctx));
  EndDialog(hDlg, IDOK);
}

void OnFit(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // The bit is flipped before the check because CheckCurrent reads the DEVMODE. On a refusal a
  // second flip brings back the old state.
  dm->dwFitFlags ^= FIT_TO_OUTPUT_PAPER;
  const bool fit = (dm->dwFitFlags & FIT_TO_OUTPUT_PAPER) != 0;
  // The paper being checked is the one that reaches the printer: the output paper when fitting,
  // otherwise the document's paper.
  const int printed = fit ? dm->dwOutputPaper : dm->dm.dmPaperSize;
  if (CheckCurrent(hDlg, ctx, TRIGGER_PAPER, printed) == CONFLICT_KEEP) {
    if (fit) Select(hDlg, IDC_OUTPUT_PAPER_LIST, FillOutputPaperList(hDlg, ctx));
    RefreshPaperOptions(hDlg, ctx);
  } else {
    dm->dwFitFlags ^= FIT_TO_OUTPUT_PAPER;
  }
  // Box and list are set from the DEVMODE on both paths, which also undoes the click on the box
  // after a refusal.
  Check(hDlg, IDC_FIT_TO_PAPER, (dm->dwFitFlags & FIT_TO_OUTPUT_PAPER) != 0);
  Select(hDlg, IDC_OUTPUT_PAPER_LIST, FillOutputPaperList(hDlg, ctx));
}

void OnOutputPaper(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const LRESULT paper = SelectedData(hDlg, IDC_OUTPUT_PAPER_LIST);
  if (paper < 0) return;
  // The chosen paper is both the trigger's value and the output paper tested, while the DEVMODE
  // still holds the old one. That is why a refusal can reselect the old paper by refilling the
  // list.
  if (CheckCombination(hDlg, ctx, TRIGGER_PAPER, int(paper), int(paper), dm->dm.dmDefaultSource,
                       dm->wMediaType, dm->wPaperCheckFlags) == CONFLICT_KEEP) {
    dm->dwOutputPaper = LONG(paper);
    RefreshPaperOptions(hDlg, ctx);
  } else {
    Select(hDlg, IDC_OUTPUT_PAPER_LIST, FillOutputPaperList(hDlg, ctx));
  }
}

// Turning the cover on can take two checks: on an A3 model against the long edge feed, then on any
// model against the cover source and media on show. Turning it off skips the second.
void OnCoverPrint(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const int next = dm->UDCoverPrint ? 0 : 1;
  if (IsA3(ctx)) {
    ctx->conflictCode = MakeConflictCode(TRIGGER_COVER_PRINT, next);
    if (CheckCoverFeedConflict(hDlg, ctx, next, (dm->wPaperCheckFlags & FEED_LONG_EDGE) ? 1 : 0) ==
        CONFLICT_KEEP) {
      dm->UDCoverPrint = SHORT(next);
      // The box is set again from the DEVMODE after the check, so it agrees with the flag as it
      // stands then.
      Check(hDlg, IDC_LONG_EDGE_FEED, (dm->wPaperCheckFlags & FEED_LONG_EDGE) != 0);
    }
  } else {
    dm->UDCoverPrint = SHORT(next);
  }
  ShowCoverControls(hDlg, dm->UDCoverPrint != 0);
  Check(hDlg, IDC_COVER_PRINT, dm->UDCoverPrint != 0);
  if (!dm->UDCoverPrint) return;
  // The cover lists are visible by now, and their shown entries, not the stored ones, are tested.
  // A refusal switches the cover off and hides the lists again.
  if (CheckCombination(hDlg, ctx, TRIGGER_COVER_PRINT, 1, dm->dwOutputPaper, CoverSourceShown(hDlg, ctx),
                       CoverMediaShown(hDlg, ctx), dm->wPaperCheckFlags) != CONFLICT_KEEP) {
    dm->UDCoverPrint = 0;
    ShowCoverControls(hDlg, FALSE);
    Check(hDlg, IDC_COVER_PRINT, false);
    return;
  }
  RefreshPaperOptions(hDlg, ctx);
}

void OnCoverSource(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const LRESULT row = SelectedData(hDlg, IDC_COVER_SOURCE_LIST);
  if (row < 0) return;
  // The row can stand for a source or, above PAPER_TYPE_ROW_BASE, for a paper type; the same
  // lookup serves both.
  const int source = GetSourceIdAt(&ctx->modelCaps, int(row));
  if (CheckCombination(hDlg, ctx, TRIGGER_COVER_SOURCE, source, dm->dwOutputPaper, source,
                       CoverMediaShown(hDlg, ctx), dm->wPaperCheckFlags) == CONFLICT_KEEP) {
    dm->wCoverSource = SHORT(source);
    RefreshPaperOptions(hDlg, ctx);
  } else {
    Select(hDlg, IDC_COVER_SOURCE_LIST, FillSourceList(hDlg, ctx, 1));
  }
}

void OnCoverMedia(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const LRESULT i = SelectedData(hDlg, IDC_COVER_MEDIA_LIST);
  if (i < 0 || i >= ctx->mediaIndexCount) return;
  const int media = GetMediaTypeIdAt(&ctx->modelCaps, ctx->pMediaIndexList[i]);
  if (CheckCombination(hDlg, ctx, TRIGGER_COVER_MEDIA, media, dm->dwOutputPaper, CoverSourceShown(hDlg, ctx),
                       media, dm->wPaperCheckFlags) == CONFLICT_KEEP) {
    dm->UDCoverPrintThick = SHORT(media);
    RefreshPaperOptions(hDlg, ctx);
  } else {
    // FillMediaList selects the stored medium itself, so no separate selection is needed as in the
    // source handler.
    FillMediaList(hDlg, ctx, 1);
  }
}

void OnLongEdge(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // The flipped flags stay in a local until both checks agree. Until then the DEVMODE keeps the
  // old bit.
  const WORD flags = WORD(dm->wPaperCheckFlags ^ FEED_LONG_EDGE);
  if (CheckCombination(hDlg, ctx, TRIGGER_LONG_EDGE, flags, dm->dwOutputPaper, dm->dm.dmDefaultSource,
                       dm->wMediaType, flags) == CONFLICT_KEEP) {
    // The conflict code carries the bit as it was before the click, while the check below is given
    // the new one. Turning the feed on thus passes 0 in the code and 1 to the check.
    const int oldBit = (dm->wPaperCheckFlags & FEED_LONG_EDGE) ? 1 : 0;
    ctx->conflictCode = MakeConflictCode(TRIGGER_COVER_LONG_EDGE, oldBit);
    if (CheckCoverFeedConflict(hDlg, ctx, dm->UDCoverPrint, (flags & FEED_LONG_EDGE) ? 1 : 0) ==
        CONFLICT_KEEP) {
      dm->wPaperCheckFlags = flags;
      ShowCoverControls(hDlg, dm->UDCoverPrint != 0);
    }
    RefreshPaperOptions(hDlg, ctx);
  }
  // Reached after acceptance and refusal alike, so a refused click is undone on screen.
  Check(hDlg, IDC_LONG_EDGE_FEED, (dm->wPaperCheckFlags & FEED_LONG_EDGE) != 0);
}

// Frees whichever of the three blocks exist and nulls the handles, so a repeated call does not
// free them twice.
void FreeBlocks(UserPaperDialogParam* p) {
  for (HGLOBAL* h : {&p->hEditList, &p->hDeletedIds, &p->hResultList}) {
    if (*h) GlobalFree(*h);
    *h = nullptr;
  }
}

void ShowText(HWND hDlg, const PropertySheetContext* ctx, UINT id) {
  WCHAR text[kTextCch] = {};
  LoadLocalizedString(ctx->hStringModule, id, text, kTextCch);
  MessageBoxW(hDlg, text, nullptr, MB_ICONWARNING);
}

void OnUserPapers(HWND hDlg, PropertySheetContext* ctx) {
  UserPaperDialogParam p{ctx, nullptr, nullptr, nullptr};
  const INT_PTR r = ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, IDD_USER_PAPER, hDlg,
                                        DialogDm_UdefPaper, LPARAM(&p));
  // The edit list and deleted ids may exist even when the dialog gives no result, so this path
  // frees them too.
  if (r != 1 || !p.hResultList) {
    FreeBlocks(&p);
    return;
  }
  // The save takes its input from the parameter's blocks, so they are freed after it. Both
  // outcomes pass through the free before any return.
  const int saved = SaveUserPaperList(ctx, &p);
  FreeBlocks(&p);
  if (saved == USER_PAPERS_TOO_LONG) ShowText(hDlg, ctx, IDS_USER_PAPER_LIST_FULL);
  if (saved != USER_PAPERS_SAVED) return;
  DriverDevmode* dm = ctx->pdmWorking;
  FillPaperSizeList(hDlg, ctx);
  // Read after the refill, because FillPaperSizeList replaces the paper with the model default if
  // it is no longer usable, for example after its deletion.
  const int paper = dm->dm.dmPaperSize;
  if (paper >= USER_PAPER_FIRST_ID) {
    UserPaperRecord rec{};
    if (QueryUserPaperList(&ctx->modelCaps, UPQ_RECORD | UPQ_ALSO_OUTSIDE, &rec, sizeof rec, paper,
                           FinisherInstalled(ctx), ctx->hStringModule) >= 0) {
      const bool upright = dm->dm.dmOrientation == DMORIENT_PORTRAIT;
      // The record is kept upright, and the DEVMODE gets it turned for landscape: 1000 by 2000 is
      // stored as width 2000 and length 1000.
      dm->dm.dmPaperWidth = upright ? rec.width : rec.length;
      dm->dm.dmPaperLength = upright ? rec.length : rec.width;
      dm->UDfUserDefPaper = rec.optionFlag;
      WCHAR kind[kTextCch] = {};
      LoadLocalizedString(ctx->hStringModule,
                          rec.optionFlag ? IDS_USER_PAPER_KIND_ENVELOPE : IDS_USER_PAPER_KIND_NORMAL, kind,
                          kTextCch);
      SetDlgItemTextW(hDlg, IDC_USER_PAPER_KIND, kind);
    }
  }
  UpdatePagePreview(hDlg, ctx);
  UpdatePaperSizeText(hDlg, ctx);
  if (SettingTracksPaper(ctx)) MarkSettingChanged(hDlg, ctx);
}

void Toggle(HWND hDlg, int id, bool on) {
  Check(hDlg, id, on);
}

void OnCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code) {
  DriverDevmode* dm = ctx->pdmWorking;
  // List changes are handled and left first; the button ids below are considered for clicks alone.
  if (code == CBN_SELCHANGE) {
    if (id == IDC_OUTPUT_PAPER_LIST) OnOutputPaper(hDlg, ctx);
    if (id == IDC_COVER_SOURCE_LIST) OnCoverSource(hDlg, ctx);
    if (id == IDC_COVER_MEDIA_LIST) OnCoverMedia(hDlg, ctx);
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDOK:
      OnOk(hDlg, ctx);
      return;
    case IDCANCEL:
      // This puts back the DEVMODE fields. A user paper list that was already saved from this
      // dialog is not taken back.
      RestoreBackups(ctx);
      EndDialog(hDlg, IDCANCEL);
      return;
    case IDC_SETUP_DEFAULTS:
      ResetPaperOptionsGroup(ctx, 0);
      RefreshPaperOptions(hDlg, ctx);
      return;
    case 50:
      HtmlHelpW(hDlg, ctx->helpFile, kHtmlHelpContext, kHelpTopic);
      return;
    case IDC_FIT_TO_PAPER:
      OnFit(hDlg, ctx);
      return;
    case IDC_COVER_PRINT:
      OnCoverPrint(hDlg, ctx);
      return;
    case IDC_LONG_EDGE_FEED:
      OnLongEdge(hDlg, ctx);
      return;
    case IDC_AUTO_TRAY:
      // This switch and the three others that use Toggle change the DEVMODE at once without a
      // conflict check; Cancel restores them from the backups.
      dm->UDautotray = dm->UDautotray ? 0 : 1;
      Toggle(hDlg, id, dm->UDautotray != 0);
      return;
    case IDC_SIZE_CHECK:
      dm->wPaperCheckFlags ^= FEED_SIZE_CHECK;
      Toggle(hDlg, id, (dm->wPaperCheckFlags & FEED_SIZE_CHECK) != 0);
      return;
    case IDC_MPF_MANUAL:
      dm->UDMPFisManual = dm->UDMPFisManual ? 0 : 1;
      Toggle(hDlg, id, dm->UDMPFisManual != 0);
      return;
    case IDC_INTRAY_SIZE:
      dm->wPaperCheckFlags ^= FEED_INTRAY_SIZE;
      Toggle(hDlg, id, (dm->wPaperCheckFlags & FEED_INTRAY_SIZE) != 0);
      return;
    case IDC_USER_PAPERS:
      OnUserPapers(hDlg, ctx);
      return;
    default:
      return;
  }
}

// The order matters. The context is kept first so that later messages can find it. Backups are
// taken before the refresh, since filling the output paper list may change the DEVMODE and Cancel
// must return to the state before that. The media filter is loaded before the refresh because the
// cover media list is built from it.
void OnInitDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  WCHAR title[kTextCch] = {};
  LoadLocalizedString(ctx->hStringModule, IDS_PAPER_OPTIONS_TITLE, title, kTextCch);
  SetWindowTextW(hDlg, title);
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  TakeBackups(ctx);
  LoadMediaFilter(ctx);
  RefreshPaperOptions(hDlg, ctx);
}

}  // namespace

void ShowLongEdgeFeedCheck(HWND hDlg, PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  const int source = dm->dm.dmDefaultSource;
  // With fitting on, the output paper decides whether the box appears, not the document's paper.
  const int paper = (dm->dwFitFlags & FIT_TO_OUTPUT_PAPER) ? dm->dwOutputPaper : dm->dm.dmPaperSize;
  // All three conditions must hold: an A3 model, one of the two sources and one of the three paper
  // ids. Otherwise the box is hidden and disabled, but the stored flag is not cleared.
  const BOOL shown =
      IsA3(ctx) && (source == DMBIN_MANUAL || source == 257) && (paper == 1 || paper == 9 || paper == 13);
  ShowEnable(hDlg, IDC_LONG_EDGE_FEED, shown);
  Check(hDlg, IDC_LONG_EDGE_FEED, (dm->wPaperCheckFlags & FEED_LONG_EDGE) != 0);
}

// Sets the controls from the DEVMODE and is called again after accepted changes. Although dm is
// const here, FillOutputPaperList can replace the output paper through ctx.
void RefreshPaperOptions(HWND hDlg, PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  Check(hDlg, IDC_FIT_TO_PAPER, (dm->dwFitFlags & FIT_TO_OUTPUT_PAPER) != 0);
  ShowEnable(hDlg, IDC_OUTPUT_PAPER_LABEL, TRUE);
  ShowEnable(hDlg, IDC_OUTPUT_PAPER_LIST, TRUE);
  Select(hDlg, IDC_OUTPUT_PAPER_LIST, FillOutputPaperList(hDlg, ctx));
  Check(hDlg, IDC_COVER_PRINT, dm->UDCoverPrint != 0);
  ShowCoverControls(hDlg, dm->UDCoverPrint != 0);
  Select(hDlg, IDC_COVER_SOURCE_LIST, FillSourceList(hDlg, ctx, 1));
  FillMediaList(hDlg, ctx, 1);
  Check(hDlg, IDC_AUTO_TRAY, dm->UDautotray != 0);
  Check(hDlg, IDC_SIZE_CHECK, (dm->wPaperCheckFlags & FEED_SIZE_CHECK) != 0);
  Check(hDlg, IDC_INTRAY_SIZE, (dm->wPaperCheckFlags & FEED_INTRAY_SIZE) != 0);
  // Here the model alone decides whether the long edge box is shown; source and paper are not
  // considered, unlike in ShowLongEdgeFeedCheck.
  if (IsA3(ctx)) {
    ShowEnable(hDlg, IDC_LONG_EDGE_FEED, TRUE);
    Check(hDlg, IDC_LONG_EDGE_FEED, (dm->wPaperCheckFlags & FEED_LONG_EDGE) != 0);
  } else {
    ShowEnable(hDlg, IDC_LONG_EDGE_FEED, FALSE);
  }
  Check(hDlg, IDC_MPF_MANUAL, dm->UDMPFisManual != 0);
}

INT_PTR CALLBACK PaperOptionsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    if (!lParam) return FALSE;
    OnInitDialog(hDlg, reinterpret_cast<PropertySheetContext*>(lParam));
    return TRUE;
  }
  // Messages can arrive before WM_INITDIALOG has stored the context; they are left to the default
  // handling.
  PropertySheetContext* ctx = ContextOf(hDlg);
  if (!ctx) return FALSE;
  switch (msg) {
    case WM_CONTEXTMENU:
      ShowContextHelpPopup(HWND(wParam), kHelp);
      return TRUE;
    case WM_COMMAND:
      OnCommand(hDlg, ctx, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}
