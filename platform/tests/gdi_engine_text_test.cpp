// Glyph runs and EngTextOut: glyph masks at their origins, the opaque
// rectangle, extra rectangles, clipping, batches and glyph fetch failure.
#include <gtest/gtest.h>

#include <map>

#include "gdi_test_support.h"

namespace {

using gditest::Bitmap;
using namespace plat::gdi;

// Glyph bits kept as whole records (GLYPHBITS followed by its rows).
class TestFont {
 public:
  // Glyph 1 has its top row three rows above its position, glyph 2 sits one column right and five
  // rows up, and glyph 3 has no rows at all, so the runs also cover a glyph without bits.
  TestFont() {
    Add(1, POINTL{0, -3}, {"##########", "#........#", "#.#.#.#.#."});
    Add(2, POINTL{1, -5}, {"#.#", ".#.", "#.#", ".#.", "###"});
    Add(3, POINTL{0, 0}, {});
  }
  GLYPHBITS* Get(HGLYPH hg) {
    // The count check comes first because operator[] would insert an empty record for an unknown
    // handle. The pointer stays valid while the font lives: records are not changed after the
    // constructor.
    return glyphs_.count(hg) ? reinterpret_cast<GLYPHBITS*>(glyphs_[hg].data()) : nullptr;
  }
  // Does no range check: x and y must lie inside the glyph, which Want tests first. Glyph 3 has no
  // valid coordinates.
  bool Bit(HGLYPH hg, LONG x, LONG y) {
    return rows_[hg][static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
  }
  static GLYPHBITS* Produce(void* self, HGLYPH hg) { return static_cast<TestFont*>(self)->Get(hg); }

 private:
  void Add(HGLYPH hg, POINTL origin, std::vector<std::string> rows) {
    LONG cx = rows.empty() ? 0 : static_cast<LONG>(rows[0].size()), cy = static_cast<LONG>(rows.size());
    // Rows are padded to whole bytes: the 10 pixels of glyph 1 take 2 bytes, the 3 of glyph 2 take
    // 1.
    LONG stride = (cx + 7) / 8;
    // Reserves at least one byte of bits, so the record of the empty glyph still reaches past the
    // header.
    std::vector<uint8_t> rec(offsetof(GLYPHBITS, aj) + std::max<LONG>(1, stride * cy), 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(rec.data());
    gb->ptlOrigin = origin;
    gb->sizlBitmap = SIZEL{cx, cy};
    // The leftmost pixel is the highest bit. Column 9 of glyph 1 goes to byte 1 of its row as 0x80
    // >> 1 = 0x40.
    for (LONG y = 0; y < cy; ++y)
      for (LONG x = 0; x < cx; ++x)
        if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#')
          gb->aj[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    glyphs_[hg] = std::move(rec);
    rows_[hg] = std::move(rows);
  }
  std::map<HGLYPH, std::vector<uint8_t>> glyphs_;
  // The same glyphs as text, so that the expected pixels do not depend on the packing done in Add.
  std::map<HGLYPH, std::vector<std::string>> rows_;
};

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { pfo_ = CreateFontObject(&TestFont::Produce, &font_, 10, FO_TYPE_TRUETYPE); }
  // The batch size and the fetch failure are switches outside the fixture, so they are reset here
  // or they would carry over into the next test.
  void TearDown() override {
    DeleteFontObject(pfo_);
    ResetEngineTestSwitches();
  }
  // The caller deletes the returned run. Its background rectangle differs from the opaque box the
  // first test passes to EngTextOut, and Want expects that passed box to be the one painted.
  STROBJ* Run(bool withPositions) {
    GlyphRunDesc d;
    d.pfo = pfo_;
    d.glyphs = glyphs_;
    d.positions = positions_;
    d.count = 4;
    d.rclBkGround = RECTL{2, 3, 30, 12};
    d.withPositionArray = withPositions;
    return CreateStr(d);
  }
  // The model: opaque box first, then glyph bits, inside the clip.
  ULONG Want(LONG x, LONG y, ULONG before, const RECTL* opaque, const std::vector<RECTL>& clip) {
    auto inClip = [&](LONG px, LONG py) {
      for (auto& r : clip)
        if (gditest::Inside(r, px, py)) return true;
      // An empty list means no clipping, so each pixel counts as inside.
      return clip.empty();
    };
    if (!inClip(x, y)) return before;
    ULONG v = before;
    if (opaque && gditest::Inside(*opaque, x, y)) v = 0x0000FF;
    for (int i = 0; i < 4; ++i) {
      GLYPHBITS* gb = font_.Get(glyphs_[i]);
      // Takes the position and the glyph origin off the pixel. For (3, 5) and the first glyph at
      // (3, 8) this gives gx = 0 and gy = 5 - 8 + 3 = 0, its top-left bit.
      LONG gx = x - positions_[i].x - gb->ptlOrigin.x, gy = y - positions_[i].y - gb->ptlOrigin.y;
      if (gx >= 0 && gy >= 0 && gx < gb->sizlBitmap.cx && gy < gb->sizlBitmap.cy &&
          font_.Bit(glyphs_[i], gx, gy))
        v = 0xFF0000;
    }
    return v;
  }
  TestFont font_;
  FONTOBJ* pfo_ = nullptr;
  HGLYPH glyphs_[4] = {1, 2, 3, 1};
  POINTL positions_[4] = {{3, 8}, {15, 10}, {20, 10}, {19, 11}};
};

TEST_F(TextTest, GlyphMasksOpaqueBoxAndClipWithAndWithoutPositions) {
  // Column 17 is in neither rectangle and runs through the middle of glyph 2. To its right the
  // clip starts at row 9, which cuts the last glyph too.
  RECTL clipRects[] = {{0, 0, 17, 40}, {18, 9, 40, 40}};
  for (bool withPositions : {true, false}) {
    for (bool clipped : {false, true}) {
      // Batches of one split the run without a position array into four pieces. The box must still
      // be painted once, ahead of them, or it would wipe out glyphs already drawn.
      SetStrEnumBatch(withPositions ? 0 : 1);
      std::mt19937 rng(2);
      Bitmap bm(40, 16, BMF_24BPP);
      // Noise under the text shows a pixel that was wrongly touched or wrongly left alone. The
      // fixed seed gives each pass the same noise.
      bm.Randomize(rng);
      std::vector<ULONG> before = bm.Pixels();
      STROBJ* str = Run(withPositions);
      EXPECT_EQ(str->pgp != nullptr, withPositions);
      BRUSHOBJ* fore = CreateBrushObject(BrushDesc{0xFF0000});
      BRUSHOBJ* opaque = CreateBrushObject(BrushDesc{0x0000FF});
      RECTL box{1, 2, 25, 13};
      CLIPOBJ* pco = clipped ? CreateClip(clipRects, 2, nullptr) : nullptr;
      // The low byte of the mix is for the foreground and the next one for the background.
      ASSERT_TRUE(EngTextOut(bm.so(), str, pfo_, pco, nullptr, &box, fore, opaque, nullptr,
                             R2_COPYPEN | R2_NOP << 8));
      std::vector<RECTL> clip = clipped ? std::vector<RECTL>(clipRects, clipRects + 2) : std::vector<RECTL>{};
      for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 40; ++x)
          ASSERT_EQ(bm.Get(x, y), Want(x, y, before[static_cast<size_t>(y * 40 + x)], &box, clip))
              << withPositions << clipped << " at " << x << "," << y;
      if (pco) DeleteClip(pco);
      DeleteBrushObject(fore);
      DeleteBrushObject(opaque);
      DeleteStr(str);
    }
  }
}

TEST_F(TextTest, TransparentTextKeepsTheBackgroundAndDrawsExtraRectangles) {
  Bitmap bm(40, 16, BMF_8BPP);
  STROBJ* str = Run(true);
  BRUSHOBJ* fore = CreateBrushObject(BrushDesc{4});
  // The list of extra rectangles ends at the empty one. The first covers row 12 alone, since the
  // bottom edge is exclusive.
  RECTL extra[] = {{2, 12, 30, 13}, {0, 0, 0, 0}};
  ASSERT_TRUE(EngTextOut(bm.so(), str, pfo_, nullptr, extra, nullptr, fore, nullptr, nullptr, R2_COPYPEN));
  EXPECT_EQ(bm.Get(3, 5), 4u);    // top row of glyph 1
  EXPECT_EQ(bm.Get(4, 6), 0u);    // a hole in glyph 1
  EXPECT_EQ(bm.Get(10, 12), 4u);  // underline
  EXPECT_EQ(bm.Get(10, 13), 0u);
  DeleteBrushObject(fore);
  DeleteStr(str);
}

TEST_F(TextTest, EnumerationBatchesEndWithFalse) {
  SetStrEnumBatch(3);
  STROBJ* str = Run(false);
  std::vector<ULONG> sizes;
  std::vector<HGLYPH> seen;
  BOOL more;
  STROBJ_vEnumStart(str);
  do {
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    // The last batch arrives together with FALSE, so its glyphs have to be taken before the result
    // is tested. A plain while loop would lose the fourth glyph here.
    more = STROBJ_bEnum(str, &c, &gp);
    sizes.push_back(c);
    for (ULONG i = 0; i < c; ++i) {
      seen.push_back(gp[i].hg);
      // The run hands out the producer's own record, not a copy.
      EXPECT_EQ(gp[i].pgdf->pgb, font_.Get(gp[i].hg));
    }
  } while (more);
  EXPECT_EQ(sizes, (std::vector<ULONG>{3, 1}));
  EXPECT_EQ(seen, (std::vector<HGLYPH>{1, 2, 3, 1}));
  DeleteStr(str);
  // With a position array the whole run comes in one batch.
  str = Run(true);
  ULONG c = 0;
  GLYPHPOS* gp = nullptr;
  // The batch size of 3 is still set, yet it does not split a run that has a position array.
  EXPECT_FALSE(STROBJ_bEnum(str, &c, &gp));
  EXPECT_EQ(c, 4u);
  EXPECT_EQ(gp, str->pgp);
  DeleteStr(str);
}

TEST_F(TextTest, GlyphFetchAndItsFailure) {
  HGLYPH hg = 2;
  PVOID pv = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo_, FO_GLYPHBITS, 1, &hg, &pv), 1u);
  auto* gd = static_cast<GLYPHDATA*>(pv);
  EXPECT_EQ(gd->gdf.pgb, font_.Get(2));
  EXPECT_EQ(gd->hg, 2u);
  SetGlyphFetchFailure(true);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo_, FO_GLYPHBITS, 1, &hg, &pv), 0u);
  // Switched off again so that the next failure comes from the unknown handle 99, for which the
  // font returns null.
  SetGlyphFetchFailure(false);
  hg = 99;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo_, FO_GLYPHBITS, 1, &hg, &pv), 0u);
}

}  // namespace

namespace {

// Fixed pitch: only the first glyph's position counts; the others follow
// at the increment, reversed or vertical as the run's flags say.
TEST_F(TextTest, FixedPitchRunsAdvanceFromTheFirstGlyph) {
  // The last case has no increment and steps by the width of glyph 1, 10 pixels. The steps are at
  // least 10 across or 7 down, so they clear the 10 x 3 bits of the first glyph and the second
  // probe can only hit the second one.
  struct {
    FLONG flAccel;
    ULONG inc;
    LONG dx, dy;
  } cases[] = {{SO_HORIZONTAL, 12, 12, 0},
               {SO_HORIZONTAL | SO_REVERSED, 12, -12, 0},
               {SO_VERTICAL, 7, 0, 7},
               {SO_HORIZONTAL | SO_CHAR_INC_EQUAL_BM_BASE, 0, 10, 0}};
  for (auto& c : cases) {
    Bitmap bm(60, 40, BMF_8BPP);
    HGLYPH run[2] = {1, 1};
    POINTL pos[2] = {{25, 20}, {0, 0}};  // the second position is not used
    GlyphRunDesc d;
    d.pfo = pfo_;
    d.glyphs = run;
    d.positions = pos;
    d.count = 2;
    d.flAccel = c.flAccel;
    d.ulCharInc = c.inc;
    STROBJ* str = CreateStr(d);
    BRUSHOBJ* fore = CreateBrushObject(BrushDesc{1});
    ASSERT_TRUE(
        EngTextOut(bm.so(), str, pfo_, nullptr, nullptr, nullptr, fore, nullptr, nullptr, R2_COPYPEN));
    // Glyph 1's top-left bit sits at its origin (0, -3).
    EXPECT_EQ(bm.Get(25, 17), 1u);
    // Reversed, the second glyph starts at 25 - 12 = 13; vertical, at row 17 + 7 = 24.
    EXPECT_EQ(bm.Get(25 + c.dx, 17 + c.dy), 1u) << c.flAccel;
    EXPECT_EQ(bm.Get(0, 0), 0u);
    DeleteBrushObject(fore);
    DeleteStr(str);
  }
}

}  // namespace
