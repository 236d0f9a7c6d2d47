// Pages printed end to end in the plane mode (the engine draws every
// primitive into the page planes, written whole at the page's end), read
// back from the job and compared plane by plane with the model.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>

#include "platform/internal/host.h"
#include "print_fixture.h"
#include "print_setup/print_setup.h"
#include "render_core/halftone.h"
#include "render_core/plane_geometry.h"
#include "road_model.h"

namespace e2e {
namespace {

// Flat rectangles in colour families, edges on odd pixels, and one picture.
ModelPage FlatPage(const DeviceGeometry& g, uint32_t seed, bool picture) {
  ModelPage page;
  const uint8_t colours[][3] = {{255, 0, 0},   {0, 255, 0},    {0, 0, 255},     {0, 255, 255},
                                {255, 0, 255}, {255, 255, 0},  {128, 128, 128}, {200, 120, 40},
                                {30, 90, 160}, {240, 240, 240}};
  for (int i = 0; i < 10; ++i) {
    ModelPage::Rect r{40.0 + 45.5 * i, 700.0 - 13.25 * i, 60.25, 90.5, {}};
    std::memcpy(r.rgb, colours[i], 3);
    page.rects.push_back(r);
  }
  if (picture) page.pictures.push_back(MakePicture(g.dpiX / 2 + 3, g.cy / 3, g.dpiX, g.dpiY / 2, seed));
  return page;
}

// Only grey and black-free colours that print in K alone or not at all.
ModelPage GreyPage() {
  ModelPage page;
  page.rects.push_back({72.3, 600.7, 200.1, 40.2, {128, 128, 128}});
  page.rects.push_back({300.0, 500.0, 100.0, 100.0, {64, 64, 64}});
  return page;
}

ModelPage BlankPage() {
  return ModelPage{};
}

struct Region {
  RECTL box;    // device pixels, shrunk by a pixel for the rounding of edges
  RECTL outer;  // grown by a pixel
  bool picture;
};

std::vector<Region> Regions(const ModelPage& page, const DeviceGeometry& g) {
  std::vector<Region> out;
  auto x = [&](double v) { return LONG(std::lround(v * g.dpiX / 72.0)) - g.offX; };
  auto y = [&](double v) { return LONG(std::lround((page.heightPt - v) * g.dpiY / 72.0)) - g.offY; };
  for (const ModelPage::Rect& r : page.rects) {
    const RECTL b{x(r.x), y(r.y + r.h), x(r.x + r.w), y(r.y)};
    out.push_back({{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1},
                   {b.left - 1, b.top - 1, b.right + 1, b.bottom + 1},
                   false});
  }
  for (const ModelPage::Picture& p : page.pictures)
    out.push_back({{p.x + 1, p.y + 1, p.x + p.w - 1, p.y + p.h - 1},
                   {p.x - 1, p.y - 1, p.x + p.w + 1, p.y + p.h + 1},
                   true});
  return out;
}

unsigned ModelLevel(const ModelPlanes& m, int plane, LONG x, LONG y) {
  if (m.plane[plane].empty() || x < 0 || y < 0 || DWORD(x) >= m.cx || DWORD(y) >= m.lines) return 0;
  const uint8_t* row = m.plane[plane].data() + size_t(y) * m.stride;
  if (m.bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
  return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
}

// Black-and-white jobs dither flat fills at the ink level 255 minus the
// colour's luminance (77 R + 151 G + 28 B) / 256, through screens without a
// tone table: the mean ink over a box is about the mean level.
double MonoFillLevel(const Canvas& page, const RECTL& box) {
  double sum = 0, n = 0;
  for (LONG y = std::max<LONG>(box.top, 0); y < std::min<LONG>(box.bottom, page.cy); ++y)
    for (LONG x = std::max<LONG>(box.left, 0); x < std::min<LONG>(box.right, page.cx); ++x, ++n) {
      const uint8_t* bgr = &page.bgr[size_t(y) * page.stride + size_t(x) * 3];
      sum += 255 - ((77 * bgr[2] + 151 * bgr[1] + 28 * bgr[0]) >> 8);
    }
  return n == 0 ? 0 : sum / (n * 255);
}

// Two bits a pixel: the K tile at that ink level holds, at each sheet pixel,
// the black screen's level-table entry for the level and the pixel's cell
// (the screen repeated from the sheet's top left); the mean of those levels
// over the box, full ink 1.
double MonoFillLevel2bpp(const Canvas& page, const HalftoneScreen& k, const RECTL& box) {
  double sum = 0, n = 0;
  for (LONG y = std::max<LONG>(box.top, 0); y < std::min<LONG>(box.bottom, page.cy); ++y)
    for (LONG x = std::max<LONG>(box.left, 0); x < std::min<LONG>(box.right, page.cx); ++x, ++n) {
      const uint8_t* bgr = &page.bgr[size_t(y) * page.stride + size_t(x) * 3];
      const unsigned v = 255 - ((77 * bgr[2] + 151 * bgr[1] + 28 * bgr[0]) >> 8);
      const unsigned cell = k.pMatrix[size_t(y % LONG(k.cy)) * k.cbStride + size_t(x % LONG(k.cx))];
      sum += k.pLevelTable[size_t(v) * k.nLevels + cell];
    }
  return n == 0 ? 0 : sum / (n * 3);
}

// Mean ink level (0..1) of a plane over a box.
template <typename P>
double Coverage(const P& plane, int p, const RECTL& box) {
  double sum = 0, n = 0, top = 1;
  for (LONG y = box.top; y < box.bottom; ++y)
    for (LONG x = box.left; x < box.right; ++x, ++n) {
      unsigned v;
      if constexpr (std::is_same_v<P, ModelPlanes>) {
        v = ModelLevel(plane, p, x, y);
        top = plane.bits == 1 ? 1 : 3;
      } else {
        v = Level(plane, uint32_t(x), uint32_t(y));
        top = plane.bitsPerPixel == 1 ? 1 : 3;
      }
      sum += v;
    }
  return n == 0 ? 0 : sum / (n * top);
}

size_t InkOutside(const jobreader::Plane& plane, const std::vector<Region>& drawn) {
  size_t n = 0;
  for (uint32_t y = 0; y < plane.lines; ++y)
    for (uint32_t x = 0; x < plane.width; ++x) {
      if (Level(plane, x, y) == 0) continue;
      bool inside = false;
      for (const Region& r : drawn)
        inside = inside || (LONG(x) >= r.outer.left && LONG(x) < r.outer.right && LONG(y) >= r.outer.top &&
                            LONG(y) < r.outer.bottom);
      n += !inside;
    }
  return n;
}

void Quality(DriverDevmode& d, SHORT q) {
  d.dm.dmFields |= DM_PRINTQUALITY;
  d.dm.dmPrintQuality = q;
  d.UDUiQuality = q;
}
void Mono(DriverDevmode& d) {
  d.dm.dmFields |= DM_COLOR;
  d.dm.dmColor = DMCOLOR_MONOCHROME;
  d.wColorMode = 0;
}

struct Scenario {
  const char* name;
  SHORT quality;  // -2 one bit, -4 two bits a pixel
  bool mono;
  bool jbig;
  DWORD bits;
  const HalftoneSet* screens;
};

class PrintPlaneTest : public PrintTest {
 protected:
  // The printer's default DEVMODE with the engine drawing into the page
  // planes.
  DriverDevmode PlaneDevmode(const Scenario& s) {
    DriverDevmode dm = BandingDevmode();
    dm.wColorFlags &= WORD(~COLORFLAG_MULTI_COLOR_ROP);
    Quality(dm, s.quality);
    if (s.mono) Mono(dm);
    return dm;
  }

  // Prints the pages and checks each printed page against the model.
  void PrintAndCompare(const Scenario& s, const DriverDevmode& dm, const std::vector<ModelPage>& pages,
                       const DeviceGeometry& g, jobreader::Job* out = nullptr) {
    // Pictures go through the bands' transform, flat fills through the
    // brushes'.
    std::string error;
    ColorPath color, brushColor;
    ASSERT_TRUE(color.Load(installed_.driverFolder, {false, s.bits == 2, s.mono}, &error)) << error;
    ASSERT_TRUE(brushColor.Load(installed_.driverFolder, {false, s.bits == 2, s.mono, true}, &error))
        << error;
    Screens screens, brushScreens;
    MakeScreens(*s.screens, s.mono ? nullptr : color.tone, &screens);
    MakeScreens(*s.screens, s.mono ? nullptr : brushColor.tone, &brushScreens);
    std::vector<std::string> paths;
    for (size_t i = 0; i < pages.size(); ++i)
      paths.push_back(WritePageFiles(pages[i], g, dir_, std::string(s.name) + std::to_string(i)));
    SetPrinterDword(u"DrvComp", s.jbig ? 1 : 0);
    jobreader::Job job = Read(Print(paths, dm));
    if (getenv("E2E_DEBUG")) std::cerr << s.name << ":\n" << jobreader::Summarize(job);
    ASSERT_EQ(job.pages.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
      const jobreader::Page& printed = job.pages[i];
      EXPECT_EQ(printed.jbig, s.jbig);
      const jobreader::Plane& k = printed.planes[3];
      ASSERT_TRUE(k.present);
      EXPECT_EQ(k.bitsPerPixel, s.bits);
      const Canvas canvas = DrawModelPage(pages[i], g);
      ModelPlanes pictureModel, fillModel;
      ASSERT_NE(
          HalftoneCanvas(color, canvas, screens, s.mono, s.bits, k.width, k.lines, 0, 0, 1, &pictureModel) &
              COLORCONV_OK,
          0u);
      ASSERT_NE(HalftoneCanvas(brushColor, canvas, brushScreens, s.mono, s.bits, k.width, k.lines, 0, 0, 1,
                               &fillModel) &
                    COLORCONV_OK,
                0u);
      // A page without cyan, magenta or yellow ink is written as one plane.
      std::vector<Region> drawn = Regions(pages[i], g);
      bool cmy = false;
      for (const Region& r : drawn)
        for (int p = 0; p < 3 && !s.mono; ++p)
          cmy = cmy || Coverage(r.picture ? pictureModel : fillModel, p, r.outer) > 0;
      EXPECT_EQ(printed.planeCount, cmy ? 4u : 1u) << "page " << i + 1;
      // Fills are dithered through the driver's own brushes and pictures
      // through the colour module, phased per drawing: each drawing's planes
      // carry ink exactly where the model's do, in about the same amount;
      // paper stays paper.
      for (const Region& r : drawn)
        for (int p = cmy ? 0 : 3; p < 4; ++p) {
          const ModelPlanes& model = r.picture ? pictureModel : fillModel;
          double want = Coverage(model, p, r.box);
          if (s.mono && !r.picture)
            want = s.bits == 2 ? MonoFillLevel2bpp(canvas, s.screens->screen[3], r.box)
                               : MonoFillLevel(canvas, r.box);
          const double got = Coverage(printed.planes[p], p, r.box);
          SCOPED_TRACE(testing::Message() << "page " << i + 1 << " plane "
                                          << "CMYK"[p] << " drawing at " << r.box.left << ", " << r.box.top);
          if (want == 0) {
            EXPECT_EQ(got, 0.0);
          }
          if (want > 0.05) {
            EXPECT_GT(got, 0.0);
          }
          EXPECT_NEAR(got, want, r.picture ? 0.03 : 0.08);
        }
      for (int p = cmy ? 0 : 3; p < 4; ++p)
        EXPECT_EQ(InkOutside(printed.planes[p], drawn), 0u) << "page " << i + 1 << " plane "
                                                            << "CMYK"[p];
    }
    if (out) *out = std::move(job);
  }
};

const Scenario kScenarios[] = {
    {"colour", -2, false, false, 1, &g_htsColorDefault},
    {"colourJbig", -2, false, true, 1, &g_htsColorDefault},
    {"mono", -2, true, false, 1, &g_htsMonoDefault},
};

const Scenario kTwoBitScenarios[] = {
    {"twoBit", -4, false, false, 2, &g_htsColor2bpp},
    {"twoBitJbig", -4, false, true, 2, &g_htsColor2bpp},
    {"twoBitMono", -4, true, false, 2, &g_htsMono2bpp},
};

TEST_F(PrintPlaneTest, PagesCarryTheModelsInk) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    const DriverDevmode dm = PlaneDevmode(s);
    DeviceGeometry g;
    ASSERT_TRUE(QueryGeometry(kPrinterName, dm, &g));
    PrintAndCompare(s, dm, {FlatPage(g, 5, true), GreyPage()}, g);
  }
}

TEST_F(PrintPlaneTest, TwoBitPagesCarryTheModelsInk) {
  for (const Scenario& s : kTwoBitScenarios) {
    SCOPED_TRACE(s.name);
    const DriverDevmode dm = PlaneDevmode(s);
    DeviceGeometry g;
    ASSERT_TRUE(QueryGeometry(kPrinterName, dm, &g));
    PrintAndCompare(s, dm, {FlatPage(g, 5, true), GreyPage()}, g);
  }
}

// A black-and-white picture ANDed onto a colour page (SRCAND) prints as
// composite black: its black pixels carry the same ink in all four planes
// (the black conversion plane, ORed with cyan, magenta and yellow under the
// black-finish setting, is copied into them). Before the page is written,
// composite black keeps black toner alone except in single dots and the
// first dot of pairs, where the line below is not composite black too.
// Bars one, two, three, four and forty dots wide, a line one dot high
// below them and a lone dot; the picture lies at an odd position. It comes
// as a 24-bit picture and as a one-bit bitmap whose 0 bits take the text
// colour (black) and 1 bits the background colour (white).
constexpr int kThinW = 160, kThinH = 48;
constexpr LONG kThinX = 301, kThinY = 403;
using ThinPicture = std::vector<std::vector<bool>>;  // [y][x]: black

bool DrawThin24(HDC hdc, const ThinPicture& black) {
  const int stride = kThinW * 3;
  std::vector<BYTE> bits(size_t(stride) * kThinH, 0xFF);
  for (int y = 0; y < kThinH; ++y)
    for (int x = 0; x < kThinW; ++x)
      if (black[y][x]) std::memset(&bits[size_t(y) * stride + size_t(x) * 3], 0, 3);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = kThinW;
  bmi.bmiHeader.biHeight = -kThinH;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  return StretchDIBits(hdc, kThinX, kThinY, kThinW, kThinH, 0, 0, kThinW, kThinH, bits.data(), &bmi,
                       DIB_RGB_COLORS, SRCAND) == kThinH;
}

bool DrawThin1(HDC hdc, const ThinPicture& black) {
  const int stride = (kThinW + 15) / 16 * 2;
  std::vector<BYTE> bits(size_t(stride) * kThinH, 0xFF);
  for (int y = 0; y < kThinH; ++y)
    for (int x = 0; x < kThinW; ++x)
      if (black[y][x]) bits[size_t(y) * stride + size_t(x / 8)] &= BYTE(~(0x80 >> (x % 8)));
  HBITMAP bm = CreateBitmap(kThinW, kThinH, 1, 1, bits.data());
  HDC mem = CreateCompatibleDC(hdc);
  SelectObject(mem, bm);
  SetTextColor(hdc, RGB(0, 0, 0));
  SetBkColor(hdc, RGB(255, 255, 255));
  const bool ok = BitBlt(hdc, kThinX, kThinY, kThinW, kThinH, mem, 0, 0, SRCAND) != FALSE;
  DeleteDC(mem);
  DeleteObject(bm);
  return ok;
}

TEST_F(PrintPlaneTest, CompositeBlackIsThinned) {
  const Scenario s{"thin", -2, false, false, 1, &g_htsColorDefault};
  DriverDevmode dm = PlaneDevmode(s);
  dm.wColorFlags |= WORD(0x0002);    // black finish: the black plane takes C, M and Y
  dm.wColorFlags &= WORD(~0x0020u);  // without the matte black
  SetPrinterDword(u"DrvComp", 0);

  ThinPicture black(kThinH, std::vector<bool>(kThinW, false));
  const int bars[][2] = {{5, 1}, {13, 2}, {22, 3}, {32, 4}, {45, 40}};  // left, width
  for (const auto& b : bars)
    for (int y = 2; y < 30; ++y)
      for (int x = b[0]; x < b[0] + b[1]; ++x) black[y][x] = true;
  for (int x = 3; x < 150; ++x) black[34][x] = true;
  black[40][120] = true;

  const struct {
    const char* name;
    bool (*draw)(HDC, const ThinPicture&);
  } sources[] = {{"24-bit picture", DrawThin24}, {"one-bit bitmap", DrawThin1}};
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &dm.dm);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"thin", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    ASSERT_GT(StartPage(hdc), 0);
    EXPECT_TRUE(source.draw(hdc, black));
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    DWORD id = 0;
    std::u16string spool;
    ASSERT_TRUE(print_setup::NewestJob(kPrinterName, &nextJob_, &id, &spool));
    std::string host, error;
    ASSERT_TRUE(plat::MapPath(spool, host));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(jobreader::ReadFileBytes(host, bytes, error)) << error;
    jobreader::Job job = Read(bytes);
    ASSERT_EQ(job.pages.size(), 1u);
    const jobreader::Page& page = job.pages[0];
    ASSERT_EQ(page.planeCount, 4u);
    const jobreader::Plane& k = page.planes[3];
    ASSERT_TRUE(k.present);
    ASSERT_EQ(k.bitsPerPixel, 1u);
    ASSERT_EQ(k.bits.size(), size_t(k.lines) * k.stride);

    // Black takes full ink: K holds exactly the bitmap's black pixels.
    size_t wrong = 0;
    for (uint32_t y = 0; y < k.lines; ++y)
      for (uint32_t x = 0; x < k.width; ++x) {
        const LONG bx = LONG(x) - kThinX, by = LONG(y) - kThinY;
        const bool want = bx >= 0 && by >= 0 && bx < kThinW && by < kThinH && black[by][bx];
        if ((Level(k, x, y) != 0) != want && wrong++ == 0)
          ADD_FAILURE() << "K differs first at " << x << ", " << y;
      }
    EXPECT_EQ(wrong, 0u);

    // All four planes held K before the thinning.
    std::vector<uint8_t> cmy[3] = {k.bits, k.bits, k.bits};
    ThinCompositeBlack(cmy[0].data(), cmy[1].data(), cmy[2].data(), k.bits.data(), k.bits.size(), k.stride);
    size_t kept = 0, inked = 0;
    for (uint8_t b : cmy[0]) kept += b != 0;
    for (uint8_t b : k.bits) inked += b != 0;
    EXPECT_LT(kept, inked);
    for (int p = 0; p < 3; ++p) {
      ASSERT_EQ(page.planes[p].bits.size(), cmy[p].size()) << "CMY"[p];
      size_t diff = 0, first = 0;
      for (size_t i = 0; i < cmy[p].size(); ++i)
        if (page.planes[p].bits[i] != cmy[p][i] && diff++ == 0) first = i;
      EXPECT_EQ(diff, 0u) << "plane "
                          << "CMY"[p] << " first at line " << first / k.stride << " byte "
                          << first % k.stride;
    }
    // The lone dot and the last row of the one-dot bar keep all four colours;
    // the rows above it (composite black below them) and the wide bar's
    // inside keep black alone.
    EXPECT_NE(Level(page.planes[0], kThinX + 120, kThinY + 40), 0u);
    EXPECT_NE(Level(page.planes[0], kThinX + 5, kThinY + 29), 0u);
    EXPECT_EQ(Level(page.planes[0], kThinX + 5, kThinY + 10), 0u);
    EXPECT_EQ(Level(page.planes[0], kThinX + 60, kThinY + 10), 0u);
  }
}

// Four pages a sheet with the blank-sheet skip: a sheet whose pages drew
// nothing writes nothing at all, the sheet with a page on it prints with
// the page in its first cell.
TEST_F(PrintPlaneTest, BlankSheetsOfFourUpAreSkipped) {
  const Scenario s{"nup", -2, false, false, 1, &g_htsColorDefault};
  DriverDevmode dm = PlaneDevmode(s);
  dm.UDmultipage = 2;  // 2 x 2
  dm.wPageBorder = 0;
  dm.UDdwPageBorder = 0;
  dm.wDetailFlags &= WORD(~1u);  // GDI draws each page at its cell's size
  dm.UDBlankPaper_Skip = 1;
  DeviceGeometry g;
  ASSERT_TRUE(QueryGeometry(kPrinterName, dm, &g));
  SetPrinterDword(u"DrvComp", 0);

  std::vector<std::string> blanks;
  for (int i = 0; i < 4; ++i)
    blanks.push_back(WritePageFiles(BlankPage(), g, dir_, "blank" + std::to_string(i)));

  const ModelPage page = FlatPage(g, 9, false);
  std::vector<std::string> paths = blanks;  // sheet 1: blank
  paths.push_back(WritePageFiles(page, g, dir_, "nupPage"));
  for (int i = 0; i < 3; ++i) paths.push_back(blanks[i]);  // sheet 2: the page in cell 1
  for (int i = 0; i < 2; ++i) paths.push_back(blanks[i]);  // sheet 3, partly filled, blank
  jobreader::Job job = Read(Print(paths, dm));
  ASSERT_EQ(job.pages.size(), 1u);
  const jobreader::Plane& k = job.pages[0].planes[3];
  ASSERT_TRUE(k.present);
  std::string error;
  ColorPath color;  // the page has flat fills only: the brushes' transform
  ASSERT_TRUE(color.Load(installed_.driverFolder, {false, false, false, true}, &error)) << error;
  Canvas sheet = BlankCanvas(int(k.width), int(k.lines));
  PasteCanvas(DrawModelPage(page, g), 0, 0, &sheet);
  Screens screens;
  MakeScreens(g_htsColorDefault, color.tone, &screens);
  ModelPlanes model;
  ASSERT_NE(HalftoneCanvas(color, sheet, screens, false, 1, k.width, k.lines, 0, 0, 1, &model) & COLORCONV_OK,
            0u);
  ASSERT_EQ(job.pages[0].planeCount, 4u);
  const std::vector<Region> drawn = Regions(page, g);
  for (int p = 0; p < 4; ++p) {
    for (const Region& r : drawn) {
      const double want = Coverage(model, p, r.box), got = Coverage(job.pages[0].planes[p], p, r.box);
      if (want == 0) {
        EXPECT_EQ(got, 0.0) << "CMYK"[p];
      }
      EXPECT_NEAR(got, want, 0.08) << "CMYK"[p];
    }
    EXPECT_EQ(InkOutside(job.pages[0].planes[p], drawn), 0u) << "CMYK"[p];
  }
}

}  // namespace
}  // namespace e2e
