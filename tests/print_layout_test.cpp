// Sheets of several pages printed end to end in the banding mode: N-up
// grids and the duplex booklet, each sheet compared plane by plane with a
// model built from the pages as GDI draws them, scaled, turned and placed
// by hand.
#include <algorithm>
#include <cstring>

#include "print_fixture.h"
#include "render_core/devmode_rewrite.h"
#include "render_core/halftone.h"
#include "road_model.h"

namespace e2e {
namespace {

// A page with a different picture and colour blocks per seed, and a black
// mark in its top left corner that shows how the page was turned.
ModelPage LayoutPage(const DeviceGeometry& g, uint32_t seed) {
  ModelPage page;
  const uint8_t colours[][3] = {{255, 0, 0},   {0, 160, 0},   {0, 0, 255},  {0, 255, 255},
                                {255, 0, 255}, {255, 255, 0}, {90, 90, 90}, {200, 120, 40}};
  page.rects.push_back({20, 790, 80, 40, {0, 0, 0}});
  for (int i = 0; i < 6; ++i) {
    ModelPage::Rect r{60.0 + 70.5 * i, 600.0 - 45.25 * ((i + seed) % 5), 50.25, 70.5, {}};
    std::memcpy(r.rgb, colours[(i + seed) % 8], 3);
    page.rects.push_back(r);
  }
  page.rects.push_back({40.3, 80.7, 500.1, 20.2, {30, 90, 160}});
  page.pictures.push_back(MakePicture(g.cx / 4 + int(seed) * 7, g.cy / 2, g.cx / 3, g.cy / 5, seed));
  return page;
}

// Where a page lies on a sheet: its top left on the raster and the quarter
// turns (counter-clockwise) that bring it there.
struct Placement {
  int page;
  int x, y;
  int turns;
};

struct Sheet {
  std::vector<Placement> pages;
};

DeviceGeometry Query(const std::u16string& printer, const DriverDevmode& dm) {
  DeviceGeometry g;
  EXPECT_TRUE(QueryGeometry(printer, dm, &g));
  return g;
}

// Colour at 600 dpi, no frame lines, on the model's default paper.
void Plain(DriverDevmode& d) {
  d.dm.dmFields |= DM_PRINTQUALITY;
  d.dm.dmPrintQuality = -2;
  d.UDUiQuality = -2;
  d.wPageBorder = 0;
  d.UDdwPageBorder = 0;
}
// The same on A4, which the model feeds along its long edge: the raster is
// as wide as the page is high.
void PlainA4(DriverDevmode& d) {
  Plain(d);
  d.dm.dmFields |= DM_PAPERSIZE;
  d.dm.dmPaperSize = DMPAPER_A4;
}

class PrintLayoutTest : public PrintTest {
 protected:
  // Prints the pages drawn on `drawn` (the page GDI is given) and compares
  // each sheet with the pages scaled to `onSheet` and placed as `sheets`
  // say.
  void PrintAndCompare(const char* name, const DriverDevmode& dm, const std::vector<ModelPage>& pages,
                       const DeviceGeometry& drawn, const DeviceGeometry& onSheet,
                       const std::vector<Sheet>& sheets, jobreader::Job* out = nullptr, DWORD bits = 1,
                       bool jbig = false) {
    std::string error;
    ColorPath color;
    ASSERT_TRUE(color.Load(installed_.driverFolder, {false, bits == 2, false}, &error)) << error;
    std::vector<std::string> paths;
    std::vector<Canvas> scaled;
    for (size_t i = 0; i < pages.size(); ++i) {
      paths.push_back(WritePageFiles(pages[i], drawn, dir_, std::string(name) + std::to_string(i)));
      scaled.push_back(ScaleCanvas(DrawModelPage(pages[i], drawn), onSheet.cx, onSheet.cy));
    }
    SetPrinterDword(u"DrvComp", jbig ? 1 : 0);
    jobreader::Job job = Read(Print(paths, dm));
    if (getenv("E2E_DEBUG")) std::cerr << name << ":\n" << jobreader::Summarize(job);
    ASSERT_EQ(job.pages.size(), sheets.size());
    Screens screens;
    MakeScreens(bits == 2 ? g_htsColor2bpp : g_htsColorDefault, color.tone, &screens);
    for (size_t s = 0; s < sheets.size(); ++s) {
      EXPECT_EQ(job.pages[s].jbig, jbig) << "sheet " << s + 1;
      const jobreader::Plane& k = job.pages[s].planes[3];
      ASSERT_TRUE(k.present);
      Canvas all = BlankCanvas(int(k.width), int(k.lines));
      for (const Placement& p : sheets[s].pages)
        PasteCanvas(TurnCanvas(scaled[p.page], p.turns), p.x, p.y, &all);
      ModelPlanes model;
      ASSERT_EQ(k.bitsPerPixel, bits);
      ASSERT_NE(
          HalftoneCanvas(color, all, screens, false, bits, k.width, k.lines, 0, 0, 1, &model) & COLORCONV_OK,
          0u);
      for (int p = 0; p < 4; ++p) {
        std::string first;
        EXPECT_EQ(CountDifferences(job.pages[s].planes[p], model, p, &first), 0u)
            << "sheet " << s + 1 << " plane "
            << "CMYK"[p] << " first at " << first;
      }
    }
    if (out) *out = std::move(job);
  }
};

// Four pages a sheet with the driver scaling (the default): GDI draws each
// page at its natural size and the driver scales it into its cell, left to
// right, top to bottom; three pages leave the fourth cell paper.
TEST_F(PrintLayoutTest, FourUpPagesAreScaledIntoTheirCells) {
  DriverDevmode whole = BandingDevmode();
  Plain(whole);
  DriverDevmode dm = whole;
  dm.UDmultipage = 2;  // 2 x 2
  ASSERT_NE(dm.wDetailFlags & DETAIL_DRIVER_SCALING, 0);
  const DeviceGeometry sheet = Query(kPrinterName, whole);
  const DeviceGeometry drawn = Query(kPrinterName, dm);
  DriverDevmode byGdi = dm;
  byGdi.wDetailFlags &= WORD(~DETAIL_DRIVER_SCALING);
  const DeviceGeometry cell = Query(kPrinterName, byGdi);
  // GDI draws the whole page; a cell is a quarter of the sheet.
  ASSERT_EQ(drawn.cx, sheet.cx);
  ASSERT_EQ(drawn.cy, sheet.cy);
  ASSERT_EQ(cell.cx, sheet.cx / 2);
  ASSERT_EQ(cell.cy, sheet.cy / 2);

  std::vector<ModelPage> pages;
  for (uint32_t i = 0; i < 3; ++i) pages.push_back(LayoutPage(drawn, 41 + i));
  const int w = cell.cx, h = cell.cy;
  PrintAndCompare("fourUp", dm, pages, drawn, cell, {{{{0, 0, 0, 0}, {1, w, 0, 0}, {2, 0, h, 0}}}});

  // Two bits a pixel: the scaled band converted in pieces, each 2-bit line
  // split into its low and high lines on the sheet.
  DriverDevmode twoBit = dm;
  twoBit.dm.dmPrintQuality = -4;
  twoBit.UDUiQuality = -4;
  PrintAndCompare("fourUpTwoBit", twoBit, {pages[0], pages[1]}, drawn, cell, {{{{0, 0, 0, 0}, {1, w, 0, 0}}}},
                  nullptr, 2);
}

// Two pages a sheet (2 x 1) of a portrait job with driver scaling, on A4
// fed along its long edge (a raster as wide as the page is high): the grid
// turns the page and the turned feed turns it back, so each page stands
// upright in its half, scaled to the size GDI would otherwise be given
// (its aspect kept), at the top of the sheet; order code 1 in its swap case
// under a turned feed keeps code 1, left to right.
TEST_F(PrintLayoutTest, TwoUpPagesAreScaledIntoTheirHalves) {
  DriverDevmode whole = BandingDevmode();
  PlainA4(whole);
  DriverDevmode dm = whole;
  dm.UDmultipage = 1;  // 2 x 1
  const DeviceGeometry sheet = Query(kPrinterName, whole);
  const DeviceGeometry drawn = Query(kPrinterName, dm);
  DriverDevmode byGdi = dm;
  byGdi.wDetailFlags &= WORD(~DETAIL_DRIVER_SCALING);
  const DeviceGeometry page = Query(kPrinterName, byGdi);
  ASSERT_EQ(drawn.cx, sheet.cx);
  ASSERT_EQ(drawn.cy, sheet.cy);
  // The sheet's short side is the page's height; its width keeps the aspect.
  ASSERT_EQ(page.cy, sheet.cx);
  ASSERT_EQ(page.cx, sheet.cx * sheet.cx / sheet.cy);

  std::vector<ModelPage> pages;
  for (uint32_t i = 0; i < 3; ++i) pages.push_back(LayoutPage(drawn, 51 + i));
  const int half = sheet.cy / 2;
  PrintAndCompare("twoUp", dm, pages, drawn, page, {{{{0, 0, 0, 0}, {1, half, 0, 0}}}, {{{2, 0, 0, 0}}}});
}

// Jobs of several sheets with the driver scaling: every page lands on its
// sheet, full sheets one after another and the partial last sheet at the
// end of the document.
TEST_F(PrintLayoutTest, NupJobsOfSeveralSheetsKeepEveryPage) {
  struct Case {
    const char* name;
    void (*paper)(DriverDevmode&);
    WORD multipage;  // 1: 2 x 1, 2: 2 x 2
    uint32_t pages;
    bool jbig;
  };
  const Case cases[] = {
      {"twoUpFourPages", PlainA4, 1, 4, false},
      {"twoUpFivePagesJbig", PlainA4, 1, 5, true},
      {"fourUpSixPages", Plain, 2, 6, false},
      {"fourUpEightPagesJbig", Plain, 2, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverDevmode whole = BandingDevmode();
    c.paper(whole);
    DriverDevmode dm = whole;
    dm.UDmultipage = c.multipage;
    ASSERT_NE(dm.wDetailFlags & DETAIL_DRIVER_SCALING, 0);
    const DeviceGeometry sheet = Query(kPrinterName, whole);
    const DeviceGeometry drawn = Query(kPrinterName, dm);
    DriverDevmode byGdi = dm;
    byGdi.wDetailFlags &= WORD(~DETAIL_DRIVER_SCALING);
    const DeviceGeometry cell = Query(kPrinterName, byGdi);
    std::vector<ModelPage> pages;
    for (uint32_t i = 0; i < c.pages; ++i) pages.push_back(LayoutPage(drawn, 81 + i));
    // 2 x 1 on the long-fed sheet: halves side by side along the raster;
    // 2 x 2: left to right, top to bottom.
    std::vector<Placement> cells;
    if (c.multipage == 1)
      cells = {{0, 0, 0, 0}, {0, sheet.cy / 2, 0, 0}};
    else
      cells = {{0, 0, 0, 0}, {0, cell.cx, 0, 0}, {0, 0, cell.cy, 0}, {0, cell.cx, cell.cy, 0}};
    std::vector<Sheet> sheets;
    for (uint32_t i = 0; i < c.pages; ++i) {
      if (i % cells.size() == 0) sheets.emplace_back();
      Placement p = cells[i % cells.size()];
      p.page = int(i);
      sheets.back().pages.push_back(p);
    }
    PrintAndCompare(c.name, dm, pages, drawn, cell, sheets, nullptr, 1, c.jbig);
  }
}

// A booklet of four pages, one page a side of each half sheet, on A4 fed
// along its long edge: short-edge duplex with the front and the back told
// apart in every plane code word; the pages scaled to half the sheet and
// centred in their halves by the gutter; the front in order code 1 (page 1
// left), the back in its back code 48 (the sheet's first page right) and
// turned by 180 degrees.
TEST_F(PrintLayoutTest, DuplexBookletSidesAndHalves) {
  DriverDevmode whole = BandingDevmode();
  PlainA4(whole);
  DriverDevmode dm = whole;
  dm.DeviceOption |= 0x0008;  // duplex unit
  dm.UDdwFinishingMode = 1;
  const DeviceGeometry sheet = Query(kPrinterName, whole);
  const DeviceGeometry drawn = Query(kPrinterName, dm);
  DriverDevmode byGdi = dm;
  byGdi.wDetailFlags &= WORD(~DETAIL_DRIVER_SCALING);
  const DeviceGeometry page = Query(kPrinterName, byGdi);
  ASSERT_EQ(drawn.cx, sheet.cx);
  ASSERT_EQ(drawn.cy, sheet.cy);
  ASSERT_EQ(page.cy, sheet.cx);
  ASSERT_EQ(page.cx, sheet.cx * sheet.cx / sheet.cy);

  std::vector<ModelPage> pages;
  for (uint32_t i = 0; i < 4; ++i) pages.push_back(LayoutPage(drawn, 61 + i));
  const int half = sheet.cy / 2;
  const int gutter = (sheet.cy - 2 * page.cx) / 4;
  jobreader::Job job;
  PrintAndCompare(
      "booklet", dm, pages, drawn, page,
      {{{{0, gutter, 0, 0}, {1, half + gutter, 0, 0}}}, {{{2, half + gutter, 0, 2}, {3, gutter, 0, 2}}}},
      &job);
  ASSERT_EQ(job.pages.size(), 2u);
  // Plane code word bytes: the plane's code, 0, the side (1 front, 2 back), 0.
  const uint8_t codes[4] = {0x0D, 0x0D, 0x10, 0x14};
  for (size_t side = 0; side < 2; ++side)
    for (int p = 0; p < 4; ++p) {
      const uint32_t code = job.pages[side].planes[p].header.planeCode;
      EXPECT_EQ(code, codes[p] | uint32_t(side + 1) << 16) << "side " << side + 1 << " plane " << p;
    }
  EXPECT_NE(std::find(job.pjl.begin(), job.pjl.end(), "@PJL SET DUPLEX=ON"), job.pjl.end());
}

// Where page c of a booklet side lands, by the booklet arithmetic of the
// page placement for one page a side of each half sheet, on a feed turned
// along the raster (T), a portrait job (S clear), no landscape turn of the
// page (L clear), no binding margin (sx = sy = 0), no fit to other paper,
// left to right: t is the raster's width along the binding, u its lines;
// v and w the page's extents along and across t. The cells run along t
// (d = rows = 2, cell width t / 2); the gutter o = B / 4 with B = t - 2v;
// the offset a across t is G = (u - 2sx - w) / 2, added on an upright side
// and taken off on a turned one. Order code 1 on the front (col = c), its
// back code 0x300000 on the back (col = d - 1 - c); the back side is turned
// by 180 degrees (short-edge duplex on a turned feed inverts the front's
// turn bits).
Placement BookletPlacement(int page, int c, bool back, int t, int u, int v, int w) {
  const int d = 2;
  const int cellWidth = t / d;
  const int B = t - 2 * v;
  const int o = B / 4;
  const int G = (u - w) / 2;
  const int a = back ? -G : G;
  const int col = back ? d - 1 - c % d : c % d;
  return {page, col * cellWidth + o, a, back ? 2 : 0};
}

// A booklet of six pages: three sides, front, back and the front of a
// second sheet, each page where the booklet arithmetic puts it and turned
// as its side is; raw and JBIG planes alike.
TEST_F(PrintLayoutTest, BookletPagesFollowTheBookletArithmetic) {
  DriverDevmode whole = BandingDevmode();
  PlainA4(whole);
  DriverDevmode dm = whole;
  dm.DeviceOption |= 0x0008;  // duplex unit
  dm.UDdwFinishingMode = 1;
  const DeviceGeometry sheet = Query(kPrinterName, whole);
  const DeviceGeometry drawn = Query(kPrinterName, dm);
  DriverDevmode byGdi = dm;
  byGdi.wDetailFlags &= WORD(~DETAIL_DRIVER_SCALING);
  const DeviceGeometry page = Query(kPrinterName, byGdi);
  // The raster runs along the sheet's long side: t is the page's height as
  // GDI draws the whole sheet, u its width.
  const int t = sheet.cy, u = sheet.cx;
  const int v = page.cx, w = page.cy;
  ASSERT_LE(2 * v, t);
  ASSERT_LE(w, u);

  std::vector<ModelPage> pages;
  for (uint32_t i = 0; i < 6; ++i) pages.push_back(LayoutPage(drawn, 91 + i));
  std::vector<Sheet> sides(3);
  for (int i = 0; i < 6; ++i) {
    const int side = i / 2;
    sides[size_t(side)].pages.push_back(BookletPlacement(i, i % 2, side % 2 == 1, t, u, v, w));
  }
  for (bool jbig : {false, true}) {
    SCOPED_TRACE(jbig ? "jbig" : "raw");
    jobreader::Job job;
    PrintAndCompare(jbig ? "bookletSixJbig" : "bookletSix", dm, pages, drawn, page, sides, &job, 1, jbig);
    ASSERT_EQ(job.pages.size(), 3u);
    for (size_t side = 0; side < 3; ++side) {
      const jobreader::Plane& k = job.pages[side].planes[3];
      EXPECT_EQ(k.width, uint32_t(t)) << "side " << side + 1;
      // The plane code word's third byte: 1 front, 2 back.
      for (int p = 0; p < 4; ++p)
        EXPECT_EQ(job.pages[side].planes[p].header.planeCode >> 16, side % 2 + 1)
            << "side " << side + 1 << " plane " << p;
    }
  }
}

// Without a duplex unit named in the DEVMODE a booklet is still short-edge
// duplex: its sides are told apart all the same.
TEST_F(PrintLayoutTest, BookletSidesWithoutDuplexInTheDevmode) {
  DriverDevmode dm = BandingDevmode();
  PlainA4(dm);
  dm.UDdwFinishingMode = 1;
  const DeviceGeometry drawn = Query(kPrinterName, dm);
  std::vector<std::string> paths;
  for (uint32_t i = 0; i < 3; ++i)
    paths.push_back(
        WritePageFiles(LayoutPage(drawn, 71 + i), drawn, dir_, "bookletNoUnit" + std::to_string(i)));
  SetPrinterDword(u"DrvComp", 1);
  const jobreader::Job job = Read(Print(paths, dm));
  ASSERT_EQ(job.pages.size(), 2u);
  for (size_t side = 0; side < 2; ++side)
    EXPECT_EQ(job.pages[side].planes[0].header.planeCode >> 16, side + 1) << "side " << side + 1;
}

}  // namespace
}  // namespace e2e
