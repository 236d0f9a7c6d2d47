/*
 * Fills the binding combo box from the working devmode and returns the position that matches the
 * current setting. Items are numbered 0 to 5: one routine maps each number to a caption offset
 * suited to the page's orientation, another builds a bit mask of the numbers on offer, and the
 * fill adds those that pass. Every entry stores its number as item data, because positions shift
 * when items are left out.
 */
#include "ui_pages/binding_list.h"

#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/setup_page.h"

namespace {

constexpr int kBindingList = 730;
constexpr int kTextCch = 128;

constexpr int kRows[4][6] = {
    {0, 1, 2, 3, 4, 5},  // A
    {0, 3, 4, 1, 2, 5},  // B
    {0, 2, 3, 4, 1, 5},  // C
    {0, 4, 1, 2, 3, 5},  // D
};

bool CustomWide(const DriverDevmode* dm) {
  const int paper = dm->dm.dmPaperSize;
  return (paper == PAPER_ID_CUSTOM || paper >= USER_PAPER_FIRST_ID) &&
         dm->dm.dmPaperWidth > dm->dm.dmPaperLength;
}

}  // namespace

void BindingItemTexts(const PropertySheetContext* ctx, int texts[6]) {
  const DriverDevmode* dm = ctx->pdmWorking;
  const LONG rows = dm->dwNupColumns, columns = dm->dwNupRows;  // offsets 228 and 232
  const bool portrait = dm->dm.dmOrientation == DMORIENT_PORTRAIT;
  // Equal counts keep the page's orientation and unequal ones turn it: landscape at 2 by 1 is
  // upright, portrait at 2 by 1 is not.
  const bool upright = (rows == columns) == portrait;
  int row;
  if (upright)
    row = dm->wPortDirect ? 1 : 0;
  else
    row = dm->wNoLandDirect == 1 ? 2 : 3;
  for (int i = 0; i < 6; ++i) texts[i] = kRows[row][i];
}

UINT BindingItemsOffered(const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  // One bit per item; drops add up over the tests below, and item 0 survives them all. Horizontal
  // duplex on normal paper leaves 0x35, and a finishing mode other than 1 then leaves 0x15: items
  // 0, 2 and 4.
  UINT offered = 0x3F;
  auto drop = [&](std::initializer_list<int> items) {
    for (int i : items) offered &= ~(1u << i);
  };
  if (dm->dm.dmDuplex == DMDUP_HORIZONTAL) {
    if (!CustomWide(dm))
      drop({1, 3});
    else
      drop({2, 4});
  } else if (dm->dm.dmDuplex == DMDUP_VERTICAL) {
    if (CustomWide(dm))
      drop({1, 3});
    else
      drop({2, 4});
  }
  if (dm->UDdwFinishingMode == 1)
    drop({1, 2, 3, 4});
  else
    drop({5});
  if (dm->dwFinishing & PUNCH_LEFT_GROUP)
    drop({2, 3, 4});
  else if (dm->dwFinishing & PUNCH_TOP_GROUP)
    drop({1, 3, 4});
  return offered;
}

int FillBindingList(HWND hDlg, const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  int texts[6];
  BindingItemTexts(ctx, texts);
  const UINT offered = BindingItemsOffered(ctx);
  SendDlgItemMessageW(hDlg, kBindingList, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 6; ++i) {
    if (!(offered & (1u << i))) continue;
    WCHAR text[kTextCch] = {};
    LoadLocalizedString(ctx->hStringModule, UINT(IDS_BINDING_FIRST + texts[i]), text, kTextCch);
    LRESULT item = SendDlgItemMessageW(hDlg, kBindingList, CB_ADDSTRING, 0, LPARAM(text));
    if (item >= 0) SendDlgItemMessageW(hDlg, kBindingList, CB_SETITEMDATA, WPARAM(item), i);
  }
  int want = 0;
  // Bit 0x10 marks a stored choice and the low four bits name its item: 0x12 wants item 2, at
  // index 1 when 0, 2 and 4 are listed. An unlisted item falls back to index 0.
  if (dm->wBandArea & 0x10) want = dm->UDdwFinishingMode == 1 ? 5 : (dm->wBandArea & 0xF);
  LRESULT n = SendDlgItemMessageW(hDlg, kBindingList, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i)
    if (SendDlgItemMessageW(hDlg, kBindingList, CB_GETITEMDATA, WPARAM(i), 0) == want) return int(i);
  return 0;
}
