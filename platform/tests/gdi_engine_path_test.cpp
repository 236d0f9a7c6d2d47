// Path objects and their drawing: enumeration across batches, fills by
// both rules against a point-in-polygon model, cosmetic and wide strokes.
#include <gtest/gtest.h>

#include "gdi_test_support.h"

namespace {

using gditest::Bitmap;
using namespace plat::gdi;

// Turns pixel coordinates into fixed point with sixteen steps to a pixel. The cast drops whatever
// is left over, so Fx(3.3, 2.1) holds 52 and 33, that is 3.25 and 2.0625.
POINTFIX Fx(double x, double y) {
  return POINTFIX{static_cast<FIX>(x * 16), static_cast<FIX>(y * 16)};
}

// One PATHOBJ_bEnum result, with its points copied into a vector so that a test can look at the
// whole sequence once the enumeration is over.
struct Record {
  FLONG flags;
  std::vector<POINTFIX> pts;
  BOOL more;
};

// Restarts the enumeration and gathers it to the end. The record is stored before the return value
// is tested, because the call that returns FALSE still delivers the last points.
std::vector<Record> Records(PATHOBJ* ppo) {
  std::vector<Record> out;
  PATHOBJ_vEnumStart(ppo);
  BOOL more;
  do {
    PATHDATA pd;
    more = PATHOBJ_bEnum(ppo, &pd);
    out.push_back(Record{pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count), more});
  } while (more && out.size() < 1000);
  return out;
}

// The parameter is the batch size handed to SetPathEnumBatch. That setting outlives the test body,
// so TearDown resets it, and it does so even after an ASSERT has left the body early.
class PathEnumTest : public ::testing::TestWithParam<ULONG> {
 protected:
  void TearDown() override { ResetEngineTestSwitches(); }
};

TEST_P(PathEnumTest, SubpathsContinueAcrossRecords) {
  SetPathEnumBatch(GetParam());
  PATHOBJ* ppo = CreatePath();
  // a[0] is the start, a[1] to a[3] end three lines, and a[4] to a[9] are two Beziers of three
  // points each. The counts passed below depend on this layout.
  std::vector<POINTFIX> a = {Fx(0, 0),  Fx(10, 0), Fx(10, 10), Fx(5, 12), Fx(4, 14),
                             Fx(2, 14), Fx(1, 12), Fx(0, 11),  Fx(0, 10), Fx(0, 9)};
  PathMoveTo(ppo, a[0]);
  PathLinesTo(ppo, &a[1], 3);
  PathBeziersTo(ppo, &a[4], 6);
  PathCloseFigure(ppo);
  std::vector<POINTFIX> b = {Fx(20, 20), Fx(30, 25)};
  PathMoveTo(ppo, b[0]);
  PathLinesTo(ppo, &b[1], 1);
  // Three lines and two Beziers in the first figure and one line in the second make 6. Closing the
  // figure adds nothing to the count.
  EXPECT_EQ(ppo->cCurves, 6u);
  EXPECT_TRUE(ppo->fl & PO_BEZIERS);
  std::vector<Record> recs = Records(ppo);
  std::vector<std::vector<POINTFIX>> figures;
  std::vector<bool> closed;
  for (size_t i = 0; i < recs.size(); ++i) {
    const Record& r = recs[i];
    // Only the last record may say that nothing follows.
    EXPECT_EQ(r.more, i + 1 < recs.size() ? TRUE : FALSE);
    if (GetParam() != 0) {
      // A Bezier cannot be split, and with the start of its subpath it takes four points, so
      // batches of 1 or 2 may still produce records of up to four.
      EXPECT_LE(r.pts.size(), std::max<size_t>(GetParam(), 4));
    }
    // The starting point is part of the record that begins a subpath but belongs to no curve. Once
    // it is taken off, a Bezier record must hold whole triples: 4 points with the flag leave 3,
    // and 6 without it stay 6.
    size_t curvePoints = r.pts.size() - ((r.flags & PD_BEGINSUBPATH) ? 1 : 0);
    if (r.flags & PD_BEZIERS) {
      EXPECT_EQ(curvePoints % 3, 0u);
    }
    // A record without PD_BEGINSUBPATH carries on the figure before it, so its points are appended
    // there. The ASSERT stops the test if the very first record lacks the flag, since back() on an
    // empty vector is undefined.
    if (r.flags & PD_BEGINSUBPATH) figures.emplace_back();
    ASSERT_FALSE(figures.empty());
    figures.back().insert(figures.back().end(), r.pts.begin(), r.pts.end());
    // Closing is read from the record that ends the subpath, which gives one entry per finished
    // figure however many records it was spread over.
    if (r.flags & PD_ENDSUBPATH) closed.push_back((r.flags & PD_CLOSEFIGURE) != 0);
  }
  ASSERT_EQ(figures.size(), 2u);
  ASSERT_EQ(figures[0].size(), a.size());
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_TRUE(figures[0][i].x == a[i].x && figures[0][i].y == a[i].y) << i;
  ASSERT_EQ(figures[1].size(), b.size());
  EXPECT_EQ(closed, (std::vector<bool>{true, false}));
  // Shows that a small batch really splits the path. Without this check, an enumeration that
  // ignored the switch could still pass the comparisons above.
  if (GetParam() == 2) {
    EXPECT_GT(recs.size(), 4u);
  }
  DeletePath(ppo);
}

// Size 0 skips the length check, 1 and 2 are smaller than a starting Bezier needs, and 4 fits it
// exactly.
INSTANTIATE_TEST_SUITE_P(Batches, PathEnumTest, ::testing::Values(0u, 1u, 2u, 4u));

// ---- Fills ------------------------------------------------------------------

bool InsideModel(const std::vector<POINTFIX>& poly, double px, double py, bool winding) {
  // Follows a ray from the point towards smaller x and tallies the edges it meets, both as a plain
  // count and with a sign for their direction. The modulo joins the last vertex to the first, so
  // the polygon is taken as closed.
  int crossings = 0, wind = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    double x0 = poly[i].x / 16.0, y0 = poly[i].y / 16.0;
    double x1 = poly[(i + 1) % poly.size()].x / 16.0, y1 = poly[(i + 1) % poly.size()].y / 16.0;
    // An edge counts when exactly one of its ends has y <= py. A vertex where the outline passes
    // through the row is therefore met once, and horizontal edges drop out, which keeps the
    // division below from having a zero divisor. For an edge from y 10 to 20, row 10 counts and
    // row 20 does not.
    if ((y0 <= py) != (y1 <= py)) {
      double x = x0 + (py - y0) * (x1 - x0) / (y1 - y0);
      // Equality counts, so a left edge belongs to the shape and a right edge does not. Between
      // edges at 10 and 20, px 10 meets one edge and is inside, while px 20 meets both and is
      // outside.
      if (x <= px) {
        ++crossings;
        wind += y1 > y0 ? 1 : -1;
      }
    }
  }
  return winding ? wind != 0 : (crossings & 1);
}

// Edges at 10 and 20 paint pixels 10 to 19 in both directions, 100 pixels in all. The loop covers
// the whole bitmap, so a stray pixel elsewhere fails too.
TEST(FillPath, RectangleCoversHalfOpenPixels) {
  Bitmap bm(30, 30, BMF_8BPP);
  PATHOBJ* ppo = CreatePath();
  POINTFIX pts[] = {Fx(20, 10), Fx(20, 20), Fx(10, 20)};
  PathMoveTo(ppo, Fx(10, 10));
  PathLinesTo(ppo, pts, 3);
  PathCloseFigure(ppo);
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{9});
  ASSERT_TRUE(EngFillPath(bm.so(), ppo, nullptr, pbo, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 30; ++x)
      ASSERT_EQ(bm.Get(x, y), (x >= 10 && x < 20 && y >= 10 && y < 20) ? 9u : 0u) << x << "," << y;
  DeleteBrushObject(pbo);
  DeletePath(ppo);
}

TEST(FillPath, StarByBothRules) {
  // A pentagram with off-grid vertices: its centre is a hole for the
  // alternate rule only.
  std::vector<POINTFIX> star;
  // Each step turns by 144 degrees, so joining the vertices in this order skips a neighbour every
  // time and goes round the centre twice.
  for (int i = 0; i < 5; ++i) {
    double t = -3.14159265358979 / 2 + i * 4 * 3.14159265358979 / 5;
    // Setting low bits leaves each coordinate with a nonzero fraction of a pixel. No vertex then
    // falls on a sampled row or column, where the result would hang on a tie.
    star.push_back(POINTFIX{static_cast<FIX>(std::lround((25.03 + 20 * std::cos(t)) * 16)) | 3,
                            static_cast<FIX>(std::lround((25.07 + 20 * std::sin(t)) * 16)) | 5});
  }
  for (bool winding : {false, true}) {
    Bitmap bm(50, 50, BMF_24BPP);
    PATHOBJ* ppo = CreatePath();
    PathMoveTo(ppo, star[0]);
    PathLinesTo(ppo, &star[1], 4);
    PathCloseFigure(ppo);
    // The star reaches to about x = 44, so the clip cuts off part of its right arm and the fill is
    // tested against a real boundary.
    RECTL clipRect{0, 0, 40, 50};
    CLIPOBJ* pco = CreateClip(&clipRect, 1, nullptr);
    BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0xFFFFFF});
    ASSERT_TRUE(EngFillPath(bm.so(), ppo, pco, pbo, nullptr, R2_COPYPEN,
                            winding ? FP_WINDINGMODE : FP_ALTERNATEMODE));
    for (LONG y = 0; y < 50; ++y)
      for (LONG x = 0; x < 50; ++x) {
        // The model is sampled at whole coordinates, so pixel (x, y) stands for the point (x, y)
        // and not for (x + 0.5, y + 0.5).
        bool in = x < 40 && InsideModel(star, x, y, winding);
        ASSERT_EQ(bm.Get(x, y), in ? 0xFFFFFFu : 0u)
            << (winding ? "winding " : "alternate ") << x << "," << y;
      }
    // The outline winds twice round the centre: two is nonzero for the winding rule but even for
    // the alternate rule. This pins the difference without relying on the model.
    EXPECT_EQ(bm.Get(25, 25), winding ? 0xFFFFFFu : 0u);
    DeleteBrushObject(pbo);
    DeleteClip(pco);
    DeletePath(ppo);
  }
}

TEST(FillPath, StraightBezierFillsLikeItsChord) {
  Bitmap curve(20, 20, BMF_8BPP), lines(20, 20, BMF_8BPP);
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{1});
  PATHOBJ* a = CreatePath();
  PathMoveTo(a, Fx(2, 2));
  // The control points lie on the line from (2, 2) to (18, 18), so the curve is its own chord and
  // both paths enclose the same triangle. Any difference in pixels comes from how the curve is
  // broken into lines.
  POINTFIX bez[] = {Fx(6, 6), Fx(12, 12), Fx(18, 18)};
  PathBeziersTo(a, bez, 3);
  POINTFIX back[] = {Fx(2, 18)};
  PathLinesTo(a, back, 1);
  PathCloseFigure(a);
  PATHOBJ* b = CreatePath();
  PathMoveTo(b, Fx(2, 2));
  POINTFIX tri[] = {Fx(18, 18), Fx(2, 18)};
  PathLinesTo(b, tri, 2);
  PathCloseFigure(b);
  ASSERT_TRUE(EngFillPath(curve.so(), a, nullptr, pbo, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  ASSERT_TRUE(EngFillPath(lines.so(), b, nullptr, pbo, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  EXPECT_EQ(curve.Pixels(), lines.Pixels());
  DeletePath(a);
  DeletePath(b);
  DeleteBrushObject(pbo);
}

// ---- Strokes ------------------------------------------------------------------

std::vector<POINTL> SetPixels(const Bitmap& bm) {
  // Collects the pixels that are not zero, row by row; it changes nothing in the bitmap. Each
  // pixel appears at most once in the result.
  std::vector<POINTL> out;
  for (LONG y = 0; y < bm.cy(); ++y)
    for (LONG x = 0; x < bm.cx(); ++x)
      if (bm.Get(x, y)) out.push_back(POINTL{x, y});
  return out;
}

TEST(StrokePath, CosmeticLinesLeaveOutTheLastPixel) {
  // The end point is the one left out, whichever way the line runs: (4, 4) to (1, 1) keeps (4, 4)
  // and drops (1, 1). In the last case y is stored as 9/16 and rounds to 1, while x runs from 6/16
  // to 3 6/16, so columns 0 to 2 are drawn.
  struct {
    POINTFIX a, b;
    std::vector<POINTL> want;
  } cases[] = {
      {Fx(0, 5), Fx(4, 5), {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
      {Fx(3, 0), Fx(3, 3), {{3, 0}, {3, 1}, {3, 2}}},
      {Fx(4, 4), Fx(1, 1), {{2, 2}, {3, 3}, {4, 4}}},
      {Fx(0.4, 0.6), Fx(3.4, 0.6), {{0, 1}, {1, 1}, {2, 1}}},  // rounded to the nearest pixel
  };
  for (auto& c : cases) {
    Bitmap bm(8, 8, BMF_8BPP);
    PATHOBJ* ppo = CreatePath();
    PathMoveTo(ppo, c.a);
    PathLinesTo(ppo, &c.b, 1);
    BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{1});
    ASSERT_TRUE(EngStrokePath(bm.so(), ppo, nullptr, nullptr, pbo, nullptr, nullptr, R2_COPYPEN));
    std::vector<POINTL> got = SetPixels(bm);
    // Equal sizes together with every wanted pixel being found rule out extra pixels, in whatever
    // order they were collected.
    ASSERT_EQ(got.size(), c.want.size());
    for (auto& w : c.want) {
      bool found = false;
      for (auto& g : got) found = found || (g.x == w.x && g.y == w.y);
      EXPECT_TRUE(found) << w.x << "," << w.y;
    }
    DeleteBrushObject(pbo);
    DeletePath(ppo);
  }
}

// Each side leaves out its last pixel, but the next side starts there, so a closed figure has no
// gaps. Unlike a fill, the outline includes column 8. The clip ends before row 6, which removes
// the bottom side and leaves 13 pixels in rows 2 to 5.
TEST(StrokePath, ClosedFigureDrawsItsWholeOutlineInsideTheClip) {
  Bitmap bm(12, 12, BMF_8BPP);
  PATHOBJ* ppo = CreatePath();
  PathMoveTo(ppo, Fx(2, 2));
  POINTFIX pts[] = {Fx(8, 2), Fx(8, 8), Fx(2, 8)};
  PathLinesTo(ppo, pts, 3);
  PathCloseFigure(ppo);
  RECTL clipRect{0, 0, 12, 6};
  CLIPOBJ* pco = CreateClip(&clipRect, 1, nullptr);
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{1});
  ASSERT_TRUE(EngStrokePath(bm.so(), ppo, pco, nullptr, pbo, nullptr, nullptr, R2_COPYPEN));
  for (LONG y = 0; y < 12; ++y)
    for (LONG x = 0; x < 12; ++x) {
      bool outline = (x >= 2 && x <= 8 && y >= 2 && y <= 8) && (x == 2 || x == 8 || y == 2 || y == 8);
      ASSERT_EQ(bm.Get(x, y), outline && y < 6 ? 1u : 0u) << x << "," << y;
    }
  DeleteBrushObject(pbo);
  DeleteClip(pco);
  DeletePath(ppo);
}

TEST(StrokePath, GeometricWideLinesByCap) {
  // A width of 4 centred on y = 10 covers rows 8 to 11. The butt cap stops at the end points, x 10
  // to 29, and the square cap adds half the width at each end, x 8 to 31.
  struct {
    ULONG cap;
    RECTL covered;
  } cases[] = {{ENDCAP_BUTT, {10, 8, 30, 12}}, {ENDCAP_SQUARE, {8, 8, 32, 12}}};
  for (auto& c : cases) {
    Bitmap bm(40, 20, BMF_8BPP);
    PATHOBJ* ppo = CreatePath();
    PathMoveTo(ppo, Fx(10, 10));
    POINTFIX end = Fx(30, 10);
    PathLinesTo(ppo, &end, 1);
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.iJoin = JOIN_MITER;
    la.iEndCap = c.cap;
    la.elWidth.e = 4.0f;
    la.eMiterLimit = 10.0f;
    BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{3});
    ASSERT_TRUE(EngStrokePath(bm.so(), ppo, nullptr, nullptr, pbo, nullptr, &la, R2_COPYPEN));
    for (LONG y = 0; y < 20; ++y)
      for (LONG x = 0; x < 40; ++x)
        ASSERT_EQ(bm.Get(x, y), gditest::Inside(c.covered, x, y) ? 3u : 0u) << c.cap << " " << x << "," << y;
    DeleteBrushObject(pbo);
    DeletePath(ppo);
  }
}

// With half the width being 3, the legs cover y from 7 to 13 and x from 22 to 28, so the full
// outer corner is at (28, 7). The samples are chosen to separate the joins there.
TEST(StrokePath, WideCornerJoinsFillTheOuterCorner) {
  for (ULONG join : {JOIN_MITER, JOIN_BEVEL, JOIN_ROUND}) {
    Bitmap bm(40, 40, BMF_8BPP);
    PATHOBJ* ppo = CreatePath();
    PathMoveTo(ppo, Fx(5, 10));
    POINTFIX pts[] = {Fx(25, 10), Fx(25, 35)};
    PathLinesTo(ppo, pts, 2);
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.iJoin = join;
    la.iEndCap = ENDCAP_BUTT;
    la.elWidth.e = 6.0f;
    la.eMiterLimit = 10.0f;
    BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{1});
    ASSERT_TRUE(EngStrokePath(bm.so(), ppo, nullptr, nullptr, pbo, nullptr, &la, R2_COPYPEN));
    EXPECT_EQ(bm.Get(15, 8), 1u);                            // along the first leg
    EXPECT_EQ(bm.Get(26, 20), 1u);                           // along the second leg
    EXPECT_EQ(bm.Get(26, 9), 1u);                            // the outer corner near the vertex
    // The bevel cuts from (25, 7) to (28, 10), and the round join reaches 3 from the vertex at
    // (25, 10). Pixel (27, 7) is about 3.6 away and beyond both, while (26, 9) is inside all
    // three. A right angle needs a miter ratio of about 1.41, far below the limit of 10.
    EXPECT_EQ(bm.Get(27, 7), join == JOIN_MITER ? 1u : 0u);  // the miter's tip region
    EXPECT_EQ(bm.Get(15, 15), 0u);
    EXPECT_EQ(bm.Get(4, 10), 0u);  // butt end
    DeleteBrushObject(pbo);
    DeletePath(ppo);
  }
}

TEST(StrokeAndFillPath, FillThenOutline) {
  Bitmap bm(12, 12, BMF_8BPP);
  PATHOBJ* ppo = CreatePath();
  PathMoveTo(ppo, Fx(2, 2));
  POINTFIX pts[] = {Fx(9, 2), Fx(9, 9), Fx(2, 9)};
  PathLinesTo(ppo, pts, 3);
  PathCloseFigure(ppo);
  BRUSHOBJ* fill = CreateBrushObject(BrushDesc{5});
  BRUSHOBJ* stroke = CreateBrushObject(BrushDesc{7});
  // The stroke brush comes before the fill brush in the arguments. Pixel (2, 5) belongs to both
  // the fill and the outline, so finding 7 there shows that the outline is drawn last, and (9, 9)
  // is reached by the outline alone.
  ASSERT_TRUE(EngStrokeAndFillPath(bm.so(), ppo, nullptr, nullptr, stroke, nullptr, fill, nullptr, R2_COPYPEN,
                                   FP_ALTERNATEMODE));
  EXPECT_EQ(bm.Get(5, 5), 5u);
  EXPECT_EQ(bm.Get(2, 5), 7u);
  EXPECT_EQ(bm.Get(9, 9), 7u);
  EXPECT_EQ(bm.Get(10, 10), 0u);
  DeleteBrushObject(fill);
  DeleteBrushObject(stroke);
  DeletePath(ppo);
}

}  // namespace

namespace {

// Breaking a fill down: the path's clip object covers exactly the pixels
// the fill paints, inside the caller's clip.
TEST(PathClip, CoversTheFilledPixelsInsideTheClip) {
  PATHOBJ* ppo = CreatePath();
  // The sides cross one another and the vertices are off the grid, so the two fill modes can
  // differ and the edges cut pixels unevenly.
  PathMoveTo(ppo, Fx(3.3, 2.1));
  POINTFIX pts[] = {Fx(28.7, 9.2), Fx(5.1, 27.9), Fx(20.2, 1.4), Fx(24.6, 26.3)};
  PathLinesTo(ppo, pts, 4);
  PathCloseFigure(ppo);
  // The rectangles leave columns 15 to 17 uncovered and have different heights, so the region has
  // to respect a clip that is not a single box.
  RECTL clipRects[] = {{0, 0, 15, 32}, {18, 5, 32, 20}};
  CLIPOBJ* pco = CreateClip(clipRects, 2, nullptr);
  for (FLONG mode : {FP_ALTERNATEMODE, FP_WINDINGMODE}) {
    Bitmap painted(32, 32, BMF_8BPP), filled(32, 32, BMF_8BPP);
    RECTL limit{0, 0, 32, 32};
    CLIPOBJ* region = CreatePathClip(ppo, mode, pco, limit);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->iDComplexity, DC_COMPLEX);
    BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{1});
    ASSERT_TRUE(EngPaint(painted.so(), region, pbo, nullptr, R2_COPYPEN));
    ASSERT_TRUE(EngFillPath(filled.so(), ppo, pco, pbo, nullptr, R2_COPYPEN, mode));
    EXPECT_EQ(painted.Pixels(), filled.Pixels());
    // Two empty bitmaps would compare equal as well, so this makes sure that something was
    // painted.
    EXPECT_GT(SetPixels(filled).size(), 50u);
    DeleteBrushObject(pbo);
    DeleteClip(region);
  }
  DeleteClip(pco);
  DeletePath(ppo);
}

// Widening a wide pen into a path and filling it by the winding rule
// gives the wide stroke.
TEST(WidenedPath, FillsLikeTheWideStroke) {
  PATHOBJ* ppo = CreatePath();
  PathMoveTo(ppo, Fx(4, 30));
  // The figure stays open, so both caps take part as well as two sharp corners. Their miter ratios
  // are about 1.9 and 2.1, so the limit of 10 does not cut them.
  POINTFIX pts[] = {Fx(20, 5), Fx(36, 30), Fx(44, 12)};
  PathLinesTo(ppo, pts, 3);
  for (ULONG join : {JOIN_MITER, JOIN_ROUND, JOIN_BEVEL}) {
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.iJoin = join;
    la.iEndCap = ENDCAP_SQUARE;
    la.elWidth.e = 5.0f;
    la.eMiterLimit = 10.0f;
    Bitmap stroked(50, 40, BMF_8BPP), filled(50, 40, BMF_8BPP);
    BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{1});
    ASSERT_TRUE(EngStrokePath(stroked.so(), ppo, nullptr, nullptr, pbo, nullptr, &la, R2_COPYPEN));
    // The widened path is a separate object with its own DeletePath, and ppo is used again for the
    // next join, so widening must leave it unchanged.
    PATHOBJ* wide = CreateWidenedPath(ppo, la);
    ASSERT_TRUE(EngFillPath(filled.so(), wide, nullptr, pbo, nullptr, R2_COPYPEN, FP_WINDINGMODE));
    EXPECT_EQ(stroked.Pixels(), filled.Pixels()) << join;
    // The three segments are about 79 long and 5 wide, close to 400 pixels, so 200 rules out an
    // empty or mostly missing result on both sides.
    EXPECT_GT(SetPixels(filled).size(), 200u);
    DeletePath(wide);
    DeleteBrushObject(pbo);
  }
  DeletePath(ppo);
}

}  // namespace
