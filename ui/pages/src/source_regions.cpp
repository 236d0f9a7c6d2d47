// The region sets of the printer pictures: for each picture kind and tray
// option the picture's bitmap id and the polygons of its paper sources, in
// the picture's pixels. Region 1 is a single point (selectable, never
// clickable), region 2 the manual feed, then the trays from the top.
#include "driverdata/model_record.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/region_select.h"

namespace {

// The capability flag of models with an operation panel.
constexpr DWORD kCapOperationPanel = 0x08000000;

constexpr POINT kEmpty[] = {{0, 0}};
// The manual feed closed into the front face, and opened out.
constexpr POINT kManualClosed[] = {{34, 45}, {68, 51},  {69, 53},  {76, 55},
                                   {77, 53}, {113, 59}, {113, 87}, {36, 72}};
constexpr POINT kManualOpen[] = {{34, 45}, {44, 30}, {120, 44}, {113, 59},
                                 {77, 53}, {76, 55}, {69, 53},  {68, 51}};
// Tray 1 and the optional trays below it, each 17 pixels lower.
constexpr POINT kTray1[] = {{36, 73}, {114, 88}, {114, 103}, {91, 99},
                            {91, 96}, {60, 89},  {60, 92},   {37, 87}};
constexpr POINT kTray2[] = {{36, 90},  {114, 105}, {114, 120}, {91, 116},
                            {91, 113}, {60, 106},  {60, 109},  {37, 104}};
constexpr POINT kTray3[] = {{36, 107}, {114, 122}, {114, 137}, {91, 133},
                            {91, 130}, {60, 123},  {60, 126},  {37, 121}};

#define POLY(p)                        \
  SourcePolygon {                      \
    int(sizeof(p) / sizeof((p)[0])), p \
  }
constexpr SourcePolygon kClosed0[] = {POLY(kEmpty), POLY(kManualClosed), POLY(kTray1)};
constexpr SourcePolygon kClosed1[] = {POLY(kEmpty), POLY(kManualClosed), POLY(kTray1), POLY(kTray2)};
constexpr SourcePolygon kClosed2[] = {POLY(kEmpty), POLY(kManualClosed), POLY(kTray1), POLY(kTray2),
                                      POLY(kTray3)};
constexpr SourcePolygon kOpen0[] = {POLY(kEmpty), POLY(kManualOpen), POLY(kTray1)};
constexpr SourcePolygon kOpen1[] = {POLY(kEmpty), POLY(kManualOpen), POLY(kTray1), POLY(kTray2)};
constexpr SourcePolygon kOpen2[] = {POLY(kEmpty), POLY(kManualOpen), POLY(kTray1), POLY(kTray2),
                                    POLY(kTray3)};
#undef POLY

// Option codes in the order of a row: 0, 1, 8, 9, 2, 10.
constexpr int kCodes[6] = {0, 1, 8, 9, 2, 10};
constexpr const SourcePolygon* kSets[6] = {kClosed0, kClosed1, kOpen0, kOpen1, kClosed2, kOpen2};
constexpr int kSetCounts[6] = {3, 4, 3, 4, 5, 5};

struct KindRow {
  WORD ids[6];  // bitmap per code; 0: the code is not offered
};
// Rows by picture kind; kinds 17 and "other" have a second row for models
// without an operation panel. Kind 22 has the pictures of 21 and 23 with
// its own row.
constexpr KindRow kKind17Panel{{401, 402, 403, 404, 0, 0}};
constexpr KindRow kKind17Plain{{411, 412, 413, 414, 0, 0}};
constexpr KindRow kKind19{{321, 322, 324, 325, 0, 0}};
constexpr KindRow kKind20{{391, 392, 393, 394, 0, 0}};
constexpr KindRow kKind21{{431, 432, 433, 434, 0, 0}};
constexpr KindRow kKind22{{431, 432, 433, 434, 0, 0}};
constexpr KindRow kKind24{{441, 442, 444, 445, 443, 446}};
constexpr KindRow kKind26{{452, 453, 454, 455, 0, 0}};

const KindRow& RowOfKind(int modelId, DWORD caps) {
  bool panel = (caps & kCapOperationPanel) != 0;
  switch (modelId) {
    case 17:
      return panel ? kKind17Panel : kKind17Plain;
    case 19:
      return kKind19;
    case 20:
      return kKind20;
    case 21:
    case 23:
      return kKind21;
    case 22:
      return kKind22;
    case 24:
    case 25:
      return kKind24;
    case 26:
    case 27:
    case 28:
    case 29:
      return kKind26;
    default:
      return panel ? kKind19 : kKind20;
  }
}

}  // namespace

SourceRegionSet FindSourceRegionSet(int modelId, DWORD capabilityFlags, int optionCode) {
  const KindRow& row = RowOfKind(modelId, capabilityFlags);
  int col = 0;
  for (int i = 0; i < 6; ++i)
    if (kCodes[i] == optionCode && row.ids[i]) col = i;
  return SourceRegionSet{row.ids[col], kSetCounts[col], kSets[col]};
}

void BuildSourceRegions(HWND hDlg, int optionCode, PropertySheetContext* ctx) {
  if (!ctx) return;
  const SourceRegionSet found =
      FindSourceRegionSet(ctx->modelCaps.wModelID, ctx->modelCaps.dwCapabilities, optionCode);
  const SourceRegionSet* set = &found;
  HGLOBAL hArray = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(HRGN) * size_t(set->polygonCount));
  if (!hArray) return;
  auto* regions = static_cast<HRGN*>(GlobalLock(hArray));
  int made = 0;
  for (; made < set->polygonCount; ++made) {
    const SourcePolygon& p = set->polygons[made];
    // The one-point first polygon is an empty region.
    regions[made] = p.count >= 3 ? CreatePolygonRgn(p.points, p.count, WINDING) : CreateRectRgn(0, 0, 0, 0);
    if (!regions[made]) break;
  }
  HWND control = GetDlgItem(hDlg, IDC_SOURCE_REGIONS);
  SendMessageW(control, RSM_SETBITMAP, WPARAM(ctx->hDialogModule), LPARAM(set->bitmapId));
  if (made == set->polygonCount && control) {
    SendMessageW(control, RSM_SETREGIONS, WPARAM(made), LPARAM(regions));
  } else {
    // Nothing took the regions: they are still ours.
    for (int i = 0; i < made; ++i) DeleteObject(regions[i]);
  }
  GlobalUnlock(hArray);
  GlobalFree(hArray);
}
