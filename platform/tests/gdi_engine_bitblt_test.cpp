// EngBitBlt and EngCopyBits against a per-pixel model: every ROP3, masks
// with origins, pattern brushes with origins, clipping and conversions.
#include <gtest/gtest.h>

#include "gdi_test_support.h"

namespace {

using gditest::Bitmap;
using gditest::Inside;
using gditest::ModelRop3;
using namespace plat::gdi;

// The name becomes the suffix of the test instance, and fmt sets the format of source, pattern and
// destination alike.
struct BltCase {
  const char* name;
  ULONG fmt;
};

class RopAllTest : public ::testing::TestWithParam<BltCase> {};

// Every ROP3 with a pattern brush (origin shifted), a source at an offset
// and a clip of two rectangles; pixels outside the clip stay.
TEST_P(RopAllTest, EveryRop3MatchesTruthTable) {
  const ULONG fmt = GetParam().fmt;
  const ULONG mask = gditest::Mask(fmt);
  // The fixed seed makes a failing pixel come back on the next run.
  std::mt19937 rng(7);
  // Odd widths leave partly used bytes at the row ends in the 1 and 4 bpp formats. The 4 by 3
  // pattern is smaller than the 10 by 8 target, so it has to repeat.
  Bitmap src(13, 9, fmt), pat(4, 3, fmt), dst(15, 11, fmt);
  src.Randomize(rng);
  pat.Randomize(rng);
  BrushDesc desc;
  desc.psoPattern = pat.so();
  BRUSHOBJ* pbo = CreateBrushObject(desc);
  // The two rectangles overlap at x 5 to 6, y 4 to 5. Those pixels must be drawn once only: an
  // inverting ROP such as 0x55 would restore them on a second pass.
  RECTL clipRects[] = {{1, 1, 7, 6}, {5, 4, 14, 10}};
  CLIPOBJ* pco = CreateClip(clipRects, 2, nullptr);
  // The target is 10 by 8. Read from (3, 1), it needs source columns 3 to 12 and rows 1 to 8,
  // which just fits the 13 by 9 source.
  RECTL trg{2, 2, 12, 10};
  POINTL srcAt{3, 1}, brushOrg{1, 2};
  for (int rop = 0; rop < 256; ++rop) {
    dst.Randomize(rng);
    std::vector<ULONG> before = dst.Pixels();
    // A ROP4 holds the foreground ROP3 in its low byte and the background ROP3 in the next. With
    // both equal no mask is needed, which is why the call passes null for it.
    ROP4 rop4 = static_cast<ROP4>(rop) | static_cast<ROP4>(rop) << 8;
    ASSERT_TRUE(
        EngBitBlt(dst.so(), src.so(), nullptr, pco, nullptr, &trg, &srcAt, nullptr, pbo, &brushOrg, rop4));
    for (LONG y = 0; y < dst.cy(); ++y) {
      for (LONG x = 0; x < dst.cx(); ++x) {
        ULONG d = before[static_cast<size_t>(y * dst.cx() + x)];
        ULONG want = d;
        if (Inside(trg, x, y) && (Inside(clipRects[0], x, y) || Inside(clipRects[1], x, y))) {
          // Finds the pattern cell relative to the brush origin: pixel (2, 2) with origin (1, 2)
          // takes cell (1, 0). Adding the size before the second remainder keeps the index from
          // going negative if the origin is moved past the target's corner.
          ULONG p = pat.Get(((x - brushOrg.x) % 4 + 4) % 4, ((y - brushOrg.y) % 3 + 3) % 3);
          ULONG s = src.Get(x - trg.left + srcAt.x, y - trg.top + srcAt.y);
          want = ModelRop3(static_cast<uint8_t>(rop), p, s, d, mask);
        }
        ASSERT_EQ(dst.Get(x, y), want) << "rop " << rop << " at " << x << "," << y;
      }
    }
  }
  DeleteClip(pco);
  DeleteBrushObject(pbo);
}

INSTANTIATE_TEST_SUITE_P(Formats, RopAllTest,
                         ::testing::Values(BltCase{"1bpp", BMF_1BPP}, BltCase{"4bpp", BMF_4BPP},
                                           BltCase{"8bpp", BMF_8BPP}, BltCase{"16bpp", BMF_16BPP},
                                           BltCase{"24bpp", BMF_24BPP}, BltCase{"32bpp", BMF_32BPP}),
                         [](const auto& info) { return std::string(info.param.name); });

// ROP4: mask bit 1 takes the foreground ROP3, 0 the background one; the
// mask is read from its own origin.
TEST(EngBitBltMask, ForegroundAndBackgroundByMaskWithOrigin) {
  std::mt19937 rng(11);
  Bitmap src(10, 10, BMF_24BPP), dst(12, 12, BMF_24BPP), mask(16, 16, BMF_1BPP);
  src.Randomize(rng);
  mask.Randomize(rng);
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0x123456});
  // In 0xAACC, mask bit 1 copies the source (CC) and bit 0 keeps the destination (AA); 0xCCAA
  // swaps the two. The others mix in the brush or combine source and destination, so a swap of the
  // two bytes shows up in each case.
  struct {
    ROP4 rop4;
  } cases[] = {{0xAACC}, {0xCCAA}, {0x5AF0}, {0x0FFF}, {0x6688}};
  for (auto c : cases) {
    dst.Randomize(rng);
    std::vector<ULONG> before = dst.Pixels();
    RECTL trg{1, 2, 9, 11};
    // With an 8 by 9 target the mask is read at columns 5 to 12 and rows 3 to 11, inside its 16 by
    // 16 pixels. Source and mask offsets differ, so using one for the other gives wrong pixels.
    POINTL srcAt{2, 0}, maskAt{5, 3};
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, &trg, &srcAt, &maskAt, pbo,
                          nullptr, c.rop4));
    for (LONG y = 0; y < 12; ++y)
      for (LONG x = 0; x < 12; ++x) {
        ULONG d = before[static_cast<size_t>(y * 12 + x)], want = d;
        if (Inside(trg, x, y)) {
          // The target's corner is taken off and the mask origin added: pixel (1, 2) reads mask
          // bit (5, 3).
          ULONG m = mask.Get(x - 1 + 5, y - 2 + 3);
          uint8_t rop = static_cast<uint8_t>(m ? c.rop4 & 0xFF : (c.rop4 >> 8) & 0xFF);
          want = ModelRop3(rop, 0x123456, src.Get(x - 1 + 2, y - 2), d, 0xFFFFFF);
        }
        ASSERT_EQ(dst.Get(x, y), want) << std::hex << c.rop4 << " at " << std::dec << x << "," << y;
      }
  }
  DeleteBrushObject(pbo);
}

TEST(EngBitBltMask, MissingMaskFailsAMaskedRop) {
  Bitmap dst(4, 4, BMF_24BPP);
  RECTL trg{0, 0, 4, 4};
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0});
  // The two halves of 0xAAF0 differ, so the engine cannot choose between them without a mask and
  // has to refuse. Neither half uses the source, so the null source is not what makes the call
  // fail.
  EXPECT_FALSE(
      EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &trg, nullptr, nullptr, pbo, nullptr, 0xAAF0));
  DeleteBrushObject(pbo);
}

// The fast fills and copies give what the model gives, at odd edges.
TEST(EngBitBltFast, FillsAndCopiesOnEveryFormat) {
  std::mt19937 rng(3);
  for (ULONG fmt : {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP}) {
    ULONG mask = gditest::Mask(fmt);
    // These are all zeros, all ones, brush only and source only, the operations that need no
    // mixing with the destination.
    for (ROP4 rop4 : {0x0000u, 0xFFFFu, 0xF0F0u, 0xCCCCu}) {
      Bitmap src(21, 7, fmt), dst(23, 9, fmt);
      src.Randomize(rng);
      dst.Randomize(rng);
      std::vector<ULONG> before = dst.Pixels();
      BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0xA5C3E1 & mask});
      // Columns 3 to 21 begin and end inside a byte at 1 bpp. The source begins at column 1, so
      // its bits also have to be shifted against the destination's.
      RECTL trg{3, 1, 22, 8};
      POINTL srcAt{1, 0};
      ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &trg, &srcAt, nullptr, pbo,
                            nullptr, rop4));
      for (LONG y = 0; y < 9; ++y)
        for (LONG x = 0; x < 23; ++x) {
          // want starts as the old pixel and then goes into the model as the destination operand.
          ULONG want = before[static_cast<size_t>(y * 23 + x)];
          if (Inside(trg, x, y))
            want = ModelRop3(static_cast<uint8_t>(rop4), 0xA5C3E1 & mask, src.Get(x - 2, y - 1), want, mask);
          ASSERT_EQ(dst.Get(x, y), want) << "fmt " << fmt << " rop " << rop4;
        }
      DeleteBrushObject(pbo);
    }
  }
}

// A copy inside one bitmap reads the source as it was before the copy.
TEST(EngBitBltOverlap, CopyWithinOneBitmapBothDirections) {
  std::mt19937 rng(5);
  for (ULONG fmt : {BMF_24BPP, BMF_4BPP}) {
    // The shifts need different scan orders. With {4, 0}, columns 4 to 11 move to 8 to 15, so a
    // plain left to right copy would overwrite columns 8 to 11 before reading them.
    for (POINTL shift : {POINTL{2, 3}, POINTL{-3, -2}, POINTL{4, 0}, POINTL{0, -1}}) {
      Bitmap bm(16, 16, fmt);
      bm.Randomize(rng);
      std::vector<ULONG> before = bm.Pixels();
      RECTL trg{4 + shift.x, 4 + shift.y, 12 + shift.x, 12 + shift.y};
      POINTL srcAt{4, 4};
      ASSERT_TRUE(EngCopyBits(bm.so(), bm.so(), nullptr, nullptr, &trg, &srcAt));
      for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x) {
          // A pixel in the target came from the place one shift back; elsewhere the bitmap must be
          // unchanged.
          ULONG want = Inside(trg, x, y) ? before[static_cast<size_t>((y - shift.y) * 16 + x - shift.x)]
                                         : before[static_cast<size_t>(y * 16 + x)];
          ASSERT_EQ(bm.Get(x, y), want);
        }
    }
  }
}

// With a clip of several pieces, no piece reads what another has drawn.
TEST(EngBitBltOverlap, PiecesOfAClipReadTheOriginalSource) {
  std::mt19937 rng(6);
  Bitmap bm(20, 20, BMF_24BPP);
  bm.Randomize(rng);
  std::vector<ULONG> before = bm.Pixels();
  // The copy moves pixels 2 right and 3 down. Target rows 8 to 10 in the lower pieces read source
  // rows 5 to 7, which the top piece also draws over, so finishing the top piece first without
  // saving the source would spoil them.
  RECTL clipRects[] = {{0, 0, 20, 8}, {0, 8, 9, 20}, {11, 8, 20, 20}};
  CLIPOBJ* pco = CreateClip(clipRects, 3, nullptr);
  RECTL trg{2, 3, 18, 19};
  POINTL srcAt{0, 0};
  ASSERT_TRUE(EngCopyBits(bm.so(), bm.so(), pco, nullptr, &trg, &srcAt));
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 20; ++x) {
      // The clip leaves a slot at columns 9 and 10 from row 8 down, where the old pixels must
      // stay.
      bool in = Inside(trg, x, y) && !(x >= 9 && x < 11 && y >= 8);
      ULONG want =
          in ? before[static_cast<size_t>((y - 3) * 20 + x - 2)] : before[static_cast<size_t>(y * 20 + x)];
      ASSERT_EQ(bm.Get(x, y), want) << x << "," << y;
    }
  DeleteClip(pco);
}

// Copies convert formats through the translation object.
TEST(EngCopyBitsXlate, IndexedAndBitfieldSourcesBecomeBgr) {
  ULONG mono[2] = {0x000000, 0xFFFFFF};
  // RGB() puts red in the low byte, while the expected values below have red in the high one.
  // RGB(10, 20, 30) is therefore expected as 0x0A141E.
  ULONG four[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(10, 20, 30)};
  HPALETTE palMono = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
  HPALETTE pal4 = EngCreatePalette(PAL_INDEXED, 4, four, 0, 0, 0);
  HPALETTE pal565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  HPALETTE palBgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  // Channels of 5 and 6 bits widen by repeating their top bits. 0x8410 holds red 16, green 32 and
  // blue 16; 16 becomes 128 + 4 = 0x84 and 32 becomes 128 + 2 = 0x82, giving 0x848284.
  struct {
    ULONG fmt;
    HPALETTE pal;
    ULONG value;
    ULONG bgr;
  } cases[] = {
      {BMF_1BPP, palMono, 1, 0xFFFFFF},      {BMF_1BPP, palMono, 0, 0x000000},
      {BMF_8BPP, pal4, 0, 0xFF0000},         {BMF_8BPP, pal4, 2, 0x0000FF},
      {BMF_8BPP, pal4, 3, 0x0A141E},         {BMF_16BPP, pal565, 0xF800, 0xFF0000},
      {BMF_16BPP, pal565, 0x07E0, 0x00FF00}, {BMF_16BPP, pal565, 0x001F, 0x0000FF},
      {BMF_16BPP, pal565, 0x8410, 0x848284},
  };
  for (auto& c : cases) {
    Bitmap src(3, 2, c.fmt), dst(3, 2, BMF_24BPP);
    src.Set(1, 1, c.value);
    XLATEOBJ* xlo = CreateXlate(c.pal, palBgr);
    RECTL trg{0, 0, 3, 2};
    POINTL at{0, 0};
    ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, xlo, &trg, &at));
    EXPECT_EQ(dst.Get(1, 1), c.bgr) << std::hex << c.value;
    // Asking for the single value must agree with what the copy drew.
    EXPECT_EQ(XLATEOBJ_iXlate(xlo, c.value), c.bgr);
    DeleteXlate(xlo);
  }
  XLATEOBJ* xlo = CreateXlate(pal4, palBgr);
  EXPECT_EQ(xlo->flXlate & XO_TABLE, static_cast<FLONG>(XO_TABLE));
  ULONG got[4] = {};
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlo, XO_SRCPALETTE, 4, got), 4u);
  // The source palette comes back in its own RGB() order, not translated to the destination's.
  EXPECT_EQ(got[3], static_cast<ULONG>(RGB(10, 20, 30)));
  DeleteXlate(xlo);
  xlo = CreateXlate(pal565, palBgr);
  ULONG masks[3] = {};
  // For a bitfield source the query returns the three channel masks instead of colours.
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlo, XO_SRCBITFIELDS, 3, masks), 3u);
  EXPECT_EQ(masks[0], 0xF800u);
  EXPECT_EQ(masks[2], 0x001Fu);
  DeleteXlate(xlo);
  for (HPALETTE p : {palMono, pal4, pal565, palBgr}) EXPECT_TRUE(EngDeletePalette(p));
}

}  // namespace
