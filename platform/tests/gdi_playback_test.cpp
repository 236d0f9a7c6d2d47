// Client GDI printing through the test driver GDITDRV.DLL: the DDI call
// order of a document with a ResetDC between its pages, band coverage, the
// same pixels in banding and hooked modes, GDI's fallbacks, document events
// and the job's cancel state.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "platform_testing/install.h"
#include "platform_testing/root.h"

namespace {

// The settings the tests hand to the driver through the environment. SetUp and TearDown clear each
// one listed, so a new variable has to be added here or it can leak into the next test.
const char* const kVars[] = {"GDIT_LOG",  "GDIT_OUT",  "GDIT_MODE",   "GDIT_BANDS",   "GDIT_SIZE",
                             "GDIT_CAPS", "GDIT_FILLFAIL", "GDIT_EVENTS", "GDIT_BLTFAIL"};
// The driver's page size in pixels. The tests index page buffers with kW, so it has to match the
// width of the files ReadPage loads.
constexpr LONG kW = 200, kH = 150;

struct Page {
  // Three bytes per pixel, red first, rows from the top without padding.
  std::vector<unsigned char> rgb;
  // How many times each pixel was drawn, in the same order as the pixels.
  std::vector<unsigned char> counts;
  // Stays 0 when nothing was drawn beyond the page edges.
  ULONG outside = 0;
};

class GdiPlayback : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    // The environment belongs to the whole process, so values left by the surroundings are dropped
    // before the driver is installed.
    for (const char* v : kVars) unsetenv(v);
    plat_testing::DriverInstallOptions o;
    o.driverName = u"GDI Test Driver";
    o.binDir = PLAT_TEST_MODULE_DIR;
    o.binFiles = {"GDITDRV.DLL"};
    o.testdataDir = PLAT_TEST_MODULE_DIR;
    // One DLL serves as driver, configuration and data file.
    o.driverFile = o.configFile = o.dataFile = u"GDITDRV.DLL";
    std::string error;
    ASSERT_TRUE(plat_testing::InstallDriver(o, nullptr, &error)) << error;
    ASSERT_TRUE(plat_testing::AddPrinter(u"Test Printer", u"GDI Test Driver", u"LPT1:", &error)) << error;
    log_ = root_.path() + "/gdit.log";
    // Log and page files go under the test's own root, so a test does not read what another one
    // printed.
    setenv("GDIT_LOG", log_.c_str(), 1);
    setenv("GDIT_OUT", root_.path().c_str(), 1);
  }
  void TearDown() override {
    for (const char* v : kVars) unsetenv(v);
  }

  // Passes no devmode. Tests set the GDIT variables before calling this, because the device is
  // enabled while the DC is created.
  HDC Create() { return CreateDCW(nullptr, u"Test Printer", nullptr, nullptr); }

  // Log lines whose first word is one of the given ones.
  std::vector<std::string> Log(std::initializer_list<std::string> words) const {
    std::vector<std::string> out;
    // Opens the file anew on each call and so sees what has been written up to then.
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      // A line without a space is taken whole, since find then returns npos.
      std::string first = line.substr(0, line.find(' '));
      // The words only filter. Lines keep the order of the log, which is what the call order tests
      // compare.
      for (const std::string& w : words)
        if (first == w) out.push_back(line);
    }
    return out;
  }

  // Reads what the driver wrote for page n: the picture as a binary PPM, and a .cnt file with one
  // count byte per pixel followed by the outside count.
  Page ReadPage(int n) const {
    Page p;
    std::string base = root_.path() + "/page" + std::to_string(n);
    std::ifstream ppm(base + ".ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    ppm >> magic >> w >> h >> max;
    // Skips the single whitespace byte that ends the PPM header. Without this each colour byte
    // would be read one place too early.
    ppm.get();
    p.rgb.resize(size_t(w) * h * 3);
    ppm.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    std::ifstream cnt(base + ".cnt", std::ios::binary);
    p.counts.resize(size_t(w) * h);
    cnt.read(reinterpret_cast<char*>(p.counts.data()), std::streamsize(p.counts.size()));
    cnt.read(reinterpret_cast<char*>(&p.outside), sizeof(p.outside));
    return p;
  }

  std::string log_;
};

int StartDocument(HDC hdc, const char16_t* name = u"Doc", const char16_t* datatype = nullptr) {
  // A null datatype leaves the choice to GDI; JobsCarryTheirDatatype shows what that yields.
  DOCINFOW di{sizeof(DOCINFOW), name, nullptr, datatype, 0};
  return StartDocW(hdc, &di);
}

// A page that reaches every kind of op: fills, wide and cosmetic lines,
// curves, text, an image and a hatch.
void DrawMixedPage(HDC hdc) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Spans rows 20 to 69 and so crosses row 64, where the second band begins in the logged band
  // order. The text and the image further down cross it as well.
  RECT r{10, 20, 50, 70};
  FillRect(hdc, &r, red);
  HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 0, 255));
  HGDIOBJ oldPen = SelectObject(hdc, wide);
  POINT line[3] = {{5, 140}, {100, 60}, {195, 130}};
  Polyline(hdc, line, 3);
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  HGDIOBJ oldBrush = SelectObject(hdc, green);
  // Takes the wide pen out of the DC and outlines the triangle and the curve with a thin line,
  // which the driver logs as cosmetic.
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  POINT tri[3] = {{120, 10}, {190, 100}, {70, 110}};
  Polygon(hdc, tri, 3);
  POINT curve[4] = {{10, 100}, {60, 0}, {140, 200}, {190, 60}};
  PolyBezier(hdc, curve, 4);
  // Styled pens: a cosmetic dash and a wide user style over band edges.
  HPEN dash = CreatePen(PS_DASH, 1, RGB(200, 100, 0));
  SelectObject(hdc, dash);
  MoveToEx(hdc, 5, 5, nullptr);
  LineTo(hdc, 195, 145);
  LOGBRUSH lb{BS_SOLID, RGB(0, 100, 200), 0};
  const DWORD dashes[] = {12, 4, 2, 4};
  HPEN styled = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 3, &lb, 4, dashes);
  SelectObject(hdc, styled);
  MoveToEx(hdc, 5, 120, nullptr);
  LineTo(hdc, 190, 20);
  // A pen cannot be deleted while it is selected, so the stock pen replaces the styled one before
  // the two DeleteObject calls.
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  DeleteObject(dash);
  DeleteObject(styled);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(128, 0, 128));
  SelectObject(hdc, hatch);
  Rectangle(hdc, 140, 110, 190, 145);
  LOGFONTW lf{};
  // A negative height asks for the character height rather than the cell height.
  lf.lfHeight = -20;
  std::u16string face = u"Helvetica";
  // copy writes no terminator; the zeroed structure supplies it.
  face.copy(lf.lfFaceName, face.size());
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(0, 0, 0));
  TextOutW(hdc, 30, 55, u"Band edge", 9);
  // A 4 x 2 bottom-up 24-bit image stretched over a band edge.
  struct {
    BITMAPINFOHEADER h;
  } bmi{};
  bmi.h.biSize = sizeof(BITMAPINFOHEADER);
  bmi.h.biWidth = 4;
  bmi.h.biHeight = 2;
  bmi.h.biPlanes = 1;
  bmi.h.biBitCount = 24;
  // Four pixels take 12 bytes, already a multiple of four, so rows need no padding. A positive
  // height means bottom-up: the first row here, red, green, blue and black, is the lower one on
  // the page.
  unsigned char bits[2][12] = {{0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0},
                               {255, 255, 0, 255, 0, 255, 0, 255, 255, 128, 128, 128}};
  // Each source pixel becomes 10 x 15 device pixels: the upper source row fills rows 50 to 64, the
  // lower one rows 65 to 79.
  StretchDIBits(hdc, 60, 50, 40, 30, 0, 0, 4, 2, bits, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS,
                SRCCOPY);
  // Brings back the DC's first pen and brush, which also takes the hatch brush out before the loop
  // deletes it.
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  for (HGDIOBJ o : {HGDIOBJ(red), HGDIOBJ(wide), HGDIOBJ(green), HGDIOBJ(hatch), HGDIOBJ(font)})
    DeleteObject(o);
}

// Prints one mixed page with the current settings.
void PrintMixed(HDC hdc) {
  // These are EXPECT checks, so after a failed step the remaining calls still run and the document
  // is ended.
  EXPECT_GT(StartDocument(hdc), 0);
  EXPECT_GT(StartPage(hdc), 0);
  DrawMixedPage(hdc);
  EXPECT_GT(EndPage(hdc), 0);
  EXPECT_GT(EndDoc(hdc), 0);
}

// ---- Call order -------------------------------------------------------------------

struct OrderCase {
  const char* name;
  // The value for GDIT_MODE: in hook mode the driver gets the drawing calls, in band mode it is
  // asked for bands.
  const char* mode;
  std::vector<std::string> page1;  // between StartPage and SendPage of page 1
  // The same stretch of the log for page 2, with device number 2 because of the ResetDC.
  std::vector<std::string> page2;
};

class PlaybackOrder : public GdiPlayback, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PlaybackOrder, TwoPagesWithResetDcBetween) {
  const OrderCase& c = GetParam();
  setenv("GDIT_MODE", c.mode, 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  int job = StartDocument(hdc, u"Order");
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  PatBlt(hdc, 0, 0, 10, 10, BLACKNESS);
  ASSERT_GT(EndPage(hdc), 0);
  // ResetDC keeps the handle. Only the device behind it is replaced, which the log shows as #2.
  ASSERT_EQ(ResetDCW(hdc, nullptr), hdc);
  ASSERT_GT(StartPage(hdc), 0);
  PatBlt(hdc, 0, 0, 10, 10, BLACKNESS);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  ASSERT_TRUE(DeleteDC(hdc));

  // The job number is given out at run time, so the expected StartDoc line is built from it.
  std::string j = std::to_string(job);
  std::vector<std::string> want = {"EnableDriver",           "EnablePDEV #1 caps=320 devinfo=312",
                                   "CompletePDEV #1",        "EnableSurface #1",
                                   "StartDoc #1 Order " + j, "StartPage #1"};
  want.insert(want.end(), c.page1.begin(), c.page1.end());
  // The new device is enabled and linked to the old one before the old one is taken down. Its
  // StartDoc has no name and job 0, as it carries on a document already begun, and #1 gets no
  // EndDoc.
  for (const char* s :
       {"SendPage #1 abort=0", "EnablePDEV #2 caps=320 devinfo=312", "ResetPDEV #1 #2", "CompletePDEV #2",
        "EnableSurface #2", "StartDoc #2 (null) 0", "DisableSurface #1", "DisablePDEV #1", "StartPage #2"})
    want.push_back(s);
  want.insert(want.end(), c.page2.begin(), c.page2.end());
  for (const char* s : {"SendPage #2 abort=0", "EndDoc #2 0", "DisableSurface #2", "DisablePDEV #2"})
    want.push_back(s);
  // The filter holds the banding calls and BitBlt in both modes, so a call from the wrong mode
  // would show up as an extra line.
  EXPECT_EQ(Log({"EnableDriver", "EnablePDEV", "CompletePDEV", "ResetPDEV", "EnableSurface", "StartDoc",
                 "StartPage", "StartBanding", "NextBand", "BitBlt", "SendPage", "EndDoc", "DisableSurface",
                 "DisablePDEV"}),
            want);
}

// The 150 rows are covered by bands starting at rows 0, 64 and 128. Each NextBand line holds the
// next origin, and -1,-1 says that no band is left. The banded lists have no BitBlt, so the driver
// does not see the fill as a call.
INSTANTIATE_TEST_SUITE_P(Modes, PlaybackOrder,
                         ::testing::Values(OrderCase{"Hooked", "hook", {"BitBlt #1 0"}, {"BitBlt #2 0"}},
                                           OrderCase{"Banding",
                                                     "band",
                                                     {"StartBanding #1 0,0", "NextBand #1 0,64",
                                                      "NextBand #1 0,128", "NextBand #1 -1,-1"},
                                                     {"StartBanding #2 0,0", "NextBand #2 0,64",
                                                      "NextBand #2 0,128", "NextBand #2 -1,-1"}}),
                         [](const ::testing::TestParamInfo<OrderCase>& i) {
                           return std::string(i.param.name);
                         });

// ---- Band coverage ------------------------------------------------------------------

struct BandCase {
  // The value for GDIT_BANDS, used as the test name too.
  const char* plan;
  int repeatedRows;  // rows drawn twice (the repeated first band)
};

class BandCoverage : public GdiPlayback, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandCoverage, EveryPagePixelOnceAndNothingOutside) {
  setenv("GDIT_MODE", "band", 1);
  setenv("GDIT_BANDS", GetParam().plan, 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  ASSERT_GT(StartDocument(hdc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  // Larger than the page on every side.
  ASSERT_TRUE(PatBlt(hdc, -30, -30, kW + 60, kH + 60, BLACKNESS));
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  Page p = ReadPage(1);
  // The fill reaches 30 pixels past each edge, so a zero here means it was cut to the page before
  // it was drawn.
  EXPECT_EQ(p.outside, 0u);
  int wrong = 0;
  for (LONG y = 0; y < kH; ++y)
    for (LONG x = 0; x < kW; ++x) {
      // With the repeat plan rows 0 to 63 are expected twice and rows 64 to 149 once; with the
      // other plans each row is expected once.
      int want = y < GetParam().repeatedRows ? 2 : 1;
      // The counter moves only on a mismatch, because && stops early. The first five bad pixels
      // are reported one by one, and the total is checked after the loop.
      if (p.counts[size_t(y) * kW + x] != want && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " drawn " << int(p.counts[size_t(y) * kW + x])
                      << " times";
    }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Plans, BandCoverage,
                         ::testing::Values(BandCase{"down", 0}, BandCase{"up", 0}, BandCase{"left", 0},
                                           BandCase{"repeat", 64}),
                         [](const ::testing::TestParamInfo<BandCase>& i) {
                           return std::string(i.param.plan);
                         });

// ---- Same pixels on every road --------------------------------------------------------

void PrintMixedWith(const std::vector<std::pair<const char*, const char*>>& env) {
  for (auto& [k, v] : env) setenv(k, v, 1);
  HDC hdc = CreateDCW(nullptr, u"Test Printer", nullptr, nullptr);
  EXPECT_NE(hdc, nullptr);
  // A plain test instead of an ASSERT, so that the variables are unset below even when no DC could
  // be made.
  if (hdc) {
    PrintMixed(hdc);
    DeleteDC(hdc);
  }
  // Clears the settings, so a second print in the same test starts without those of the first.
  for (auto& [k, v] : env) unsetenv(k);
}

TEST_F(GdiPlayback, BandPlansAndHookedCallsGiveTheSamePage) {
  PrintMixedWith({{"GDIT_MODE", "hook"}});
  Page hooked = ReadPage(1);
  // The page's fill: red where FillRect put it, by hand.
  auto at = [&](const Page& p, LONG x, LONG y) {
    const unsigned char* q = &p.rgb[(size_t(y) * kW + x) * 3];
    return (ULONG(q[0]) << 16) | (ULONG(q[1]) << 8) | q[2];
  };
  // The filled rectangle runs from (10, 20) to (50, 70) with the right and bottom edges left out:
  // column 49 is red, column 50 is still white.
  EXPECT_EQ(at(hooked, 10, 20), 0xFF0000u);
  EXPECT_EQ(at(hooked, 49, 21), 0xFF0000u);
  EXPECT_EQ(at(hooked, 9, 20), 0xFFFFFFu);
  EXPECT_EQ(at(hooked, 50, 21), 0xFFFFFFu);
  EXPECT_EQ(at(hooked, 12, 19), 0xFFFFFFu);
  // The image's first source pixel (top row, left: blue over red bytes 255,255,0 -> BGR) stretched 10x15.
  EXPECT_EQ(at(hooked, 60, 50), 0x00FFFFu);
  EXPECT_EQ(at(hooked, 69, 64), 0x00FFFFu);
  // Row 65 is the first one of the lower source row, whose leftmost pixel is red.
  EXPECT_EQ(at(hooked, 60, 65), 0xFF0000u);
  int page = 1;
  for (const char* plan : {"down", "up", "left"}) {
    PrintMixedWith({{"GDIT_MODE", "band"}, {"GDIT_BANDS", plan}});
    // Page files are numbered on across documents: the hooked print was page 1, so the banded ones
    // are 2, 3 and 4.
    Page banded = ReadPage(++page);
    EXPECT_EQ(banded.outside, 0u) << plan;
    size_t diff = 0;
    // Adds 1 for each byte that differs. The hooked page is the reference for all three plans.
    for (size_t i = 0; i < hooked.rgb.size(); ++i) diff += hooked.rgb[i] != banded.rgb[i];
    EXPECT_EQ(diff, 0u) << plan;
  }
}

TEST_F(GdiPlayback, RefusedFillsAndWideLinesBecomePaintsOverScanLines) {
  PrintMixedWith({{"GDIT_MODE", "hook"}});
  Page plain = ReadPage(1);
  // Drops the log of the first print, so that the list below holds calls of the second one alone.
  std::remove(log_.c_str());
  char caps[16];
  // Beziers and geometric wide lines are missing from these capabilities, so GDI has to flatten
  // the curve and widen the thick pens itself. The value is passed in hexadecimal.
  std::snprintf(caps, sizeof(caps), "%x", GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_OPAQUERECT);
  PrintMixedWith({{"GDIT_MODE", "hook"}, {"GDIT_FILLFAIL", "1"}, {"GDIT_CAPS", caps}});
  Page fallback = ReadPage(2);
  // The red FillRect leaves no line here, as it does not reach the driver as one of these three
  // calls. The list therefore starts with the wide polyline.
  std::vector<std::string> fills = Log({"FillPath", "Paint", "StrokePath"});
  // A refused fill comes back as a paint over the scan lines of the filled
  // region (a complex clip; the rectangle's interior is one rectangle).
  std::vector<std::string> want = {"Paint #1 3",  // the wide polyline, widened
                                   "FillPath #1 refused",
                                   "Paint #1 3",
                                   "StrokePath #1 cosmetic",  // triangle
                                   "StrokePath #1 cosmetic",  // curve, flattened
                                   "StrokePath #1 cosmetic",  // dashed
                                   "Paint #1 3",              // wide user style, widened
                                   "FillPath #1 refused",
                                   "Paint #1 1",
                                   "StrokePath #1 cosmetic"};
  EXPECT_EQ(fills, want);
  // The fallbacks may change the calls but not the picture: the page must equal the one from the
  // first print, byte for byte.
  size_t diff = 0;
  for (size_t i = 0; i < plain.rgb.size(); ++i) diff += plain.rgb[i] != fallback.rgb[i];
  EXPECT_EQ(diff, 0u);
}

// ---- Escapes, events, jobs ---------------------------------------------------------------

TEST_F(GdiPlayback, EscapesReachTheDriver) {
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  ULONG asked = SETCOPYCOUNT;
  // QUERYESCSUPPORT takes the number of another escape as its input and returns whether that one
  // is supported.
  EXPECT_EQ(ExtEscape(hdc, QUERYESCSUPPORT, sizeof(asked), reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 1);
  int copies = 3, got = 0;
  EXPECT_EQ(Escape(hdc, SETCOPYCOUNT, sizeof(copies), reinterpret_cast<LPCSTR>(&copies), &got), 1);
  // The driver writes the number of copies it granted into the output value.
  EXPECT_EQ(got, 3);
  EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), kW);
  EXPECT_EQ(GetDeviceCaps(hdc, TECHNOLOGY), DT_RASPRINTER);
  DeleteDC(hdc);
}

TEST_F(GdiPlayback, DocumentEventsInGdiOrder) {
  setenv("GDIT_MODE", "hook", 1);
  setenv("GDIT_EVENTS", "rename", 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  // The event that comes before StartDoc swaps the name, so the driver sees Renamed while the
  // caller passed Original.
  int job = StartDocument(hdc, u"Original");
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  std::string j = std::to_string(job);
  // Events 1 and 2 enclose the enabling of the device, 5 comes just before StartDoc and 13 just
  // after it with the job number. Events 8 and 12 enclose EndDoc in the same way, and 10 closes
  // the list.
  std::vector<std::string> want = {"Event 1",
                                   "EnablePDEV #1 caps=320 devinfo=312",
                                   "Event 2",
                                   "Event 5",
                                   "StartDoc #1 Renamed " + j,
                                   "Event 13 " + j,
                                   "Event 6",
                                   "Event 7",
                                   "Event 8",
                                   "EndDoc #1 0",
                                   "Event 12",
                                   "Event 10"};
  EXPECT_EQ(Log({"Event", "EnablePDEV", "StartDoc", "EndDoc"}), want);
}

TEST_F(GdiPlayback, DevmodeHandedBackAtCreateDcIsTheOneEnabled) {
  setenv("GDIT_EVENTS", "devmode", 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DeleteDC(hdc);
  // Create passes no devmode, so the 7 copies logged after EnablePDEV can only come from the
  // devmode that the event handed back.
  EXPECT_EQ(
      Log({"EnablePDEV", "Copies", "Post"}),
      (std::vector<std::string>{"EnablePDEV #1 caps=320 devinfo=312", "Copies 7 handed", "Post handed"}));
}

TEST_F(GdiPlayback, JobsCarryTheirDatatype) {
  // The cast gives both entries one type; a bare nullptr next to a string literal would not form a
  // list.
  for (const char16_t* asked : {static_cast<const char16_t*>(nullptr), u"RAW"}) {
    HDC hdc = Create();
    ASSERT_NE(hdc, nullptr);
    int job = StartDocument(hdc, u"Typed", asked);
    ASSERT_GT(job, 0);
    HANDLE h = nullptr;
    // OpenPrinterW takes a pointer to non-const characters, hence the local copy of the name.
    std::u16string name = u"Test Printer";
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    std::vector<BYTE> buf(4096);
    DWORD needed = 0;
    // Asks while the document is still open, so the job is looked up before EndDoc closes it.
    ASSERT_TRUE(GetJobW(h, DWORD(job), 1, buf.data(), DWORD(buf.size()), &needed));
    // The strings of JOB_INFO_1W lie in the same buffer, so buf has to outlive info.
    auto* info = reinterpret_cast<JOB_INFO_1W*>(buf.data());
    // Without a datatype the job is spooled as NT EMF 1.008; one that is asked for is kept.
    EXPECT_EQ(std::u16string(info->pDatatype), asked ? u"RAW" : u"NT EMF 1.008");
    ClosePrinter(h);
    EndDoc(hdc);
    DeleteDC(hdc);
  }
}

TEST_F(GdiPlayback, FailedStartPageEventFailsStartPage) {
  // Makes the event before the page fail. StartPage then fails, EndPage has no open page to end,
  // and the document can still be ended. The driver itself gets no StartPage.
  setenv("GDIT_EVENTS", "failpage", 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  ASSERT_GT(StartDocument(hdc), 0);
  EXPECT_EQ(StartPage(hdc), SP_ERROR);
  EXPECT_EQ(EndPage(hdc), SP_ERROR);
  EXPECT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  EXPECT_TRUE(Log({"StartPage"}).empty());
}

TEST_F(GdiPlayback, AbortDocFromStartDocPost) {
  setenv("GDIT_EVENTS", "abortpost", 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  // The abort happens inside StartDocW, in the event after the driver's StartDoc, so the caller
  // gets an error instead of a job number.
  EXPECT_EQ(StartDocument(hdc), SP_ERROR);
  EXPECT_EQ(StartPage(hdc), SP_ERROR);
  DeleteDC(hdc);
  // The final 1 marks an aborted document; a normal end is logged with 0.
  EXPECT_EQ(Log({"EndDoc"}), std::vector<std::string>{"EndDoc #1 1"});
}

TEST_F(GdiPlayback, ResetDcFromStartDocPost) {
  setenv("GDIT_EVENTS", "resetpost", 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  int job = StartDocument(hdc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  // The ResetDC runs nested inside StartDocW. Device 2 has taken over the document before the
  // nested call returns, so the page and the EndDoc go to #2 alone, while the caller still
  // receives its job number.
  std::vector<std::string> want = {"StartDoc #1 Doc " + std::to_string(job),
                                   "ResetPDEV #1 #2",
                                   "StartDoc #2 (null) 0",
                                   "ResetDC ok",
                                   "StartPage #2",
                                   "EndDoc #2 0"};
  EXPECT_EQ(Log({"StartDoc", "ResetPDEV", "ResetDC", "StartPage", "EndDoc"}), want);
}

TEST_F(GdiPlayback, AbortDocFromResetDcPost) {
  setenv("GDIT_EVENTS", "abortreset", 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  ASSERT_GT(StartDocument(hdc), 0);
  // The reset itself succeeds even though its event aborts the document. The loss shows in the
  // calls that follow.
  EXPECT_EQ(ResetDCW(hdc, nullptr), hdc);
  EXPECT_EQ(StartPage(hdc), SP_ERROR);
  EXPECT_EQ(EndDoc(hdc), SP_ERROR);
  EXPECT_TRUE(DeleteDC(hdc));
  // Device 1 is gone before the abort reaches device 2. Device 2 stays enabled after the abort
  // until DeleteDC, so the caller still has to delete the DC.
  EXPECT_EQ(Log({"AbortDoc", "EndDoc", "DisablePDEV"}),
            (std::vector<std::string>{"DisablePDEV #1", "EndDoc #2 1", "AbortDoc ok", "DisablePDEV #2"}));
}

TEST_F(GdiPlayback, CancelledJobShowsInEngCheckAbort) {
  setenv("GDIT_MODE", "hook", 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  int job = StartDocument(hdc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  HANDLE h = nullptr;
  std::u16string name = u"Test Printer";
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  // Level 0 with no data changes nothing in the job's settings and carries the command only.
  ASSERT_TRUE(SetJobW(h, DWORD(job), 0, nullptr, JOB_CONTROL_CANCEL));
  ClosePrinter(h);
  // Cancelling does not stop StartPage. The driver learns of it while sending the second page,
  // where the logged abort state turns from 0 to 1.
  ASSERT_GT(StartPage(hdc), 0);
  // The results from here on are left unchecked, as the job is already cancelled.
  EndPage(hdc);
  EndDoc(hdc);
  DeleteDC(hdc);
  EXPECT_EQ(Log({"SendPage"}), (std::vector<std::string>{"SendPage #1 abort=0", "SendPage #1 abort=1"}));
}

}  // namespace

namespace {

// ---- Brushes the driver realizes ------------------------------------------------------------

struct DitherCase {
  const char* name;
  // Added to the common capabilities, so the cases differ in dithering alone.
  ULONG extraCaps;
  std::vector<std::string> want;
};

class DitheredBrushes : public GdiPlayback, public ::testing::WithParamInterface<DitherCase> {};

TEST_P(DitheredBrushes, SolidColoursReachTheDriverAsPatterns) {
  char caps[16];
  // The common set includes Beziers, wide lines and both fill modes, so none of GDI's fallbacks
  // for those come into play.
  std::snprintf(caps, sizeof(caps), "%x",
                GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                    GCAPS_OPAQUERECT | GetParam().extraCaps);
  setenv("GDIT_MODE", "hook", 1);
  setenv("GDIT_CAPS", caps, 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  ASSERT_GT(StartDocument(hdc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{0, 0, 8, 8};
  FillRect(hdc, &r, red);
  DeleteObject(red);
  ASSERT_GT(EndPage(hdc), 0);
  EndDoc(hdc);
  DeleteDC(hdc);
  // Red appears as 0000ff because a COLORREF keeps red in its lowest byte. Without dither
  // capabilities neither call is expected, and the list is empty.
  EXPECT_EQ(Log({"DitherColor", "RealizeBrush"}), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Caps, DitheredBrushes,
    ::testing::Values(
        // GDI asks DrvDitherColor (DM_DEFAULT on a colour device, the COLORREF)
        // and builds a 4 x 4 pattern in the dither format from the answer.
        DitherCase{"DitherColor",
                   GCAPS_COLOR_DITHER,
                   {"DitherColor #1 1 0000ff", "RealizeBrush #1 fmt=5 4x4 hatch=ffffffff"}},
        // The driver dithers at realization: no pattern, RB_DITHERCOLOR | COLORREF.
        DitherCase{"DitherOnRealize",
                   GCAPS_COLOR_DITHER | GCAPS_DITHERONREALIZE,
                   {"RealizeBrush #1 fmt=0 0x0 hatch=800000ff"}},
        DitherCase{"NoDithering", 0, {}}),
    [](const ::testing::TestParamInfo<DitherCase>& i) { return std::string(i.param.name); });

// ---- Raster operations from memory DCs -------------------------------------------------------

class RasterOps : public GdiPlayback, public ::testing::WithParamInterface<const char*> {};

TEST_P(RasterOps, SourceMaskAndDestinationCombine) {
  setenv("GDIT_MODE", GetParam(), 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  ASSERT_GT(StartDocument(hdc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  // 2 x 2 source (BGR rows padded to 16 bits): red, green / blue, grey.
  const unsigned char bits[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0x40, 0x40, 0x40};
  // CreateBitmap takes rows from the top, padded to 16 bits. Two 24-bit pixels are 6 bytes, so the
  // colour rows need no padding, while each mask row below has one spare byte.
  HBITMAP bm = CreateBitmap(2, 2, 1, 24, bits);
  const unsigned char maskBits[] = {0x80, 0, 0x40, 0};  // set on the diagonal
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
  HDC mem = CreateCompatibleDC(hdc);
  SelectObject(mem, bm);
  EXPECT_TRUE(BitBlt(hdc, 10, 10, 2, 2, mem, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(hdc, 20, 10, 2, 2, mem, 0, 0, SRCINVERT));  // over white: the inverse
  // Where the mask is set the source is copied, elsewhere the page is inverted: the diagonal gets
  // red and grey, the other two pixels turn from white to black.
  EXPECT_TRUE(MaskBlt(hdc, 30, 10, 2, 2, mem, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, DSTINVERT)));
  EXPECT_TRUE(PatBlt(hdc, 40, 10, 2, 2, DSTINVERT));
  // Covers the left column only, so (40, 10) returns to white and (41, 10) stays black.
  EXPECT_TRUE(PatBlt(hdc, 40, 10, 1, 2, DSTINVERT));              // back to white
  EXPECT_FALSE(BitBlt(hdc, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));  // a source ROP needs a source
  ASSERT_GT(EndPage(hdc), 0);
  EndDoc(hdc);
  // The memory DC goes before the bitmaps, since bm is still selected into it.
  DeleteDC(mem);
  DeleteDC(hdc);
  DeleteObject(bm);
  DeleteObject(mask);
  Page p = ReadPage(1);
  auto at = [&](LONG x, LONG y) {
    const unsigned char* q = &p.rgb[(size_t(y) * kW + x) * 3];
    return (ULONG(q[0]) << 16) | (ULONG(q[1]) << 8) | q[2];
  };
  // The second group is the source XORed with white, for example FF0000 becomes 00FFFF and 404040
  // becomes BFBFBF. The last entry lies just right of the first blit and must be untouched.
  struct {
    LONG x, y;
    ULONG rgb;
  } want[] = {{10, 10, 0xFF0000}, {11, 10, 0x00FF00}, {10, 11, 0x0000FF}, {11, 11, 0x404040},
              {20, 10, 0x00FFFF}, {21, 10, 0xFF00FF}, {20, 11, 0xFFFF00}, {21, 11, 0xBFBFBF},
              {30, 10, 0xFF0000}, {31, 10, 0x000000}, {30, 11, 0x000000}, {31, 11, 0x404040},
              {40, 10, 0xFFFFFF}, {41, 10, 0x000000}, {41, 11, 0x000000}, {12, 10, 0xFFFFFF}};
  for (auto& w : want) EXPECT_EQ(at(w.x, w.y), w.rgb) << w.x << "," << w.y;
}

// Both modes share one table of expected pixels, so the driver's own blits and those drawn into
// bands must agree.
INSTANTIATE_TEST_SUITE_P(Modes, RasterOps, ::testing::Values("hook", "band"));

// A one-bit source stands for the DC's text colour (0) and background
// colour (1): the driver reads them as the source palette.
TEST_F(GdiPlayback, OneBitSourcePaletteIsTextAndBackgroundColour) {
  setenv("GDIT_MODE", "hook", 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  ASSERT_GT(StartDocument(hdc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  const unsigned char bits[] = {0x80, 0, 0x40, 0};
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, bits);
  HDC mem = CreateCompatibleDC(hdc);
  SelectObject(mem, mono);
  // Set on the printer DC, not on the memory DC: the colours of the destination decide how the
  // one-bit source is read.
  SetTextColor(hdc, RGB(200, 10, 20));
  SetBkColor(hdc, RGB(0, 64, 255));
  EXPECT_TRUE(BitBlt(hdc, 10, 10, 2, 2, mem, 0, 0, SRCAND));
  ASSERT_GT(EndPage(hdc), 0);
  EndDoc(hdc);
  DeleteDC(mem);
  DeleteDC(hdc);
  DeleteObject(mono);
  // Two entries in COLORREF order: RGB(200, 10, 20) is 140ac8 and RGB(0, 64, 255) is ff4000.
  EXPECT_EQ(Log({"SourcePalette"}), (std::vector<std::string>{"SourcePalette 2 140ac8 ff4000"}));
}

// ---- Calls that draw nothing, and calls the driver fails -------------------------------

HFONT SelectTestFont(HDC hdc) {
  // The font stays selected when this returns. The caller owns it and deletes it after the DC.
  LOGFONTW lf{};
  lf.lfHeight = -20;
  std::u16string face = u"Helvetica";
  face.copy(lf.lfFaceName, face.size());
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(hdc, font);
  return font;
}

struct NothingDrawnCase {
  const char* name;
  // A plain function pointer is enough, as the lambdas in the table capture nothing.
  void (*draw)(HDC);
  std::vector<std::string> calls;  // the driver's TextOut, Opaque and BitBlt lines
};

// Text or blits whose area is empty or wholly clipped away never reach the
// driver; an empty opaque rectangle is not handed over with its text.
const NothingDrawnCase kNothingDrawn[] = {
    {"text clipped to an empty rectangle",
     [](HDC hdc) {
       // Left equals right and top equals bottom, so no pixel of the text can survive the clip.
       RECT r{50, 50, 50, 50};
       ExtTextOutW(hdc, 20, 20, ETO_CLIPPED, &r, u"Hello", 5, nullptr);
     },
     {}},
    {"text clipped to a rectangle far from it",
     [](HDC hdc) {
       RECT r{150, 100, 190, 140};
       ExtTextOutW(hdc, 10, 10, ETO_CLIPPED, &r, u"Hello", 5, nullptr);
     },
     {}},
    {"text clipped to a band just above its box",
     [](HDC hdc) {
       // The clip ends before row 58 and the text starts at row 60, so the miss is only two rows.
       // It covers the full width, so only the vertical test can reject the text.
       RECT r{0, 30, 200, 58};
       ExtTextOutW(hdc, 10, 60, ETO_CLIPPED, &r, u"Hello", 5, nullptr);
     },
     {}},
    {"empty opaque rectangle alone",
     [](HDC hdc) {
       RECT r{60, 60, 60, 80};
       ExtTextOutW(hdc, 20, 20, ETO_OPAQUE, &r, nullptr, 0, nullptr);
     },
     {}},
    {"empty opaque rectangle with text",
     [](HDC hdc) {
       // Only the rectangle is empty here: the two characters still go to the driver, without an
       // Opaque line.
       RECT r{60, 60, 60, 80};
       ExtTextOutW(hdc, 20, 20, ETO_OPAQUE, &r, u"Hi", 2, nullptr);
     },
     {"TextOut #1 2"}},
    {"stretch to no width",
     [](HDC hdc) {
       BITMAPINFOHEADER h{};
       h.biSize = sizeof h;
       h.biWidth = 2;
       h.biHeight = 2;
       h.biPlanes = 1;
       h.biBitCount = 24;
       // Two 24-bit pixels take 6 bytes, padded to 8 in a DIB, so two rows need 16.
       const unsigned char bits[16] = {};
       StretchDIBits(hdc, 30, 30, 0, 20, 0, 0, 2, 2, bits, reinterpret_cast<const BITMAPINFO*>(&h),
                     DIB_RGB_COLORS, SRCCOPY);
     },
     {}},
};

TEST_F(GdiPlayback, EmptyOrClippedAwayCallsDoNotReachTheDriver) {
  setenv("GDIT_MODE", "hook", 1);
  for (const NothingDrawnCase& c : kNothingDrawn) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty log, because the lists below are compared in full.
    std::remove(log_.c_str());
    HDC hdc = Create();
    ASSERT_NE(hdc, nullptr);
    HFONT font = SelectTestFont(hdc);
    SetBkMode(hdc, TRANSPARENT);
    ASSERT_GT(StartDocument(hdc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    c.draw(hdc);
    // The document is still ended normally: a page with nothing on it has to be sent like any
    // other.
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    DeleteObject(font);
    EXPECT_EQ(Log({"TextOut", "Opaque", "BitBlt"}), c.calls);
    EXPECT_EQ(Log({"SendPage"}).size(), 1u);
  }
}

// A drawing call the driver fails is lost alone: the calls after it are
// still played and the page is sent.
TEST_F(GdiPlayback, FailedDrawingCallLosesThatCallOnly) {
  setenv("GDIT_MODE", "hook", 1);
  setenv("GDIT_BLTFAIL", "1", 1);
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  HFONT font = SelectTestFont(hdc);
  SetBkMode(hdc, TRANSPARENT);
  ASSERT_GT(StartDocument(hdc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  // Reports success although the driver refuses the blit: the refusal shows in the log and on the
  // page, not in the return value.
  EXPECT_TRUE(PatBlt(hdc, 10, 10, 30, 30, BLACKNESS));
  EXPECT_TRUE(TextOutW(hdc, 20, 60, u"Hi", 2));
  EXPECT_GT(EndPage(hdc), 0);
  EXPECT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  DeleteObject(font);
  EXPECT_EQ(
      Log({"BitBlt", "TextOut", "SendPage"}),
      (std::vector<std::string>{"BitBlt #1 0", "BitBlt refused", "TextOut #1 2", "SendPage #1 abort=0"}));
  // The text is on the page, the refused blit is not.
  Page page = ReadPage(1);
  // Counts pixels with a dark red channel in a box around the text at (20, 60). A low limit is
  // used, so the check does not depend on exact glyph shapes.
  size_t dark = 0;
  for (LONG y = 55; y < 90; ++y)
    for (LONG x = 15; x < 60; ++x) dark += page.rgb[(size_t(y) * kW + x) * 3] < 128;
  EXPECT_GT(dark, 10u);
  // (20, 20) lies inside the refused 30 x 30 blit, so it has to keep the white of the paper.
  EXPECT_EQ(page.rgb[(size_t(20) * kW + 20) * 3], 255);
}

}  // namespace
