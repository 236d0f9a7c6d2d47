// The page player: page descriptions and pictures read or refused, and the
// two benchmark pages printed through the platform's test driver in
// banding mode (the band surface assembled by the driver is kept as PNG).
#include "page_player/page_player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform_testing/install.h"
#include "platform_testing/root.h"

namespace {

using page_player::Page;
using page_player::Picture;

// Checks the player from its parsers up to whole printed documents. The first tests feed page
// descriptions and pictures to the readers in memory or through files in a temporary root. The
// BenchPages tests install a test driver and a printer, generate the benchmark pages, print them,
// and then read the driver's page images or the error text. The driver is steered through
// environment variables, which SetUp sets and TearDown removes, so they do not carry over to other
// tests.
struct BadPage {
  const char* name;
  const char* json;
};

class PageRefused : public ::testing::TestWithParam<BadPage> {};

TEST_P(PageRefused, WithAMessage) {
  Page page;
  // A marker value, so that any write to the page by a failed parse shows.
  page.widthPt = 7;
  std::string error;
  EXPECT_FALSE(page_player::ParsePage(GetParam().json, &page, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(page.widthPt, 7);  // untouched
}

// Apart from the broken JSON, the cases are well formed except for one fault, so a refusal points
// to that rule. TextAsNumber relies on the JSON library's type check rather than one in ReadOp.
// The name becomes part of the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageRefused,
    ::testing::Values(
        BadPage{"NotJson", "{\"page\": "}, BadPage{"NoPage", "{\"ops\": []}"},
        BadPage{"ZeroSize", "{\"page\": {\"width_pt\": 0, \"height_pt\": 10}, \"ops\": []}"},
        BadPage{"UnknownOp", "{\"page\": {\"width_pt\": 9, \"height_pt\": 9}, \"ops\": [{\"op\": \"arc\"}]}"},
        BadPage{"ShortRgb",
                "{\"page\": {\"width_pt\": 9, \"height_pt\": 9}, \"ops\": [{\"op\": "
                "\"fill_rect\", \"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1, \"rgb\": [1, 0]}]}"},
        BadPage{"OnePoint",
                "{\"page\": {\"width_pt\": 9, \"height_pt\": 9}, \"ops\": [{\"op\": "
                "\"polyline\", \"points\": [[1, 1]], \"rgb\": [0, 0, 0], \"width\": 1}]}"},
        BadPage{"ImageOutsideFolder",
                "{\"page\": {\"width_pt\": 9, \"height_pt\": 9}, \"ops\": [{\"op\": \"image\", \"x\": 0, "
                "\"y\": 0, \"w\": 1, \"h\": 1, \"file\": \"../secret.ppm\"}]}"},
        BadPage{"TextAsNumber",
                "{\"page\": {\"width_pt\": 9, \"height_pt\": 9}, \"ops\": [{\"op\": "
                "\"text\", \"x\": 1, \"y\": 1, \"font\": \"Times-Roman\", \"size\": 9, "
                "\"rgb\": [0, 0, 0], \"text\": 5}]}"}),
    [](const ::testing::TestParamInfo<BadPage>& i) { return std::string(i.param.name); });

TEST(PageDescription, ReadsEveryOp) {
  const char* json = R"({"page": {"width_pt": 100, "height_pt": 50}, "ops": [
    {"op": "text", "x": 1, "y": 2, "font": "Helvetica-Bold", "size": 9, "rgb": [0.5, 0, 1], "text": "Hi"},
    {"op": "fill_rect", "x": 1, "y": 2, "w": 3, "h": 4, "rgb": [1, 1, 1]},
    {"op": "stroke_rect", "x": 1, "y": 2, "w": 3, "h": 4, "rgb": [0, 0, 0], "width": 0.5},
    {"op": "polyline", "points": [[0, 0], [5, 5]], "rgb": [0, 0, 0], "width": 1.5},
    {"op": "fill_polygon", "points": [[0, 0], [5, 5], [5, 0]], "rgb": [0, 1, 0]},
    {"op": "image", "x": 0, "y": 0, "w": 100, "h": 50, "file": "photo.ppm"}]})";
  Page page;
  std::string error;
  ASSERT_TRUE(page_player::ParsePage(json, &page, &error)) << error;
  ASSERT_EQ(page.ops.size(), 6u);
  EXPECT_EQ(page.ops[0].font, "Helvetica-Bold");
  // 0.5 is exact in binary, so comparing for equality is sound here.
  EXPECT_EQ(page.ops[0].rgb[0], 0.5);
  EXPECT_EQ(page.ops[2].kind, page_player::Op::StrokeRect);
  EXPECT_EQ(page.ops[4].points.size(), 3u);
  EXPECT_EQ(page.ops[5].file, "photo.ppm");
}

TEST(Pictures, PpmReadAndRefused) {
  // Two pixels of three bytes each, with a comment line inside the header that the reader must
  // skip.
  std::string good = std::string("P6\n# c\n2 1\n255\n") + std::string("\x01\x02\x03\x04\x05\x06", 6);
  Picture pic;
  std::string error;
  ASSERT_TRUE(page_player::ParsePpm(good, &pic, &error)) << error;
  EXPECT_EQ(pic.width, 2);
  EXPECT_EQ(pic.rgb, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
  // In turn: a wrong magic, two of the six pixel bytes, a two-byte sample depth and a zero width.
  // The third carries the full 2 * 3 * 2 = 12 bytes, so it is refused for its depth and not for
  // being short.
  for (const std::string bad : {std::string("P5\n2 1\n255\n......"), std::string("P6\n2 1\n255\n\x01\x02"),
                                std::string("P6\n2 1\n65535\n............"), std::string("P6\n0 1\n255\n")})
    EXPECT_FALSE(page_player::ParsePpm(bad, &pic, &error)) << bad;
}

TEST(Pictures, PngRoundTrip) {
  plat_testing::ScopedPlatformRoot root;
  // Red, green and blue in the first row would show swapped channels; the rising values in the
  // second would show swapped rows or columns.
  Picture pic{3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90}};
  std::string path = root.path() + "/p.png", error;
  ASSERT_TRUE(page_player::WritePng(path, pic, &error)) << error;
  Picture back;
  ASSERT_TRUE(page_player::ReadPicture(path, &back, &error)) << error;
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgb, pic.rgb);
}

// DIB rows read straight from the file hold the picture's pixels in blue,
// green, red order with zero pads, whatever the width; the errors are the
// RGB reader's.
TEST(Pictures, DibRowsFromPpmAndPngMatchThePicture) {
  plat_testing::ScopedPlatformRoot root;
  // The widths cover each possible row padding: 1 pixel is 3 bytes and needs 1 pad byte, 2 need 2,
  // 3 need 3 and 4 need none. The headers also vary in line breaks and comments.
  const struct {
    const char* name;
    const char* header;
    int w, h;
  } ppms[] = {
      {"one", "P6\n1 1\n255\n", 1, 1},
      {"pad two", "P6\n2 3\n255\n", 2, 3},
      {"header on one line", "P6 5 2 255\n", 5, 2},
      {"no pad", "P6\n4 2\n255\n", 4, 2},
      {"comments, pad three", "P6\n# made by hand\n3 4\n# max\n255\n", 3, 4},
      {"wide", "P6\n13 2\n255\n", 13, 2},
      {"wider", "P6\n21 3\n255\n", 21, 3},
  };
  int n = 0;
  for (const auto& c : ppms) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.header;
    // 37 is odd, so the pattern repeats only after 256 bytes and a shifted or swapped byte shows.
    // Adding n gives each file different contents.
    for (int i = 0; i < c.w * c.h * 3; ++i) bytes += char((i * 37 + n) & 255);
    const std::string path = root.path() + "/p" + std::to_string(n++) + ".ppm";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // readers open the file.
    std::ofstream(path, std::ios::binary) << bytes;
    Picture rgb;
    page_player::DibPicture dib;
    std::string error;
    ASSERT_TRUE(page_player::ReadPicture(path, &rgb, &error)) << error;
    ASSERT_TRUE(page_player::ReadPictureDib(path, &dib, &error)) << error;
    ASSERT_EQ(dib.width, c.w);
    ASSERT_EQ(dib.height, c.h);
    // Rows are rounded up to a multiple of four bytes: width 5 is 15 bytes, and 18 / 4 * 4 gives
    // 16.
    ASSERT_EQ(dib.stride, size_t((c.w * 3 + 3) / 4 * 4));
    for (int y = 0; y < c.h; ++y)
      for (size_t b = 0; b < dib.stride; ++b) {
        const int x = int(b / 3), k = int(b % 3);
        // 2 - k turns blue, green, red back into the picture's order: byte 3 is x 1, k 0, and so
        // reads index 5, the second pixel's blue. Bytes beyond the last pixel must be zero.
        const int want = x < c.w ? rgb.rgb[(size_t(y) * c.w + x) * 3 + 2 - k] : 0;
        ASSERT_EQ(dib.bits[y * dib.stride + b], want) << "row " << y << " byte " << b;
      }
  }
  Picture png{3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90}};
  std::string error, pngPath = root.path() + "/p.png";
  ASSERT_TRUE(page_player::WritePng(pngPath, png, &error)) << error;
  page_player::DibPicture dib;
  ASSERT_TRUE(page_player::ReadPictureDib(pngPath, &dib, &error)) << error;
  // Each row is 9 bytes of pixels and 3 of padding; the first pixel, red 255, 0, 0, is stored as
  // 0, 0, 255.
  const std::vector<unsigned char> want = {0,  0,  255, 0,  255, 0,  255, 0,  0,  0, 0, 0,
                                           30, 20, 10,  60, 50,  40, 90,  80, 70, 0, 0, 0};
  EXPECT_EQ(std::vector<unsigned char>(dib.bits.get(), dib.bits.get() + 2 * dib.stride), want);

  const struct {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"cut short", std::string("P6\n2 1\n255\n\x01\x02")},
      {"not P6", std::string("P5\n2 1\n255\n......")},
      {"deep", std::string("P6\n2 1\n65535\n............")},
      {"empty", std::string()},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    const std::string path = root.path() + "/bad.ppm";
    // The same file name serves each case, so the old contents are truncated first.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    Picture rgb;
    std::string rgbError, dibError;
    EXPECT_FALSE(page_player::ReadPicture(path, &rgb, &rgbError));
    EXPECT_FALSE(page_player::ReadPictureDib(path, &dib, &dibError));
    // Both readers must give the same text, so a message changed in one has to change in the
    // other.
    EXPECT_EQ(dibError, rgbError);
  }
  EXPECT_FALSE(page_player::ReadPictureDib(root.path() + "/missing.ppm", &dib, &error));
}

// ---- The benchmark pages through the test driver --------------------------------------

class BenchPages : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    const std::string mk = plat_testing::SourceDir() + "/bench/pages/mk_pages.py";
    // Checked first, so that a missing script is reported by its path and not as a failed shell
    // command.
    ASSERT_TRUE(std::ifstream(mk)) << "the page generator is missing: " << mk;
    plat_testing::DriverInstallOptions o;
    o.driverName = u"GDI Test Driver";
    o.binDir = PLAT_TEST_MODULE_DIR;
    o.binFiles = {"GDITDRV.DLL"};
    o.testdataDir = PLAT_TEST_MODULE_DIR;
    // One DLL serves as the driver, configuration and data file.
    o.driverFile = o.configFile = o.dataFile = u"GDITDRV.DLL";
    std::string error;
    ASSERT_TRUE(plat_testing::InstallDriver(o, nullptr, &error)) << error;
    ASSERT_TRUE(plat_testing::AddPrinter(u"Bench Printer", u"GDI Test Driver", u"LPT1:", &error)) << error;
    dir_ = root_.path() + "/bench";
    // A small photo in place of the full-size one: the page stretches it anyway.
    std::string cmd = "mkdir -p " + dir_ +
                      " && python3 -c \"import sys;w,h=62,88;sys.stdout.buffer.write(b'P6\\n%d "
                      "%d\\n255\\n'%(w,h)+bytes((x*4+y)%256 if c==0 else (y*3)%256 if c==1 else (x*y)%256 "
                      "for y in range(h) for x in range(w) for c in range(3)))\" > " +
                      dir_ + "/photo.ppm && python3 " + mk + " " + dir_;
    // The commands are chained with &&, so a failure in making the folder, the photo or the pages
    // gives a nonzero status. The photo is written before the page generator runs in the same
    // folder.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    setenv("GDIT_MODE", "band", 1);
    // The first two numbers are the page size in pixels that the band test expects, equal to its
    // page size in points.
    setenv("GDIT_SIZE", "595,842,100,72", 1);
    setenv("GDIT_OUT", root_.path().c_str(), 1);
  }
  void TearDown() override {
    // The variables belong to the whole process and would otherwise stay set for later tests.
    for (const char* v : {"GDIT_MODE", "GDIT_SIZE", "GDIT_OUT"}) unsetenv(v);
  }
  Picture DriverPage(int n) {
    Picture pic;
    std::string error;
    // EXPECT is used because ASSERT can only appear in a function returning void. After a failed
    // read the caller still gets a picture, so the test checks its size before indexing pixels.
    EXPECT_TRUE(page_player::ReadPpm(root_.path() + "/page" + std::to_string(n) + ".ppm", &pic, &error))
        << error;
    return pic;
  }
  std::string dir_;
};

TEST_F(BenchPages, PrintThroughTheBandLoop) {
  std::string error;
  ASSERT_TRUE(page_player::PrintPages(u"Bench Printer", {dir_ + "/text.json", dir_ + "/photo.json"}, u"Bench",
                                      &error))
      << error;
  // The driver's page files are numbered from 1, in the order the paths were given.
  Picture text = DriverPage(1), photo = DriverPage(2);
  ASSERT_EQ(text.width, 595);
  ASSERT_EQ(text.height, 842);
  // Pixels are three packed bytes in rows from the top, with no padding and no bounds check.
  auto at = [](const Picture& p, int x, int y) { return &p.rgb[(size_t(y) * p.width + x) * 3]; };
  // The headline's blue (0.10, 0.25, 0.65) shows between baseline 790 pt and the cap height.
  int headline = 0;
  // One pixel is one point here, so a height in points becomes row 842 - y: the loop covers rows
  // 34 to 51.
  for (int y = 842 - 808; y < 842 - 790; ++y)
    for (int x = 40; x < 400; ++x) {
      const unsigned char* p = at(text, x, y);
      // The page's colour after scaling and rounding: 25.5 gives 26, 63.75 gives 64 and 165.75
      // gives 166. Only exact matches count, so blended edge pixels would not.
      headline += p[0] == 26 && p[1] == 64 && p[2] == 166;
    }
  // The area searched has 18 * 360 = 6480 pixels; the bound asks for enough solid glyph without
  // fixing the exact shapes.
  EXPECT_GT(headline, 500);
  // The first bar of the chart: filled red (0.9, 0.2, 0.1) inside, at x 50..64 pt from y 60 pt.
  const unsigned char* bar = at(text, 57, 842 - 70);
  // 0.9 * 255 = 229.5 rounds to 230, 0.2 gives 51 and 0.1 gives 26. The sample lies well inside
  // the bar, away from its edges.
  EXPECT_EQ(bar[0], 230);
  EXPECT_EQ(bar[1], 51);
  EXPECT_EQ(bar[2], 26);
  // The photo fills the page: each device pixel is a source pixel (nearest neighbour).
  Picture src;
  ASSERT_TRUE(page_player::ReadPpm(dir_ + "/photo.ppm", &src, &error)) << error;
  for (auto [x, y] : {std::pair{0, 0}, std::pair{300, 400}, std::pair{594, 841}, std::pair{123, 777}}) {
    // Scales back to the 62 x 88 source: (300, 400) gives 18600 / 595 = 31 and 35200 / 842 = 41.
    int sx = x * src.width / 595, sy = y * src.height / 842;
    bool near = false;
    // A neighbour one pixel away is accepted, since the stretch may round differently from this
    // division.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        // The sampled corners sit on the source's border, where a step outwards would leave the
        // picture.
        int qx = std::clamp(sx + dx, 0, src.width - 1), qy = std::clamp(sy + dy, 0, src.height - 1);
        near |= std::equal(at(photo, x, y), at(photo, x, y) + 3, at(src, qx, qy));
      }
    EXPECT_TRUE(near) << x << "," << y;
  }
  // For a person to look at.
  EXPECT_TRUE(page_player::WritePng(plat_testing::BinaryDir() + "/page_player_text.png", text, &error))
      << error;
  EXPECT_TRUE(page_player::WritePng(plat_testing::BinaryDir() + "/page_player_photo.png", photo, &error))
      << error;
}

TEST_F(BenchPages, MissingImageFailsTheDocument) {
  // Removed after the page was generated, so photo.json still names a file that is gone.
  std::remove((dir_ + "/photo.ppm").c_str());
  std::string error;
  EXPECT_FALSE(page_player::PrintPages(u"Bench Printer", {dir_ + "/photo.json"}, u"Bench", &error));
  EXPECT_NE(error.find("photo.ppm"), std::string::npos) << error;
}

// The document's job stays recorded with its spool file, which the player
// names; a printer that is not there is named as such.
TEST_F(BenchPages, TheJobAndItsSpoolFileAreFound) {
  std::string error;
  DWORD job = 0;
  ASSERT_TRUE(page_player::PrintPages(u"Bench Printer", {dir_ + "/text.json"}, u"Bench", &error, nullptr, &job))
      << error;
  ASSERT_NE(job, 0u);
  std::string spoolFile;
  ASSERT_TRUE(page_player::JobSpoolFile(u"Bench Printer", job, &spoolFile));
  // rfind from position 0 tests for a prefix: the path must be the host's, below the test's root,
  // not a Windows path.
  EXPECT_EQ(spoolFile.rfind(root_.path() + "/", 0), 0u) << spoolFile;
  EXPECT_TRUE(std::ifstream(spoolFile).good()) << spoolFile;
  // An id far beyond the job just made must be unknown, though the printer itself opens.
  EXPECT_FALSE(page_player::JobSpoolFile(u"Bench Printer", job + 1000, &spoolFile));
  // Here the failure comes earlier, when the printer is opened.
  EXPECT_FALSE(page_player::JobSpoolFile(u"No Such Printer", job, &spoolFile));
}

TEST_F(BenchPages, AMissingPrinterIsNamed) {
  std::string error;
  // The page itself must be valid: PrintPages loads pages before it opens the printer, and a load
  // error would hide the one tested.
  EXPECT_FALSE(page_player::PrintPages(u"No Such Printer", {dir_ + "/text.json"}, u"Bench", &error));
  EXPECT_NE(error.find("\"No Such Printer\""), std::string::npos) << error;
  EXPECT_NE(error.find("no printer of that name"), std::string::npos) << error;
}

// A drawing call that fails is named with the element of the page that
// made it, by its place in "ops" and its kind.
TEST_F(BenchPages, AFailedDrawingCallNamesTheCallAndTheElement) {
  using page_player::Op;
  // Gives each op usable values for every field its drawing reads, so only the list of points
  // decides whether the call fails.
  auto op = [](Op::Kind kind, std::vector<std::pair<double, double>> points) {
    Op o;
    o.kind = kind;
    o.x = o.y = 10;
    o.w = o.h = 20;
    o.width = 1;
    o.points = std::move(points);
    return o;
  };
  // ParsePage refuses fewer than two points, so these ops are built by hand to reach GDI. The
  // first case puts a good rectangle in front, which shows that the reported index is the failing
  // op's and not just 0.
  const struct {
    const char* name;
    std::vector<Op> ops;
    const char* message;
  } cases[] = {
      {"one-point polyline", {op(Op::FillRect, {}), op(Op::Polyline, {{1, 1}})}, "ops[1] (polyline): Polyline failed"},
      {"empty polygon", {op(Op::FillPolygon, {})}, "ops[0] (fill_polygon): Polygon failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own DC and document, because the previous one was aborted.
    HDC hdc = CreateDCW(nullptr, u"Bench Printer", nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"Bench", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    ASSERT_GT(StartPage(hdc), 0);
    Page page;
    page.widthPt = 595;
    page.heightPt = 842;
    page.ops = c.ops;
    std::string error;
    EXPECT_FALSE(page_player::DrawPage(hdc, page, dir_, &error));
    EXPECT_EQ(error, c.message);
    // DrawPage leaves the document open when it fails; ending it is up to the caller, as in
    // PrintPages.
    AbortDoc(hdc);
    DeleteDC(hdc);
  }
  // Through a whole document the page file is named too; a picture that
  // cannot be read is named with the reader's reason.
  std::remove((dir_ + "/photo.ppm").c_str());
  std::string error;
  EXPECT_FALSE(page_player::PrintPages(u"Bench Printer", {dir_ + "/photo.json"}, u"Bench", &error));
  // Only the prefix is compared, so the reader is free to word the reason that follows.
  EXPECT_EQ(error.rfind(dir_ + "/photo.json: ops[0] (image photo.ppm): ", 0), 0u) << error;
}

}  // namespace
