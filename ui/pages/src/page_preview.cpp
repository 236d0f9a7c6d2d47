/*
 * Brings the layout preview control in line with the working DEVMODE by sending it one message per
 * aspect of the page, with the refresh last. The helpers turn DEVMODE fields into the packed
 * numbers the messages carry, and the paper row found at the start of the update is shared by
 * those that need the model's paper table. Whether the sheet stands upright steers both the
 * binding edge and the finishing code, so the two turn together. Most helpers just read; the
 * poster mode also corrects a DEVMODE flag and ticks a radio button in the dialog.
 */
#include <utility>

#include "driverdata/common_tables.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/devmode_fields.h"
#include "ui_pages/dialog_helpers.h"

using namespace pages;

namespace {

constexpr int kPortrait = 1;
constexpr int kLandscape = 2;
constexpr int kLayoutBooklet = 1;
constexpr int kFirstEdgeCode = 17;
constexpr int kLastEdgeCode = 20;

bool FinisherInstalled(const DriverDevmode* dm) {
  return (dm->DeviceOption & DEVOPT_FINISHER) != 0;
}

// Width goes in the low word unless exchanged. A landscape sheet of 2100 by 2970 is sent as 2970
// low and 2100 high.
LPARAM SizeParam(int width, int length, bool exchange) {
  return exchange ? MAKELPARAM(WORD(length), WORD(width)) : MAKELPARAM(WORD(width), WORD(length));
}

bool IsUserPaperId(int id) {
  return id >= USER_PAPER_FIRST_ID;
}

// The document's paper printed through an output paper.
bool UsesOutputPaper(const PropertySheetContext* ctx, int row) {
  const DriverDevmode* dm = ctx->pdmWorking;
  return (OutputPaperFlags(dm) & OUTPUT_FIT_TO_PAGE) ||
         (row >= 0 && (GetPaperSourceMask(&ctx->modelCaps, row) & PAPER_MASK_OUTPUT_PAPER));
}

// The paper's size in 0.1 mm; FALSE for a paper outside the model's list.
bool PaperSize(const PropertySheetContext* ctx, int row, int* width, int* length) {
  const DriverDevmode* dm = ctx->pdmWorking;
  int id = dm->dm.dmPaperSize;
  // These papers have their size in the DEVMODE itself, so they succeed even when the row is
  // negative.
  if (id == PAPER_ID_CUSTOM || id == PAPER_ID_CUSTOM_2 || id == PAPER_ID_CUSTOM_3 || IsUserPaperId(id)) {
    *width = dm->dm.dmPaperWidth;
    *length = dm->dm.dmPaperLength;
    return true;
  }
  if (row < 0) return false;
  // Table sizes are 300 to the inch and an inch is 254 tenths of a millimetre. Multiplying first
  // keeps the precision, and the fraction is dropped: 2480 gives 2099.
  const PaperRecord* paper = PaperRecordAtRow(&ctx->modelCaps, row);
  if (!paper) return false;
  *width = paper->width * 254 / 300;
  *length = paper->length * 254 / 300;
  return true;
}

// Gives the place, 1 to 4, of the single bit set, counted from first: order 4 with first 1 gives
// 3. No bit or several bits give 0.
int OrderIndex(DWORD order, DWORD first) {
  for (int i = 0; i < 4; ++i)
    if (order == first << i) return i + 1;
  return 0;
}

// Portrait packs columns in the high byte and rows in the low byte, landscape the reverse. One row
// of two columns is 513 in portrait and 258 in landscape. The order bits come from the low half of
// NupOrder in portrait and from the high half in landscape.
LPARAM CustomNupParam(const DriverDevmode* dm) {
  LONG rows = NupRows(dm), columns = NupColumns(dm);
  if (dm->dm.dmOrientation == kPortrait)
    return MAKELPARAM(WORD(columns * 256 + rows), WORD(OrderIndex(NupOrder(dm) & 0xFFFF, 1)));
  // Two pages in landscape take order 2 whatever the order bits say.
  int order = NupPages(dm) == 2 ? 2 : OrderIndex(NupOrder(dm) & 0xFFFF0000u, 0x10000);
  return MAKELPARAM(WORD(rows * 256 + columns), WORD(order));
}

// The output paper turned to the document paper's shape.
LPARAM OutputSizeParam(const PropertySheetContext* ctx, int row) {
  const DriverDevmode* dm = ctx->pdmWorking;
  bool exchange = dm->dm.dmOrientation == kLandscape;
  if (!UsesOutputPaper(ctx, row)) return SizeParam(dm->dm.dmPaperWidth, dm->dm.dmPaperLength, exchange);
  int w = OutputPaperWidth(dm), l = OutputPaperLength(dm);
  bool outputWide = w > l, paperWide = dm->dm.dmPaperWidth > dm->dm.dmPaperLength;
  // Sides are swapped when just one of the two papers is wider than long. An output paper of 2970
  // by 4200 for a document of 2970 by 2100 becomes 4200 by 2970, before any landscape exchange.
  if (outputWide != paperWide) std::swap(w, l);
  return SizeParam(w, l, exchange);
}

// The listed ids have fixed kinds. The model's envelope test is asked for the remaining ids alone
// and can add kind 4.
int PaperKind(const PropertySheetContext* ctx, int row) {
  const DriverDevmode* dm = ctx->pdmWorking;
  int id = UsesOutputPaper(ctx, row) ? OutputPaper(dm) : dm->dm.dmPaperSize;
  switch (id) {
    case 20:
    case 27:
    case 28:
    case 37:
      return 1;
    case 43:
      return 2;
    case 82:
      return 3;
    case 73:
    case 74:
    case 91:
    case 259:
    case 264:
    case 271:
    case 272:
    case 273:
    case 274:
      return 4;
  }
  return IsEnvelopePaper(&ctx->modelCaps, id, dm->UDfPaperKind) ? 4 : 0;
}

// The control has its own numbering, not that of the DMDUP constants; simplex or an unknown value
// gives 0.
WPARAM DuplexMode(const DriverDevmode* dm) {
  if (dm->dm.dmDuplex == DMDUP_HORIZONTAL) return 2;
  if (dm->dm.dmDuplex == DMDUP_VERTICAL) return 1;
  return 0;
}

// Punch position times kind for the preview; 0 without punching.
WPARAM FinishingCode(const PropertySheetContext* ctx) {
  DWORD punch = FinishingPunch(ctx->pdmWorking);
  if (punch == 0 || (punch & 0xFFFF0000u) == 0) return 0;
  // The lowest non-empty group of four bits sets the factor, and the bit within the group sets the
  // starting position. For 0x200000 the factor is 16 and the position 2. Upright with PortDirect
  // set, the position becomes 4 and the code 64.
  int kind = (punch & 0xF0000) ? 1 : (punch & 0xF00000) ? 16 : (punch & 0xF000000) ? 256 : 1;
  int p = (punch & 0x1110000) ? 1 : (punch & 0x2220000) ? 2 : 0;
  bool upright = IsSheetUpright(ctx);
  if (upright && PortDirect(ctx->pdmWorking))
    p += 2;
  else if (!upright)
    p += LandscapeDirection(ctx->pdmWorking) == 1 ? 1 : 3;
  // The turn can carry the position to 5, which wraps to 1 so that it stays within four places.
  if (p > 4) p -= 4;
  return WPARAM(p * kind);
}

// For -1 the tile counts come from the DEVMODE. Values other than -1, 4 and 9 get a pair of tiles
// laid out by the orientation.
LPARAM PosterTilesParam(const DriverDevmode* dm) {
  switch (PosterSheets(dm)) {
    case -1:
      return MAKELPARAM(WORD(dm->UDCstmX), WORD(dm->UDCstmY));
    case 4:
      return MAKELPARAM(2, 2);
    case 9:
      return MAKELPARAM(3, 3);
  }
  return dm->dm.dmOrientation == kPortrait ? MAKELPARAM(1, 2) : MAKELPARAM(2, 1);
}

// The poster direction bit follows the model's choice, and so do the two
// radio buttons.
WPARAM PosterMode(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  int d = ChoosePosterDirection(&dm->dm, &ctx->modelCaps);
  // Button and flag are touched only when the flag disagrees with the direction chosen, so a
  // repeated update leaves them alone.
  if ((dm->dwPosterFlags & POSTER_PORTRAIT_DIRECTION) && d != 1) {
    CheckDlgButton(hDlg, IDC_POSTER_DIRECTION_2, BST_CHECKED);
    dm->dwPosterFlags &= ~DWORD(POSTER_PORTRAIT_DIRECTION);
  } else if (!(dm->dwPosterFlags & POSTER_PORTRAIT_DIRECTION) && d == 1) {
    CheckDlgButton(hDlg, IDC_POSTER_DIRECTION_1, BST_CHECKED);
    dm->dwPosterFlags |= POSTER_PORTRAIT_DIRECTION;
  }
  return WPARAM(d);
}

void Send(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
  SendDlgItemMessageW(hDlg, IDC_LAYOUT_PREVIEW, msg, wp, lp);
}

}  // namespace

// A grid with unequal rows and columns turns the sheet: portrait with 2 by 2 is upright, portrait
// with 2 by 1 is not, and landscape with 2 by 1 is upright again.
BOOL IsSheetUpright(const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  bool square = NupRows(dm) == NupColumns(dm);
  return dm->dm.dmOrientation == kPortrait ? square : !square;
}

// The code picks the table row and the sheet's position the column. Code 18 on an upright sheet
// with PortDirect set reads row 1, column 0 and gives edge 4. Codes outside 17 to 20 give 0, which
// also keeps the index inside the table.
int BindingEdgeOfCode(const PropertySheetContext* ctx, int code) {
  static const int kEdges[4][4] = {{3, 1, 2, 4}, {4, 2, 3, 1}, {1, 3, 4, 2}, {2, 4, 1, 3}};
  if (code < kFirstEdgeCode || code > kLastEdgeCode) return 0;
  int column;
  if (IsSheetUpright(ctx))
    column = PortDirect(ctx->pdmWorking) ? 0 : 1;
  else
    column = LandscapeDirection(ctx->pdmWorking) == 1 ? 2 : 3;
  return kEdges[code - kFirstEdgeCode][column];
}

void UpdatePagePreview(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const ModelCapabilityRecord* cap = &ctx->modelCaps;
  bool exchange = dm->dm.dmOrientation == kLandscape;
  // The row may be negative for a paper outside the model's table; the helpers that take it test
  // for that.
  int row = FindPaperIndex(cap, dm->dm.dmPaperSize, FinisherInstalled(dm));

  Send(hDlg, LPVM_SETLAYOUTTYPE, WPARAM(dm->UDdwFinishingMode), 0);
  if (const SizeLimitRecord* limits = GetCustomSizeLimits(cap, FinisherInstalled(dm)))
    Send(hDlg, LPVM_SETMAXPAPERSIZE, 0, SizeParam(limits->maxWidth, limits->maxLength, exchange));
  Send(hDlg, LPVM_SETORIENTATION, 0, dm->dm.dmOrientation);
  int width = 0, length = 0;
  if (PaperSize(ctx, row, &width, &length))
    Send(hDlg, LPVM_SETPAPERSIZE, 0, SizeParam(width, length, exchange));
  Send(hDlg, LPVM_SETBORDER, 0, 1);
  Send(hDlg, LPVM_SETCUSTOMNUP, 0, CustomNupParam(dm));
  Send(hDlg, LPVM_SETOUTPUTSIZE, 0, OutputSizeParam(ctx, row));
  Send(hDlg, LPVM_SETPAPERKIND, WPARAM(PaperKind(ctx, row)), 0);
  Send(hDlg, LPVM_SETDUPLEX, DuplexMode(dm), 0);
  // A booklet sends bit 4 of its own band field, whereas other layouts send the low five bits
  // translated to an edge.
  if (dm->UDdwFinishingMode == kLayoutBooklet)
    Send(hDlg, LPVM_SETBINDING, WPARAM((dm->UDBandArea_BookLet >> 4) & 1), dm->UDBandWidth_BookLet);
  else
    Send(hDlg, LPVM_SETBINDING, WPARAM(BindingEdgeOfCode(ctx, dm->UDBandArea_Nup & 0x1F)),
         dm->UDBandWidth_Nup);
  Send(hDlg, LPVM_SETFINISHING, FinishingCode(ctx),
       (FinishingPunch(dm) & 1) ? BindingEdgeOfCode(ctx, kFirstEdgeCode) : 0);
  Send(hDlg, LPVM_SETLAYOUTBIT1, (BookletFlags(dm) >> 1) & 1, 0);
  Send(hDlg, LPVM_SETLAYOUTBIT5, (BookletFlags(dm) >> 5) & 1, 0);
  Send(hDlg, LPVM_SETPOSTERTILES, WPARAM(PosterSheets(dm)), PosterTilesParam(dm));
  Send(hDlg, LPVM_SETPOSTERBIT2, (dm->dwPosterFlags >> 2) & 1, 0);
  Send(hDlg, LPVM_SETPOSTERBIT3, (dm->dwPosterFlags >> 3) & 1, 0);
  Send(hDlg, LPVM_SETOVERLAPWIDTH, WPARAM(dm->UDOverlapWidth), 0);
  Send(hDlg, LPVM_SETPOSTERMODE, PosterMode(hDlg, ctx), 0);
  Send(hDlg, LPVM_SETPICTUREMODULE, WPARAM(ctx->hDialogModule), 0);
  Send(hDlg, LPVM_SETCOLOR, WPARAM(WORD(ColorEnabled(dm))), 0);
  Send(hDlg, LPVM_SETSIGNATURE, 0, dm->UDdwSignature);
  // Sent last, when the control has received all the settings above.
  Send(hDlg, LPVM_REFRESH, 1, 0);
}
