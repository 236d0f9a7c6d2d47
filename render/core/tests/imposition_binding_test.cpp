/*
 * Checks how a binding margin becomes a page offset. BindingMargin reads the edge and width from
 * the devmode, stores the edge as it lies on the sheet and returns the margin in pixels;
 * BindingShift turns edge, margin and centre shift into an x and y shift. The two meet only in
 * fields of the pdev, so each test fills those fields by hand and calls one function alone. The
 * pdev is made anew for each case, except where two cells of one sheet are compared.
 */
#include <gtest/gtest.h>

#include <memory>

#include "render_core/driver_pdev.h"
#include "render_core/imposition.h"

namespace {

// Simplex is the neutral start: the duplex turn bit has no effect there, and even pages are
// shifted like odd ones.
std::unique_ptr<DriverPdev> MakePdev() {
  auto p = std::make_unique<DriverPdev>();
  p->wResolution = 600;
  p->devmode.dm.dmDuplex = DMDUP_SIMPLEX;
  return p;
}

// The binding edge seen on the sheet: a turned feed turns it a quarter
// clockwise, the duplex turn bit a half, both together three quarters.
TEST(BindingMargin, EdgeTurnedByFeedAndDuplex) {
  const struct {
    const char* name;
    bool feedTurned;
    short duplex;
    short turnBit;
    LONG want[4];  // for edges 1, 2, 3, 4
  } cases[] = {
      {"upright simplex", false, DMDUP_SIMPLEX, 0, {1, 2, 3, 4}},
      {"upright simplex, turn bit ignored", false, DMDUP_SIMPLEX, 1, {1, 2, 3, 4}},
      {"upright duplex, no turn bit", false, DMDUP_VERTICAL, 0, {1, 2, 3, 4}},
      {"upright duplex turned", false, DMDUP_VERTICAL, 1, {3, 4, 1, 2}},
      {"upright short-edge duplex turned", false, DMDUP_HORIZONTAL, 1, {3, 4, 1, 2}},
      {"turned feed simplex", true, DMDUP_SIMPLEX, 0, {2, 3, 4, 1}},
      {"turned feed duplex, no turn bit", true, DMDUP_HORIZONTAL, 0, {2, 3, 4, 1}},
      {"turned feed duplex turned", true, DMDUP_HORIZONTAL, 1, {4, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    for (LONG e = 1; e <= 4; ++e) {
      auto p = MakePdev();
      p->fFeedTurned = c.feedTurned;
      p->devmode.dm.dmDuplex = c.duplex;
      p->devmode.wBindingTurn = c.turnBit;
      // The low four bits hold the edge and 0x10 switches the margin on, so edge 3 is passed as
      // 0x13.
      p->devmode.wBandArea = (SHORT)(0x10 | e);
      // 99 can't be a result, so a function that leaves the edge unwritten fails. In the last row
      // edge 3 goes to 4 by the feed and two further, to 2, by the duplex turn.
      p->nBindingEdge = 99;
      BindingMargin(p.get());
      EXPECT_EQ(p->nBindingEdge, c.want[e - 1]) << c.name << ", edge " << e;
    }
  }
}

TEST(BindingMargin, UnknownEdgeGivesNone) {
  for (SHORT area : {0x10, 0x15, 0x1F, 0x00, 0x05}) {
    auto p = MakePdev();
    // A turned feed moves a valid edge on by one; 0, 5 and 15 must still give 0 and not be turned
    // into an edge.
    p->fFeedTurned = 1;
    p->devmode.wBandArea = area;
    p->nBindingEdge = 99;
    BindingMargin(p.get());
    EXPECT_EQ(p->nBindingEdge, 0) << area;
  }
}

// 0.1 mm to pixels: width x dpi / 254, truncated; doubled in a booklet.
TEST(BindingMargin, MarginInPixels) {
  // The 0x10 bit alone decides whether there is a margin: 0x10 without an edge gives 236, 0x02
  // without the bit gives 0. Fractions are dropped, so 2 x 300 x 1200 / 254 = 2834.6 gives 2834.
  const struct {
    const char* name;
    SHORT area, width;
    WORD dpi;
    LONG finishing;
    SHORT want;
  } cases[] = {
      {"10 mm at 600", 0x11, 100, 600, 0, 236},                                                   // 236.2
      {"10 mm at 300", 0x11, 100, 300, 0, 118},                                                   // 118.1
      {"10 mm at 1200", 0x12, 100, 1200, 0, 472},   {"30 mm at 1200", 0x13, 300, 1200, 0, 1417},  // 1417.3
      {"10 mm booklet", 0x12, 100, 600, 1, 472},    {"30 mm booklet at 1200", 0x12, 300, 1200, 1, 2834},
      {"one inch exactly", 0x14, 254, 600, 0, 600}, {"margin off", 0x01, 100, 600, 0, 0},
      {"margin off booklet", 0x02, 100, 600, 1, 0}, {"margin on without an edge", 0x10, 100, 600, 0, 236},
      {"zero width", 0x11, 0, 600, 0, 0},
  };
  for (const auto& c : cases) {
    auto p = MakePdev();
    p->wResolution = c.dpi;
    p->devmode.wBandArea = c.area;
    p->devmode.wBandWidth = c.width;
    p->devmode.UDdwFinishingMode = c.finishing;
    EXPECT_EQ(BindingMargin(p.get()), c.want) << c.name;
  }
}

// m = 50 (margin), k = 7 (centre shift).
TEST(BindingShift, ByEdgeSideAndPage) {
  // The margin goes to x for edge 1 and to y for edge 2, while the centre shift takes the other
  // axis. Edges 3 and 4 need no shift, as the page already leaves its spare room there. On even
  // duplex pages 2 and 4 change roles; 1 and 3 don't.
  const struct {
    const char* name;
    LONG edge;
    short duplex;
    LONG page;
    LONG x, y;
  } cases[] = {
      {"left simplex", 1, DMDUP_SIMPLEX, 1, 50, 7},
      {"left duplex even", 1, DMDUP_VERTICAL, 2, 50, 7},
      {"top simplex odd", 2, DMDUP_SIMPLEX, 1, 7, 50},
      {"top simplex even", 2, DMDUP_SIMPLEX, 2, 7, 50},
      {"top duplex odd", 2, DMDUP_VERTICAL, 3, 7, 50},
      {"top duplex even", 2, DMDUP_VERTICAL, 2, 7, 0},
      {"top short-edge duplex even", 2, DMDUP_HORIZONTAL, 4, 7, 0},
      {"right simplex", 3, DMDUP_SIMPLEX, 1, 0, 7},
      {"right duplex even", 3, DMDUP_VERTICAL, 2, 0, 7},
      {"bottom simplex odd", 4, DMDUP_SIMPLEX, 1, 7, 0},
      {"bottom simplex even", 4, DMDUP_SIMPLEX, 2, 7, 0},
      {"bottom duplex odd", 4, DMDUP_HORIZONTAL, 1, 7, 0},
      {"bottom duplex even", 4, DMDUP_HORIZONTAL, 2, 7, 50},
      {"no edge", 0, DMDUP_VERTICAL, 1, 0, 0},
      {"bad edge", 7, DMDUP_SIMPLEX, 1, 0, 0},
  };
  for (const auto& c : cases) {
    auto p = MakePdev();
    p->nBindingEdge = c.edge;
    p->devmode.dm.dmDuplex = c.duplex;
    p->wBindingMargin = 50;
    p->nCentreShift = 7;
    // Rows that expect 0 must see it written over the -1, also for edges 0 and 7, where the centre
    // shift is dropped as well.
    p->xBindingShift = p->yBindingShift = -1;
    BindingShift(p.get(), c.page);
    EXPECT_EQ(p->xBindingShift, c.x) << c.name;
    EXPECT_EQ(p->yBindingShift, c.y) << c.name;
  }
}

// Page 2 is the telling one: a top edge on an even duplex page outside a booklet gives y = 0, but
// a booklet keeps the full margin on every page tried.
TEST(BindingShift, BookletPageTakesCentreShiftAndMargin) {
  for (LONG page : {1, 2, 3}) {
    auto p = MakePdev();
    p->devmode.UDdwFinishingMode = 1;
    p->devmode.dm.dmDuplex = DMDUP_HORIZONTAL;
    p->fNup = NUP_ACTIVE;
    p->nBindingEdge = 2;
    p->wBindingMargin = 472;
    p->nCentreShift = 33;
    BindingShift(p.get(), page);
    EXPECT_EQ(p->xBindingShift, 33) << page;
    EXPECT_EQ(p->yBindingShift, 472) << page;
  }
}

// The first cell of an N-up sheet fixes the edge; later cells of the same
// sheet use it even when the edge was recomputed for them.
TEST(BindingShift, NupSheetKeepsFirstCellsEdge) {
  auto p = MakePdev();
  p->fNup = NUP_ACTIVE;
  p->wBindingMargin = 50;
  p->nCentreShift = 7;
  p->nCellIndex = 0;
  p->nBindingEdge = 1;
  BindingShift(p.get(), 1);
  EXPECT_EQ(p->nSheetBindingEdge, 1);
  EXPECT_EQ(p->xBindingShift, 50);
  EXPECT_EQ(p->yBindingShift, 7);

  p->nCellIndex = 1;
  // Edge 3 would give x = 0; the stored edge 1 replaces it and gives 50.
  p->nBindingEdge = 3;
  BindingShift(p.get(), 2);
  EXPECT_EQ(p->nBindingEdge, 1);
  EXPECT_EQ(p->xBindingShift, 50);

  // A page without N-up keeps its own edge.
  auto q = MakePdev();
  // A later cell index and a stored edge are both present, so only the missing N-up flag keeps
  // edge 3 in force.
  q->nCellIndex = 1;
  q->nSheetBindingEdge = 1;
  q->nBindingEdge = 3;
  q->wBindingMargin = 50;
  BindingShift(q.get(), 1);
  EXPECT_EQ(q->nBindingEdge, 3);
  EXPECT_EQ(q->xBindingShift, 0);
}

}  // namespace
