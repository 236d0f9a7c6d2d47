// DrvEnablePDEV on the fixture models: what GDI is told, the job settings
// the renderer rewrites, the surfaces of the device, and every way the
// enable can fail without leaving anything behind.
#include <gtest/gtest.h>

#include "driverdata/model_cache.h"
#include "enable_fixture.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/loader_hooks.h"
#include "render_core/band_bitmap.h"
#include "render_core/driver_entry.h"

namespace enable_test {
namespace {

using PdevEnableTest = EnableTest;

DEVMODEW Public(SHORT paper, SHORT orientation, SHORT quality, SHORT color) {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY | DM_COLOR;
  dm.dmPaperSize = paper;
  dm.dmOrientation = orientation;
  dm.dmPrintQuality = quality;
  dm.dmColor = color;
  return dm;
}

// Paper records (1/300 inch, testdata/VRDXPAPR.INI): A4 2480 x 3508,
// printable 2380 x 3408 at 50, 50, may be fed turned; A3 3508 x 4961,
// printable 3408 x 4861. Resolution rows: 600/1 fine, 600/2 two bits,
// 300/16 doubled, 1200/0, 1200/2. Sizes scale by dpi / 300; the page keeps
// the printable aspect; millimetres are the printable size x 254 / 3000;
// physical size and offsets are scaled by ulVertRes / printable height.
TEST_F(PdevEnableTest, GdiInfoOfFixtureModels) {
  struct Case {
    const char* name;
    const char16_t* model;
    SHORT paper, orientation, quality, color;
    WORD dpi, resMode, colorMode;
    LONG feedTurned, landscape;
    ULONG horzRes, vertRes, horzMm, vertMm, logPixels;
    LONG offset, physCx, physCy;
    ULONG styleDen;
    DWORD pageLines, cbPlaneLine;
    USHORT dither;
  } cases[] = {
      // 4760 lines rounded to 256, twice for the fine mode.
      {"colour A4 600 fine",
       kColor,
       9,
       1,
       600,
       2,
       600,
       0x01,
       1,
       1,
       0,
       4760,
       6816,
       201,
       288,
       600,
       100,
       4960,
       7016,
       24,
       9728,
       852,
       32},
      {"colour A4 landscape",
       kColor,
       9,
       2,
       600,
       2,
       600,
       0x01,
       1,
       1,
       1,
       6816,
       4760,
       288,
       201,
       600,
       100,
       7016,
       4960,
       24,
       9728,
       852,
       32},
      // Two bits: lines x 4 rounded to 256; two bytes a pixel quad.
      {"colour A4 two-bit",
       kColor,
       9,
       1,
       -4,
       2,
       600,
       0x02,
       1,
       1,
       0,
       4760,
       6816,
       201,
       288,
       600,
       100,
       4960,
       7016,
       24,
       19200,
       1704,
       16},
      // 300-dpi data drawn at 600: plane width doubled, lines 2560 x 2.
      {"colour A4 300 doubled",
       kColor,
       9,
       1,
       -1,
       2,
       300,
       0x10,
       1,
       1,
       0,
       2380,
       3408,
       201,
       288,
       300,
       50,
       2480,
       3508,
       12,
       5120,
       852,
       16},
      {"mono model", kMono, 9,   1,   600, 2,    600,  0x00, 8,    1,   0, 4760,
       6816,         201,   288, 600, 100, 4960, 7016, 24,   4864, 852, 16},
      {"colour DEVMODE asking mono",
       kColor,
       1,
       1,
       600,
       1,
       600,
       0x01,
       8,
       0,
       0,
       4900,
       6400,
       207,
       270,
       600,
       100,
       5100,
       6600,
       24,
       12800,
       613,
       32},
      // A3 is never fed turned: 9722 lines.
      {"A3 with finisher",
       kA3,
       8,
       1,
       600,
       2,
       600,
       0x01,
       1,
       0,
       0,
       6816,
       9722,
       288,
       411,
       600,
       100,
       7016,
       9922,
       24,
       19456,
       852,
       32},
      {"1200 dpi", kFine, 9,   1,    -4,  2,    1200,  0x00, 1,    1,    0, 9520,
       13632,      201,   288, 1200, 200, 9920, 14032, 48,   9728, 1704, 16},
      // 1200 dpi two bits keeps the 600-dpi two-bit line rule.
      {"1200 dpi two-bit",
       kFine,
       9,
       1,
       -3,
       2,
       1200,
       0x02,
       1,
       1,
       0,
       9520,
       13632,
       201,
       288,
       1200,
       200,
       9920,
       14032,
       48,
       38144,
       3408,
       16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DEVMODEW dm = Public(c.paper, c.orientation, c.quality, c.color);
    Enabled e = Enable(c.model, &dm);
    ASSERT_NE(e.pdev, nullptr);
    const DriverPdev& p = *e.pdev;
    EXPECT_EQ(p.wResolution, c.dpi);
    EXPECT_EQ(p.wResMode, c.resMode);
    EXPECT_EQ(p.devmode.wColorMode, c.colorMode);
    EXPECT_EQ(LONG(p.fFeedTurned), c.feedTurned);
    EXPECT_EQ(p.fLandscapeTurn, c.landscape);
    EXPECT_EQ(p.devmode.dm.dmYResolution, SHORT(c.dpi));
    EXPECT_EQ(e.gdi.ulHorzRes, c.horzRes);
    EXPECT_EQ(e.gdi.ulVertRes, c.vertRes);
    EXPECT_EQ(e.gdi.ulHorzSize, c.horzMm);
    EXPECT_EQ(e.gdi.ulVertSize, c.vertMm);
    EXPECT_EQ(e.gdi.ulLogPixelsX, c.logPixels);
    EXPECT_EQ(e.gdi.ulLogPixelsY, c.logPixels);
    EXPECT_EQ(e.gdi.ptlPhysOffset.x, c.offset);
    EXPECT_EQ(e.gdi.ptlPhysOffset.y, c.offset);
    EXPECT_EQ(e.gdi.szlPhysSize.cx, c.physCx);
    EXPECT_EQ(e.gdi.szlPhysSize.cy, c.physCy);
    EXPECT_EQ(e.gdi.denStyleStep, c.styleDen);
    EXPECT_EQ(p.cxLogical, LONG(c.horzRes));
    EXPECT_EQ(p.cyLogical, LONG(c.vertRes));
    EXPECT_EQ(p.cPageLinesRounded, c.pageLines);
    EXPECT_EQ(p.cbPlaneLine, c.cbPlaneLine);
    EXPECT_EQ(e.devinfo.cxDither, c.dither);
    EXPECT_EQ(e.devinfo.cyDither, c.dither);
    Disable(e.pdev);
  }
}

TEST_F(PdevEnableTest, DeviceConstantsAndRecordInvariants) {
  DEVMODEW dm = Public(9, 1, 600, 2);
  Enabled e = Enable(kColor, &dm);
  ASSERT_NE(e.pdev, nullptr);
  const GDIINFO& g = e.gdi;
  EXPECT_EQ(g.ulVersion, 0x500u);
  EXPECT_EQ(g.ulTechnology, ULONG(DT_RASPRINTER));
  EXPECT_EQ(g.cBitsPixel, 24u);
  EXPECT_EQ(g.cPlanes, 1u);
  EXPECT_EQ(g.ulNumColors, 8u);
  EXPECT_EQ(g.ulAspectX, 500u);
  EXPECT_EQ(g.ulAspectXY, 707u);
  EXPECT_EQ(g.ulHTPatternSize, 5u);
  EXPECT_EQ(g.ulHTOutputFormat, 6u);
  EXPECT_EQ(g.flHTFlags, 2u);
  EXPECT_EQ(g.ciDevice.Red.x, 6380);
  EXPECT_EQ(g.ciDevice.MagentaInYellowDye, 10000);
  EXPECT_EQ(e.devinfo.iDitherFormat, ULONG(BMF_24BPP));
  EXPECT_EQ(e.devinfo.flGraphicsCaps & 0x00200430u, 0x00200430u);
  EXPECT_NE(e.devinfo.hpalDefault, nullptr);
  EXPECT_EQ(e.devinfo.hpalDefault, e.pdev->hpalDefault);

  const DriverPdev& p = *e.pdev;
  EXPECT_TRUE(PdevTagsGood(&p));
  EXPECT_EQ(p.hdev, Hdev());
  EXPECT_EQ(p.dwSolidBrushKey, 0xFFFFFFFFu);
  EXPECT_NE(p.pBrushCache, nullptr);
  EXPECT_EQ(p.fPageBlank, 1u);
  EXPECT_EQ(p.dwJobFlags, 0u);
  EXPECT_EQ(p.cBlockLines, 256u);
  EXPECT_EQ(p.dwDivision, 0x80000u) << "printer data read";
  EXPECT_EQ(std::u16string(p.wszColorModule), u"VRDXCMSU.DLL");
  EXPECT_EQ(std::u16string(g_wszDriverPath), installed_.driverFolder + u"\\VRDX_UM.DLL");
  Disable(e.pdev);
}

TEST_F(PdevEnableTest, PatternHandlesAreCleared) {
  HANDLE h = Printer(kColor);
  std::u16string name = PrinterOf(kColor);
  HSURF patterns[3] = {reinterpret_cast<HSURF>(1), reinterpret_cast<HSURF>(2), reinterpret_cast<HSURF>(3)};
  GDIINFO gdi{};
  DEVINFO di{};
  DHPDEV d = DrvEnablePDEV(nullptr, nullptr, 2, patterns, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                           sizeof di, &di, Hdev(), name.data(), h);
  ASSERT_NE(d, nullptr) << "no DEVMODE: the printer's default";
  EXPECT_EQ(patterns[0], nullptr);
  EXPECT_EQ(patterns[1], nullptr);
  EXPECT_EQ(patterns[2], reinterpret_cast<HSURF>(3));
  DrvDisablePDEV(d);
}

// A short GDIINFO is read and written only as far as GDI gave it.
TEST_F(PdevEnableTest, ShortGdiInfoIsWrittenOnlyAsFarAsGiven) {
  HANDLE h = Printer(kColor);
  std::u16string name = PrinterOf(kColor);
  struct {
    GDIINFO gdi;
    BYTE guard[16];
  } buf;
  memset(&buf, 0xAB, sizeof buf);
  DEVINFO di{};
  const ULONG cj = offsetof(GDIINFO, ulLogPixelsX);
  DHPDEV d = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, cj, reinterpret_cast<ULONG*>(&buf.gdi), sizeof di,
                           &di, Hdev(), name.data(), h);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(buf.gdi.ulVersion, 0x500u);
  const BYTE* tail = reinterpret_cast<const BYTE*>(&buf) + cj;
  for (size_t i = 0; i < sizeof buf - cj; ++i) ASSERT_EQ(tail[i], 0xAB) << i;
  DrvDisablePDEV(d);
}

TEST_F(PdevEnableTest, BookletForcesShortEdgeDuplexAndItsGrid) {
  struct Case {
    const char* name;
    DWORD layout;
    DWORD cols, pages, order;
    DWORD fNup;
  } cases[] = {
      {"one page a side", 0x00, 1, 2, 0x20001, NUP_ACTIVE | NUP_UNEQUAL_GRID},
      {"two pages a side", 0x20, 2, 4, 0x20001, NUP_ACTIVE},
      {"right to left, portrait", 0x02, 1, 2, 0x20004, NUP_ACTIVE | NUP_UNEQUAL_GRID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverDevmode dm = DefaultDevmode(kColor);
    dm.UDdwFinishingMode = 1;
    dm.dwLayoutFlags = c.layout;
    dm.dm.dmFields |= DM_DUPLEX;
    dm.dm.dmDuplex = DMDUP_SIMPLEX;
    dm.dwNupColumns = dm.dwNupRows = 3;
    Enabled e = Enable(kColor, &dm.dm);
    ASSERT_NE(e.pdev, nullptr);
    const DriverDevmode& out = e.pdev->devmode;
    EXPECT_EQ(out.dm.dmDuplex, DMDUP_HORIZONTAL);
    EXPECT_EQ(out.dwNupRows, 2u);
    EXPECT_EQ(out.dwNupColumns, c.cols);
    EXPECT_EQ(out.dwNupPages, c.pages);
    EXPECT_EQ(out.dwNupOrder, c.order);
    EXPECT_EQ(out.UDdwPageBorder, 0);
    EXPECT_EQ(e.pdev->fNup, c.fNup);
    Disable(e.pdev);
  }
}

// The custom size: 263 for a fixed size, 264 for a user-defined one; its
// physical size comes from the DEVMODE's 0.1 mm (2159 x 2794 = 2550 x 3300
// dots), printable less 50 dots each side, fed as it lies.
TEST_F(PdevEnableTest, CustomPaperIdsAndSize) {
  for (SHORT user : {0, 1}) {
    SCOPED_TRACE(user);
    DriverDevmode dm = DefaultDevmode(kColor);
    dm.dm.dmPaperSize = 256;
    dm.UDfUserDefPaper = user;
    Enabled e = Enable(kColor, &dm.dm);
    ASSERT_NE(e.pdev, nullptr);
    const DriverPdev& p = *e.pdev;
    EXPECT_EQ(p.devmode.dm.dmPaperSize, user ? 264 : 263);
    EXPECT_EQ(p.wPhysWidth, 2550);
    EXPECT_EQ(p.wPhysHeight, 3300);
    EXPECT_EQ(p.cxPrintable, 4900);
    EXPECT_EQ(p.cyPrintable, 6400);
    EXPECT_NE(e.gdi.ulHorzRes, 0u);
    Disable(e.pdev);
  }
}

// Landscape swaps the physical size, the DEVMODE's paper size and the
// paper size in 0.01 mm; the raster stays as the sheet is fed.
TEST_F(PdevEnableTest, LandscapeSwapsTheSizes) {
  DEVMODEW port = Public(9, 1, 600, 2), land = Public(9, 2, 600, 2);
  Enabled a = Enable(kColor, &port);
  Enabled b = Enable(kColor, &land);
  ASSERT_NE(a.pdev, nullptr);
  ASSERT_NE(b.pdev, nullptr);
  EXPECT_EQ(b.pdev->wPhysWidth, a.pdev->wPhysHeight);
  EXPECT_EQ(b.pdev->wPhysHeight, a.pdev->wPhysWidth);
  EXPECT_EQ(b.pdev->lPaperWidth, a.pdev->lPaperHeight);
  EXPECT_EQ(b.pdev->devmode.dm.dmPaperWidth, a.pdev->devmode.dm.dmPaperLength);
  EXPECT_EQ(b.pdev->devmode.dm.dmPaperLength, a.pdev->devmode.dm.dmPaperWidth);
  EXPECT_EQ(b.pdev->cxRaster, a.pdev->cxRaster);
  EXPECT_EQ(b.pdev->cyRaster, a.pdev->cyRaster);
  Disable(a.pdev);
  Disable(b.pdev);
}

// Plane mode: a colour device has four planes, a monochrome one K only.
TEST_F(PdevEnableTest, SurfacePlanesFollowTheColourMode) {
  for (SHORT color : {DMCOLOR_COLOR, DMCOLOR_MONOCHROME}) {
    SCOPED_TRACE(color);
    DEVMODEW dm = Public(9, 1, 600, color);
    Enabled e = Enable(kColor, &dm);
    ASSERT_NE(e.pdev, nullptr);
    ASSERT_FALSE(PdevEngineBanding(e.pdev));
    DHPDEV d = reinterpret_cast<DHPDEV>(e.pdev);
    ASSERT_NE(DrvEnableSurface(d), nullptr);
    bool colour = color == DMCOLOR_COLOR;
    EXPECT_EQ(e.pdev->pPlaneC != nullptr, colour);
    EXPECT_EQ(e.pdev->pPlaneM != nullptr, colour);
    EXPECT_EQ(e.pdev->pPlaneY != nullptr, colour);
    EXPECT_NE(e.pdev->pPlaneK, nullptr);
    DrvDisableSurface(d);
    Disable(e.pdev);
  }
}

// Banding mode, A4 at 600 fine. The sheet is fed turned, so the page lies
// turned on the raster and the bands run across it: 6816 / 512 + 2 = 15
// bands of 4760 / 15 = 317 dots rounded up to 320, the whole 6816 lines
// long. Short memory takes more bands down to 32 dots; below that the
// surface cannot be made.
TEST_F(PdevEnableTest, BandBitsShrinkToTheMinimumWhenMemoryIsShort) {
  DriverDevmode dm = DefaultDevmode(kColor);
  dm.dm.dmPaperSize = 9;
  dm.wColorFlags |= COLORFLAG_MULTI_COLOR_ROP;
  Enabled e = Enable(kColor, &dm.dm);
  ASSERT_NE(e.pdev, nullptr);
  ASSERT_TRUE(PdevEngineBanding(e.pdev));
  ASSERT_EQ(e.pdev->fFeedTurned, 1u);
  DHPDEV d = reinterpret_cast<DHPDEV>(e.pdev);

  ASSERT_NE(DrvEnableSurface(d), nullptr);
  EXPECT_EQ(e.pdev->cxBand, 320);
  EXPECT_EQ(e.pdev->cyBand, 6816);
  DrvDisableSurface(d);

  const size_t smallest = 32 * 6816 * 3;
  plat::FailAllocationsAbove(smallest);
  HSURF h = DrvEnableSurface(d);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(e.pdev->cxBand, BAND_MIN_CX);
  EXPECT_EQ(e.pdev->cyBand, 6816);
  if (h) DrvDisableSurface(d);

  plat::FailAllocationsAbove(smallest - 1);
  EXPECT_EQ(DrvEnableSurface(d), nullptr);
  EXPECT_EQ(e.pdev->pBandBits, nullptr);
  plat::ResetMemoryHooks();
  Disable(e.pdev);
}

TEST_F(PdevEnableTest, RefusedWithoutPrinterDeviceOrName) {
  HANDLE h = Printer(kColor);
  std::u16string name = PrinterOf(kColor);
  GDIINFO gdi{};
  DEVINFO di{};
  ULONG* caps = reinterpret_cast<ULONG*>(&gdi);
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, caps, sizeof di, &di, Hdev(), name.data(),
                          nullptr),
            nullptr);
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, caps, sizeof di, &di, Hdev(), nullptr, h),
            nullptr);
  EXPECT_EQ(
      DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, caps, sizeof di, &di, nullptr, name.data(), h),
      nullptr);
}

TEST_F(PdevEnableTest, RefusedWhenTheSpoolerFails) {
  for (const char* call : {"GetPrinterDriverW", "GetPrinterW"}) {
    SCOPED_TRACE(call);
    PlatSpoolerFailCall(call, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Enable(kColor, nullptr).pdev, nullptr);
    PlatSpoolerResetHooks();
  }
  Enabled e = Enable(kColor, nullptr);
  ASSERT_NE(e.pdev, nullptr) << "and works again";
  Disable(e.pdev);
}

// The renderer reads the model's cache only: a model whose cache is
// missing cannot be enabled.
TEST_F(PdevEnableTest, RefusedWithoutTheModelCache) {
  std::string error;
  ASSERT_TRUE(plat_testing::AddPrinter(u"Golden P", u"Kalto-C Color", kPortName, &error)) << error;
  HANDLE h = nullptr;
  std::u16string name = u"Golden P";
  PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &pd));
  printers_.push_back(h);
  GDIINFO gdi{};
  DEVINFO di{};
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof di,
                          &di, Hdev(), name.data(), h),
            nullptr);
}

// Whichever allocation fails, the enable fails cleanly or succeeds; the
// fixture's counters show that nothing stays behind either way.
TEST_F(PdevEnableTest, EveryAllocationFailureLeavesNothingBehind) {
  DEVMODEW dm = Public(9, 1, 600, 2);
  Enabled warm = Enable(kColor, &dm);  // loads the model once
  ASSERT_NE(warm.pdev, nullptr);
  Disable(warm.pdev);
  int failed = 0;
  for (int n = 1; n <= 40; ++n) {
    plat::FailNthAllocation(n);
    Enabled e = Enable(kColor, &dm);
    plat::ResetMemoryHooks();
    if (e.pdev == nullptr) {
      ++failed;
      continue;
    }
    Disable(e.pdev);
  }
  EXPECT_GT(failed, 0);
  EXPECT_EQ(plat::BadMemoryHandleCount(), 0u);
}

// The page laid on the printable sheet (no driver scaling), A4 at 600 fine:
// 4760 x 6816 printable.
//  - binding margin of 10 mm on the left: d = 100 x 600 / 254 = 236; the
//    page has no spare width, so the sheet shrinks to 4524 wide and by the
//    same ratio to 6816 x 4524 / 4760 = 6478 high; the page keeps its
//    aspect in it: 6478 x 2380 / 3408 = 4523 wide; it is centred along the
//    binding by (6816 - 6478) / 2 = 169;
//  - 4-up: cells of 2380 x 3408, the sheet two by two of them.
TEST_F(PdevEnableTest, PrintableSheetLessBindingMarginAndNupSheet) {
  struct Case {
    const char* name;
    SHORT bandArea, bandWidth;
    LONG multipage;
    SHORT margin;
    LONG cxPrintable, cyPrintable, rasterLines, rasterWidth;
    ULONG horzRes, vertRes;
    LONG centreShift, cxNupSheet, cyNupSheet;
  } cases[] = {
      {"no binding margin", 0x01, 100, 0, 0, 4760, 6816, 4760, 6816, 4760, 6816, 0, 4760, 6816},
      {"binding margin left", 0x11, 100, 0, 236, 4524, 6478, 4524, 6478, 4523, 6478, 169, 4523, 6478},
      {"4-up", 0x01, 100, 2, 0, 4760, 6816, 4760, 6816, 2380, 3408, 0, 4760, 6816},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverDevmode dm = DefaultDevmode(kColor);
    dm.dm.dmPaperSize = 9;
    dm.wDetailFlags &= ~0x0001;
    dm.wBandArea = c.bandArea;
    dm.wBandWidth = c.bandWidth;
    dm.UDmultipage = c.multipage;
    Enabled e = Enable(kColor, &dm.dm);
    ASSERT_NE(e.pdev, nullptr);
    const DriverPdev& p = *e.pdev;
    ASSERT_EQ(p.fFeedTurned, 1u);
    EXPECT_EQ(p.wBindingMargin, c.margin);
    EXPECT_EQ(p.cxPrintable, c.cxPrintable);
    EXPECT_EQ(p.cyPrintable, c.cyPrintable);
    EXPECT_EQ(p.cRasterLines, c.rasterLines) << "fed turned: lines across the sheet's width";
    EXPECT_EQ(p.cRasterWidth, c.rasterWidth);
    EXPECT_EQ(e.gdi.ulHorzRes, c.horzRes);
    EXPECT_EQ(e.gdi.ulVertRes, c.vertRes);
    EXPECT_EQ(p.cxLogical, LONG(c.horzRes));
    EXPECT_EQ(p.nCentreShift, c.centreShift);
    EXPECT_EQ(p.cxNupSheet, c.cxNupSheet);
    EXPECT_EQ(p.cyNupSheet, c.cyNupSheet);
    Disable(e.pdev);
  }
}

}  // namespace
}  // namespace enable_test
