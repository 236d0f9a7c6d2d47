// The setup page's dialog procedure and its control handlers; every change
// goes through the conflict check before it is kept.
#include "ui_pages/setup_page.h"

#include "driverdata/capability_file.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "platform/commctrl.h"
#include "platform/shellapi.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/about_dialog.h"
#include "ui_pages/binding_list.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/layout_dialog.h"
#include "ui_pages/mem_bitmap.h"
#include "ui_pages/pages.h"
#include "ui_pages/paper_lists.h"
#include "ui_pages/paper_options.h"
#include "ui_pages/region_select.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_conflict.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/support_page.h"
#include "ui_pages/user_paper_dialog.h"

using settings::GetI16;
using settings::SetI16;

namespace {

constexpr int kTemplateAbout = 1800;
constexpr UINT kHtmlHelpContext = 15;
constexpr DWORD kHelpTopic = 5029;
constexpr int kUrlCch = 522;
// AfterPaperChange sets these bits for PAPER_ID_CUSTOM and clears them for other papers, although
// TakePaper also stores sizes for those.
constexpr DWORD kPaperSizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;

constexpr ControlTextEntry kTexts[] = {
    {110, 2300}, {111, 2319}, {113, 2317}, {115, 2306}, {117, 9700}, {120, 5300}, {122, 5315}, {130, 4222},
    {140, 9601}, {142, 9602}, {143, 9603}, {144, 9607}, {160, 6551}, {442, 7700}, {20, 2207},  {-1, 0},
};
constexpr HelpTableEntry kHelp[] = {
    {110, 5020}, {111, 5020}, {112, 5020}, {113, 5021}, {114, 5021}, {115, 5022}, {116, 5022}, {117, 5030},
    {120, 5032}, {121, 5032}, {122, 5031}, {130, 5025}, {131, 5025}, {132, 5025}, {140, 5026}, {141, 5026},
    {142, 5026}, {143, 5026}, {144, 5026}, {160, 5033}, {150, 5021}, {30, 5028},  {31, 5028},  {33, 5028},
    {442, 5311}, {60, 5010},  {70, 5075},  {20, 5027},  {0, 0},
};
// Applied after the refresh on activation, because the refresh itself enables controls. Ids
// without a control are skipped.
constexpr int kReadOnlyDisabled[] = {111, 112, 113, 114, 115, 116, 117, 121, 122, 131, 132,
                                     141, 142, 143, 160, 70,  150, 30,  31,  60,  20,  21};

// What the page keeps: the link font while the page shows the link.
struct SetupPageState {
  // Owned by the page. Created on activation or when the link is painted, freed on deactivation,
  // apply, reset and destroy. Null means it has to be created again before use.
  HFONT linkFont;
};

// Null until WM_INITDIALOG has stored the state and again once WM_DESTROY has cleared it.
SetupPageState* StateOf(HWND hDlg) {
  return reinterpret_cast<SetupPageState*>(GetWindowLongPtrW(hDlg, GWLP_USERDATA));
}

void DeleteLinkFont(SetupPageState* st) {
  if (st && st->linkFont) {
    DeleteObject(st->linkFont);
    // Clearing the handle lets several closing notifications call this in turn without deleting
    // the font twice.
    st->linkFont = nullptr;
  }
}

// Gives -1 when the list has no selection, so callers test for a negative position before reading
// item data.
LRESULT Selected(HWND hDlg, int id) {
  return SendDlgItemMessageW(hDlg, id, CB_GETCURSEL, 0, 0);
}
// Handlers work from item data rather than positions, because some lists leave entries out and
// their positions then shift.
LRESULT DataAt(HWND hDlg, int id, LRESULT pos) {
  return SendDlgItemMessageW(hDlg, id, CB_GETITEMDATA, WPARAM(pos), 0);
}

// Paper, source and media changes mark the saved setting only under this condition, while layout,
// duplex and colour changes mark it without asking.
void MarkIfTracked(HWND hDlg, PropertySheetContext* ctx) {
  if (SettingTracksPaper(ctx)) MarkSavedSettingModified(hDlg, ctx);
}

BOOL FinisherInstalled(const PropertySheetContext* ctx) {
  return (ctx->modelCaps.wFinisherType & FINISHER_INSTALLED) != 0;
}

// Check against the working DEVMODE's current values, with one changed.
int Check(HWND hDlg, PropertySheetContext* ctx, int trigger, int value) {
  // Nothing is stored here; the handlers write the new value only after CONFLICT_KEEP. With
  // TRIGGER_SOURCE and 4, for example, the check sees source 4 beside the present paper, media,
  // duplex and layout.
  const DriverDevmode* dm = ctx->pdmWorking;
  int paper = dm->dm.dmPaperSize, source = dm->dm.dmDefaultSource, media = dm->wMediaType;
  int duplex = dm->dm.dmDuplex, layout = dm->UDdwFinishingMode;
  switch (trigger) {
    case TRIGGER_PAPER:
      paper = value;
      break;
    case TRIGGER_SOURCE:
      source = value;
      break;
    case TRIGGER_MEDIA:
      media = value;
      break;
    case TRIGGER_DUPLEX:
      duplex = value;
      break;
    // Booklet and poster differ only in the trigger, since both are values of the same layout
    // field.
    case TRIGGER_LAYOUT:
    case TRIGGER_POSTER:
      layout = value;
      break;
    default:
      break;
  }
  return CheckSetupChange(hDlg, ctx, trigger, value, paper, source, media, duplex, layout);
}

void AfterPaperChange(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // Runs after accepted and refused choices alike, so the bits are derived from the paper now in
  // the DEVMODE, not from the one picked.
  if (dm->dm.dmPaperSize == PAPER_ID_CUSTOM)
    dm->dm.dmFields |= kPaperSizeFields;
  else
    dm->dm.dmFields &= ~kPaperSizeFields;
  FillOutputPaperList(hDlg, ctx);
  NotifySheetChanged(hDlg);
  UpdatePagePreview(hDlg, ctx);
  UpdatePaperSizeText(hDlg, ctx);
  UpdateSettingsSummary(hDlg, ctx, SUMMARY_QUALITY | SUMMARY_COLOR);
}

// The custom size dialog for 256, 263 and 264; FALSE when cancelled.
BOOL AskCustomSize(HWND hDlg, PropertySheetContext* ctx, int paperId) {
  DriverDevmode* dm = ctx->pdmWorking;
  // The dialog edits this copy, so a cancel leaves the DEVMODE untouched.
  CustomSizeRecord r{dm->wCustomWidth, dm->wCustomLength, dm->UDfPaperKind, dm->UDDispType, ctx};
  // The template with the kind choice is used only for PAPER_ID_CUSTOM, and only when the model
  // also lists PAPER_ID_CUSTOM_3.
  const bool kinds =
      paperId == PAPER_ID_CUSTOM && FindPaperIndex(&ctx->modelCaps, PAPER_ID_CUSTOM_3, FALSE) >= 0;
  INT_PTR res = ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule,
                                    WORD(kinds ? IDD_CUSTOM_SIZE_KIND : IDD_CUSTOM_SIZE), hDlg,
                                    DialogDm_FreeSize, LPARAM(&r));
  if (res != 1) return FALSE;
  // These fields must be written before TakePaper runs, which copies the custom width and length
  // from them into the public DEVMODE members.
  dm->wCustomWidth = r.width;
  dm->wCustomLength = r.length;
  dm->UDfUserDefPaper = r.kind;
  dm->UDfPaperKind = r.kind;
  dm->UDDispType = r.unit;
  return TRUE;
}

// Sets the paper id and its size; FALSE for a user paper no longer listed.
BOOL TakePaper(PropertySheetContext* ctx, int paperId) {
  // Three kinds of paper take their size from different places: custom ids from the stored custom
  // size, user papers from their record, and the rest from the model's table.
  DriverDevmode* dm = ctx->pdmWorking;
  if (paperId == PAPER_ID_CUSTOM || paperId == PAPER_ID_CUSTOM_2 || paperId == PAPER_ID_CUSTOM_3) {
    dm->dm.dmPaperSize = SHORT(paperId);
    dm->dm.dmPaperWidth = dm->wCustomWidth;
    dm->dm.dmPaperLength = dm->wCustomLength;
    return TRUE;
  }
  if (paperId >= USER_PAPER_FIRST_ID) {
    UserPaperRecord rec{};
    // A negative result returns before the first write, so a user paper that can't be found leaves
    // the old paper complete.
    if (QueryUserPaperList(&ctx->modelCaps, UPQ_RECORD | UPQ_ALSO_OUTSIDE, &rec, sizeof rec, paperId,
                           FinisherInstalled(ctx), ctx->hStringModule) < 0)
      return FALSE;
    dm->dm.dmPaperSize = SHORT(paperId);
    dm->dm.dmPaperWidth = rec.width;
    dm->dm.dmPaperLength = rec.length;
    dm->UDfUserDefPaper = rec.optionFlag;
    dm->UDDispType = rec.inchUnit;
    return TRUE;
  }
  const int row = FindPaperIndex(&ctx->modelCaps, paperId, FinisherInstalled(ctx));
  SHORT w = 0, l = 0;
  // The size is replaced only when the lookup succeeds; the id below is taken either way.
  if (row >= 0 && GetPaperSizeTenthMm(&ctx->modelCaps, row, &w, &l)) {
    dm->dm.dmPaperWidth = w;
    dm->dm.dmPaperLength = l;
  }
  dm->dm.dmPaperSize = SHORT(paperId);
  // Clears the flag that an earlier custom or user paper may have set.
  dm->UDfUserDefPaper = 0;
  return TRUE;
}

// Checks the picked paper, stores it, and then rebuilds what depends on it. A refused or cancelled
// pick ends with the list reselected from the DEVMODE, and AfterPaperChange follows in both cases.
void OnPaper(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  LRESULT pos = Selected(hDlg, IDC_PAPER_SIZE_LIST);
  if (pos < 0) return;
  const int id = int(DataAt(hDlg, IDC_PAPER_SIZE_LIST, pos));
  // A full copy is kept because a custom size changes several fields, and all of them must go back
  // together if the second check refuses.
  const DriverDevmode before = *dm;
  // For a custom paper this check runs with the old custom size still stored, which is why another
  // one follows the dialog.
  bool accepted = Check(hDlg, ctx, TRIGGER_PAPER, id) == CONFLICT_KEEP;
  const bool custom = id == PAPER_ID_CUSTOM || id == PAPER_ID_CUSTOM_2 || id == PAPER_ID_CUSTOM_3;
  if (accepted && custom) {
    // A cancelled custom size leaves the paper as it was.
    accepted = AskCustomSize(hDlg, ctx, id) && TakePaper(ctx, id);
    if (accepted) {
      SendDlgItemMessageW(hDlg, IDC_PAPER_SIZE_LIST, CB_SETCURSEL, WPARAM(FillPaperSizeList(hDlg, ctx)), 0);
      // Now the new size is in the DEVMODE, so the same id can get a different answer than before
      // the dialog.
      if (Check(hDlg, ctx, TRIGGER_PAPER, id) != CONFLICT_KEEP) {
        *dm = before;
        accepted = false;
      }
    }
  } else if (accepted) {
    accepted = TakePaper(ctx, id) != FALSE;
  }
  if (accepted) {
    // Must follow TakePaper: the grid and the binding edge both depend on whether the new paper is
    // wide. It must also precede the refresh, which shows the results.
    ReshapeNupGrid(dm);
    AdjustBindingForDuplex(dm);
    RefreshSetupPage(hDlg, ctx, FALSE);
    SelectSourceItem(hDlg, ctx, dm->dm.dmDefaultSource);
    FillMediaList(hDlg, ctx, 0);
    MarkIfTracked(hDlg, ctx);
  } else {
    // The combo box already shows the refused pick, so it is filled again and set to the paper
    // still in force.
    SendDlgItemMessageW(hDlg, IDC_PAPER_SIZE_LIST, CB_SETCURSEL, WPARAM(FillPaperSizeList(hDlg, ctx)), 0);
  }
  AfterPaperChange(hDlg, ctx);
}

// Serves both the list and the picture; a region number is used directly as a position in the
// source list. Positions outside the list are dropped before item data is read.
void OnSource(HWND hDlg, PropertySheetContext* ctx, LRESULT pos, bool fromPicture) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (fromPicture) {
    // A click in the picture doesn't move the list by itself, so the list is brought into step
    // first.
    SendDlgItemMessageW(hDlg, IDC_SOURCE_LIST, CB_SETCURSEL, WPARAM(pos), 0);
    SetFocus(GetDlgItem(hDlg, IDC_SOURCE_LIST));
  }
  if (pos < 0 || pos >= SendDlgItemMessageW(hDlg, IDC_SOURCE_LIST, CB_GETCOUNT, 0, 0)) return;
  const int old = dm->dm.dmDefaultSource;
  // Item data is an index into the model's sources, not the source id itself, hence the second
  // lookup.
  const int source = GetSourceIdAt(&ctx->modelCaps, int(DataAt(hDlg, IDC_SOURCE_LIST, pos)));
  if (Check(hDlg, ctx, TRIGGER_SOURCE, source) == CONFLICT_KEEP) {
    dm->dm.dmDefaultSource = SHORT(source);
    RefreshPaperSourceMediaLists(hDlg, ctx, IDC_SOURCE_LIST);
    RefreshSetupPage(hDlg, ctx, FALSE);
    MarkIfTracked(hDlg, ctx);
  } else {
    SelectSourceItem(hDlg, ctx, old);
  }
  // Done for a refused pick too: the picture code depends on the source, and the highlight has to
  // return to the item that is selected again.
  BuildSourceRegions(hDlg, SourcePictureCode(dm), ctx);
  LRESULT now = Selected(hDlg, IDC_SOURCE_LIST);
  // Without a selection the first region is highlighted, because -1 is not passed on.
  SendDlgItemMessageW(hDlg, IDC_SOURCE_REGIONS, RSM_SETSELECTION, WPARAM(now < 0 ? 0 : now), 0);
  // The sheet is told only when the stored source really differs, so a refused or repeated pick
  // doesn't trigger it here.
  if (dm->dm.dmDefaultSource != old) {
    NotifySheetChanged(hDlg);
    UpdatePagePreview(hDlg, ctx);
  }
}

void OnMedia(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  LRESULT pos = Selected(hDlg, IDC_MEDIA_LIST);
  const LRESULT index = pos < 0 ? -1 : DataAt(hDlg, IDC_MEDIA_LIST, pos);
  if (index < 0 || index >= ctx->mediaIndexCount) return;
  // Two steps lead to the id: item data is an index into the filtered list, and that list holds
  // the model's media row. If item data is 2 and pMediaIndexList[2] is 5, the id is read from row
  // 5. The bound check above protects the first step.
  const int media = GetMediaTypeIdAt(&ctx->modelCaps, ctx->pMediaIndexList[index]);
  if (Check(hDlg, ctx, TRIGGER_MEDIA, media) == CONFLICT_KEEP) {
    dm->wMediaType = SHORT(media);
    RefreshPaperSourceMediaLists(hDlg, ctx, IDC_MEDIA_LIST);
    RefreshSetupPage(hDlg, ctx, FALSE);
    MarkIfTracked(hDlg, ctx);
  } else {
    // Rebuilds the list so that the refused pick gives way to the stored media.
    FillMediaList(hDlg, ctx, 0);
  }
  NotifySheetChanged(hDlg);
}

void OnPaperOptions(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // Remembered to tell whether the dialog left the same paper id selected. A user paper can keep
  // its id while its properties change.
  const int before = dm->dm.dmPaperSize;
  ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, IDD_PAPER_OPTIONS, hDlg, PaperOptionsDlgProc,
                      LPARAM(ctx));
  // Only an unchanged user paper is checked again here. If it now conflicts, the paper at the
  // model's PaperOrder row takes its place, with that row's size when one is found.
  if (before >= USER_PAPER_FIRST_ID && dm->dm.dmPaperSize == before &&
      Check(hDlg, ctx, TRIGGER_PAPER, before) != CONFLICT_KEEP) {
    const int row = ctx->modelCaps.PaperOrder;
    dm->dm.dmPaperSize = SHORT(GetPaperIdAt(&ctx->modelCaps, row));
    SHORT w = 0, l = 0;
    if (GetPaperSizeTenthMm(&ctx->modelCaps, row, &w, &l)) {
      dm->dm.dmPaperWidth = w;
      dm->dm.dmPaperLength = l;
    }
    // The replacement comes from the model's table, so its size is not flagged as custom.
    dm->dm.dmFields &= ~kPaperSizeFields;
  }
  RefreshSetupPage(hDlg, ctx, FALSE);
  MarkIfTracked(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void TakeBindingOfLayout(DriverDevmode* dm) {
  // Booklet has its own binding pair and every other mode shares the N-up pair. Copying the right
  // one into the working fields brings back that layout's binding, so this must run after
  // UDdwFinishingMode is set.
  const bool booklet = dm->UDdwFinishingMode == 1;
  dm->wBandArea = booklet ? dm->UDBandArea_BookLet : dm->UDBandArea_Nup;
  dm->wBandWidth = booklet ? dm->UDBandWidth_BookLet : dm->UDBandWidth_Nup;
}

// List items carry one number that is split over two fields: booklet and poster go into
// UDdwFinishingMode, while N-up is stored as mode 0 plus a choice in UDmultipage.
void OnLayout(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  LRESULT pos = Selected(hDlg, IDC_LAYOUT_LIST);
  if (pos < 0) return;
  const int e = int(DataAt(hDlg, IDC_LAYOUT_LIST, pos));
  if (e == LAYOUT_ITEM_BOOKLET || e == LAYOUT_ITEM_POSTER) {
    const int trigger = e == LAYOUT_ITEM_POSTER ? TRIGGER_POSTER : TRIGGER_LAYOUT;
    // The spooling question comes first and ends the test when it fails, so the user doesn't get a
    // conflict check as well. N-up items need neither.
    if (!ConfirmSpoolingLayout(hDlg, ctx) || Check(hDlg, ctx, trigger, e) != CONFLICT_KEEP) {
      // Nothing has been stored yet, so refilling the list is enough to undo the pick.
      FillLayoutList(hDlg, ctx);
      return;
    }
    dm->UDdwFinishingMode = e;
    FillFinishingList(hDlg, ctx);
    MarkSavedSettingModified(hDlg, ctx);
    if (e == LAYOUT_ITEM_BOOKLET)
      UpdateSettingsSummary(hDlg, ctx, SUMMARY_PAPER | SUMMARY_QUALITY | SUMMARY_COLOR);
  } else {
    // Starts from a single page, so that a layout without N-up doesn't inherit the previous grid.
    dm->dwNupPages = dm->dwNupRows = dm->dwNupColumns = 1;
    dm->UDmultipage = e;
    MarkSavedSettingModified(hDlg, ctx);
    dm->UDdwFinishingMode = e;
    if (e >= LAYOUT_ITEM_FIRST_NUP) {
      dm->UDdwFinishingMode = 0;
      // The grid choice is the item number minus 2: item 5 becomes choice 3, the 6-page grid.
      // FillLayoutList adds the 2 back when it looks for the selection.
      dm->UDmultipage = e - 2;
      SetNupGrid(dm, e - 2);
    }
  }
  TakeBindingOfLayout(dm);
  RefreshSetupPage(hDlg, ctx, FALSE);
  UpdatePagePreview(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OnLayoutDialog(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // Any result but IDOK leaves the page as it is, without marking or notifying.
  if (ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, IDD_LAYOUT, hDlg, LayoutDlgProc,
                          LPARAM(ctx)) != IDOK)
    return;
  if (dm->UDdwFinishingMode == 0) {
    // By position, as the list stands: one lower without the booklet item.
    const bool booklet = (dm->DeviceOption & DEVOPT_DUPLEX) != 0;
    // With the booklet item, choice 3 is at position 5; without it, at position 4. Choice 0 is the
    // first item either way.
    const LONG pos = dm->UDmultipage == 0 ? 0 : dm->UDmultipage + (booklet ? 2 : 1);
    SendDlgItemMessageW(hDlg, IDC_LAYOUT_LIST, CB_SETCURSEL, WPARAM(pos), 0);
  }
  UpdatePagePreview(hDlg, ctx);
  MarkSavedSettingModified(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OnDuplex(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  LRESULT pos = Selected(hDlg, IDC_DUPLEX_LIST);
  if (pos < 0) return;
  // Item data is the dmDuplex value itself. The position can't serve, because FillDuplexList
  // leaves out modes that clash with the punch setting.
  const int j = int(DataAt(hDlg, IDC_DUPLEX_LIST, pos));
  if (Check(hDlg, ctx, TRIGGER_DUPLEX, j) == CONFLICT_KEEP) {
    dm->dm.dmDuplex = SHORT(j);
    // Values 1 to 3 select bitmaps 120 to 122, the same rule as in RefreshDuplexGroup.
    SendDlgItemMessageW(hDlg, IDC_DUPLEX_PICTURE, MBM_SETBITMAP, WPARAM(ctx->hDialogModule), LPARAM(119 + j));
    // Must follow the dmDuplex assignment and precede the filling of the binding list, so that the
    // list is built after the edge has been corrected.
    AdjustBindingForDuplex(dm);
    if (GetDlgItem(hDlg, IDC_BINDING_LIST))
      SendDlgItemMessageW(hDlg, IDC_BINDING_LIST, CB_SETCURSEL, WPARAM(FillBindingList(hDlg, ctx)), 0);
    MarkSavedSettingModified(hDlg, ctx);
    RefreshSetupPage(hDlg, ctx, FALSE);
  } else {
    // FillDuplexList only returns the position, so the caller has to select it.
    SendDlgItemMessageW(hDlg, IDC_DUPLEX_LIST, CB_SETCURSEL, WPARAM(FillDuplexList(hDlg, ctx)), 0);
    UpdateSettingsSummary(hDlg, ctx, SUMMARY_PAPER | SUMMARY_QUALITY | SUMMARY_COLOR);
  }
  UpdatePagePreview(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OnMonochrome(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // Toggles from the stored mode and not from the tick box; the refresh afterwards sets the tick
  // to match.
  if (dm->wColorMode == 1) {
    dm->dm.dmColor = DMCOLOR_MONOCHROME;
    dm->wColorMode = 0;
    dm->wColorSelect = 0;
  } else {
    dm->dm.dmColor = DMCOLOR_COLOR;
    dm->wColorMode = 1;
    // Switching to monochrome clears wColorSelect, so the colour selection is brought back from
    // the separate effective value.
    dm->wColorSelect = dm->wColorSelectEffective;
  }
  RefreshSetupPage(hDlg, ctx, FALSE);
  MarkSavedSettingModified(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OnDefaults(HWND hDlg, PropertySheetContext* ctx) {
  const ModelCapabilityRecord* caps = &ctx->modelCaps;
  const DriverDevmode* dm = ctx->pdmWorking;
  const int paper = ConflictDefaultPaperId(ctx);
  // An order of -1 means there is no default source row, and the default paper type supplies the
  // id instead.
  const int source = caps->SourceOrder == -1 ? GetPaperTypeIdAt(caps, caps->PaperTypeOrder)
                                             : GetSourceIdAt(caps, caps->SourceOrder);
  // The check reads the paper by its id.
  if (CheckSetupChange(hDlg, ctx, TRIGGER_PAPER, paper, paper, source, 0, dm->dm.dmDuplex,
                       dm->UDdwFinishingMode) != CONFLICT_KEEP)
    return;
  // Reached only when the default paper and source pass the check with the present duplex and
  // layout, so a refusal changes nothing.
  ResetPaperGroup(ctx, 0);
  RefreshSetupPage(hDlg, ctx, FALSE);
  // With index 0 selected the reset leaves the saved setting unmarked.
  if (GetI16(ctx->pdmWorking, OFF_SAVED_SETTING_INDEX) != 0) MarkSavedSettingModified(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OpenLink(HWND hDlg, const PropertySheetContext* ctx) {
  WCHAR url[kUrlCch] = {};
  ReadCapabilityText(ctx->hPrinter, ctx->pdmWorking->szModelName, u"TabURL", url, kUrlCch);
  OpenWebAddress(hDlg, url);
}

void OnSavedSettings(HWND hDlg, PropertySheetContext* ctx, int id) {
  if (id == IDC_SAVED_SETTING_COMBO) {
    // TRUE keeps the saved-setting list from being rebuilt and compared again, right after the
    // user chose from it.
    if (ChooseSavedSetting(hDlg, ctx)) RefreshSetupPage(hDlg, ctx, TRUE);
  } else if (id == IDC_SAVED_SETTING_SAVE) {
    SaveCurrentSetting(hDlg, ctx);
  } else {
    DeleteSavedSetting(hDlg, ctx);
    HWND save = GetDlgItem(hDlg, IDC_SAVED_SETTING_SAVE);
    // The delete button may be disabled below, and a disabled control that holds the focus leaves
    // the keyboard without a target. Focus and the default-button look therefore move to the save
    // button first.
    SetFocus(save);
    SendDlgItemMessageW(hDlg, IDC_SAVED_SETTING_DELETE, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessageW(save, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
  // Positions 0 and 1 can't be deleted, and an empty selection of -1 fails the same test.
  EnableWindow(GetDlgItem(hDlg, IDC_SAVED_SETTING_DELETE), Selected(hDlg, IDC_SAVED_SETTING_COMBO) >= 2);
}

// Lists react only to a selection change and buttons only to a click. The source picture is
// handled before either test, whatever its notification code.
void OnCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code, LPARAM lParam) {
  const bool sel = code == CBN_SELCHANGE;
  switch (id) {
    case IDC_PAPER_SIZE_LIST:
      if (sel) OnPaper(hDlg, ctx);
      return;
    case IDC_SOURCE_LIST:
      if (sel) OnSource(hDlg, ctx, Selected(hDlg, IDC_SOURCE_LIST), false);
      return;
    case IDC_SOURCE_REGIONS:
      // The picture sends its region number in lParam; the SHORT cast keeps a negative number
      // negative, so OnSource can reject it.
      OnSource(hDlg, ctx, LRESULT(SHORT(lParam)), true);
      return;
    case IDC_MEDIA_LIST:
      if (sel) OnMedia(hDlg, ctx);
      return;
    case IDC_LAYOUT_LIST:
      if (sel) OnLayout(hDlg, ctx);
      return;
    case IDC_DUPLEX_LIST:
      if (sel) OnDuplex(hDlg, ctx);
      return;
    case IDC_SAVED_SETTING_COMBO:
      if (sel) OnSavedSettings(hDlg, ctx, id);
      return;
    default:
      break;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDC_PAPER_OPTIONS_BUTTON:
      OnPaperOptions(hDlg, ctx);
      return;
    case IDC_LAYOUT_BUTTON:
      OnLayoutDialog(hDlg, ctx);
      return;
    case IDC_SAVED_SETTING_SAVE:
    case IDC_SAVED_SETTING_DELETE:
      OnSavedSettings(hDlg, ctx, id);
      return;
    case IDC_MONOCHROME:
      OnMonochrome(hDlg, ctx);
      return;
    case IDC_SETUP_DEFAULTS:
      OnDefaults(hDlg, ctx);
      return;
    case IDC_SETUP_LOGO:
      OpenLink(hDlg, ctx);
      return;
    case IDC_SETUP_LINK:
      // RefreshLink disables the link unless both its name and address exist, so this test keeps
      // it from opening without them.
      if (IsWindowEnabled(GetDlgItem(hDlg, IDC_SETUP_LINK))) OpenLink(hDlg, ctx);
      return;
    case IDC_SETUP_ABOUT:
      ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, kTemplateAbout, hDlg, AboutDlgProc,
                          LPARAM(ctx));
      return;
    default:
      return;
  }
}

INT_PTR OnNotify(HWND hDlg, PropertySheetContext* ctx, SetupPageState* st, const NMHDR* hdr) {
  switch (hdr->code) {
    case PSN_HELP:
      HtmlHelpW(hDlg, ctx->helpFile, kHtmlHelpContext, kHelpTopic);
      break;
    case PSN_APPLY:
      // The flag is set before the sheet is applied, so it is already in place during that call. A
      // later reset clears it again.
      ctx->sheetFlags |= SHEET_APPLIED;
      ApplyPropertySheet(ctx, TRUE);
      // The page may stay open after an apply; the next paint of the link then creates the font
      // again.
      DeleteLinkFont(st);
      // A dialog procedure answers a notification through DWLP_MSGRESULT, which counts only
      // because this function returns TRUE.
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
      break;
    case PSN_RESET:
      ctx->sheetFlags &= ~WORD(SHEET_APPLIED);
      DeleteLinkFont(st);
      break;
    case PSN_KILLACTIVE:
      DeleteLinkFont(st);
      break;
    default:
      break;
  }
  return TRUE;
}

// Reads the address afresh on each call, so the cursor handler tests the control id first and
// comes here only for the logo and the link.
BOOL HasTabUrl(const PropertySheetContext* ctx) {
  WCHAR url[kUrlCch] = {};
  ReadCapabilityText(ctx->hPrinter, ctx->pdmWorking->szModelName, u"TabURL", url, kUrlCch);
  return url[0] != 0;
}

void OnInitDialog(HWND hDlg, PropertySheetContext* ctx) {
  // Later messages find their context through the window, so it is stored before anything else.
  KeepContext(hDlg, ctx);
  // LPTR zeroes the block, which gives linkFont its null start. If the allocation fails, the
  // stored pointer is null and the dialog procedure ignores later messages.
  auto* st = static_cast<SetupPageState*>(LocalAlloc(LPTR, sizeof(SetupPageState)));
  SetWindowLongPtrW(hDlg, GWLP_USERDATA, LONG_PTR(st));
  // The font is borrowed from the property sheet and is not freed with the page's own link font.
  ctx->hDialogFont = HFONT(SendMessageW(GetParent(hDlg), WM_GETFONT, 0, 0));
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
}

void OnChildActivate(HWND hDlg, PropertySheetContext* ctx, SetupPageState* st) {
  if (!st->linkFont) st->linkFont = CreateLinkFont(hDlg);
  // The lists are filled here and not in WM_INITDIALOG, so each activation picks up what other
  // pages changed in the working DEVMODE.
  RefreshSetupPage(hDlg, ctx, FALSE);
  if (!ctx->canModify)
    for (int id : kReadOnlyDisabled)
      if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, FALSE);
}

}  // namespace

INT_PTR CALLBACK SetupDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    PropertySheetContext* ctx = PageInitContext(lParam);
    if (!ctx) return FALSE;
    OnInitDialog(hDlg, ctx);
    return TRUE;
  }
  PropertySheetContext* ctx = ContextOf(hDlg);
  SetupPageState* st = StateOf(hDlg);
  // Windows sends messages before WM_INITDIALOG and after WM_DESTROY, when there is no page state
  // to work on.
  if (!ctx || !st) return FALSE;
  switch (msg) {
    case WM_CHILDACTIVATE:
      OnChildActivate(hDlg, ctx, st);
      return FALSE;
    case WM_COMMAND:
      OnCommand(hDlg, ctx, LOWORD(wParam), HIWORD(wParam), lParam);
      return TRUE;
    case WM_NOTIFY:
      return lParam ? OnNotify(hDlg, ctx, st, reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case WM_HELP: {
      auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info) ShowContextHelpPopup(HWND(info->hItemHandle), kHelp);
      return TRUE;
    }
    case WM_CONTEXTMENU:
      if (GetDlgCtrlID(HWND(wParam)) != IDC_SETUP_LOGO) ShowContextHelpPopup(HWND(wParam), kHelp);
      return TRUE;
    case WM_SETCURSOR: {
      const int over = GetDlgCtrlID(HWND(wParam));
      // FALSE leaves the cursor to default handling, both for other controls and when there is no
      // address to open.
      if ((over != IDC_SETUP_LOGO && over != IDC_SETUP_LINK) || !HasTabUrl(ctx)) return FALSE;
      HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
      SetCursor(hand ? hand : LoadCursorW(nullptr, IDC_ARROW));
      // The value 1 tells Windows the cursor is settled; without it, default processing could set
      // another one over the hand.
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID(HWND(lParam)) != IDC_SETUP_LINK) return FALSE;
      // An apply or deactivation may have freed the font since the last paint.
      if (!st->linkFont) st->linkFont = CreateLinkFont(hDlg);
      SelectObject(HDC(wParam), st->linkFont);
      SetTextColor(HDC(wParam), RGB(0, 0, 255));
      SetBkMode(HDC(wParam), TRANSPARENT);
      // This message is one whose brush is returned directly and not through DWLP_MSGRESULT. The
      // hollow brush and transparent mode let the page background show behind the link.
      return INT_PTR(GetStockObject(NULL_BRUSH));
    case WM_NCPAINT:
      UpdateWindow(hDlg);
      SendDlgItemMessageW(hDlg, IDC_SOURCE_REGIONS, WM_QUERYNEWPALETTE, 0, 0);
      return FALSE;
    case WM_QUERYNEWPALETTE:
      return SendDlgItemMessageW(hDlg, IDC_SOURCE_REGIONS, WM_QUERYNEWPALETTE, 0, 0);
    case WM_DESTROY:
      DeleteLinkFont(st);
      // The window pointer is cleared before the block is freed, so messages that arrive during
      // the rest of the destruction see null, not freed memory.
      SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
      LocalFree(st);
      return FALSE;
    default:
      return FALSE;
  }
}
