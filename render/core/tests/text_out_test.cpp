// Plane-mode text: the mask's columns, glyph images ORed into it at every
// bit alignment, the opaque rectangle's ROP, and the text that is refused.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/windows.h"
#include "render_core/draw_hooks.h"
#include "render_core/driver_entry.h"
#include "render_core/plane_mode.h"

namespace {

// Rounding goes toward minus infinity on the left and plus infinity on the right, also below zero.
// For 35..100 the span is 32..128, so cx is 96 and xPoint is 35 - 32 = 3. For -5..10 it is
// -32..32, so cx is 64 and xPoint is 27; truncating toward zero would start it at 0. Edges already
// on a multiple of 32 are not widened.
TEST(TextMaskColumnsTest, LeftFloorsAndRightCeilsToThirtyTwo) {
  const struct {
    LONG left, right;
    LONG xLeft, cx, xPoint;
  } cases[] = {
      {35, 100, 32, 96, 3},  {64, 96, 64, 32, 0},   {0, 1, 0, 32, 0},        {31, 33, 0, 64, 31},
      {-5, 10, -32, 64, 27}, {-32, -1, -32, 32, 0}, {-33, -32, -64, 32, 31}, {-1, 0, -32, 32, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + ".." + std::to_string(c.right));
    const TextMaskSpan s = TextMaskColumns(c.left, c.right);
    EXPECT_EQ(s.xLeft, c.xLeft);
    EXPECT_EQ(s.cx, c.cx);
    EXPECT_EQ(s.xPoint, c.xPoint);
  }
}

// The mix's low byte is the foreground and gives the ROP4's low byte; the high byte is the
// background and gives the high byte. 0x0B0D becomes 0xAAF0, and swapped halves would show up as
// 0xF0AA.
TEST(OpaqueRopTest, BothMixBytesThroughTheRop2Table) {
  const struct {
    MIX mix;
    ROP4 rop4;
  } cases[] = {
      {0x0D0D, 0xF0F0},  // copy pen
      {0x0B0D, 0xAAF0},  // no-op background, copy pen foreground
      {0x1010, 0xFFFF},  // white
      {0x0101, 0x0000},  // black
      {0x0607, 0x555A},  // not, xor pen
      {0x0F09, 0xFAA0},  // merge pen, mask pen
  };
  for (const auto& c : cases) EXPECT_EQ(OpaqueRopFromMix(c.mix), c.rop4) << std::hex << c.mix;
}

// A 1-bit mask surface over test-held bits.
struct MaskSurface {
  // Rows are padded to 32 bits: 64 pixels take (64 + 31) / 32 * 4 = 8 bytes. The bits start at
  // zero.
  MaskSurface(LONG cx, LONG cy) : stride((cx + 31) / 32 * 4), bits(size_t(stride) * cy) {
    hbm = EngCreateBitmap(SIZEL{cx, cy}, stride, BMF_1BPP, BMF_TOPDOWN, bits.data());
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  }
  // The surface is unlocked and then deleted before the vector under it is destroyed, as members
  // go after the destructor body.
  ~MaskSurface() {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
  // The leftmost pixel is the most significant bit: x = 10 is byte 1, shifted right by 5.
  bool Bit(LONG x, LONG y) const { return (bits[size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1; }
  // stride must stay declared before bits, because members are initialised in declaration order
  // and the size of bits is computed from it.
  LONG stride;
  std::vector<BYTE> bits;
  HBITMAP hbm;
  SURFOBJ* so;
};

// Every glyph placement from x = -9 to 40 against a plain per-pixel model,
// with random glyph and mask bits so that neighbouring bits are seen to keep
// their value.
TEST(OrGlyphBitsTest, EveryAlignmentMatchesAPerPixelModel) {
  // The fixed seed makes a failing placement repeatable.
  std::mt19937 rng(7);
  const LONG cxMask = 64, cyMask = 6;
  const struct {
    const char* name;
    LONG cx, cy;
    RECTL clip;  // mask coordinates
  } shapes[] = {
      {"NarrowWholeClip", 5, 4, {-100, -100, 100, 100}}, {"WideWholeClip", 23, 5, {-100, -100, 100, 100}},
      {"WideClippedInside", 23, 5, {7, 1, 29, 4}},       {"ByteWideClipOnByteEdges", 8, 3, {8, 0, 16, 6}},
      {"LongerThanMask", 70, 6, {-100, -100, 100, 100}},
  };
  for (const auto& s : shapes) {
    // Glyph rows are padded to bytes, not to 32 bits like the mask: 23 pixels take 3 bytes. The
    // spare bit is random too, so drawing beyond the glyph's width is noticed.
    const LONG rowBytes = (s.cx + 7) / 8;
    std::vector<BYTE> glyph(size_t(rowBytes) * s.cy);
    for (BYTE& b : glyph) b = BYTE(rng());
    // The range covers every bit offset and starts left of the mask: at -9 the 5-pixel glyph
    // misses it entirely and must change nothing, while the 70-pixel one overhangs both sides at x
    // = -3.
    for (LONG x = -9; x <= 40; ++x) {
      SCOPED_TRACE(std::string(s.name) + " at x = " + std::to_string(x));
      MaskSurface mask(cxMask, cyMask);
      for (BYTE& b : mask.bits) b = BYTE(rng());
      const std::vector<BYTE> before = mask.bits;
      // Starting at row 1 pushes the six-row glyph one row past the six-row mask, so the bottom
      // edge must cut it too.
      const LONG y = 1;
      const RECTL g = {x, y, x + s.cx, y + s.cy};
      OrGlyphBits(glyph.data(), &s.clip, mask.so, &g);
      for (LONG my = 0; my < cyMask; ++my)
        for (LONG mx = 0; mx < cxMask; ++mx) {
          const bool was = (before[size_t(my) * mask.stride + mx / 8] >> (7 - mx % 8)) & 1;
          bool want = was;
          const bool inGlyph = mx >= g.left && mx < g.right && my >= g.top && my < g.bottom;
          const bool inClip =
              mx >= s.clip.left && mx < s.clip.right && my >= s.clip.top && my < s.clip.bottom;
          if (inGlyph && inClip) {
            const LONG gx = mx - g.left, gy = my - g.top;
            // A glyph bit can only set a mask bit; a zero glyph bit keeps what was there.
            want = was || ((glyph[size_t(gy) * rowBytes + gx / 8] >> (7 - gx % 8)) & 1);
          }
          ASSERT_EQ(mask.Bit(mx, my), want) << "mask pixel " << mx << "," << my;
        }
    }
  }
}

// A plane-mode device surface over a record with good tags.
class PlaneModeTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdev_.dwSignature = pdev_.dwSignature2 = DRIVER_PDEV_TAG;
    // The surface type is what separates this target from the bitmap in the last test, which
    // carries the same record.
    device_.iType = STYPE_DEVICE;
    device_.dhpdev = reinterpret_cast<DHPDEV>(&pdev_);
    device_.sizlBitmap = SIZEL{1000, 1000};
  }
  DriverPdev pdev_{};
  SURFOBJ device_{};
};

TEST_F(PlaneModeTextTest, TextWhollyOutsideTheClipIsRefusedUndrawn) {
  STROBJ str = {};
  str.rclBkGround = RECTL{10, 10, 50, 30};
  CLIPOBJ clip = {};
  clip.iDComplexity = DC_RECT;
  // The clip begins at x = 60 and the text ends at 50, so they share no pixel.
  clip.rclBounds = RECTL{60, 0, 100, 100};
  BRUSHOBJ fore = {};
  POINTL org = {0, 0};
  EXPECT_FALSE(RenderTextViaGlyphBitmap(&device_, &str, nullptr, &clip, nullptr, nullptr, &fore, nullptr,
                                        &org, 0x0D0D));
  EXPECT_FALSE(DrvTextOut(&device_, &str, nullptr, &clip, nullptr, nullptr, &fore, nullptr, &org, 0x0D0D));
}

TEST_F(PlaneModeTextTest, TextOnAnotherSurfaceIsAcceptedUndrawn) {
  std::vector<BYTE> bits(4 * 8, 0x5A);
  HBITMAP hbm = EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, bits.data());
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  // The bitmap gets the valid record, so its different treatment comes from the surface and not
  // from a bad tag.
  so->dhpdev = reinterpret_cast<DHPDEV>(&pdev_);
  STROBJ str = {};
  str.rclBkGround = RECTL{0, 0, 8, 8};
  BRUSHOBJ fore = {};
  POINTL org = {0, 0};
  // The entry point reports success for this surface, while the plane-mode routine called directly
  // refuses it.
  EXPECT_TRUE(DrvTextOut(so, &str, nullptr, nullptr, nullptr, nullptr, &fore, nullptr, &org, 0x0D0D));
  EXPECT_FALSE(
      RenderTextViaGlyphBitmap(so, &str, nullptr, nullptr, nullptr, nullptr, &fore, nullptr, &org, 0x0D0D));
  // 0x5A mixes ones and zeros, so both setting and clearing bits across whole bytes would show.
  EXPECT_EQ(bits, std::vector<BYTE>(4 * 8, 0x5A));
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

}  // namespace
