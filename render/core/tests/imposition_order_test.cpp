/*
 * Checks the N-up path from the order word in the devmode to the origin and turn of each page.
 * NupOrderCode makes a front and a back code once per pdev, PlaceNupPage turns the code and
 * nCellIndex into a cell and adds the binding shift, and NupTurnBits, NupPageTurn and BackSideTurn
 * settle whether the page is turned by a half. Most tests drive one function with its input fields
 * preset. The last two run ImposePageStart over several pages, where the order of calls matters:
 * BackSideTurn picks the sheet side before the pages of that side are placed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "render_core/driver_pdev.h"
#include "render_core/imposition.h"

namespace {

// Builds an upright simplex N-up job. Tests that need a landscape sheet, a turned feed or duplex
// change the fields afterwards, before the first call that makes the order codes, because those
// are then kept.
std::unique_ptr<DriverPdev> MakeNupPdev(LONG columns, LONG rows) {
  auto p = std::make_unique<DriverPdev>();
  p->wResolution = 600;
  // The flag has to agree with the grid, since it takes part in the choice of order code: order 1
  // gives 1 on a 2 x 2 grid but 0x200000 on a 1 x 2 grid.
  p->fNup = NUP_ACTIVE | (columns != rows ? NUP_UNEQUAL_GRID : 0);
  p->devmode.dwNupColumns = columns;
  p->devmode.dwNupRows = rows;
  p->devmode.dwNupPages = columns * rows;
  p->devmode.dm.dmOrientation = DMORIENT_PORTRAIT;
  p->devmode.dm.dmDuplex = DMDUP_SIMPLEX;
  // Without this field bit dmDuplex is not honoured by BackSideTurn, and the sheet side would not
  // alternate.
  p->devmode.dm.dmFields = DM_DUPLEX;
  // With this set a landscape page gets no half turn of its own; tests of that turn set it to 0.
  p->devmode.wNoLandDirect = 1;
  return p;
}

// A grid position counted from 0 at the top left, before it is scaled to pixels.
struct Cell {
  LONG col, row;
};

// Every order code on a 3 x 2 grid (3 across, 2 down), cells of 100 x 50,
// binding shift (7, 3). Expected cells written out from the order table.
TEST(PlaceNupPage, CellOrderCodesOnAThreeByTwoGrid) {
  // Codes 1, 4, 16 and 48 fill row by row, while 2, 8, 32 and 64 fill column by column. Within
  // each group the start corner differs: code 8 starts at the top right and runs down, so its
  // second cell is column 2, row 1. The codes from 0x10000 up repeat these walks under other
  // values.
  const struct {
    DWORD code;
    Cell cells[6];
  } cases[] = {
      {1, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {4, {{2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 1}}},
      {8, {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
      {16, {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}}},
      {32, {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}},
      {48, {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {64, {{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}},
      {0x10000, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {0x400000, {{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}},
      {0x300000, {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {3, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},  // unknown: like 1
  };
  for (const auto& c : cases) {
    for (LONG i = 0; i < 6; ++i) {
      auto p = MakeNupPdev(3, 2);
      p->cxNupSheet = 300;
      p->cyNupSheet = 100;
      // A front code that is already set is used as it stands, so the order word and its mapping
      // play no part in this test.
      p->dwNupOrderFront = c.code;
      p->nCellIndex = i;
      p->xBindingShift = 7;
      p->yBindingShift = 3;
      // The return value is the row of the cell, without the shift. Code 8, cell 1 returns 1 and
      // has its origin at 2 x 100 + 7 = 207 and 1 x 50 + 3 = 53.
      const LONG row = PlaceNupPage(p.get());
      EXPECT_EQ(p->xCellOrigin, c.cells[i].col * 100 + 7) << "code " << c.code << " cell " << i;
      EXPECT_EQ(p->yCellOrigin, c.cells[i].row * 50 + 3) << "code " << c.code << " cell " << i;
      EXPECT_EQ(row, c.cells[i].row) << "code " << c.code << " cell " << i;
    }
  }
}

TEST(PlaceNupPage, WithoutNupTheOriginIsTheBindingShift) {
  auto p = MakeNupPdev(1, 1);
  p->fNup = 0;
  p->xBindingShift = 40;
  p->yBindingShift = 9;
  // An index other than 0 shows that it is ignored without N-up; the row returned is then 0.
  p->nCellIndex = 3;
  EXPECT_EQ(PlaceNupPage(p.get()), 0);
  EXPECT_EQ(p->xCellOrigin, 40);
  EXPECT_EQ(p->yCellOrigin, 9);
}

// Front and back codes by order word, feed and swap case; a turned page
// exchanges the pair.
TEST(NupOrderCode, FrontAndBackPairs) {
  // A portrait sheet reads the low word of the order and a landscape sheet the high word, so
  // 0x10002 means 1 on a landscape sheet. The swap applies to an unequal grid on a portrait sheet
  // and to an equal grid on a landscape one. In the upright equal rows the back code is the front
  // walk turned by a half: 1 starts at the top left and 48 at the bottom right. A code outside the
  // table is passed through with a back code of 0.
  const struct {
    const char* name;
    DWORD order;
    bool landscapeSheet;
    LONG columns, rows;
    bool feedTurned, pageTurned;
    DWORD front, back;
  } cases[] = {
      {"1, portrait equal", 0x20001, false, 2, 2, false, false, 1, 48},
      {"2, portrait equal", 0x20002, false, 2, 2, false, false, 2, 64},
      {"4, portrait equal", 0x20004, false, 2, 2, false, false, 4, 16},
      {"8, portrait equal", 0x20008, false, 2, 2, false, false, 8, 32},
      {"1, portrait unequal (swap)", 0x20001, false, 1, 2, false, false, 0x200000, 0x80000},
      {"2, portrait unequal (swap)", 0x20002, false, 1, 2, false, false, 0x100000, 0x40000},
      {"4, portrait unequal (swap)", 0x20004, false, 2, 3, false, false, 0x20000, 0x400000},
      {"8, portrait unequal (swap)", 0x20008, false, 2, 3, false, false, 0x10000, 0x300000},
      {"1, turned feed", 0x20001, false, 2, 2, true, false, 32, 8},
      {"2, turned feed", 0x20002, false, 2, 2, true, false, 16, 4},
      {"4, turned feed", 0x20004, false, 3, 3, true, false, 2, 64},
      {"8, turned feed", 0x20008, false, 3, 3, true, false, 1, 0x300000},
      {"1, turned feed, swap", 0x20001, false, 1, 2, true, false, 1, 0x300000},
      {"2, turned feed, swap", 0x20002, false, 1, 2, true, false, 2, 0x400000},
      {"4, turned feed, swap", 0x20004, false, 1, 2, true, false, 4, 0x100000},
      {"8, turned feed, swap", 0x20008, false, 1, 2, true, false, 8, 0x200000},
      {"landscape word, equal (swap)", 0x10002, true, 2, 2, false, false, 0x200000, 0x80000},
      {"landscape word, unequal", 0x40001, true, 1, 2, false, false, 0x40000, 16},
      {"landscape word 8, unequal, turned feed", 0x80001, true, 2, 3, true, false, 1, 0x300000},
      {"landscape word 2, equal, turned feed", 0x20001, true, 2, 2, true, false, 0x20000, 0x400000},
      {"other code", 0x20003, false, 2, 2, false, false, 3, 0},
      {"no landscape code", 0x00001, true, 2, 2, false, false, 0, 0},
      {"turned page exchanges", 0x20001, false, 2, 2, false, true, 48, 1},
      {"turned page, turned feed, swap", 0x20004, false, 1, 2, true, true, 0x100000, 4},
  };
  for (const auto& c : cases) {
    auto p = MakeNupPdev(c.columns, c.rows);
    p->devmode.dwNupOrder = c.order;
    if (c.landscapeSheet) p->fNup |= NUP_SHEET_LANDSCAPE;
    p->fFeedTurned = c.feedTurned;
    // A low pair of bits equal to 3 means a half turn; 1 does not count as turned. The turn has to
    // be set before the call, as it decides which code of the pair becomes the front.
    p->devmode.wPageTurn = c.pageTurned ? 3 : 1;
    EXPECT_EQ(NupOrderCode(p.get()), c.front) << c.name;
    EXPECT_EQ(p->dwNupOrderFront, c.front) << c.name;
    EXPECT_EQ(p->dwNupOrderBack, c.back) << c.name;
  }
}

// The back code serves back sides that turn over the raster's short side.
TEST(NupOrderCode, BackCodeOnlyOnTheTurningBackSide) {
  // A turned feed exchanges the two duplex edges: short-edge backs then take the back code and
  // long-edge backs the front code. A side that is still 0 counts as a front.
  const struct {
    const char* name;
    short duplex;
    bool feedTurned;
    DWORD side;
    DWORD want;
  } cases[] = {
      {"long edge back", DMDUP_VERTICAL, false, DUPLEX_SIDE_BACK, 2},
      {"long edge front", DMDUP_VERTICAL, false, DUPLEX_SIDE_FRONT, 1},
      {"long edge unknown side", DMDUP_VERTICAL, false, 0, 1},
      {"short edge back", DMDUP_HORIZONTAL, false, DUPLEX_SIDE_BACK, 1},
      {"short edge back, turned feed", DMDUP_HORIZONTAL, true, DUPLEX_SIDE_BACK, 2},
      {"long edge back, turned feed", DMDUP_VERTICAL, true, DUPLEX_SIDE_BACK, 1},
      {"simplex back", DMDUP_SIMPLEX, false, DUPLEX_SIDE_BACK, 1},
  };
  for (const auto& c : cases) {
    auto p = MakeNupPdev(2, 2);
    // The two values are made up and differ, so the result tells which one was chosen. As the
    // front code is not 0, no pair is made from the order word.
    p->dwNupOrderFront = 1;  // made once and kept
    p->dwNupOrderBack = 2;
    p->devmode.dm.dmDuplex = c.duplex;
    p->fFeedTurned = c.feedTurned;
    p->dwDuplexSide = c.side;
    EXPECT_EQ(NupOrderCode(p.get()), c.want) << c.name;
  }
}

TEST(NupOrderCode, PairIsMadeOnceAndKept) {
  auto p = MakeNupPdev(2, 2);
  p->devmode.dwNupOrder = 0x20001;
  EXPECT_EQ(NupOrderCode(p.get()), 1u);
  p->devmode.dwNupOrder = 0x20008;
  // A new pair for order 8 on a turned feed would be 1 and 0x300000. The front code is 1 either
  // way, so the back code, still 48, is what shows that the first pair was kept.
  p->fFeedTurned = 1;
  EXPECT_EQ(NupOrderCode(p.get()), 1u);
  EXPECT_EQ(p->dwNupOrderBack, 48u);
}

// bNupTurn: a byte of the bit word chosen by sheet orientation and grid.
TEST(NupTurnBits, ByOrderOrientationAndBooklet) {
  // The result has one bit per job orientation: 0x01 is read for a portrait job and 0x10 for a
  // landscape one. In the layout column 0x02 stands for right to left and 0x20 for two pages per
  // side. Right to left matters only in a booklet: the last row gives the same 0x10 as order 1 on
  // that grid without the flag.
  const struct {
    const char* name;
    DWORD order;
    bool landscapeSheet;
    LONG columns, rows;
    LONG finishing;
    DWORD layout;
    DWORD want;
  } cases[] = {
      {"1 portrait equal", 0x20001, false, 2, 2, 0, 0, 0x00},
      {"1 portrait unequal", 0x20001, false, 1, 2, 0, 0, 0x10},
      {"2 portrait unequal", 0x20002, false, 2, 3, 0, 0, 0x10},
      {"landscape 1 equal", 0x10001, true, 2, 2, 0, 0, 0x00},
      {"landscape 2 unequal", 0x20001, true, 1, 2, 0, 0, 0x01},
      {"4 portrait equal", 0x20004, false, 2, 2, 0, 0, 0x10},
      {"8 portrait unequal", 0x20008, false, 1, 2, 0, 0, 0x00},
      {"landscape 4 equal", 0x40001, true, 3, 3, 0, 0, 0x01},
      {"landscape 8 unequal", 0x80001, true, 1, 2, 0, 0, 0x00},
      {"other code", 0x00000, false, 1, 2, 0, 0, 0x00},
      {"booklet left to right", 0x20001, false, 1, 2, 1, 0, 0x10},
      {"booklet right to left, two per side", 0x20021, false, 2, 2, 1, 0x22, 0x10},
      {"booklet right to left, one per side", 0x20021, false, 1, 2, 1, 0x02, 0x11},
      {"booklet right to left, landscape, one per side", 0x20004, true, 1, 2, 1, 0x02, 0x00},
      {"booklet right to left, landscape, two per side", 0x20004, true, 2, 2, 1, 0x22, 0x01},
      {"right to left without booklet", 0x20001, false, 1, 2, 0, 0x02, 0x10},
  };
  for (const auto& c : cases) {
    auto p = MakeNupPdev(c.columns, c.rows);
    p->devmode.dwNupOrder = c.order;
    if (c.landscapeSheet) p->fNup |= NUP_SHEET_LANDSCAPE;
    p->devmode.UDdwFinishingMode = c.finishing;
    p->devmode.dwLayoutFlags = c.layout;
    // All bits start set, so a result of 0 shows that the field is replaced and not merely added
    // to.
    p->bNupTurn = 0xFF;
    NupTurnBits(p.get());
    EXPECT_EQ(p->bNupTurn, c.want) << c.name;
  }
}

// One cell with all that can turn it; want is the value of the two low bits of wPageTurn, either 0
// or 3.
struct TurnCase {
  const char* name;
  bool landscapeSheet;
  LONG columns, rows;
  short noLandDirect, portDirect;
  bool feedTurned;
  DWORD nupTurn;
  short orientation;
  DWORD side;
  WORD paperFlags;
  int want;
};

TEST(NupPageTurn, TurnBitsOfTheCell) {
  // Each cause adds a half turn, so two of them cancel. A cell is portrait on a portrait sheet
  // with an equal grid or on a landscape sheet with an unequal one. A portrait cell is turned by
  // portDirect and by a turned feed, a landscape cell by a noLandDirect of 0. The order bit, the
  // back side and the paper flag 0x0002 come on top: in the last row order and paper both turn,
  // which gives 0.
  const TurnCase cases[] = {
      {"portrait cell upright", false, 2, 2, 1, 0, false, 0, 1, 0, 0, 0},
      {"portrait cell, port direct", false, 2, 2, 1, 1, false, 0, 1, 0, 0, 3},
      {"portrait cell, port direct, turned feed", false, 2, 2, 1, 1, true, 0, 1, 0, 0, 0},
      {"portrait cell, turned feed", false, 2, 2, 1, 0, true, 0, 1, 0, 0, 3},
      {"landscape cell on portrait sheet", false, 1, 2, 0, 0, false, 0, 1, 0, 0, 3},
      {"landscape cell, no-land direct", false, 1, 2, 1, 1, true, 0, 1, 0, 0, 0},
      {"landscape cell on landscape sheet", true, 2, 2, 0, 0, false, 0, 2, 0, 0, 3},
      {"portrait cell on landscape sheet", true, 1, 2, 0, 1, false, 0, 2, 0, 0, 3},
      {"order turn, portrait job", false, 2, 2, 1, 0, false, 0x01, 1, 0, 0, 3},
      {"landscape order bit, portrait job", false, 2, 2, 1, 0, false, 0x10, 1, 0, 0, 0},
      {"order turn, landscape job", true, 2, 2, 0, 0, false, 0x10, 2, 0, 0, 0},
      {"order turn inverted on the back", false, 2, 2, 1, 0, false, 0x01, 1, DUPLEX_SIDE_BACK, 0, 0},
      {"back side gains the order turn", false, 2, 2, 1, 0, false, 0x00, 1, DUPLEX_SIDE_BACK, 0, 3},
      {"paper turns", false, 2, 2, 1, 0, false, 0, 1, 0, 0x0002, 3},
      {"paper and order turn", false, 2, 2, 1, 0, false, 0x11, 1, 0, 0x0002, 0},
  };
  for (const auto& c : cases) {
    auto p = MakeNupPdev(c.columns, c.rows);
    if (c.landscapeSheet) p->fNup |= NUP_SHEET_LANDSCAPE;
    p->devmode.wNoLandDirect = c.noLandDirect;
    p->devmode.wPortDirect = c.portDirect;
    p->fFeedTurned = c.feedTurned;
    p->bNupTurn = c.nupTurn;
    p->devmode.dm.dmOrientation = c.orientation;
    // On long-edge duplex with an upright feed the back side turns the page; the side field is
    // still 0 in the rows that don't test this.
    p->devmode.dm.dmDuplex = DMDUP_VERTICAL;
    p->dwDuplexSide = c.side;
    p->wSheetPaperFlags = c.paperFlags;
    // The two low bits start as the opposite of the expected value, so leaving them alone fails in
    // every row.
    p->devmode.wPageTurn = 0x4 | (c.want == 3 ? 0 : 3);  // bit 2 is kept
    NupPageTurn(p.get());
    EXPECT_EQ(p->devmode.wPageTurn, 0x4 | c.want) << c.name;
  }
}

TEST(BackSideTurn, TurnBitsAndAlternatingSides) {
  // Here want is the turn of the whole page, while the case names speak of the back side's share.
  // With a turned feed the page is already turned once, so a short-edge back that turns again ends
  // at 0 and a long-edge back that doesn't stays at 3. On custom paper wider than long, 2000
  // against 1000, the short edge acts like the long one and the back is turned. The side moves
  // from 0 to front, then alternates, but stays as it is in simplex or without the duplex field.
  const struct {
    const char* name;
    bool nup, landscapeSheet;
    LONG columns, rows;
    short orientation, noLandDirect, portDirect;
    bool feedTurned;
    WORD paperFlags;
    DWORD fields;
    short duplex;
    short paper, length, width;
    DWORD sideBefore, sideAfter;
    int want;
  } cases[] = {
      {"simplex portrait", false, false, 1, 1, 1, 0, 0, false, 0, DM_DUPLEX, 1, 9, 0, 0, 0, 0, 0},
      {"simplex portrait, port direct", false, false, 1, 1, 1, 0, 1, false, 0, DM_DUPLEX, 1, 9, 0, 0, 0, 0,
       3},
      {"port direct 2 is not 1", false, false, 1, 1, 1, 0, 2, false, 0, DM_DUPLEX, 1, 9, 0, 0, 0, 0, 0},
      {"simplex portrait, turned feed", false, false, 1, 1, 1, 0, 0, true, 0, DM_DUPLEX, 1, 9, 0, 0, 0, 0, 3},
      {"simplex landscape", false, false, 1, 1, 2, 0, 0, false, 0, DM_DUPLEX, 1, 9, 0, 0, 0, 0, 3},
      {"simplex landscape, no-land direct", false, false, 1, 1, 2, 1, 0, false, 0, DM_DUPLEX, 1, 9, 0, 0, 0,
       0, 0},
      {"paper turns back", false, false, 1, 1, 2, 0, 0, false, 2, DM_DUPLEX, 1, 9, 0, 0, 0, 0, 0},
      {"long edge: first page goes to front", false, false, 1, 1, 1, 0, 0, false, 0, DM_DUPLEX, 2, 9, 0, 0, 0,
       DUPLEX_SIDE_FRONT, 0},
      {"long edge: front goes to back, turned", false, false, 1, 1, 1, 0, 0, false, 0, DM_DUPLEX, 2, 9, 0, 0,
       DUPLEX_SIDE_FRONT, DUPLEX_SIDE_BACK, 3},
      {"long edge: back goes to front", false, false, 1, 1, 1, 0, 0, false, 0, DM_DUPLEX, 2, 9, 0, 0,
       DUPLEX_SIDE_BACK, DUPLEX_SIDE_FRONT, 0},
      {"short edge: back not turned", false, false, 1, 1, 1, 0, 0, false, 0, DM_DUPLEX, 3, 9, 0, 0,
       DUPLEX_SIDE_FRONT, DUPLEX_SIDE_BACK, 0},
      {"short edge, turned feed: back turned", false, false, 1, 1, 1, 0, 0, true, 0, DM_DUPLEX, 3, 9, 0, 0,
       DUPLEX_SIDE_FRONT, DUPLEX_SIDE_BACK, 0},
      {"long edge, turned feed: back not turned", false, false, 1, 1, 1, 0, 0, true, 0, DM_DUPLEX, 2, 9, 0, 0,
       DUPLEX_SIDE_FRONT, DUPLEX_SIDE_BACK, 3},
      {"short edge on wide custom paper", false, false, 1, 1, 1, 0, 0, false, 0, DM_DUPLEX, 3, 263, 1000,
       2000, DUPLEX_SIDE_FRONT, DUPLEX_SIDE_BACK, 3},
      {"short edge on tall custom paper", false, false, 1, 1, 1, 0, 0, false, 0, DM_DUPLEX, 3, 263, 2000,
       1000, DUPLEX_SIDE_FRONT, DUPLEX_SIDE_BACK, 0},
      {"duplex without the field", false, false, 1, 1, 1, 0, 0, false, 0, 0, 2, 9, 0, 0, DUPLEX_SIDE_FRONT,
       DUPLEX_SIDE_FRONT, 0},
      {"4-up portrait sheet: portrait type", true, false, 2, 2, 2, 0, 1, false, 0, DM_DUPLEX, 1, 9, 0, 0, 0,
       0, 3},
      {"2-up portrait sheet: landscape type", true, false, 1, 2, 1, 0, 1, false, 0, DM_DUPLEX, 1, 9, 0, 0, 0,
       0, 3},
      {"2-up landscape sheet: portrait type", true, true, 1, 2, 2, 0, 0, false, 0, DM_DUPLEX, 1, 9, 0, 0, 0,
       0, 0},
  };
  for (const auto& c : cases) {
    auto p = MakeNupPdev(c.columns, c.rows);
    // The unequal-grid flag is left off even for 1 x 2, so the page type has to follow from the
    // column and row counts. In the last row this makes a portrait page of a landscape job, giving
    // 0 where a landscape page would give 3.
    p->fNup = c.nup ? NUP_ACTIVE : 0;
    if (c.landscapeSheet) p->fNup |= NUP_SHEET_LANDSCAPE;
    p->devmode.dm.dmOrientation = c.orientation;
    p->devmode.wNoLandDirect = c.noLandDirect;
    p->devmode.wPortDirect = c.portDirect;
    p->fFeedTurned = c.feedTurned;
    p->wSheetPaperFlags = c.paperFlags;
    p->devmode.dm.dmFields = c.fields;
    p->devmode.dm.dmDuplex = c.duplex;
    p->devmode.dm.dmPaperSize = c.paper;
    p->devmode.dm.dmPaperLength = c.length;
    p->devmode.dm.dmPaperWidth = c.width;
    p->dwDuplexSide = c.sideBefore;
    // Starts from the opposite turn, so the bits must be both set and cleared by the call.
    p->devmode.wPageTurn = c.want == 3 ? 0 : 3;
    BackSideTurn(p.get());
    EXPECT_EQ(p->devmode.wPageTurn & 3, c.want) << c.name;
    EXPECT_EQ(p->dwDuplexSide, c.sideAfter) << c.name;
  }
}

// A 4-up portrait job on long-edge duplex, two sheets: the front fills
// rows top down, left to right; the back (code 48) reverses both.
TEST(ImposePageStart, FourUpLongEdgeDuplexSheets) {
  auto p = MakeNupPdev(2, 2);
  p->devmode.dwNupOrder = 0x20001;
  p->devmode.dm.dmDuplex = DMDUP_VERTICAL;
  p->cxNupSheet = 2000;
  p->cyNupSheet = 3000;
  const POINTL front[4] = {{0, 0}, {1000, 0}, {0, 1500}, {1000, 1500}};
  const POINTL back[4] = {{1000, 1500}, {0, 1500}, {1000, 0}, {0, 0}};
  // The first call moves the side from 0 to front. It comes before any page is placed, because the
  // choice between front and back code depends on the side.
  BackSideTurn(p.get());
  ASSERT_EQ(p->dwDuplexSide, DUPLEX_SIDE_FRONT);
  for (int i = 0; i < 4; ++i) {
    // Each call places the page in the current cell and then steps nCellIndex, so the loop sets no
    // index itself. Only the first page of the job passes TRUE.
    ImposePageStart(p.get(), i == 0);
    EXPECT_EQ(p->xCellOrigin, front[i].x) << "front page " << i + 1;
    EXPECT_EQ(p->yCellOrigin, front[i].y) << "front page " << i + 1;
    EXPECT_EQ(p->nCellIndex, i + 1);
  }
  // The test takes the part of the sheet output here. Without the reset the next page would ask
  // for cell 4 of a grid whose cells run from 0 to 3.
  p->nCellIndex = 0;  // the sheet was output
  p->cPagesOut = 1;
  // The side goes from front to back. The code pair made on the first sheet is kept, and the back
  // now draws 48 from it, so its first page lands in column 1, row 1, at (1000, 1500).
  BackSideTurn(p.get());
  ASSERT_EQ(p->dwDuplexSide, DUPLEX_SIDE_BACK);
  for (int i = 0; i < 4; ++i) {
    ImposePageStart(p.get(), FALSE);
    EXPECT_EQ(p->xCellOrigin, back[i].x) << "back page " << i + 1;
    EXPECT_EQ(p->yCellOrigin, back[i].y) << "back page " << i + 1;
  }
}

TEST(ImposePageStart, SheetOrientationAndBindingAtTheFirstPage) {
  // A landscape 4-up job: the sheet is landscape from the first page on and
  // takes the landscape word (0x10000 on an equal grid swaps to 0x200000:
  // columns left to right, bottom up).
  auto p = MakeNupPdev(2, 2);
  p->devmode.dm.dmOrientation = DMORIENT_LANDSCAPE;
  p->devmode.dwNupOrder = 0x10001;
  p->cxNupSheet = 2000;
  p->cyNupSheet = 3000;
  p->devmode.wBandArea = 0x11;
  p->wBindingMargin = 50;
  // The first page sets the sheet orientation from the job and takes the edge from the low bits of
  // wBandArea. Cell 0 is column 0, row 1, which gives x = 0 + 50 from the left margin and y = 3000
  // / 2 = 1500.
  ImposePageStart(p.get(), TRUE);
  EXPECT_EQ(p->fNup & NUP_SHEET_LANDSCAPE, NUP_SHEET_LANDSCAPE);
  EXPECT_EQ(p->nBindingEdge, 1);
  EXPECT_EQ(p->xCellOrigin, 50);
  EXPECT_EQ(p->yCellOrigin, 1500);
  // The second page goes up the same column to row 0; the left margin still applies, so x stays
  // 50.
  ImposePageStart(p.get(), FALSE);
  EXPECT_EQ(p->xCellOrigin, 50);
  EXPECT_EQ(p->yCellOrigin, 0);

  // Without N-up the flags are cleared and the page sits at its shift.
  auto q = MakeNupPdev(1, 1);
  // The landscape bit is left over without N-up being active, and the call must clear it.
  q->fNup = NUP_SHEET_LANDSCAPE;
  q->devmode.wBandArea = 0x12;
  q->nBindingEdge = 2;
  q->wBindingMargin = 80;
  q->nCentreShift = 5;
  // Edge 2 puts the margin of 80 in y and the centre shift of 5 in x. The cell index stays 0,
  // since pages are counted into cells only with N-up.
  ImposePageStart(q.get(), TRUE);
  EXPECT_EQ(q->fNup, 0u);
  EXPECT_EQ(q->xCellOrigin, 5);
  EXPECT_EQ(q->yCellOrigin, 80);
  EXPECT_EQ(q->nCellIndex, 0);
}

}  // namespace
