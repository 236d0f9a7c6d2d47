// The layout preview's booklet and poster pictures on a 224 x 224 control:
// the booklet's stack of sheets, the page pictures it asks for in reading
// order and its raise angle; the poster's tile boundaries, marks, strips
// and tile order.
#include <algorithm>
#include <dlfcn.h>

#include <vector>

#include "layout_preview_canvas.h"
#include "pages_fixture.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/layout_preview.h"

namespace {
// Bitmap ids asked of the picture module while recording.
bool g_recordBitmaps = false;
std::vector<int> g_bitmapIds;
}  // namespace

// Records the bitmaps asked for, then forwards to the loader.
extern "C" HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  using Fn = HRSRC (*)(HMODULE, LPCWSTR, LPCWSTR);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "FindResourceW"));
  if (g_recordBitmaps && type == RT_BITMAP && IS_INTRESOURCE(name))
    g_bitmapIds.push_back(int(reinterpret_cast<ULONG_PTR>(name)));
  return next(module, name, type);
}

namespace pagestest {
namespace {

constexpr int kSide = 224;

class BookletPosterTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (HasFatalFailure()) return;
    view_ = std::make_unique<PreviewWindow>(LayoutPreviewProc, u"BookletPosterTest", kSide, kSide);
    ASSERT_NE(view_->hwnd(), nullptr);
  }
  void TearDown() override {
    g_recordBitmaps = false;
    view_.reset();
    if (pictures_) FreeLibrary(pictures_);
    PagesTest::TearDown();
  }
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) { return view_->Send(msg, wp, lp); }
  const Surface& Paint() { return view_->Paint(); }
  HMODULE Pictures() {
    if (!pictures_) pictures_ = LoadLibraryW(DriverFile(u"VRDXRENU.DLL").c_str());
    EXPECT_NE(pictures_, nullptr);
    return pictures_;
  }
  void SendBooklet(SHORT width, SHORT height, bool twoUp, LONG signature, bool colour = true,
                   bool rtl = false) {
    Send(LPVM_SETLAYOUTTYPE, 1, 0);
    Send(LPVM_SETORIENTATION, 0, 1);
    Send(LPVM_SETOUTPUTSIZE, 0, MAKELPARAM(WORD(width), WORD(height)));
    Send(LPVM_SETLAYOUTBIT5, twoUp, 0);
    Send(LPVM_SETLAYOUTBIT1, rtl, 0);
    Send(LPVM_SETSIGNATURE, 0, signature);
    Send(LPVM_SETCOLOR, colour, 0);
  }
  // A4 portrait pages onto A4 output, the largest sheet A3.
  void SendPoster(SHORT pages, SHORT columns, SHORT rows, SHORT orientation = 1) {
    Send(LPVM_SETLAYOUTTYPE, 2, 0);
    Send(LPVM_SETORIENTATION, 0, orientation);
    Send(LPVM_SETPAPERSIZE, 0, MAKELPARAM(2100, 2970));
    Send(LPVM_SETOUTPUTSIZE, 0, MAKELPARAM(2100, 2970));
    Send(LPVM_SETMAXPAPERSIZE, 0, MAKELPARAM(2970, 4200));
    Send(LPVM_SETPOSTERTILES, WPARAM(pages), MAKELPARAM(columns, rows));
    Send(LPVM_SETPOSTERMODE, WPARAM(orientation), 0);
  }

  std::unique_ptr<PreviewWindow> view_;
  HMODULE pictures_ = nullptr;
};

// ---- Booklet ----------------------------------------------------------------

// Along a row through the stack's right edge, from the right: the back
// sheet's shadow and edge, then one edge per sheet further in.
std::vector<int> EdgesFromTheRight(const Surface& s, int y, int* shadowX) {
  int x = s.cx() - 2;
  while (x > 0 && s.At(x, y) == kUnpainted) --x;
  *shadowX = x;
  std::vector<int> dark;
  for (int i = 0; i < 20; ++i)
    if (s.At(x - i, y) != kWhite) dark.push_back(i);
  return dark;
}

TEST_F(BookletPosterTest, SignatureSheetsStandSixPixelsApart) {
  SendBooklet(2100, 2970, false, 3);
  const Surface& s = Paint();
  int shadow = 0;
  std::vector<int> dark = EdgesFromTheRight(s, 100, &shadow);
  EXPECT_EQ(dark, (std::vector<int>{0, 1, 7, 13}));
  for (int i : dark) EXPECT_EQ(s.At(shadow - i, 100), kBlack) << i;
}

TEST_F(BookletPosterTest, WithoutSignatureEightSheetsStandOnePixelApart) {
  SendBooklet(2100, 2970, false, -1);
  const Surface& s = Paint();
  int shadow = 0;
  std::vector<int> dark = EdgesFromTheRight(s, 100, &shadow);
  EXPECT_EQ(dark, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Back and front sheets in black, those between in the shadow colour.
  EXPECT_EQ(s.At(shadow - 1, 100), kBlack);
  EXPECT_EQ(s.At(shadow - 4, 100), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(s.At(shadow - 8, 100), kBlack);
}

struct BookletIdCase {
  const char* name;
  SHORT width, height;
  bool twoUp, colour, rtl;
  std::vector<int> ids;  // in reading order
};
const BookletIdCase kBookletIdCases[] = {
    {"PortraitColour", 2100, 2970, false, true, false, {342, 363}},
    {"PortraitColourRightToLeft", 2100, 2970, false, true, true, {362, 343}},
    {"PortraitTwoUpMono", 2100, 2970, true, false, false, {354, 374, 375, 375}},
    {"LandscapeColour", 2970, 2100, false, true, false, {346, 367}},
    {"LandscapeTwoUpColourRightToLeft", 2970, 2100, true, true, true, {368, 368, 349, 369}},
    {"LandscapeTwoUpMono", 2970, 2100, true, false, false, {358, 378, 379, 379}},
};

TEST_F(BookletPosterTest, BookletAsksForItsPicturesInReadingOrder) {
  for (const BookletIdCase& c : kBookletIdCases) {
    SCOPED_TRACE(c.name);
    SendBooklet(c.width, c.height, c.twoUp, -1, c.colour, c.rtl);
    Send(LPVM_SETPICTUREMODULE, WPARAM(Pictures()), 0);
    g_bitmapIds.clear();
    g_recordBitmaps = true;
    const Surface& s = Paint();
    g_recordBitmaps = false;
    EXPECT_EQ(g_bitmapIds, c.ids);
    // Every picture landed: its sky shows on the front sheet.
    COLORREF sky = c.colour ? RGB(0x60, 0xA0, 0xE0) : RGB(0xB0, 0xB0, 0xB0);
    EXPECT_GT(CountColor(s, sky, 0, 0, kSide, kSide), 20);
  }
}

// A4 portrait output: the spread 141 x 99 pixels; raise sin >= 99 x 720000
// / (141 x 141) = 3585 first at 22 degrees. A fold far longer than wide
// finds no degree and stands at 90.
TEST_F(BookletPosterTest, RaiseAngleIsTheFirstDegreeReachingTheRuleElseNinety) {
  EXPECT_EQ(BookletRaiseAngle(99, 141), 22);
  EXPECT_EQ(BookletRaiseAngle(0, 141), 0);
  EXPECT_EQ(BookletRaiseAngle(200, 100), 90);
  EXPECT_EQ(BookletRaiseAngle(100, 0), 90);
}

TEST_F(BookletPosterTest, BookletOfNoSizeDrawsOnlyTheFrame) {
  SendBooklet(0, 0, false, -1);
  EXPECT_TRUE(InsideUnpainted(Paint()));
  SendPoster(9, 3, 3);
  Send(LPVM_SETMAXPAPERSIZE, 0, 0);
  EXPECT_TRUE(InsideUnpainted(Paint()));
}

// ---- Poster -----------------------------------------------------------------

// 9 tiles of A4: a poster of 6300 x 8910 scaled to the A3 sheet and to A4
// (u = 70): 98 x 140 pixels at (63, 42); boundaries at x 95 and 128, y 88
// and 135; tile centres at x 79 and 144, y 65 and 158.
TEST_F(BookletPosterTest, NinePagePosterHasTwoBoundariesEachWayAndPointsRight) {
  SendPoster(9, 3, 3);
  const Surface& s = Paint();
  for (int x : {95, 128}) {
    EXPECT_EQ(s.At(x - 2, 60), kBlack) << x;
    EXPECT_EQ(s.At(x - 1, 60), kBlack) << x;
    EXPECT_EQ(s.At(x, 60), GetSysColor(COLOR_BTNFACE)) << x;
    EXPECT_EQ(s.At(x + 1, 60), kBlack) << x;
    EXPECT_EQ(s.At(x + 2, 60), kWhite) << x;
    EXPECT_EQ(s.At(x - 3, 60), kWhite) << x;
  }
  for (int y : {88, 135}) {
    EXPECT_EQ(s.At(110, y - 2), kBlack) << y;
    EXPECT_EQ(s.At(110, y), GetSysColor(COLOR_BTNFACE)) << y;
    EXPECT_EQ(s.At(110, y + 2), kWhite) << y;
  }
  EXPECT_EQ(s.At(79, 65), kTeal);  // start dot
  EXPECT_TRUE(HeadPointsTo(s, POINT{144, 158}, 1, 0));
  // The red frame one pixel inside the image (97 x 138 at (63, 43)).
  EXPECT_EQ(s.At(64, 150), RGB(255, 0, 0));
  EXPECT_EQ(s.At(100, 44), RGB(255, 0, 0));
}

TEST_F(BookletPosterTest, FiveByFiveGridShowsNoBoundariesButItsOrderDot) {
  SendPoster(-1, 5, 5);
  Send(LPVM_SETPOSTERBIT2, 1, 0);
  Send(LPVM_SETPOSTERBIT3, 1, 0);
  Send(LPVM_SETOVERLAPWIDTH, 100, 0);
  const Surface& s = Paint();
  for (int y : {50, 80, 100, 150, 170}) {
    EXPECT_EQ(CountColor(s, kBlack, 66, y, 157, y + 1), 0) << y;
    EXPECT_EQ(CountColor(s, kLightGray, 66, y, 157, y + 1), 0) << y;
  }
  EXPECT_EQ(s.At(112, 112), kTeal);
}

// 2 pages in portrait: two turned tiles one above the other, 99 x 140 at
// (62, 42); the boundary across at y 112, the path down the middle.
TEST_F(BookletPosterTest, TwoPagePortraitPosterStacksItsTilesAndPointsDown) {
  SendPoster(2, 1, 2);
  const Surface& s = Paint();
  EXPECT_EQ(s.At(80, 110), kBlack);
  EXPECT_EQ(s.At(80, 111), kBlack);
  EXPECT_EQ(s.At(80, 112), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(s.At(80, 113), kBlack);
  EXPECT_EQ(s.At(80, 114), kWhite);
  EXPECT_EQ(CountColor(s, kBlack, 63, 60, 160, 61), 0);  // no boundary down
  EXPECT_EQ(s.At(111, 77), kTeal);
  EXPECT_TRUE(HeadPointsTo(s, POINT{111, 147}, 0, 1));
}

// 4 tiles: 98 x 140 at (63, 42), boundaries at x 112 and y 112. Marks are
// 10 x 10 squares centred on the boundary at each row edge (the top one cut
// at the sheet's inside); strips reach 2 + 1 + 2 pixels either side.
TEST_F(BookletPosterTest, RegistrationMarksAndOverlapStripsSitOnTheBoundaries) {
  SendPoster(4, 2, 2);
  Send(LPVM_SETPOSTERBIT2, 1, 0);
  Send(LPVM_SETPOSTERBIT3, 1, 0);
  Send(LPVM_SETOVERLAPWIDTH, 100, 0);
  const Surface& s = Paint();
  // Strip beside the vertical bar, away from marks.
  EXPECT_EQ(s.At(108, 70), kLightGray);
  EXPECT_EQ(s.At(116, 70), kLightGray);
  EXPECT_EQ(s.At(106, 70), kWhite);
  // The middle mark: white inside, black edge, on both boundaries.
  EXPECT_EQ(s.At(108, 108), kWhite);
  EXPECT_EQ(s.At(107, 108), kBlack);
  EXPECT_EQ(s.At(108, 107), kBlack);
  // The top mark cut at the inside: its bottom edge drawn, no top edge.
  EXPECT_EQ(s.At(108, 46), kBlack);
  EXPECT_EQ(s.At(108, 45), kWhite);
}

// Pixels of a painted page picture: none of the frame's, sheet's, edge's
// or strip's colours.
int PicturePixels(const Surface& s) {
  const COLORREF plain[] = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW), kWhite, kBlack,
                            kLightGray};
  int n = 0;
  for (int y = 0; y < s.cy(); ++y)
    for (int x = 0; x < s.cx(); ++x)
      n += std::find(std::begin(plain), std::end(plain), s.At(x, y)) == std::end(plain);
  return n;
}

// Pictures for a person. Each booklet shows its pages' pictures; each
// picture differs from the one before; the marked poster shows its
// overlap strips.
TEST_F(BookletPosterTest, PicturesOfBookletsAndPosters) {
  std::vector<COLORREF> before;
  auto keep = [&](const Surface& s, const char* name) {
    const sheetshot::Picture p = s.Picture();
    EXPECT_NE(p.pixels, before) << name;
    before = p.pixels;
    SavePicture(s, name);
  };
  Send(LPVM_SETPICTUREMODULE, WPARAM(Pictures()), 0);
  SendBooklet(2100, 2970, false, -1);
  Send(LPVM_SETBINDING, 1, 100);
  const Surface& twoPages = view_->Paint(GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(PicturePixels(twoPages), 50);
  keep(twoPages, "booklet_portrait_two_pages");
  SendBooklet(2970, 2100, true, 3);
  const Surface& signature = view_->Paint(GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(PicturePixels(signature), 50);
  keep(signature, "booklet_landscape_four_pictures_signature_3");
  SendBooklet(2100, 2970, true, -1, false, true);
  const Surface& mono = view_->Paint(GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(PicturePixels(mono), 50);
  keep(mono, "booklet_portrait_four_pictures_mono_right_to_left");
  SendPoster(9, 3, 3);
  Send(LPVM_SETCOLOR, 1, 0);
  keep(view_->Paint(GetSysColor(COLOR_BTNFACE)), "poster_9_pages");
  SendPoster(4, 2, 2);
  Send(LPVM_SETPOSTERBIT2, 1, 0);
  Send(LPVM_SETPOSTERBIT3, 1, 0);
  Send(LPVM_SETOVERLAPWIDTH, 100, 0);
  const Surface& marked = view_->Paint(GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(CountColor(marked, kLightGray, 0, 0, kSide, kSide), 0) << "overlap strips";
  keep(marked, "poster_4_pages_marks_strips");
}

}  // namespace
}  // namespace pagestest
