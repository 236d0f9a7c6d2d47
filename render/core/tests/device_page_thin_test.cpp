// Four-colour-black thinning on hand-made plane bytes: runs of three or
// more composite-black dots keep black alone, single dots keep all four
// colours, a run of two loses its colours only at its second dot, runs at a
// word's end are judged with the next word, and black above black thins.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "render_core/plane_mode.h"

namespace {

using Bytes = std::vector<BYTE>;

// Little-endian bytes of 32-bit words, as the planes hold them.
Bytes Words(std::initializer_list<DWORD> words) {
  Bytes b;
  for (DWORD w : words)
    for (int s = 0; s < 32; s += 8) b.push_back(BYTE(w >> s));
  return b;
}

struct Case {
  const char* name;
  DWORD pitch;
  Bytes all;       // the same bytes in all four planes
  Bytes cmyAfter;  // cyan, magenta and yellow afterwards
};

void Check(const Case& c, bool twoBit) {
  SCOPED_TRACE(c.name);
  DriverPdev pdev{};
  pdev.cbPlaneLine = c.pitch;
  std::array<Bytes, 4> p = {c.all, c.all, c.all, c.all};
  if (twoBit)
    ThinFourColorBlack2bpp(&pdev, p[0].data(), p[1].data(), p[2].data(), p[3].data(), DWORD(c.all.size()));
  else
    ThinFourColorBlack(&pdev, p[0].data(), p[1].data(), p[2].data(), p[3].data(), DWORD(c.all.size()));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], c.cmyAfter) << "plane " << i;
  EXPECT_EQ(p[3], c.all) << "black keeps every dot";
}

TEST(ThinFourColorBlackTest, OneBitRuns) {
  const Case cases[] = {
      {"RunOfThreeKeepsBlackAlone", 8, Words({0xE0000000, 0}), Words({0, 0})},
      {"LoneDotsKeepColourWhenNothingTouches", 8, Words({0x80200001, 0}), Words({0x80200001, 0})},
      {"LoneDotBesideARun", 8, Words({0xE0800000, 0}), Words({0x00800000, 0})},
      {"RunOfTwoLosesColourAtItsSecondDot", 8, Words({0xE0C00000, 0}), Words({0x00800000, 0})},
      // Bytes 0 and 1 meet at bits 7 and 8 of the word: a run of two there.
      {"WordOrderIsLittleEndian", 8, {0x80, 0x01, 0, 0, 0, 0, 0, 0}, {0x00, 0x01, 0, 0, 0, 0, 0, 0}},
      {"LoneDotAtWordEndNextWordRunOfTwo", 8, Words({0xE0000001, 0xC0000000}),
       Words({0x00000000, 0x80000000})},
      {"LoneDotAtWordEndNextWordOneDot", 8, Words({0xE0000001, 0x80000000}), Words({0x00000001, 0x80000000})},
      {"RunOfTwoAtWordEndNextWordDot", 8, Words({0xE0000003, 0x80000000}), Words({0x00000000, 0x80000000})},
      {"RunOfTwoAtWordEndNextWordEmpty", 8, Words({0xE0000003, 0x00000000}), Words({0x00000002, 0x00000000})},
      {"RunAtEndOfTheLastWordStays", 8, Words({0, 0xE0000001}), Words({0, 0})},
      {"LoneDotAboveBlackThins", 4, Words({0x80000000, 0x80000000}), Words({0, 0x80000000})},
      // Five-byte lines: the dot below lies five bytes on, not a word on.
      {"LoneDotAboveBlackWithAnOddPitch",
       5,
       {0x80, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"DotBesideTheDotBelowWithAnOddPitch",
       5,
       {0x80, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0x80, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"TrailingBytesLoseComposite", 8, {0, 0, 0, 0, 0x81}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) Check(c, false);
}

TEST(ThinFourColorBlackTest, CompositeBlackNeedsAllFourPlanes) {
  DriverPdev pdev{};
  pdev.cbPlaneLine = 8;
  Bytes run = Words({0xF0000000, 0});
  Bytes c = run, m = run, y = run, k = Words({0x30000000, 0});
  ThinFourColorBlack(&pdev, c.data(), m.data(), y.data(), k.data(), 8);
  // Only bits 29 and 28 are composite: a run of two loses bit 28.
  EXPECT_EQ(c, Words({0xE0000000, 0}));
  EXPECT_EQ(m, c);
  EXPECT_EQ(y, c);
}

// Two bits a pixel: pixel j of a word is bits 2j + 1 and 2j; a pixel is
// composite black only with both bits set.
TEST(ThinFourColorBlackTest, TwoBitPixelRuns) {
  const Case cases[] = {
      {"RunOfThreePixels", 8, Words({0xFC000000, 0}), Words({0, 0})},
      {"HalfSetPixelsAreNotComposite", 8, Words({0xAA000000, 0}), Words({0xAA000000, 0})},
      {"LonePixelBesideARun", 8, Words({0xC03F0000, 0}), Words({0xC0000000, 0})},
      {"RunOfTwoPixelsLosesTheSecond", 8, Words({0xF03F0000, 0}), Words({0xC0000000, 0})},
      {"LonePixelAtEndNextTwoPixels", 8, Words({0xFC000003, 0xF0000000}), Words({0, 0xC0000000})},
      {"LonePixelAtEndNextOnePixel", 8, Words({0xFC000003, 0xC0000000}), Words({0x00000003, 0xC0000000})},
      {"TwoPixelsAtEndNextPixel", 8, Words({0xFC00000F, 0xC0000000}), Words({0, 0xC0000000})},
      {"TwoPixelsAtEndNextEmpty", 8, Words({0xFC00000F, 0}), Words({0x0000000C, 0})},
      {"LonePixelAbovePixel", 4, Words({0xC0000000, 0xC0000000}), Words({0, 0xC0000000})},
      {"LonePixelAbovePixelWithAnOddPitch",
       5,
       {0xC0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"TrailingBytePixels", 8, {0, 0, 0, 0, 0xCE}, {0, 0, 0, 0, 0x02}},
  };
  for (const Case& c : cases) Check(c, true);
}

}  // namespace
