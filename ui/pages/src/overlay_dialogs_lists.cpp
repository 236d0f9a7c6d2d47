// The list views of the overlay dialogs: groups with their pages.
#include <string>

#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/overlay_dialogs.h"

namespace {

constexpr UINT kIdsPageChoice = 8400;
constexpr UINT kIdsColumnName = 8507, kIdsColumnPages = 8508;

// Appends one row and keeps the group id in its lParam, the only link from a row back to its
// group; SelectedOverlayIds and RowOfId read it there.
void AddGroupRow(HWND list, const PropertySheetContext* ctx, const OverlayGroup& g) {
  WCHAR name[OVERLAY_NAME_CCH];
  lstrcpynW(name, g.groupName, OVERLAY_NAME_CCH);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = ListView_GetItemCount(list);
  item.pszText = name;
  item.lParam = LPARAM(g.groupId);
  // The returned index is used for the second column, since a sorting list view may not put the
  // row where it was asked to.
  int at = ListView_InsertItem(list, &item);
  if (at < 0) return;
  WCHAR pages[OVERLAY_RANGE_CCH] = {};
  // Only the range choice shows the group's own text. The others show a string picked by number:
  // choice 2 reads 8402.
  if (g.pageChoice == OVERLAY_PAGE_CHOICE_RANGE)
    lstrcpynW(pages, g.pageRange, OVERLAY_RANGE_CCH);
  else
    LoadLocalizedString(ctx->hStringModule, kIdsPageChoice + UINT(g.pageChoice), pages, OVERLAY_RANGE_CCH);
  LVITEMW sub{};
  sub.iSubItem = 1;
  sub.pszText = pages;
  SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(at), LPARAM(&sub));
}

}  // namespace

// With all set, shows every defined group, otherwise those of the job in slot order. The view is
// emptied first, so a missing group list leaves it empty.
void FillOverlayListView(HWND hDlg, PropertySheetContext* ctx, int control, BOOL all) {
  HWND list = GetDlgItem(hDlg, control);
  if (!list) return;
  (void)ListView_DeleteAllItems(list);
  if (all) {
    HandleList* groups = ctx->overlayList;
    if (!groups || !PushHandleListCursor(groups)) return;
    while (void* e = NextHandleListElement(groups))
      AddGroupRow(list, ctx, *static_cast<const OverlayGroup*>(HandleListPayload(e)));
    return;
  }
  for (int slot = 0; slot < OVERLAY_JOB_SLOTS; ++slot) {
    DWORD id = GetOverlayGroupId(ctx->pdmWorking, slot);
    // Job slots are filled from the front without gaps, so the first 0 ends them.
    if (id == 0) break;
    OverlayGroup g;
    // An id in the job that has no definition gets no row.
    if (FindOverlayGroup(ctx, id, &g)) AddGroupRow(list, ctx, g);
  }
}

void AddOverlayColumns(HWND hDlg, PropertySheetContext* ctx, int control) {
  HWND list = GetDlgItem(hDlg, control);
  if (!list) return;
  WCHAR title[128] = {};
  LVCOLUMNW probe{};
  probe.mask = LVCF_TEXT;
  probe.pszText = title;
  probe.cchTextMax = 128;
  // Column 0 with a title means that the columns are already there, so a second call adds none. An
  // untitled one is removed to make room.
  BOOL hasColumn = BOOL(SendMessageW(list, LVM_GETCOLUMNW, 0, LPARAM(&probe)));
  if (hasColumn && title[0]) return;
  if (hasColumn) SendMessageW(list, LVM_DELETECOLUMN, 0, 0);
  RECT rc{};
  GetWindowRect(list, &rc);
  int w = int(rc.right - rc.left);
  // About six tenths go to the names. With w = 400 the widths are 237 and 159, which together stay
  // 4 pixels below the full width.
  int first = (w * 6 - 24) / 10;
  int widths[2] = {first, w - first - 4};
  for (int i = 0; i < 2; ++i) {
    WCHAR text[128] = {};
    LoadLocalizedString(ctx->hStringModule, i ? kIdsColumnPages : kIdsColumnName, text, 128);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.cx = widths[i];
    col.pszText = text;
    col.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&col));
  }
}

// Takes the first selected row. FALSE means no selection or an id without a definition; work is
// then not written.
BOOL CopySelectedOverlayGroup(HWND hDlg, PropertySheetContext* ctx, int control, OverlayGroup* work) {
  DWORD id = 0;
  if (SelectedOverlayIds(hDlg, control, &id, 1) < 1) return FALSE;
  return FindOverlayGroup(ctx, id, work);
}

// Returns the number of ids stored, at most maxIds, not the number of rows selected. A missing
// control gives 0.
int SelectedOverlayIds(HWND hDlg, int control, DWORD* ids, int maxIds) {
  HWND list = GetDlgItem(hDlg, control);
  int n = 0;
  for (int i = list ? ListView_GetNextItem(list, -1, LVNI_SELECTED) : -1; i >= 0 && n < maxIds;
       i = ListView_GetNextItem(list, i, LVNI_SELECTED)) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    if (ListView_GetItem(list, &item)) ids[n++] = DWORD(item.lParam);
  }
  return n;
}
