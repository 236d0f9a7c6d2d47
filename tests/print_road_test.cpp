// Pages printed end to end in the banding mode, read back from the job and
// compared plane by plane with an independent model of the same page.
#include <cstring>
#include <fstream>
#include <functional>

#include "platform/internal/host.h"
#include "print_fixture.h"
#include "render_core/halftone.h"
#include "road_model.h"

namespace e2e {
namespace {

// A page with something in every colour family, edges on and off band
// boundaries, and two photo-like pictures.
ModelPage TestPage(const DeviceGeometry& g, uint32_t seed) {
  ModelPage page;
  const uint8_t colours[][3] = {{0, 0, 0},      {255, 0, 0},   {0, 255, 0},     {0, 0, 255},
                                {0, 255, 255},  {255, 0, 255}, {255, 255, 0},   {128, 128, 128},
                                {200, 120, 40}, {30, 90, 160}, {240, 240, 240}, {64, 64, 64}};
  for (int i = 0; i < 12; ++i) {
    ModelPage::Rect r{40.0 + 45.5 * i, 700.0 - 13.25 * i, 60.25, 90.5, {}};
    std::memcpy(r.rgb, colours[i], 3);
    page.rects.push_back(r);
  }
  page.rects.push_back({72.3, 60.7, 450.1, 14.2, {90, 10, 200}});
  page.pictures.push_back(MakePicture(g.dpiX / 2 + 3, g.cy / 3, g.dpiX, g.dpiY * 3 / 4, seed));
  page.pictures.push_back(MakePicture(g.cx / 2 + 1, g.cy / 2 - 5, g.dpiX * 2 / 3, g.dpiY, seed + 1));
  return page;
}

struct Scenario {
  const char* name;
  std::function<void(DriverDevmode&)> setup;
  bool jbig;
  bool mono;
  DWORD bits;       // bits a pixel of the output
  DWORD lineScale;  // output lines a page row
  const HalftoneSet* screens;
};

class PrintRoadTest : public PrintTest {
 protected:
  // Prints the pages on the DEVMODE and checks every page's planes against
  // the model, exactly.
  using Decorate = std::function<void(const ColorPath&, Screens&, ModelPlanes*)>;
  void PrintAndCompare(const Scenario& s, const std::vector<ModelPage>& pages, const DeviceGeometry& g,
                       const Decorate& decorate = nullptr) {
    std::string error;
    ColorPath color;
    ASSERT_TRUE(color.Load(installed_.driverFolder, {s.lineScale == 2, s.bits == 2, s.mono}, &error)) << error;
    Screens screens;
    MakeScreens(*s.screens, s.mono ? nullptr : color.tone, &screens);
    std::vector<std::string> paths;
    for (size_t i = 0; i < pages.size(); ++i)
      paths.push_back(WritePageFiles(pages[i], g, dir_, std::string(s.name) + std::to_string(i)));
    DriverDevmode dm = BandingDevmode();
    s.setup(dm);
    SetPrinterDword(u"DrvComp", s.jbig ? 1 : 0);
    jobreader::Job job = Read(Print(paths, dm));
    ASSERT_EQ(job.pages.size(), pages.size());
    if (getenv("E2E_DEBUG"))
      std::cerr << s.name << ": device " << g.cx << " x " << g.cy << " at " << g.dpiX << " x " << g.dpiY
                << ", offset " << g.offX << ", " << g.offY << "\n"
                << jobreader::Summarize(job);
    for (size_t i = 0; i < pages.size(); ++i) {
      const jobreader::Page& printed = job.pages[i];
      EXPECT_EQ(printed.jbig, s.jbig);
      ASSERT_EQ(printed.planeCount, s.mono ? 1u : 4u);
      const jobreader::Plane& k = printed.planes[3];
      ASSERT_TRUE(k.present);
      EXPECT_EQ(k.bitsPerPixel, s.bits);
      ModelPlanes model;
      const Canvas canvas = DrawModelPage(pages[i], g);
      const DWORD r =
          HalftoneCanvas(color, canvas, screens, s.mono, s.bits, k.width, k.lines, 0, 0, s.lineScale, &model);
      ASSERT_NE(r & COLORCONV_OK, 0u);
      if (decorate) decorate(color, screens, &model);
      for (int p = s.mono ? 3 : 0; p < 4; ++p) {
        std::string first;
        EXPECT_EQ(CountDifferences(printed.planes[p], model, p, &first), 0u)
            << "page " << i + 1 << " plane "
            << "CMYK"[p] << " first at " << first;
      }
    }
  }
};

// Print quality by index: -4 two bits a pixel, -3 the fine mode.
std::function<void(DriverDevmode&)> Quality(SHORT q) {
  return [q](DriverDevmode& d) {
    d.dm.dmFields |= DM_PRINTQUALITY;
    d.dm.dmPrintQuality = q;
    d.UDUiQuality = q;
  };
}

// Mono: the job's colour setting says monochrome.
void Mono(DriverDevmode& d) {
  d.dm.dmFields |= DM_COLOR;
  d.dm.dmColor = DMCOLOR_MONOCHROME;
  d.wColorMode = 0;
}
std::function<void(DriverDevmode&)> MonoQuality(SHORT q) {
  return [q](DriverDevmode& d) {
    Quality(q)(d);
    Mono(d);
  };
}

const Scenario kScenarios[] = {
    {"colour", Quality(-2), false, false, 1, 1, &g_htsColorDefault},
    {"colourJbig", Quality(-2), true, false, 1, 1, &g_htsColorDefault},
    {"mono", MonoQuality(-2), false, true, 1, 1, &g_htsMonoDefault},
    {"monoJbig", MonoQuality(-2), true, true, 1, 1, &g_htsMonoDefault},
    {"fine", Quality(-3), false, false, 1, 2, &g_htsColorFine},
    {"fineJbig", Quality(-3), true, false, 1, 2, &g_htsColorFine},
    {"twoBit", Quality(-4), false, false, 2, 1, &g_htsColor2bpp},
    {"twoBitJbig", Quality(-4), true, false, 2, 1, &g_htsColor2bpp},
    {"twoBitMono", MonoQuality(-4), false, true, 2, 1, &g_htsMono2bpp},
};

TEST_F(PrintRoadTest, PagesMatchTheModelExactly) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    DriverDevmode dm = BandingDevmode();
    s.setup(dm);
    DeviceGeometry g;
    ASSERT_TRUE(QueryGeometry(kPrinterName, dm, &g));
    PrintAndCompare(s, {TestPage(g, 7)}, g);
  }
}

// The override file is laid on every page at the sheet's top left, its dots
// on the same screens as the page's, two-bit output too.
TEST_F(PrintRoadTest, OverlayFileIsLaidOnEveryPage) {
  const ModelPage::Picture logo = MakePicture(0, 0, 301, 203, 11);
  const std::vector<uint8_t> bmp = BmpFile(logo);
  std::string host;
  ASSERT_TRUE(plat::MapPath(u"C:\\_OVERLAY.BMP", host));
  std::ofstream(host, std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
  BITMAPINFOHEADER header;
  std::memcpy(&header, bmp.data() + 14, sizeof header);
  const BITMAPINFOHEADER* bih = &header;
  const Scenario overlaid[] = {
      {"overlay", Quality(-2), false, false, 1, 1, &g_htsColorDefault},
      {"overlayJbig", Quality(-2), true, false, 1, 1, &g_htsColorDefault},
      {"overlayMono", MonoQuality(-2), false, true, 1, 1, &g_htsMonoDefault},
      {"overlayTwoBit", Quality(-4), false, false, 2, 1, &g_htsColor2bpp},
  };
  for (const Scenario& s : overlaid) {
    SCOPED_TRACE(s.name);
    DriverDevmode dm = BandingDevmode();
    s.setup(dm);
    DeviceGeometry g;
    ASSERT_TRUE(QueryGeometry(kPrinterName, dm, &g));
    PrintAndCompare(s, {TestPage(g, 21), TestPage(g, 22)}, g,
                    [&](const ColorPath& color, Screens& screens, ModelPlanes* planes) {
                      OverlayDib(color, bih, bmp.data() + 54, 0, 0, screens, s.mono, planes);
                    });
  }
}

// Four pages a sheet: three pages fill the first three cells (left to
// right, top to bottom) at the size GDI gives a cell; the fourth cell stays
// paper. The screens are anchored at the sheet's top left.
TEST_F(PrintRoadTest, FourUpSheetMatchesTheModel) {
  DriverDevmode dm = BandingDevmode();
  Quality(-2)(dm);
  dm.UDmultipage = 2;  // 2 x 2
  dm.wPageBorder = 0;  // no frame lines
  dm.UDdwPageBorder = 0;
  dm.wDetailFlags &= WORD(~1u);  // GDI draws each page at its cell's size
  DeviceGeometry g;
  ASSERT_TRUE(QueryGeometry(kPrinterName, dm, &g));
  DriverDevmode whole = BandingDevmode();
  Quality(-2)(whole);
  DeviceGeometry sheet;
  ASSERT_TRUE(QueryGeometry(kPrinterName, whole, &sheet));
  ASSERT_EQ(g.cx, sheet.cx / 2);
  ASSERT_EQ(g.cy, sheet.cy / 2);

  std::string error;
  ColorPath color;
  ASSERT_TRUE(color.Load(installed_.driverFolder, JobColor{}, &error)) << error;
  std::vector<ModelPage> pages;
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(TestPage(g, 31 + i));
    paths.push_back(WritePageFiles(pages.back(), g, dir_, "fourUp" + std::to_string(i)));
  }
  SetPrinterDword(u"DrvComp", 0);
  jobreader::Job job = Read(Print(paths, dm));
  ASSERT_EQ(job.pages.size(), 1u);
  const jobreader::Plane& k = job.pages[0].planes[3];
  ASSERT_TRUE(k.present);

  Canvas all;
  all.cx = int(k.width), all.cy = int(k.lines);
  all.stride = (size_t(all.cx) * 3 + 3) & ~size_t(3);
  all.bgr.assign(all.stride * all.cy, 0xFF);
  for (int i = 0; i < 3; ++i) {
    const Canvas page = DrawModelPage(pages[i], g);
    const int x0 = (i % 2) * (sheet.cx / 2), y0 = (i / 2) * (sheet.cy / 2);
    for (int y = 0; y < page.cy; ++y)
      std::memcpy(&all.bgr[size_t(y0 + y) * all.stride + size_t(x0) * 3], &page.bgr[size_t(y) * page.stride],
                  size_t(page.cx) * 3);
  }
  Screens screens;
  MakeScreens(g_htsColorDefault, color.tone, &screens);
  ModelPlanes model;
  ASSERT_NE(HalftoneCanvas(color, all, screens, false, 1, k.width, k.lines, 0, 0, 1, &model) & COLORCONV_OK,
            0u);
  for (int p = 0; p < 4; ++p) {
    std::string first;
    EXPECT_EQ(CountDifferences(job.pages[0].planes[p], model, p, &first), 0u)
        << "plane "
        << "CMYK"[p] << " first at " << first;
  }
}

}  // namespace
}  // namespace e2e
