// Span painters against a plain per-pixel model: the pixels of a segment
// from the rounding rule R(n, d) = ((n * 10 / d) + 5) / 10, each written
// with the tile level at its sheet position (copied, or ORed for the
// mask-pen mix), and the line style from its run lengths: a dash of n
// units covers n * (E + 1) pixels (one less for the first dash of a fresh
// style), a gap of m units skips m * E.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "path_test_device.h"
#include "render_raster/span_painters.h"

namespace {

using path_test::DeviceSpec;
using path_test::PathDevice;
using Pixel = std::pair<LONG, LONG>;  // x, y

// ---- The model ----------------------------------------------------------------

LONG Rounded(int64_t n, int64_t d) {
  return LONG((n * 10 / d + 5) / 10);
}

// Major positions in drawing order and the pixel of each.
std::vector<Pixel> SegmentPixels(POINTL a, POINTL b, bool xMajor, bool horizontal, bool vertical,
                                 bool reversed) {
  std::vector<Pixel> out;
  if (horizontal) {
    for (LONG x = a.x; x <= b.x; ++x) out.push_back({x, a.y});
    return out;
  }
  if (vertical) {
    for (LONG y = a.y; y < b.y; ++y) out.push_back({a.x, y});
    return out;
  }
  std::vector<LONG> majors;
  const LONG lo = xMajor ? a.x : a.y, hi = xMajor ? b.x : b.y;
  if (reversed)
    for (LONG m = hi; m >= lo; --m) majors.push_back(m);
  else
    for (LONG m = lo; m < hi; ++m) majors.push_back(m);
  for (LONG m : majors) {
    if (xMajor)
      out.push_back(
          {m, Rounded(int64_t(b.y - a.y) * m + int64_t(a.y) * b.x - int64_t(b.y) * a.x, b.x - a.x)});
    else
      out.push_back(
          {Rounded(int64_t(b.x - a.x) * m + int64_t(b.y) * a.x - int64_t(a.y) * b.x, b.y - a.y), m});
  }
  return out;
}

// Which of n positions in drawing order fall in a dash of a fresh style.
std::vector<bool> DashMask(size_t n, const std::vector<LONG>& style, bool startGap, LONG E) {
  std::vector<bool> mask;
  bool firstDash = true;
  for (size_t e = 0; mask.size() < n; e = (e + 1) % style.size()) {
    const bool gap = ((e & 1) != 0) != startGap;
    LONG run = gap ? style[e] * E : style[e] * (E + 1);
    if (!gap && firstDash) {
      --run;
      firstDash = false;
    }
    for (LONG i = 0; i < run && mask.size() < n; ++i) mask.push_back(!gap);
  }
  return mask;
}

// The planes after the painter wrote the pixels.
void ApplyPixels(PathDevice& dev, std::vector<BYTE> planes[4], const RealizedBrush* brush,
                 const std::vector<Pixel>& pixels, bool color, bool orRule) {
  const DriverPdev* pdev = dev.Pdev();
  const bool secondSet = (pdev->dwPlaneFlags & 0x10001) == 0x10000;
  for (int p = color ? 0 : 3; p < 4; ++p) {
    if (planes[p].empty()) continue;
    const int block = color && secondSet ? p + 4 : p;
    for (const Pixel& px : pixels) {
      const int t = dev.TileLevel(brush, block, px.first, px.second);
      const int d = PathDevice::LevelIn(planes[p], LONG(pdev->cbPlaneLine), dev.Bpp(), px.first, px.second);
      PathDevice::SetLevelIn(planes[p], LONG(pdev->cbPlaneLine), dev.Bpp(), px.first, px.second,
                             orRule ? d | t : t);
    }
  }
}

void FillTiles(RealizedBrush* brush, BYTE v) {
  BYTE* base = reinterpret_cast<BYTE*>(brush);
  memset(base + brush->adwOffset[0], v, brush->dwTilesEnd - brush->adwOffset[0]);
}

// Inked pixels of the K plane.
std::set<Pixel> InkedK(PathDevice& dev) {
  std::set<Pixel> out;
  for (LONG y = 0; y < dev.Rows(); ++y)
    for (LONG x = 0; x < dev.Width(); ++x)
      if (dev.Level(3, x, y) != 0) out.insert({x, y});
  return out;
}

LINEATTRS StyledAttrs(std::vector<FLOAT_LONG>& entries, const std::vector<LONG>& style, bool startGap) {
  entries.clear();
  for (LONG v : style) {
    FLOAT_LONG e;
    e.l = v;
    entries.push_back(e);
  }
  LINEATTRS la{};
  la.fl = LA_STYLED | (startGap ? LA_STARTGAP : 0);
  la.cstyle = ULONG(entries.size());
  la.pstyle = entries.data();
  return la;
}

LineStyleState FreshState(const std::vector<LONG>& style, DWORD E) {
  return LineStyleState{0, style[0], E, 0};
}

// ---- Pixel positions -------------------------------------------------------------

struct ShapeCase {
  const char* name;
  POINTL a, b;
  bool xMajor, horizontal, vertical, reversed;
  std::set<Pixel> expect;
};

TEST(SpanPainters, HandWorkedSegments) {
  std::vector<FLOAT_LONG> entries;
  const std::vector<LONG> longDash = {1000, 1};
  LINEATTRS styled = StyledAttrs(entries, longDash, false);
  const ShapeCase cases[] = {
      {"horizontal-both-ends", {10, 5}, {20, 5}, true, true, false, false, {}},
      {"vertical-end-excluded", {10, 5}, {10, 15}, false, false, true, false, {}},
      {"x-major-halves-up",
       {0, 0},
       {10, 5},
       true,
       false,
       false,
       false,
       {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}}},
      {"diagonal-y-major", {0, 0}, {10, 10}, false, false, false, false, {}},
      {"reversed-styled-both-ends",
       {0, 0},
       {10, 5},
       true,
       false,
       false,
       true,
       {{10, 5}, {9, 5}, {8, 4}, {7, 4}, {6, 3}, {5, 3}, {4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<Pixel> expect = c.expect;
    if (std::string(c.name) == "horizontal-both-ends")
      for (LONG x = 10; x <= 20; ++x) expect.insert({x, 5});
    if (std::string(c.name) == "vertical-end-excluded")
      for (LONG y = 5; y < 15; ++y) expect.insert({10, y});
    if (std::string(c.name) == "diagonal-y-major")
      for (LONG k = 0; k < 10; ++k) expect.insert({k, k});
    PathDevice dev(DeviceSpec{32, 24});
    RealizedBrush* brush = dev.MakeBrush(1);
    FillTiles(brush, 0xFF);
    LineStyleState st = FreshState(longDash, c.reversed ? 24 : 0);
    ASSERT_TRUE(PaintSpan1bppColor(dev.Pdev(), c.a, c.b, brush, c.xMajor, c.vertical, c.horizontal,
                                   c.reversed, c.reversed ? &styled : nullptr, &st));
    EXPECT_EQ(InkedK(dev), expect);
  }
}

// ---- Every painter, every path, against the model ----------------------------------

struct PainterCase {
  const char* name;
  PFN_PaintSpan paint;
  int bpp;
  bool color, orRule;
};

const PainterCase kPainters[] = {
    {"1bpp-color", PaintSpan1bppColor, 1, true, false},
    {"1bpp-mono", PaintSpan1bppMono, 1, false, false},
    {"and-1bpp-color", PaintSpanAnd1bppColor, 1, true, true},
    {"and-1bpp-mono", PaintSpanAnd1bppMono, 1, false, true},
    {"2bpp-color", PaintSpan2bppColor, 2, true, false},
    {"2bpp-mono", PaintSpan2bppMono, 2, false, false},
    {"and-2bpp-color", PaintSpanAnd2bppColor, 2, true, true},
    {"and-2bpp-mono", PaintSpanAnd2bppMono, 2, false, true},
};

struct SegmentCase {
  const char* name;
  POINTL a, b;
  bool xMajor, horizontal, vertical, reversed;
};

const SegmentCase kSegments[] = {
    {"horizontal-many-bytes", {3, 7}, {53, 7}, true, true, false, false},
    {"horizontal-in-one-byte", {9, 2}, {13, 2}, true, true, false, false},
    {"horizontal-byte-aligned", {8, 30}, {23, 30}, true, true, false, false},
    {"horizontal-one-pixel", {17, 11}, {17, 11}, true, true, false, false},
    {"vertical", {9, 1}, {9, 37}, false, false, true, false},
    {"x-major-down", {1, 2}, {57, 19}, true, false, false, false},
    {"x-major-up", {4, 33}, {60, 20}, true, false, false, false},
    {"y-major-right", {5, 0}, {19, 39}, false, false, false, false},
    {"y-major-left", {40, 1}, {33, 38}, false, false, false, false},
    {"x-major-reversed", {2, 3}, {45, 20}, true, false, false, true},
    {"y-major-reversed", {30, 4}, {21, 36}, false, false, false, true},
};

TEST(SpanPainters, EveryPainterAndPathMatchTheModel) {
  uint32_t seed = 1;
  for (const PainterCase& pc : kPainters) {
    for (const SegmentCase& sc : kSegments) {
      for (DWORD planeFlags : {0x0u, 0x10000u}) {
        for (unsigned absent : {0u, 0x1u}) {  // a brush without cyan clears (copy) or leaves (OR) cyan
          SCOPED_TRACE(std::string(pc.name) + " " + sc.name + " flags=" + std::to_string(planeFlags) +
                       " absent=" + std::to_string(absent));
          PathDevice dev(DeviceSpec{64, 40, 600, WORD(pc.bpp == 2 ? RESMODE_2BPP : 0), pc.color}, seed++);
          dev.Pdev()->dwPlaneFlags = planeFlags;
          RealizedBrush* brush = dev.MakeBrush(seed++, absent);
          std::vector<BYTE> expect[4];
          for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
          // Reversed cases run unstyled positions here: E = 0.
          LineStyleState st{0, 0, 0, 0};
          ApplyPixels(dev, expect, brush,
                      SegmentPixels(sc.a, sc.b, sc.xMajor, sc.horizontal, sc.vertical, sc.reversed), pc.color,
                      pc.orRule);
          ASSERT_TRUE(pc.paint(dev.Pdev(), sc.a, sc.b, brush, sc.xMajor, sc.vertical, sc.horizontal,
                               sc.reversed, nullptr, &st));
          for (int p = 0; p < 4; ++p) ASSERT_EQ(dev.Plane(p), expect[p]) << "plane " << p;
        }
      }
    }
  }
}

// The selection: two bits by wResMode, OR for exactly 0x0909, colour by
// the job's colour setting (not for the second pen mode).
TEST(SpanPainters, SelectionPicksBitsRuleAndInkSet) {
  struct Case {
    WORD resMode;
    WORD colorMode;
    SHORT anoto;
    MIX mix;
    bool color, orRule;
  };
  const Case cases[] = {
      {0, 1, 0, 0x0D0D, true, false},
      {RESMODE_2BPP, 1, 0, 0x0909, true, true},
      {0, 0, 0, 0x0909, false, true},
      {RESMODE_2BPP, 0, 0, 0x0D0D, false, false},
      {0, 1, 2, 0x0D0D, false, false},
      {0, 1, 0, 0x0901, true, false},
      {RESMODE_2BPP, 1, 0, 0x0606, true, false},
  };
  uint32_t seed = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "resMode=" << c.resMode << " color=" << c.colorMode
                                    << " anoto=" << c.anoto << " mix=" << std::hex << c.mix);
    PathDevice dev(DeviceSpec{64, 40, 600, c.resMode, c.color}, seed++);
    dev.Pdev()->devmode.wColorMode = c.colorMode;
    dev.Pdev()->wAnotoMode = c.anoto;
    RealizedBrush* brush = dev.MakeBrush(seed++);
    std::vector<BYTE> expect[4];
    for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
    const POINTL a{3, 4}, b{50, 29};
    ApplyPixels(dev, expect, brush, SegmentPixels(a, b, true, false, false, false), c.color, c.orRule);
    LineStyleState st{0, 0, 0, 0};
    ASSERT_TRUE(SelectSpanPainter(dev.Pdev(), a, b, brush, TRUE, FALSE, FALSE, FALSE, nullptr, &st, c.mix));
    for (int p = 0; p < 4; ++p) ASSERT_EQ(dev.Plane(p), expect[p]) << "plane " << p;
  }
}

// Two bits a pixel: pixel 9 lies in the group at byte offset 2, bits 0x3000
// of the big-endian group, in every painter.
TEST(SpanPainters, TwoBitPixelNineIsTheSecondPairOfTheSecondGroup) {
  for (const PainterCase& pc : kPainters) {
    if (pc.bpp != 2) continue;
    SCOPED_TRACE(pc.name);
    PathDevice dev(DeviceSpec{32, 8, 600, RESMODE_2BPP, pc.color});
    RealizedBrush* brush = dev.MakeBrush(3);
    FillTiles(brush, 0xFF);
    LineStyleState st{0, 0, 0, 0};
    ASSERT_TRUE(pc.paint(dev.Pdev(), {9, 0}, {9, 8}, brush, FALSE, TRUE, FALSE, FALSE, nullptr, &st));
    const LONG cb = LONG(dev.Pdev()->cbPlaneLine);
    for (LONG y = 0; y < 8; ++y) {
      for (LONG i = 0; i < cb; ++i) {
        EXPECT_EQ(dev.Plane(3)[size_t(y * cb + i)], i == 2 ? 0x30 : 0x00) << "row " << y << " byte " << i;
        if (!pc.color) continue;
        EXPECT_EQ(dev.Plane(0)[size_t(y * cb + i)], i == 2 ? 0x30 : 0x00)
            << "cyan row " << y << " byte " << i;
      }
    }
  }
}

// ---- Line styles ---------------------------------------------------------------

struct StyleCase {
  const char* name;
  std::vector<LONG> style;
  bool startGap;
  DWORD E;
  POINTL a, b;
  bool xMajor, reversed;
};

TEST(SpanPainters, StyledSegmentsFollowTheRunLengths) {
  const StyleCase cases[] = {
      {"dash-2-gap-1", {2, 1}, false, 24, {0, 3}, {200, 3}, true, false},
      {"start-gap", {2, 1}, true, 24, {0, 3}, {200, 3}, true, false},
      {"dash-dot", {3, 2, 1, 2}, false, 5, {0, 0}, {150, 60}, true, false},
      {"y-major", {1, 1}, false, 7, {4, 0}, {30, 120}, false, false},
      {"reversed", {1, 1}, false, 4, {0, 2}, {20, 2}, true, true},
      {"reversed-y-major", {2, 3}, true, 6, {9, 1}, {40, 110}, false, true},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.name);
    PathDevice dev(DeviceSpec{256, 128, 600, 0, false});
    RealizedBrush* brush = dev.MakeBrush(7);
    FillTiles(brush, 0xFF);
    std::vector<FLOAT_LONG> entries;
    LINEATTRS la = StyledAttrs(entries, c.style, c.startGap);
    LineStyleState st = FreshState(c.style, c.E);
    ASSERT_TRUE(PaintSpan1bppMono(dev.Pdev(), c.a, c.b, brush, c.xMajor, FALSE, FALSE, c.reversed, &la, &st));
    const std::vector<Pixel> positions = SegmentPixels(c.a, c.b, c.xMajor, false, false, c.reversed);
    const std::vector<bool> dash = DashMask(positions.size(), c.style, c.startGap, LONG(c.E));
    std::set<Pixel> expect;
    for (size_t i = 0; i < positions.size(); ++i)
      if (dash[i]) expect.insert(positions[i]);
    EXPECT_EQ(InkedK(dev), expect);
  }
}

// The style's place carries from segment to segment, in percent of a unit:
// a segment shorter than the rest of a gap draws nothing.
TEST(SpanPainters, StyleCarriesAcrossSegments) {
  PathDevice dev(DeviceSpec{128, 16, 600, 0, false});
  RealizedBrush* brush = dev.MakeBrush(8);
  FillTiles(brush, 0xFF);
  std::vector<FLOAT_LONG> entries;
  const std::vector<LONG> style = {2, 1};
  LINEATTRS la = StyledAttrs(entries, style, false);
  LineStyleState st = FreshState(style, 24);
  std::set<Pixel> expect;

  // 0..48 dash; at 49 the gap's unit starts and 49 + 24 lies past 60:
  // 11 of its 24 steps are left, 45 percent.
  ASSERT_TRUE(PaintSpan1bppMono(dev.Pdev(), {0, 0}, {60, 0}, brush, TRUE, FALSE, FALSE, FALSE, &la, &st));
  for (LONG x = 0; x <= 48; ++x) expect.insert({x, 0});
  EXPECT_EQ(InkedK(dev), expect);
  EXPECT_EQ(st.dwElement, 1u);
  EXPECT_EQ(st.lUnitsLeft, 1);
  EXPECT_EQ(st.dwProgress, 45u);

  // Count 10 of 24: 14 steps of gap left, more than this segment.
  ASSERT_TRUE(PaintSpan1bppMono(dev.Pdev(), {0, 4}, {8, 4}, brush, TRUE, FALSE, FALSE, FALSE, &la, &st));
  EXPECT_EQ(InkedK(dev), expect);
  EXPECT_EQ(st.dwElement, 1u);
  EXPECT_EQ(st.dwProgress, (10u + 8u + 1u) * 100u / 24u);

  // Count 18: the gap ends after 6 steps and the dash runs to the end.
  ASSERT_TRUE(PaintSpan1bppMono(dev.Pdev(), {0, 8}, {40, 8}, brush, TRUE, FALSE, FALSE, FALSE, &la, &st));
  for (LONG x = 6; x < 40; ++x) expect.insert({x, 8});
  EXPECT_EQ(InkedK(dev), expect);
  EXPECT_EQ(st.dwElement, 0u);
}

// A gap that ends exactly on the far end of a forward segment does not
// draw that end (the next segment starts there).
TEST(SpanPainters, GapEndingOnTheFarEndLeavesItUndrawn) {
  PathDevice dev(DeviceSpec{64, 8, 600, 0, false});
  RealizedBrush* brush = dev.MakeBrush(9);
  FillTiles(brush, 0xFF);
  std::vector<FLOAT_LONG> entries;
  const std::vector<LONG> style = {1, 1};
  LINEATTRS la = StyledAttrs(entries, style, false);
  LineStyleState st = FreshState(style, 4);
  // Dash 0..3, gap 4..7, dash 8..12, gap 13..16: 17 is the end.
  ASSERT_TRUE(PaintSpan1bppMono(dev.Pdev(), {0, 1}, {17, 1}, brush, TRUE, FALSE, FALSE, FALSE, &la, &st));
  std::set<Pixel> expect;
  for (LONG x : {0, 1, 2, 3, 8, 9, 10, 11, 12}) expect.insert({x, 1});
  EXPECT_EQ(InkedK(dev), expect);
  // The next segment starts its dash unit at 17: 17..20, gap 21..24,
  // dash from 25.
  ASSERT_TRUE(PaintSpan1bppMono(dev.Pdev(), {17, 1}, {30, 1}, brush, TRUE, FALSE, FALSE, FALSE, &la, &st));
  for (LONG x : {17, 18, 19, 20, 25, 26, 27, 28, 29}) expect.insert({x, 1});
  EXPECT_EQ(InkedK(dev), expect);
}

}  // namespace
