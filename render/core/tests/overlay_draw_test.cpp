// The overlay on bands and pages, drawn through a colour module that keeps
// the module contract plainly (nearest-neighbour stretch, NULL transform
// C, M, Y = 255 - R, G, B and K = min, thresholds below the level are ink),
// and compared with a per-pixel model of where each overlay pixel belongs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "overlay_test_support.h"
#include "platform_testing/root.h"
#include "render_core/overlay.h"

namespace {

using namespace overlay_test;

struct Call {
  HANDLE hTransform;
  RECTL src, dst, clip;
  OutputPlaneSet set;
  HalftoneSet screens;
  bool gray;
};
std::vector<Call> g_calls;

int Level(const BYTE* bgr, int plane) {
  const int c = 255 - bgr[2], m = 255 - bgr[1], y = 255 - bgr[0];
  const int lv[4] = {c, m, y, std::min(c, std::min(m, y))};
  return lv[plane];
}

DWORD ModelModule(HANDLE h, const void* bits, const BITMAPINFOHEADER* bih, const RECTL* src, const RECTL* dst,
                  const OutputPlaneSet* planes, const RECTL* clip, const HalftoneSet* screens, bool gray) {
  g_calls.push_back({h, *src, *dst, clip ? *clip : *dst, *planes, *screens, gray});
  EXPECT_EQ(bih->biBitCount, 24);  // the tests' overlays
  const LONG sw = src->right - src->left, sh = src->bottom - src->top;
  const LONG dw = dst->right - dst->left, dh = dst->bottom - dst->top;
  const LONG lines = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
  const uint32_t stride = StrideOf(bih->biWidth, 24);
  const BYTE* base = static_cast<const BYTE*>(bits);
  DWORD ink = 0;
  for (int p = planes->cPlanes == 1 ? 3 : 0; p < 4; ++p) {
    const HalftoneScreen& s = screens->screen[p];
    BYTE* plane = planes->pPlane[p];
    if (plane == nullptr || s.cx == 0 || s.cy == 0) continue;
    for (LONG y = std::max(dst->top, clip->top); y < std::min(dst->bottom, clip->bottom); ++y) {
      if (y < 0 || y >= LONG(planes->cLines)) continue;
      const LONG sy = src->top + LONG((int64_t(y - dst->top) * 2 + 1) * sh / (2 * int64_t(dh)));
      const BYTE* row = base + size_t(stride) * size_t(bih->biHeight < 0 ? sy : lines - 1 - sy);
      for (LONG x = std::max(dst->left, clip->left); x < std::min(dst->right, clip->right); ++x) {
        if (x < 0 || x >= LONG(planes->cx)) continue;
        const LONG sx = src->left + LONG((int64_t(x - dst->left) * 2 + 1) * sw / (2 * int64_t(dw)));
        const LONG tx = (LONG(s.xPhase) + x - dst->left) % LONG(s.cx);
        const LONG ty = (LONG(s.yPhase) + y - dst->top) % LONG(s.cy);
        if (s.pMatrix[ty * LONG(s.cbStride) + tx] < Level(row + 3 * sx, p)) {
          plane[size_t(y) * planes->cbLine + size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
          ink |= COLORCONV_INK_C << p;
        }
      }
    }
  }
  return COLORCONV_OK | ink;
}

DWORD FakeColor(HANDLE h, const void* bits, const BITMAPINFOHEADER* bih, const RECTL* src, const RECTL* dst,
                const OutputPlaneSet* planes, const RECTL* clip, const HalftoneSet* screens, DWORD) {
  return ModelModule(h, bits, bih, src, dst, planes, clip, screens, false);
}
DWORD FakeGray(HANDLE h, const void* bits, const BITMAPINFOHEADER* bih, const RECTL* src, const RECTL* dst,
               const OutputPlaneSet* planes, const RECTL* clip, const HalftoneSet* screens, DWORD) {
  return ModelModule(h, bits, bih, src, dst, planes, clip, screens, true);
}

const uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000;

// A w x h 24-bit picture: black where (x + 2y) % 3 == 0 or on the first
// row, white elsewhere; lopsided, so turns and shifts show.
std::vector<uint32_t> Lopsided(int w, int h) {
  std::vector<uint32_t> pix(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pix[size_t(y * w + x)] = ((x + 2 * y) % 3 == 0 || y == 0) ? kBlack : kWhite;
  return pix;
}

class OverlayDraw : public plat_testing::PlatformTest {
 public:
  static constexpr LONG kWidth = 64, kLines = 32, kLine = 8;
  std::unique_ptr<DriverPdev> pdev = std::make_unique<DriverPdev>();
  BYTE threshold = 127;
  std::vector<BYTE> planes[4];

  void SetUp() override {
    g_calls.clear();
    pdev->devmode.wColorMode = 1;
    pdev->devmode.dm.dmYResolution = 600;
    pdev->cRasterWidth = kWidth;
    pdev->cRasterLines = kLines;
    pdev->cbPlaneLine = kLine;
    pdev->pfnTranslateStretchRGBBitmapToBinary = FakeColor;
    pdev->pfnTranslateStretchRGBBitmapToGrayBinary = FakeGray;
    for (HalftoneSet* set : {&pdev->htColor, &pdev->htMono})
      for (HalftoneScreen& s : set->screen) s = {1, 1, 0, 0, 1, 0, &threshold, nullptr, 0, 0};
  }
  void TearDown() override {
    ReleaseOverlay(pdev.get());
    if (pdev->pOverlayDib) GlobalFree(pdev->pOverlayDib);
  }
  void Store(const std::vector<BYTE>& dib) {
    if (pdev->pOverlayDib) GlobalFree(pdev->pOverlayDib);
    pdev->pOverlayDib = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, dib.size()));
    memcpy(pdev->pOverlayDib, dib.data(), dib.size());
    ReleaseOverlay(pdev.get());
  }
  void WriteFile(const std::vector<BYTE>& bytes) {
    const std::string host = root_.Host(u"C:\\_OVERLAY.BMP");
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void RemoveFile() { std::filesystem::remove(root_.Host(u"C:\\_OVERLAY.BMP")); }
  // Sheet planes, lines [first, end) of the band.
  BYTE* const* Targets(LONG lines) {
    static BYTE* t[4];
    for (int p = 0; p < 4; ++p) {
      planes[p].assign(size_t(lines * kLine), 0);
      t[p] = planes[p].data();
    }
    return t;
  }
  bool Bit(int p, LONG line, LONG x) const {
    return planes[p][size_t(line * kLine + x / 8)] & (0x80 >> (x % 8));
  }
};

class OverlayDrawModel : public OverlayDraw {
 public:
  bool At(int p, LONG line, LONG x) const { return Bit(p, line, x); }
};

// The model: black overlay pixels of a w x h picture at (x, y) on the sheet,
// turned by 180 degrees when asked, inside the sheet and the bytes the
// width limit reaches into.
void ExpectPlaced(const OverlayDrawModel& t, int plane, const std::vector<uint32_t>& pix, int w, int h,
                  LONG x, LONG y, bool turned, LONG first, LONG end, LONG cxLimit, const std::string& what) {
  for (LONG line = first; line < end; ++line)
    for (LONG X = 0; X < OverlayDraw::kLine * 8; ++X) {
      bool want = false;
      const LONG ox = X - x, oy = line - y;
      if (ox >= 0 && ox < w && oy >= 0 && oy < h && X < (cxLimit + 7) / 8 * 8 && X < OverlayDraw::kWidth) {
        const int px = turned ? w - 1 - ox : ox, py = turned ? h - 1 - oy : oy;
        want = pix[size_t(py * w + px)] == kBlack;
      }
      ASSERT_EQ(t.At(plane, line - first, X), want) << what << " line " << line << " x " << X;
    }
}

// Where the overlay lands: plain, offset inside a byte, mirrored and turned
// on long-edge back sides, clipped on the left (negative x), on the right
// (width limit) and at the sheet's edges.
TEST_F(OverlayDrawModel, PlacesAndClipsAsTheModel) {
  struct {
    const char* name;
    LONG xOverlay, yOverlay;
    DWORD side;
    SHORT duplex;
    LONG cxLimit;
    LONG x, y;  // expected top-left on the sheet
    bool turned;
  } cases[] = {
      {"plain", 0, 0, 0, 1, 64, 0, 0, false},
      {"x 13: five bits into byte 1", 13, 3, 0, 1, 64, 13, 3, false},
      {"back side long edge: opposite corner", 0, 0, DUPLEX_SIDE_BACK, 2, 64, 64 - 16, 32 - 6, true},
      {"back side short edge: not mirrored", 5, 2, DUPLEX_SIDE_BACK, 3, 64, 5, 2, false},
      {"front side long edge", 5, 2, DUPLEX_SIDE_FRONT, 2, 64, 5, 2, false},
      {"mirrored to negative x", 58, 1, DUPLEX_SIDE_BACK, 2, 64, 64 - 58 - 16, 32 - 1 - 6, true},
      {"mirrored to negative y", 3, 30, DUPLEX_SIDE_BACK, 2, 64, 64 - 3 - 16, 32 - 30 - 6, true},
      {"negative position", -5, -2, 0, 1, 64, -5, -2, false},
      {"width limit", 3, 0, 0, 1, 13, 3, 0, false},
      {"right and bottom edges", 55, 29, 0, 1, 64, 55, 29, false},
  };
  const std::vector<uint32_t> pix = Lopsided(16, 6);
  Store(MakeDib(24, 16, 6, pix));
  for (const auto& c : cases) {
    pdev->xOverlay = c.xOverlay;
    pdev->yOverlay = c.yOverlay;
    pdev->dwDuplexSide = c.side;
    pdev->devmode.dm.dmDuplex = c.duplex;
    BYTE* const* t = Targets(kLines);
    ASSERT_TRUE(OverlayBand(pdev.get(), 0, kLines, c.cxLimit, t)) << c.name;
    for (int p = 0; p < 4; ++p)
      ExpectPlaced(*this, p, pix, 16, 6, c.x, c.y, c.turned, 0, kLines, c.cxLimit, c.name);
  }
}

TEST_F(OverlayDraw, EightBlackPixelsAtThirteenByHand) {
  Store(MakeDib(24, 8, 1, std::vector<uint32_t>(8, kBlack)));
  pdev->xOverlay = 13;
  BYTE* const* t = Targets(1);
  ASSERT_TRUE(OverlayBand(pdev.get(), 0, 1, kWidth, t));
  const BYTE want[8] = {0x00, 0x07, 0xF8, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(planes[3].data(), want, 8));
  EXPECT_EQ(pdev->fInkPlanes, DWORD(COLORCONV_INK_C | COLORCONV_INK_M | COLORCONV_INK_Y | COLORCONV_INK_K));
}

// An overlay across band boundaries prints whole: the bands together equal
// the one-band page; it is halftoned once for all of them.
TEST_F(OverlayDrawModel, BandsTogetherMakeTheWholeOverlay) {
  const std::vector<uint32_t> pix = Lopsided(16, 6);
  Store(MakeDib(24, 16, 6, pix));
  pdev->xOverlay = 21;
  pdev->yOverlay = 5;
  const LONG cuts[] = {0, 7, 8, 9, 32};
  for (int b = 0; b + 1 < 5; ++b) {
    BYTE* const* t = Targets(cuts[b + 1] - cuts[b]);
    ASSERT_TRUE(OverlayBand(pdev.get(), cuts[b], cuts[b + 1], kWidth, t));
    ExpectPlaced(*this, 3, pix, 16, 6, 21, 5, false, cuts[b], cuts[b + 1], kWidth,
                 "band " + std::to_string(b));
  }
  EXPECT_EQ(g_calls.size(), 1u);
}

// Whole planes: the rectangle's lines from the targets' first line.
TEST_F(OverlayDrawModel, PageRectangle) {
  const std::vector<uint32_t> pix = Lopsided(16, 6);
  Store(MakeDib(24, 16, 6, pix));
  pdev->xOverlay = 50;
  pdev->yOverlay = -2;
  BYTE* const* t = Targets(kLines);
  const RECTL page{0, 0, kWidth, kLines};
  ASSERT_TRUE(OverlayPage(pdev.get(), &page, t));
  ExpectPlaced(*this, 0, pix, 16, 6, 50, -2, false, 0, kLines, kWidth, "page");
}

// The planes are made again only when the transform, the screens or the
// placement change; a 1-bit DIB takes transform slot 1, others slot 0.
TEST_F(OverlayDraw, PlanesKeptWhileTransformScreensAndTurnStay) {
  Store(MakeDib(24, 8, 4, {}));
  pdev->ahTransform[0] = reinterpret_cast<HANDLE>(0x100);
  pdev->ahTransform[1] = reinterpret_cast<HANDLE>(0x200);
  BYTE* const* t = Targets(kLines);
  auto band = [&] { ASSERT_TRUE(OverlayBand(pdev.get(), 0, kLines, kWidth, t)); };
  band();
  band();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].hTransform, reinterpret_cast<HANDLE>(0x100));
  for (HalftoneScreen& s : pdev->htColor.screen) s.yPhase = 5;  // band phasing alone
  band();
  EXPECT_EQ(g_calls.size(), 1u);
  pdev->ahTransform[0] = reinterpret_cast<HANDLE>(0x101);
  band();
  EXPECT_EQ(g_calls.size(), 2u);
  threshold = 100;  // screens remade in place
  band();
  EXPECT_EQ(g_calls.size(), 3u);
  pdev->dwDuplexSide = DUPLEX_SIDE_BACK;
  pdev->devmode.dm.dmDuplex = 2;
  band();
  EXPECT_EQ(g_calls.size(), 4u);
  ForgetOverlayPlanes(pdev.get());
  band();
  EXPECT_EQ(g_calls.size(), 5u);

  std::vector<uint32_t> ones(8, 1);
  std::vector<BYTE> mono = MakeDib(1, 8, 1, ones);
  Put32(mono, 44, 0xFFFFFF);  // palette entry 1 white: nothing inked
  Store(mono);
  g_calls.clear();
  // The model module reads 24 bits; a 1-bit DIB is only looked at here.
  pdev->pfnTranslateStretchRGBBitmapToBinary = [](HANDLE h, const void*, const BITMAPINFOHEADER* bih,
                                                  const RECTL*, const RECTL*, const OutputPlaneSet*,
                                                  const RECTL*, const HalftoneSet*, DWORD) -> DWORD {
    g_calls.push_back({h, {}, {}, {}, {}, {}, false});
    EXPECT_EQ(bih->biBitCount, 1);
    return COLORCONV_OK;
  };
  band();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].hTransform, reinterpret_cast<HANDLE>(0x200));
}

// The screens are anchored at the sheet's origin: a screen of 8 x 4 inking
// only its cell (0, 0) puts a mid-grey overlay's dots at sheet x and y
// multiples of 8 and 4, wherever the overlay lies.
TEST_F(OverlayDraw, ScreensAnchoredAtTheSheetOrigin) {
  std::vector<BYTE> matrix(32, 255);
  matrix[0] = 0;
  for (HalftoneScreen& s : pdev->htColor.screen) s = {8, 4, 3, 1, 8, 0, matrix.data(), nullptr, 0, 0};
  Store(MakeDib(24, 20, 9, std::vector<uint32_t>(180, 0x808080)));
  for (LONG x : {13, 0, 37}) {
    pdev->xOverlay = x;
    pdev->yOverlay = x % 7;
    BYTE* const* t = Targets(kLines);
    ASSERT_TRUE(OverlayBand(pdev.get(), 0, kLines, kWidth, t));
    for (LONG line = 0; line < kLines; ++line)
      for (LONG X = 0; X < kWidth; ++X) {
        const bool inside = X >= x && X < x + 20 && line >= x % 7 && line < x % 7 + 9;
        ASSERT_EQ(Bit(3, line, X), inside && X % 8 == 0 && line % 4 == 0) << x << ": " << line << "," << X;
      }
  }
}

// The override file replaces the stored DIB and is read once per document.
TEST_F(OverlayDraw, OverrideFileReadOncePerDocument) {
  Store(MakeDib(24, 8, 2, std::vector<uint32_t>(16, kBlack)));
  std::vector<BYTE> red = MakeDib(24, 8, 2, std::vector<uint32_t>(16, kRed));
  WriteFile(MakeBmp(red, 40));
  BYTE* const* t = Targets(kLines);
  ASSERT_TRUE(OverlayBand(pdev.get(), 0, 16, kWidth, t));
  EXPECT_EQ(planes[0][0], 0x00);  // red: no cyan, no black
  EXPECT_EQ(planes[1][0], 0xFF);
  EXPECT_EQ(planes[3][0], 0x00);
  RemoveFile();
  t = Targets(kLines);
  ASSERT_TRUE(OverlayBand(pdev.get(), 0, 16, kWidth, t));
  EXPECT_EQ(planes[1][0], 0xFF);
  EXPECT_EQ(planes[3][0], 0x00);
  ReleaseOverlay(pdev.get());  // the document ends
  t = Targets(kLines);
  ASSERT_TRUE(OverlayBand(pdev.get(), 0, 16, kWidth, t));
  EXPECT_EQ(planes[3][0], 0xFF);  // the stored black one
}

// Refused or absent overlays draw nothing: no overlay, a stored DIB larger
// than its bytes; a refused file falls back to the stored DIB.
TEST_F(OverlayDraw, RefusalsDrawNothing) {
  BYTE* const* t = Targets(kLines);
  EXPECT_FALSE(OverlayBand(pdev.get(), 0, kLines, kWidth, t));

  std::vector<BYTE> dib = MakeDib(24, 8, 2, std::vector<uint32_t>(16, kBlack));
  Put32(dib, 8, 3);  // claims a row it does not hold
  Store(dib);
  EXPECT_FALSE(OverlayBand(pdev.get(), 0, kLines, kWidth, t));
  const RECTL page{0, 0, kWidth, kLines};
  EXPECT_FALSE(OverlayPage(pdev.get(), &page, t));
  EXPECT_TRUE(g_calls.empty());
  for (const auto& p : planes)
    for (BYTE b : p) ASSERT_EQ(b, 0);

  Store(MakeDib(24, 8, 2, std::vector<uint32_t>(16, kBlack)));
  std::vector<BYTE> bad = MakeBmp(MakeDib(24, 8, 2, std::vector<uint32_t>(16, kRed)), 40);
  bad.pop_back();
  WriteFile(bad);
  ReleaseOverlay(pdev.get());
  EXPECT_TRUE(OverlayBand(pdev.get(), 0, kLines, kWidth, t));
  EXPECT_EQ(planes[3][0], 0xFF);  // black: the stored DIB
}

// 300 dpi: position and size halved. Fine mode: lines doubled. Monochrome
// jobs: the gray entry, K only.
TEST_F(OverlayDrawModel, ResolutionsAndMonochrome) {
  const std::vector<uint32_t> pix = Lopsided(16, 6);
  Store(MakeDib(24, 16, 6, pix));
  pdev->xOverlay = 20;
  pdev->yOverlay = 6;
  pdev->devmode.dm.dmYResolution = 300;
  BYTE* const* t = Targets(kLines);
  ASSERT_TRUE(OverlayBand(pdev.get(), 0, kLines, kWidth, t));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].dst.right - g_calls[0].dst.left, 8);
  EXPECT_EQ(g_calls[0].dst.bottom - g_calls[0].dst.top, 3);
  std::vector<uint32_t> half(24);  // nearest neighbour at pixel centres
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) half[size_t(y * 8 + x)] = pix[size_t((2 * y + 1) * 16 + 2 * x + 1)];
  ExpectPlaced(*this, 3, half, 8, 3, 10, 3, false, 0, kLines, kWidth, "300 dpi");
  pdev->dwDuplexSide = DUPLEX_SIDE_BACK;
  pdev->devmode.dm.dmDuplex = 2;
  t = Targets(kLines);
  ASSERT_TRUE(OverlayBand(pdev.get(), 0, kLines, kWidth, t));
  // The bitmap is turned first, then halved.
  std::vector<uint32_t> halfOfTurned(24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x)
      halfOfTurned[size_t(y * 8 + x)] = pix[size_t((5 - (2 * y + 1)) * 16 + 15 - (2 * x + 1))];
  ExpectPlaced(*this, 3, halfOfTurned, 8, 3, 64 - 10 - 8, 32 - 3 - 3, false, 0, kLines, kWidth,
               "300 dpi back side");

  pdev->dwDuplexSide = 0;
  pdev->devmode.dm.dmYResolution = 600;
  pdev->wResMode = RESMODE_600_FINE;
  std::vector<uint32_t> tall(16 * 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) tall[size_t(y * 16 + x)] = pix[size_t(y / 2 * 16 + x)];
  t = Targets(8);  // raster lines 4..8 are output lines 8..16
  ASSERT_TRUE(OverlayBand(pdev.get(), 4, 8, kWidth, t));
  ExpectPlaced(*this, 3, tall, 16, 12, 20, 12, false, 8, 16, kWidth, "fine");

  pdev->wResMode = 0;
  pdev->devmode.wColorMode = 0;
  t = Targets(kLines);
  g_calls.clear();
  ASSERT_TRUE(OverlayBand(pdev.get(), 0, kLines, kWidth, t));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_TRUE(g_calls[0].gray);
  EXPECT_EQ(g_calls[0].set.cPlanes, 1u);
  EXPECT_EQ(g_calls[0].set.pPlane[0], nullptr);
  ExpectPlaced(*this, 3, pix, 16, 6, 20, 6, false, 0, kLines, kWidth, "mono");
  for (BYTE b : planes[0]) ASSERT_EQ(b, 0);
}

// A two-bit module: value 2 (high bit alone) for every black source pixel,
// 1:1.
DWORD TwoBitModule(HANDLE h, const void* bits, const BITMAPINFOHEADER* bih, const RECTL* src,
                   const RECTL* dst, const OutputPlaneSet* planes, const RECTL* clip,
                   const HalftoneSet* screens, DWORD) {
  g_calls.push_back({h, *src, *dst, *clip, *planes, *screens, false});
  EXPECT_EQ(planes->cBitsPerPixel, 2u);
  const uint32_t stride = StrideOf(bih->biWidth, 24);
  const LONG lines = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
  for (int p = 0; p < 4; ++p) {
    BYTE* plane = planes->pPlane[p];
    if (plane == nullptr) continue;
    for (LONG y = std::max(dst->top, clip->top); y < std::min(dst->bottom, clip->bottom); ++y)
      for (LONG x = std::max(dst->left, clip->left); x < std::min(dst->right, clip->right); ++x) {
        const LONG sy = y - dst->top, sx = x - dst->left;
        const BYTE* px = static_cast<const BYTE*>(bits) +
                         size_t(stride) * size_t(bih->biHeight < 0 ? sy : lines - 1 - sy) + 3 * size_t(sx);
        if ((px[0] | px[1] | px[2]) == 0)
          plane[size_t(y) * planes->cbLine + size_t(x / 4)] |= BYTE(0x80 >> (2 * (x % 4)));
      }
  }
  return COLORCONV_OK | COLORCONV_INK_K;
}

// Two-bit output: eight black pixels at x 13 as pixel value 2. The plane
// mode's targets hold two-bit lines; the banding mode's hold a line of low
// bits and, one line pitch on, a line of high bits for each sheet line.
TEST_F(OverlayDraw, TwoBitOutputLaidAsEachModeHoldsItsLines) {
  Store(MakeDib(24, 8, 1, std::vector<uint32_t>(8, kBlack)));
  pdev->xOverlay = 13;
  pdev->yOverlay = 1;
  pdev->wResMode = RESMODE_2BPP;
  pdev->pfnTranslateStretchRGBBitmapToBinary = TwoBitModule;
  const struct {
    const char* name;
    bool banding;
    DWORD pitch;
    LONG line;  // target line of the overlay's (high bits in the banding mode)
    std::vector<BYTE> want;
  } cases[] = {
      {"plane mode", false, 16, 1, {0, 0, 0, 0x2A, 0xAA, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"banding mode", true, 8, 4 * 1 + 1, {0, 0x07, 0xF8, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls.clear();
    pdev->fInkPlanes = 0;
    pdev->cbPlaneLine = c.pitch;
    pdev->devmode.wColorFlags = c.banding ? COLORFLAG_MULTI_COLOR_ROP : 0;
    ReleaseOverlay(pdev.get());
    std::vector<BYTE> k(size_t(8 * c.pitch), 0);
    BYTE* t[4] = {nullptr, nullptr, nullptr, k.data()};
    const LONG lines = c.banding ? 2 : 8;  // sheet lines the targets hold
    const RECTL page{0, 0, kWidth, lines};
    ASSERT_TRUE(OverlayPage(pdev.get(), &page, t));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].set.cBitsPerPixel, 2u);
    EXPECT_EQ(g_calls[0].set.cbLine * 4, g_calls[0].set.cx);
    for (LONG line = 0; line < 8; ++line) {
      const std::vector<BYTE> got(k.begin() + line * c.pitch, k.begin() + (line + 1) * c.pitch);
      EXPECT_EQ(got, line == c.line ? c.want : std::vector<BYTE>(c.pitch, 0)) << "line " << line;
    }
    EXPECT_EQ(pdev->fInkPlanes, DWORD(COLORCONV_INK_K));
  }
}

}  // namespace
