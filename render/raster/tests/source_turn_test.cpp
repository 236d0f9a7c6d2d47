// Source turns and source fetches, checked against a plain per-pixel model
// of the turn table and against small hand-worked bitmaps.
#include "render_raster/source_turn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "raster_test_support.h"
#include "render_core/driver_pdev.h"

namespace {

using namespace raster_test;

// The turn table: the source pixel of output row i, pixel j.
POINTL ModelSource(int kind, const RECTL& r, LONG i, LONG j) {
  switch (kind) {
    case 1:
      return {r.left + i, r.bottom - 1 - j};
    case 2:
      return {r.right - 1 - j, r.bottom - 1 - i};
    default:
      return {r.right - 1 - i, r.top + j};
  }
}

struct PdevHolder {
  std::unique_ptr<DriverPdev> p = std::make_unique<DriverPdev>();
  PdevHolder(bool landscape, bool backTurned) {
    p->fLandscapeTurn = landscape;
    p->devmode.wPageTurn = backTurned ? 3 : 0;
  }
};

struct Freer {
  DriverPdev* pdev;
  BYTE* bits;
  ~Freer() {
    if (bits != nullptr && bits != pdev->pWork) GlobalFree(bits);
  }
};

TEST(SourceTurnKind, FromLandscapeAndBothTurnBits) {
  struct {
    bool landscape;
    SHORT turnBits;
    TurnKind kind;
  } cases[] = {
      {false, 0, TURN_NONE}, {false, 1, TURN_NONE}, {false, 2, TURN_NONE}, {false, 3, TURN_HALF},
      {true, 0, TURN_CCW90}, {true, 1, TURN_CCW90}, {true, 2, TURN_CCW90}, {true, 7, TURN_CW90},
  };
  for (const auto& c : cases) {
    DriverPdev pdev{};
    pdev.fLandscapeTurn = c.landscape;
    pdev.devmode.wPageTurn = c.turnBits;
    EXPECT_EQ(SourceTurnKind(&pdev), c.kind) << c.landscape << " " << c.turnBits;
  }
}

TEST(PackedStride, DwordAlignedRowsOfEachFormat) {
  struct {
    ULONG fmt;
    LONG cx;
    LONG stride;
  } cases[] = {
      {BMF_1BPP, 1, 4},   {BMF_1BPP, 32, 4},  {BMF_1BPP, 33, 8}, {BMF_4BPP, 1, 4},  {BMF_4BPP, 8, 4},
      {BMF_4BPP, 9, 8},   {BMF_8BPP, 5, 8},   {BMF_16BPP, 1, 4}, {BMF_16BPP, 3, 8}, {BMF_24BPP, 1, 4},
      {BMF_24BPP, 5, 16}, {BMF_32BPP, 3, 12}, {BMF_4RLE, 3, 0},  {BMF_8BPP, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PackedStride(c.fmt, c.cx), c.stride) << c.fmt << " " << c.cx;
}

// A 3 x 2 8-bit source: rows 1 2 3 / 4 5 6.
TEST(RotateSourceBitmap, SmallBytePictureByHand) {
  struct {
    bool landscape, back;
    LONG stride;
    std::vector<BYTE> out;  // rows of the output, stride bytes each
  } cases[] = {
      // Landscape: row 0 is the rightmost column read top to bottom.
      {true, false, 4, {3, 6, 0, 0, 2, 5, 0, 0, 1, 4, 0, 0}},
      // Landscape turned back side: row 0 is the leftmost column bottom to top.
      {true, true, 4, {4, 1, 0, 0, 5, 2, 0, 0, 6, 3, 0, 0}},
      // Portrait turned back side: half turn.
      {false, true, 4, {6, 5, 4, 0, 3, 2, 1, 0}},
  };
  for (const auto& c : cases) {
    for (bool bottomUp : {false, true}) {
      TestBitmap bm(3, 2, BMF_8BPP, bottomUp, 0);
      bm.pix = {1, 2, 3, 4, 5, 6};
      TestBitmap fresh = bm;  // rebuild the bits from the hand pixels
      for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 3; ++x)
          bm.bytes[size_t((bottomUp ? 1 - y : y) * 4 + x)] = BYTE(bm.pix[size_t(y * 3 + x)]);
      bm.so.pvScan0 = bm.bytes.data() + (bottomUp ? 4 : 0);
      PdevHolder h(c.landscape, c.back);
      RECTL r{0, 0, 3, 2};
      LONG stride = 0;
      BYTE* out = RotateSourceBitmap(h.p.get(), &bm.so, &r, &stride);
      Freer f{h.p.get(), out};
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(stride, c.stride);
      EXPECT_EQ(std::vector<BYTE>(out, out + c.out.size()), c.out) << c.landscape << c.back << bottomUp;
    }
  }
}

// Odd start column and odd output width of a 4-bit source: nibbles shift.
TEST(RotateSourceBitmap, FourBitOddColumnsByHand) {
  TestBitmap bm(5, 1, BMF_4BPP, false, 0);
  bm.bytes = {0x12, 0x34, 0x50, 0x00};
  bm.so.pvScan0 = bm.bytes.data();
  PdevHolder h(false, true);
  RECTL r{1, 0, 4, 1};  // pixels 2 3 4
  LONG stride = 0;
  BYTE* out = RotateSourceBitmap(h.p.get(), &bm.so, &r, &stride);
  Freer f{h.p.get(), out};
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(stride, 4);
  EXPECT_EQ(out[0], 0x43);
  EXPECT_EQ(out[1], 0x20);  // a single high nibble for the odd width
}

// Every format, both row orders, every turn, odd rectangles: the output
// equals the turn table applied pixel by pixel, padding zero.
TEST(RotateSourceBitmap, EveryFormatMatchesPixelModel) {
  const RECTL rects[] = {{0, 0, 13, 7}, {3, 1, 12, 6}, {5, 2, 6, 3}, {1, 0, 10, 1}};
  const struct {
    bool landscape, back;
    int kind;
  } turns[] = {{true, true, 1}, {false, true, 2}, {true, false, 3}};
  for (ULONG fmt = BMF_1BPP; fmt <= BMF_32BPP; ++fmt) {
    const ULONG bpp = kBits[fmt];
    for (bool bottomUp : {false, true}) {
      TestBitmap bm(13, 7, fmt, bottomUp, fmt * 7 + bottomUp);
      for (const auto& t : turns) {
        for (const RECTL& r : rects) {
          PdevHolder h(t.landscape, t.back);
          LONG stride = 0;
          BYTE* out = RotateSourceBitmap(h.p.get(), &bm.so, &r, &stride);
          Freer f{h.p.get(), out};
          ASSERT_NE(out, nullptr);
          const LONG w = r.right - r.left, ht = r.bottom - r.top;
          const LONG rows = t.kind == 2 ? ht : w, perRow = t.kind == 2 ? w : ht;
          ASSERT_EQ(stride, LONG((perRow * bpp + 31) / 32 * 4));
          for (LONG i = 0; i < rows; ++i) {
            const BYTE* row = out + i * stride;
            for (LONG j = 0; j < perRow; ++j) {
              const POINTL s = ModelSource(t.kind, r, i, j);
              ASSERT_EQ(Get(row, j, bpp), bm.At(s.x, s.y))
                  << "fmt " << fmt << " bu " << bottomUp << " kind " << t.kind << " row " << i << " px " << j;
            }
            for (LONG b = (perRow * LONG(bpp) + 7) / 8; b < stride; ++b) ASSERT_EQ(row[b], 0);
            if (perRow * LONG(bpp) % 8 != 0) {
              const BYTE tail = BYTE(0xFF >> (perRow * LONG(bpp) % 8));
              ASSERT_EQ(row[perRow * LONG(bpp) / 8] & tail, 0);
            }
          }
        }
      }
    }
  }
}

TEST(RotateSourceBitmap, NoneWithoutTurnOtherFormatOrBadRectangle) {
  TestBitmap bm(8, 4, BMF_8BPP, false, 1);
  RECTL r{0, 0, 8, 4};
  LONG stride = -1;
  PdevHolder upright(false, false);
  EXPECT_EQ(RotateSourceBitmap(upright.p.get(), &bm.so, &r, &stride), nullptr);
  EXPECT_EQ(stride, -1);

  PdevHolder land(true, false);
  SURFOBJ rle = bm.so;
  rle.iBitmapFormat = BMF_8RLE;
  EXPECT_EQ(RotateSourceBitmap(land.p.get(), &rle, &r, &stride), nullptr);
  const RECTL bad[] = {{0, 0, 9, 4}, {0, 0, 8, 5}, {-1, 0, 8, 4}, {0, -1, 8, 4}, {4, 0, 4, 4}, {0, 3, 8, 2}};
  for (const RECTL& b : bad) EXPECT_EQ(RotateSourceBitmap(land.p.get(), &bm.so, &b, &stride), nullptr);
}

// The work buffer is used (and cleared) when it is large enough.
TEST(RotateSourceBitmap, UsesWorkBufferWhenLargeEnough) {
  TestBitmap bm(8, 4, BMF_1BPP, false, 2);
  RECTL r{0, 0, 8, 4};
  PdevHolder h(true, false);
  std::vector<BYTE> work(32, 0xEE);
  h.p->pWork = work.data();
  h.p->cbWork = 32;  // 8 rows of 4 bytes
  LONG stride = 0;
  BYTE* out = RotateSourceBitmap(h.p.get(), &bm.so, &r, &stride);
  EXPECT_EQ(out, work.data());
  for (LONG i = 0; i < 8; ++i) EXPECT_EQ(out[i * 4 + 1] | out[i * 4 + 2] | out[i * 4 + 3], 0);
  h.p->cbWork = 31;
  out = RotateSourceBitmap(h.p.get(), &bm.so, &r, &stride);
  Freer f{h.p.get(), out};
  EXPECT_NE(out, nullptr);
  EXPECT_NE(out, work.data());
}

TEST(FetchSourceRgb, OneBitAtThirteenStartsAtBitTwoOfByteOne) {
  BYTE bits[4] = {0x00, 0x24, 0x00, 0x00};  // pixels 10 and 13 set
  SURFOBJ so{};
  so.sizlBitmap = {32, 1};
  so.pvScan0 = bits;
  so.lDelta = 4;
  so.iBitmapFormat = BMF_1BPP;
  POINTL at{13, 0};
  SIZEL size{3, 1};
  BYTE out[12];
  memset(out, 0x77, sizeof out);
  FetchSourceRgb(&so, out, nullptr, &at, 1, &size);
  const BYTE want[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(out, want, 9));
}

// Every format, both row orders, with and without a translation (palette
// and 5-6-5 bitfields): each output pixel is the model's pixel value, or
// the engine's translation of it, low byte first.
TEST(FetchSourceRgb, EveryFormatMatchesPixelModel) {
  ULONG palette[256];
  for (ULONG i = 0; i < 256; ++i) palette[i] = (i * 0x010203u + 0x405060u) & 0xFFFFFF;
  HPALETTE palIndexed = EngCreatePalette(PAL_INDEXED, 256, palette, 0, 0, 0);
  HPALETTE pal565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  HPALETTE palBgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  ASSERT_NE(palIndexed, nullptr);
  for (ULONG fmt = BMF_1BPP; fmt <= BMF_32BPP; ++fmt) {
    const ULONG bpp = kBits[fmt];
    for (bool bottomUp : {false, true}) {
      TestBitmap bm(11, 5, fmt, bottomUp, 40 + fmt + bottomUp);
      XLATEOBJ* xlo = nullptr;
      if (bpp <= 8) xlo = plat::gdi::CreateXlate(palIndexed, palBgr);
      if (bpp == 16) xlo = plat::gdi::CreateXlate(pal565, palBgr);
      for (bool translate : {false, true}) {
        if (translate && xlo == nullptr) continue;
        POINTL at{3, 1};
        SIZEL size{7, 3};
        std::vector<BYTE> out(size_t(24 * 3), 0x55);
        FetchSourceRgb(&bm.so, out.data(), translate ? xlo : nullptr, &at, bpp, &size);
        for (LONG y = 0; y < 3; ++y)
          for (LONG x = 0; x < 7; ++x) {
            uint32_t v = bm.At(at.x + x, at.y + y);
            if (translate) v = XLATEOBJ_iXlate(xlo, v);  // the engine's own translation
            const BYTE* p = out.data() + y * 24 + x * 3;
            ASSERT_EQ(p[0], BYTE(v));
            ASSERT_EQ(p[1], BYTE(v >> 8));
            ASSERT_EQ(p[2], BYTE(v >> 16)) << "fmt " << fmt << " bu " << bottomUp << " x " << x << " y " << y;
          }
      }
      if (xlo != nullptr) plat::gdi::DeleteXlate(xlo);
    }
  }
  EngDeletePalette(palIndexed);
  EngDeletePalette(pal565);
  EngDeletePalette(palBgr);
}

}  // namespace
