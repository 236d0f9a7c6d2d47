// The layout preview's N-up picture by pixel probes on a 224 x 224 control
// (200 pixels of room): the sheet against its reference frame, cells, page
// pictures and numbers, the order arrow, binding gutter, duplex fold,
// staple and punch holes; what it draws from nothing; its messages and
// developer commands.
#include "ui_pages/layout_preview.h"

#include "layout_preview_canvas.h"
#include "pages_fixture.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/dialog_helpers.h"

namespace pagestest {
namespace {

constexpr int kSide = 224;

// A4 portrait against the A3 frame: ratio 4200 x 100 / 200 = 2100, the
// sheet 100 x 141 pixels at (62, 41)-(162, 182).
constexpr int kX0 = 62, kY0 = 41, kX1 = 162, kY1 = 182;

class LayoutPreviewTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (HasFatalFailure()) return;
    view_ = std::make_unique<PreviewWindow>(LayoutPreviewProc, u"LayoutPreviewTest", kSide, kSide);
    ASSERT_NE(view_->hwnd(), nullptr);
  }
  void TearDown() override {
    view_.reset();
    if (pictures_) FreeLibrary(pictures_);
    PagesTest::TearDown();
  }
  // A4 portrait output, N-up code and order, no finishing.
  void SendSheet(WORD nup, SHORT order, SHORT orientation = 1, SHORT width = 2100, SHORT height = 2970) {
    Send(LPVM_SETLAYOUTTYPE, 0, 0);
    Send(LPVM_SETORIENTATION, 0, orientation);
    Send(LPVM_SETMAXPAPERSIZE, 0, MAKELPARAM(2970, 4200));
    Send(LPVM_SETOUTPUTSIZE, 0, MAKELPARAM(WORD(width), WORD(height)));
    Send(LPVM_SETCUSTOMNUP, 0, MAKELPARAM(nup, WORD(order)));
    Send(LPVM_SETBORDER, 0, 1);
  }
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) { return view_->Send(msg, wp, lp); }
  const Surface& Paint() { return view_->Paint(); }
  HMODULE Pictures() {
    if (!pictures_) pictures_ = LoadLibraryW(DriverFile(u"VRDXRENU.DLL").c_str());
    EXPECT_NE(pictures_, nullptr);
    return pictures_;
  }
  LayoutPreviewState* State() { return static_cast<LayoutPreviewState*>(LockControlState(view_->hwnd())); }
  void Release() { UnlockControlState(view_->hwnd()); }

  std::unique_ptr<PreviewWindow> view_;
  HMODULE pictures_ = nullptr;
};

COLORREF Shadow() {
  return GetSysColor(COLOR_BTNSHADOW);
}
COLORREF Face() {
  return GetSysColor(COLOR_BTNFACE);
}

// ---- The sheet and its frame ----------------------------------------------------

TEST_F(LayoutPreviewTest, SheetIsCentredWithAOnePixelShadowInsideTheSunkenFrame) {
  SendSheet(1, 0);
  const Surface& s = Paint();
  // The sunken frame: shadow on the left and top, highlight on the right
  // and bottom one pixel inside the client rectangle.
  EXPECT_EQ(s.At(0, 100), Shadow());
  EXPECT_EQ(s.At(100, 0), Shadow());
  EXPECT_EQ(s.At(kSide - 1, 100), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(s.At(100, kSide - 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(s.At(kX0, 100), kBlack);
  EXPECT_EQ(s.At(kX1 - 1, 100), kBlack);
  EXPECT_EQ(s.At(kX1, 100), kBlack);  // shadow
  EXPECT_EQ(s.At(kX1 + 1, 100), kUnpainted);
  EXPECT_EQ(s.At(100, kY0), kBlack);
  EXPECT_EQ(s.At(100, kY1), kBlack);
  EXPECT_EQ(s.At(100, kY1 + 1), kUnpainted);
  EXPECT_EQ(s.At(kX0 - 1, 100), kUnpainted);
  EXPECT_EQ(s.At(100, 100), kWhite);
}

struct FrameCase {
  const char* name;
  SHORT orientation, width, height, maxWidth, maxHeight;
  RECT sheet;  // outline, right and bottom exclusive
};

// Landscape 4200 x 2970 is not longer than A3: 200 x 141 against the A3
// frame. A portrait 2970 x 8400 is: shrunk to the 3000 x 6000 sheet (scale
// 140, width 2121), ratio 3000, 70 x 200 pixels.
const FrameCase kFrameCases[] = {
    {"LandscapeA3Long", 2, 4200, 2970, 2970, 4200, {12, 41, 212, 182}},
    {"PortraitLongerThanA3", 1, 2970, 8400, 3000, 6000, {77, 12, 147, 212}},
};

TEST_F(LayoutPreviewTest, ReferenceFrameIsA3UnlessTheOutputIsLonger) {
  for (const FrameCase& c : kFrameCases) {
    SCOPED_TRACE(c.name);
    SendSheet(1, 0, c.orientation, c.width, c.height);
    Send(LPVM_SETMAXPAPERSIZE, 0, MAKELPARAM(c.maxWidth, c.maxHeight));
    const Surface& s = Paint();
    int midX = (c.sheet.left + c.sheet.right) / 2, midY = (c.sheet.top + c.sheet.bottom) / 2;
    EXPECT_EQ(s.At(c.sheet.left, midY), kBlack);
    EXPECT_EQ(s.At(c.sheet.left - 1, midY), kUnpainted);
    EXPECT_EQ(s.At(c.sheet.right - 1, midY), kBlack);
    EXPECT_EQ(s.At(c.sheet.right + 1, midY), kUnpainted);
    EXPECT_EQ(s.At(midX, c.sheet.top), kBlack);
    EXPECT_EQ(s.At(midX, c.sheet.top - 1), kUnpainted);
    EXPECT_EQ(s.At(midX, c.sheet.bottom - 1), kBlack);
    EXPECT_EQ(s.At(midX, c.sheet.bottom + 1), kUnpainted);
  }
}

// A divisor that would be zero or less draws the frame and nothing else.
TEST_F(LayoutPreviewTest, NothingButTheFrameWhenTheSheetCannotBeScaled) {
  {
    SCOPED_TRACE("before any update");
    EXPECT_TRUE(InsideUnpainted(Paint()));
  }
  {
    SCOPED_TRACE("zero output size");
    SendSheet(4, 1, 1, 0, 0);
    EXPECT_TRUE(InsideUnpainted(Paint()));
  }
  {
    SCOPED_TRACE("longer than A3 with no largest sheet");
    SendSheet(4, 1, 1, 2970, 8400);
    Send(LPVM_SETMAXPAPERSIZE, 0, 0);
    EXPECT_TRUE(InsideUnpainted(Paint()));
  }
  {
    SCOPED_TRACE("a control smaller than its margin");
    PreviewWindow tiny(LayoutPreviewProc, u"LayoutPreviewTest", 20, 20);
    tiny.Send(LPVM_SETOUTPUTSIZE, 0, MAKELPARAM(2100, 2970));
    tiny.Send(LPVM_SETCUSTOMNUP, 0, MAKELPARAM(4, 1));
    tiny.Send(LPVM_SETORIENTATION, 0, 1);
    EXPECT_TRUE(InsideUnpainted(tiny.Paint()));
  }
  {
    SCOPED_TRACE("a layout type of no picture");
    SendSheet(4, 1);
    Send(LPVM_SETLAYOUTTYPE, 7, 0);
    EXPECT_TRUE(InsideUnpainted(Paint()));
  }
}

// ---- Cells, pictures, numbers and the order arrow ---------------------------------

// 4-up: cells 45 x 63 at x 66 and 114, y 45 and 114 (cell width 45, row
// height 66, one pixel of leftover width).
TEST_F(LayoutPreviewTest, FourUpCellsSitInATwoByTwoGrid) {
  SendSheet(4, 0);
  const Surface& s = Paint();
  for (int x : {66, 114})
    for (int y : {45, 114}) {
      SCOPED_TRACE(testing::Message() << "cell at " << x << "," << y);
      EXPECT_EQ(s.At(x, y + 30), Shadow());       // left border
      EXPECT_EQ(s.At(x - 1, y + 30), kWhite);     // sheet between cells
      EXPECT_EQ(s.At(x + 44, y + 40), Shadow());  // right border
      EXPECT_EQ(s.At(x + 45, y + 40), Shadow());  // its shadow
      EXPECT_EQ(s.At(x + 20, y + 62), Shadow());  // bottom border
    }
}

TEST_F(LayoutPreviewTest, PageBordersTakeTheFaceColourWhenOff) {
  SendSheet(4, 0);
  Send(LPVM_SETBORDER, 0, 0);
  EXPECT_EQ(Paint().At(66, 75), Face());
}

// The pages turn the sheet where the table says: 2-up portrait is two
// cells side by side on a landscape sheet (141 x 100 at (41, 62)); 6-up
// landscape two columns by three rows on a portrait one; grids by their
// columns and rows.
struct GridCase {
  const char* name;
  WORD nup;
  SHORT orientation, width, height;
  int columns, rows;
  RECT sheet;
};
const GridCase kGridCases[] = {
    {"TwoUpPortrait", 2, 1, 2100, 2970, 2, 1, {41, 62, 182, 162}},
    {"SixUpLandscape", 6, 2, 2970, 2100, 2, 3, {62, 41, 162, 182}},
    {"Grid4x3", 0x0403, 1, 2100, 2970, 4, 3, {41, 62, 182, 162}},
    {"Grid5x5", 0x0505, 1, 2100, 2970, 5, 5, {62, 41, 162, 182}},
};

// Counts the cells along a line by the left borders met.
int BordersAlong(const Surface& s, int x0, int x1, int y, int dx, int dy) {
  int n = 0;
  bool inBorder = false;
  for (int i = 0; x0 + i * dx < x1 && y + i * dy < s.cy(); ++i) {
    bool b = s.At(x0 + i * dx, y + i * dy) == Shadow();
    if (b && !inBorder) ++n;
    inBorder = b;
  }
  return n;
}

TEST_F(LayoutPreviewTest, CellsFollowTheNupTableAndGridCodes) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    SendSheet(c.nup, 0, c.orientation, c.width, c.height);
    const Surface& s = Paint();
    int midY = (c.sheet.top + c.sheet.bottom) / 2, midX = (c.sheet.left + c.sheet.right) / 2;
    EXPECT_EQ(s.At(c.sheet.left, midY), kBlack);
    EXPECT_EQ(s.At(midX, c.sheet.top), kBlack);
    // Each cell shows a left and a right border (with its shadow) on a
    // line across the first row, and a top and bottom one down a column.
    NupLayout l = LookupNupLayout(c.nup, c.orientation);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.rows, c.rows);
    int rowY = c.sheet.top + 3 + (c.sheet.bottom - c.sheet.top) / (2 * c.rows);
    int colX = c.sheet.left + 3 + (c.sheet.right - c.sheet.left) / (2 * c.columns);
    EXPECT_EQ(BordersAlong(s, c.sheet.left + 1, c.sheet.right - 1, rowY, 1, 0), 2 * c.columns);
    EXPECT_EQ(BordersAlong(s, colX, s.cx(), c.sheet.top + 1, 0, 1), 2 * c.rows);
  }
}

// A pages-per-sheet and orientation pair outside the table shows one page.
TEST_F(LayoutPreviewTest, PairOutsideTheTableShowsOnePage) {
  for (WORD nup : {3, 5, 8, 255}) {
    NupLayout l = LookupNupLayout(nup, 1);
    EXPECT_EQ(l.pages, 1) << nup;
    EXPECT_FALSE(l.turned) << nup;
  }
  NupLayout l = LookupNupLayout(4, 3);  // no orientation 3 in the table
  EXPECT_EQ(l.columns * l.rows, 1);
}

// Text ink (black) in the cell's top-left corner matches the number drawn
// alone with the same font, left-top aligned.
bool ShowsNumber(const Surface& s, int x, int y, int number) {
  Surface ref(20, 16, kWhite);
  SetTextAlign(ref.dc(), TA_LEFT | TA_TOP);
  std::u16string text;
  for (char ch : std::to_string(number)) text.push_back(char16_t(ch));
  ExtTextOutW(ref.dc(), 0, 0, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
  int ink = 0;
  for (int dy = 0; dy < 16; ++dy)
    for (int dx = 0; dx < 20; ++dx) {
      bool want = ref.At(dx, dy) == kBlack;
      bool got = s.At(x + 1 + dx, y + 1 + dy) == kBlack;
      if (dx < 12 && want != got) return false;
      ink += want;
    }
  return ink > 0;
}

struct OrderCase {
  const char* name;
  WORD nup;
  SHORT order;
  int numbers[4];  // top-left, top-right, bottom-left, bottom-right cells
  POINT end;       // the path's end: the centre of the last corner cell
  int dx, dy;      // where its head points
};

// 4-up cell centres: (88, 76), (136, 76), (88, 145), (136, 145).
const OrderCase kOrderCases[] = {
    {"AcrossByRows", 4, 1, {1, 2, 3, 4}, {136, 145}, 1, 0},
    {"DownByColumns", 4, 2, {1, 3, 2, 4}, {136, 145}, 0, 1},
    {"RightToLeftByRows", 4, 3, {2, 1, 4, 3}, {88, 145}, -1, 0},
    {"DownByColumnsFromTheRight", 4, 4, {3, 1, 4, 2}, {88, 145}, 0, 1},
};

TEST_F(LayoutPreviewTest, PageNumbersAndOrderArrowFollowThePageOrder) {
  const POINT kCells[4] = {{66, 45}, {114, 45}, {66, 114}, {114, 114}};
  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(c.name);
    SendSheet(c.nup, c.order);
    const Surface& s = Paint();
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(ShowsNumber(s, kCells[i].x, kCells[i].y, c.numbers[i])) << "cell " << i;
    EXPECT_TRUE(HeadPointsTo(s, c.end, c.dx, c.dy));
  }
}

// 2-up portrait on the turned sheet: A4 pages 66 x 93 at (44, 65) and
// (113, 65), centres (77, 111) and (146, 111).
TEST_F(LayoutPreviewTest, TwoUpRightToLeftPutsPageTwoFirstAndPointsLeft) {
  SendSheet(2, 3);
  const Surface& s = Paint();
  EXPECT_TRUE(ShowsNumber(s, 44, 65, 2));
  EXPECT_TRUE(ShowsNumber(s, 113, 65, 1));
  EXPECT_TRUE(HeadPointsTo(s, POINT{77, 111}, -1, 0));
  EXPECT_EQ(s.At(146, 111), kTeal);  // the start dot on page 1

  SendSheet(2, 1);
  const Surface& t = Paint();
  EXPECT_TRUE(ShowsNumber(t, 44, 65, 1));
  EXPECT_TRUE(ShowsNumber(t, 113, 65, 2));
  EXPECT_TRUE(HeadPointsTo(t, POINT{146, 111}, 1, 0));
}

TEST_F(LayoutPreviewTest, DefaultOrderShowsNeitherNumbersNorArrow) {
  for (WORD nup : {4, 9, 16}) {
    SendSheet(nup, 0);
    const Surface& s = Paint();
    EXPECT_EQ(CountColor(s, kTeal, 0, 0, kSide, kSide), 0) << nup;
    EXPECT_EQ(CountColor(s, kBlack, kX0 + 2, kY0 + 2, kX1 - 2, kY1 - 2), 0) << nup;
  }
}

// The page numbered 1 shows the first-page picture (its title bar), every
// other page the later-page one; colour or monochrome by the colour flag.
TEST_F(LayoutPreviewTest, FirstPagePictureGoesToPageOne) {
  const COLORREF kColourTitle = RGB(0x00, 0x40, 0xA0), kMonoTitle = RGB(0x40, 0x40, 0x40);
  const POINT kCells[4] = {{66, 45}, {114, 45}, {66, 114}, {114, 114}};
  SendSheet(4, 3);
  Send(LPVM_SETPICTUREMODULE, WPARAM(Pictures()), 0);
  Send(LPVM_SETCOLOR, 1, 0);
  const Surface& s = Paint();
  for (int i = 0; i < 4; ++i) {
    int titles = CountColor(s, kColourTitle, kCells[i].x, kCells[i].y, kCells[i].x + 45, kCells[i].y + 63);
    if (i == 1)
      EXPECT_GT(titles, 20) << "page 1 is the top-right cell";
    else
      EXPECT_EQ(titles, 0) << "cell " << i;
  }
  Send(LPVM_SETCOLOR, 0, 0);
  const Surface& m = Paint();
  EXPECT_GT(CountColor(m, kMonoTitle, 114, 45, 159, 108), 20);
  EXPECT_EQ(CountColor(m, kColourTitle, 0, 0, kSide, kSide), 0);
  SavePicture(view_->Paint(GetSysColor(COLOR_BTNFACE)), "layout_4up_mono_order3");
}

TEST_F(LayoutPreviewTest, PicturesTheModuleDoesNotHoldAreSkipped) {
  SendSheet(4, 0);
  Send(LPVM_SETPICTUREMODULE, WPARAM(ctx_->hStringModule), 0);
  const Surface& s = Paint();
  // The cells keep their borders and stay white inside.
  EXPECT_EQ(s.At(66, 75), Shadow());
  EXPECT_EQ(CountColor(s, kWhite, 67, 46, 110, 107), 43 * 61);
}

// ---- Binding, duplex, staple and punch ----------------------------------------------

// A left binding of 30 mm: margin 14 pixels, and 3 more with numbered
// pages, gutter (64, 43)-(79, 180); the page area moves right by the
// margin and shrinks to 86 percent of its height, so the first cell starts
// at (80, 55).
TEST_F(LayoutPreviewTest, LeftBindingDrawsTheGutterAndMovesThePages) {
  SendSheet(4, 1);
  Send(LPVM_SETBINDING, 1, 300);
  const Surface& s = Paint();
  EXPECT_EQ(s.At(64, 100), Face());
  EXPECT_EQ(s.At(70, 100), kLightGray);
  EXPECT_EQ(s.At(77, 100), kLightGray);
  EXPECT_EQ(s.At(78, 100), Face());
  EXPECT_EQ(s.At(79, 100), kWhite);
  EXPECT_EQ(s.At(80, 75), Shadow());  // first cell's left border
  EXPECT_EQ(s.At(80, 54), kWhite);    // above it
  EXPECT_EQ(s.At(80, 55), Shadow());
}

struct FoldCase {
  const char* name;
  SHORT binding, staple;
  POINT hatch, gap, cut;  // a hatch line, the gap beside it, a corner cut away
};

// The flap's first hatch line runs 17 pixels inside the folded corner.
const FoldCase kFoldCases[] = {
    {"BottomRight", 0, 0, {kX1 - 17, kY1 - 10}, {kX1 - 16, kY1 - 10}, {kX1 - 2, kY1 - 2}},
    {"RightBindingBottomLeft", 3, 0, {kX0 + 16, kY1 - 10}, {kX0 + 15, kY1 - 10}, {kX0 + 1, kY1 - 2}},
    {"BottomBindingTopRight", 4, 0, {kX1 - 17, kY0 + 9}, {kX1 - 16, kY0 + 9}, {kX1 - 2, kY0 + 1}},
    {"StapleBottomRightFoldsBottomLeft",
     0,
     3,
     {kX0 + 16, kY1 - 10},
     {kX0 + 15, kY1 - 10},
     {kX0 + 1, kY1 - 2}},
};

TEST_F(LayoutPreviewTest, DuplexFoldsTheCornerAwayFromBindingAndStaple) {
  for (const FoldCase& c : kFoldCases) {
    SCOPED_TRACE(c.name);
    SendSheet(4, 1);
    Send(LPVM_SETDUPLEX, 1, 0);
    Send(LPVM_SETBINDING, WPARAM(c.binding), 0);
    Send(LPVM_SETFINISHING, 0, c.staple);
    const Surface& s = Paint();
    EXPECT_EQ(s.At(c.hatch.x, c.hatch.y), kBlack);
    EXPECT_EQ(s.At(c.gap.x, c.gap.y), kWhite);
    EXPECT_NE(s.At(c.cut.x, c.cut.y), kWhite);
    EXPECT_NE(s.At(c.cut.x, c.cut.y), Shadow());
  }
}

struct StapleCase {
  const char* name;
  SHORT corner;
  POINT on;  // the diagonal's middle: 2..6 pixels in from the corner
};
const StapleCase kStapleCases[] = {
    {"TopLeft", 1, {kX0 + 4, kY0 + 4}},
    {"TopRight", 2, {kX1 - 4, kY0 + 4}},
    {"BottomRight", 3, {kX1 - 4, kY1 - 4}},
    {"BottomLeft", 4, {kX0 + 4, kY1 - 4}},
};

TEST_F(LayoutPreviewTest, StapleIsADoubleDiagonalAtItsCorner) {
  for (const StapleCase& c : kStapleCases) {
    SCOPED_TRACE(c.name);
    SendSheet(1, 0);
    Send(LPVM_SETFINISHING, 0, c.corner);
    const Surface& s = Paint();
    EXPECT_EQ(s.At(c.on.x, c.on.y), kBlack);
    EXPECT_EQ(s.At(c.on.x, c.on.y + 1), kBlack);
    int blackNear = CountColor(s, kBlack, kX0 + 1, kY0 + 1, kX1 - 1, kY1 - 1);
    EXPECT_GE(blackNear, 6);
    EXPECT_LE(blackNear, 14);
  }
}

struct PunchCase {
  const char* name;
  SHORT code;
  SHORT width, height;
  std::vector<POINT> centres;
};

// A3 portrait: sheet (41, 12)-(182, 212), 3 holes at x 60, 111, 162 along
// the top. A4 portrait: 2 holes on the left at y 92 and 130, 4 on the
// right at y 54, 92, 130, 168 (offsets of 19 and 57 pixels).
const PunchCase kPunchCases[] = {
    {"TwoLeft", 0x0001, 2100, 2970, {{kX0 + 5, 92}, {kX0 + 5, 130}}},
    {"ThreeTop", 0x0020, 2970, 4200, {{60, 17}, {111, 17}, {162, 17}}},
    {"FourRight", 0x0300, 2100, 2970, {{kX1 - 5, 54}, {kX1 - 5, 92}, {kX1 - 5, 130}, {kX1 - 5, 168}}},
};

TEST_F(LayoutPreviewTest, PunchHolesByNibbleAlongTheirEdge) {
  for (const PunchCase& c : kPunchCases) {
    SCOPED_TRACE(c.name);
    SendSheet(1, 0, 1, c.width, c.height);
    Send(LPVM_SETFINISHING, WPARAM(c.code), 0);
    const Surface& s = Paint();
    int inHoles = 0;
    for (const POINT& p : c.centres) {
      EXPECT_EQ(s.At(p.x, p.y), kLightGray) << p.x << "," << p.y;
      inHoles += CountColor(s, kLightGray, p.x - 4, p.y - 4, p.x + 4, p.y + 4);
    }
    EXPECT_EQ(CountColor(s, kLightGray, 0, 0, kSide, kSide), inHoles);
  }
}

// ---- Messages and the developer menu ---------------------------------------------

TEST_F(LayoutPreviewTest, MessagesStoreTheirHalvesAndAnswerZero) {
  EXPECT_EQ(Send(LPVM_SETPAPERSIZE, 0, MAKELPARAM(2100, 2970)), 0);
  EXPECT_EQ(Send(LPVM_SETBORDER, 0, MAKELPARAM(0xFFFF, 7)), 0);
  Send(LPVM_SETCUSTOMNUP, 0, MAKELPARAM(0x0403, 3));
  Send(LPVM_SETBINDING, 2, MAKELPARAM(150, 9));
  Send(LPVM_SETFINISHING, 0x0300, MAKELPARAM(2, 9));
  Send(LPVM_SETPOSTERTILES, WPARAM(-1), MAKELPARAM(5, 4));
  Send(LPVM_SETCOLOR, 0x1FFFF, 0);
  Send(LPVM_SETSIGNATURE, 0, -1);
  Send(LPVM_SETPOSTERBIT2, 0x10000, 0);
  LayoutPreviewState* s = State();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->paperWidth, 2100);
  EXPECT_EQ(s->paperHeight, 2970);
  EXPECT_EQ(s->showPageBorders, 0xFFFF);
  EXPECT_EQ(s->nupCode, 0x0403);
  EXPECT_EQ(s->pageOrder, 3);
  EXPECT_EQ(s->bindingEdge, 2);
  EXPECT_EQ(s->bindingMargin, 150);
  EXPECT_EQ(s->punchCode, 0x0300);
  EXPECT_EQ(s->stapleCorner, 2);
  EXPECT_EQ(s->posterPages, -1);
  EXPECT_EQ(s->posterColumns, 5);
  EXPECT_EQ(s->posterRows, 4);
  EXPECT_EQ(s->colorPictures, 0xFFFF);
  EXPECT_EQ(s->signatureSheets, -1);
  EXPECT_EQ(s->registrationMarks, 0x10000);
  Release();
}

TEST_F(LayoutPreviewTest, WatermarkNumbersInTheRangeAreNotTheLayoutPreviews) {
  LayoutPreviewState before = *State();
  Release();
  for (UINT msg : {0x1123u, 0x1124u, 0x1125u, 0x1127u}) EXPECT_EQ(Send(msg, 5, 5), 0);
  LayoutPreviewState* after = State();
  EXPECT_EQ(memcmp(&before, after, sizeof before), 0);
  Release();
}

TEST_F(LayoutPreviewTest, DeveloperCommandsChangeOnlyTheControlsState) {
  struct Command {
    UINT id;
    WORD nup;
    SHORT order, duplex, binding;
  };
  SendSheet(1, 0);
  const Command kCommands[] = {{62, 4, 0, 0, 0},     {67, 0x402, 0, 0, 0}, {71, 0x505, 0, 0, 0},
                               {13, 0x505, 3, 0, 0}, {32, 0x505, 3, 2, 0}, {44, 0x505, 3, 2, 4},
                               {40, 0x505, 3, 2, 0}};
  for (const Command& c : kCommands) {
    Send(WM_COMMAND, c.id, 0);
    LayoutPreviewState* s = State();
    EXPECT_EQ(s->nupCode, c.nup) << c.id;
    EXPECT_EQ(s->pageOrder, c.order) << c.id;
    EXPECT_EQ(s->duplexMode, c.duplex) << c.id;
    EXPECT_EQ(s->bindingEdge, c.binding) << c.id;
    Release();
  }
  Send(WM_COMMAND, 20, 0);
  EXPECT_EQ(State()->showPageBorders, 0);
  Release();
  Send(WM_COMMAND, 20, 0);
  EXPECT_EQ(State()->showPageBorders, 1);
  Release();
}

TEST_F(LayoutPreviewTest, CtrlShiftClickOpensTheDeveloperMenu) {
  auto menusOpened = [] {
    int n = 0;
    for (const plat::user::UserCall& c : plat::user::TakeUserCalls()) n += c.name == "TrackPopupMenu";
    return n;
  };
  SendSheet(1, 0);
  menusOpened();
  Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(20, 20));
  Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(20, 20));
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  EXPECT_EQ(menusOpened(), 0);
  plat::user::ScriptMenu(63);  // "6-UP"
  Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL | MK_SHIFT, MAKELPARAM(20, 20));
  plat::user::DeliverPostedMessages();  // the pick arrives as a posted WM_COMMAND
  EXPECT_EQ(menusOpened(), 1);
  const plat::user::ShownMenu shown = plat::user::LastShownMenu();
  std::vector<std::pair<UINT, std::u16string>> items;
  int separators = 0;
  for (const plat::user::MenuItem& m : shown.items) {
    if (m.flags & MF_SEPARATOR)
      ++separators;
    else
      items.push_back({UINT(m.id), m.text});
  }
  EXPECT_EQ(items.size(), 26u);
  EXPECT_EQ(separators, 5);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front(), (std::pair<UINT, std::u16string>{60, u"1-UP"}));
  EXPECT_EQ(items.back(), (std::pair<UINT, std::u16string>{44, u"Bainding Bottom"}));
  // At the click on the screen: the control's client (20, 20) lies at
  // (30, 30), the control at (10, 10) in a parent at the origin.
  EXPECT_EQ(shown.owner, view_->hwnd());
  EXPECT_EQ(shown.at.x, 30);
  EXPECT_EQ(shown.at.y, 30);
  EXPECT_EQ(State()->nupCode, 6);
  Release();
  // A dismissed menu changes nothing.
  plat::user::ScriptMenu(0);
  Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL | MK_SHIFT, MAKELPARAM(20, 20));
  plat::user::DeliverPostedMessages();
  EXPECT_EQ(State()->nupCode, 6);
  Release();
}

TEST_F(LayoutPreviewTest, WithoutAStateBlockMessagesAreNoOps) {
  DestroyControlState(view_->hwnd());
  EXPECT_EQ(Send(LPVM_SETOUTPUTSIZE, 0, MAKELPARAM(2100, 2970)), 0);
  EXPECT_EQ(Send(WM_COMMAND, 62, 0), 0);
  EXPECT_TRUE(InsideUnpainted(Paint()));
}

// Pictures for a person, each holding what its settings must show: the
// first page's coloured title, punch holes, and the order arrow of an
// order other than the default.
TEST_F(LayoutPreviewTest, PicturesOfTheNupSheet) {
  const COLORREF kColourTitle = RGB(0x00, 0x40, 0xA0);
  Send(LPVM_SETPICTUREMODULE, WPARAM(Pictures()), 0);
  Send(LPVM_SETCOLOR, 1, 0);
  SendSheet(4, 1);
  Send(LPVM_SETBINDING, 1, 200);
  Send(LPVM_SETFINISHING, 0x0001, 1);
  const Surface& stapled = view_->Paint(GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(CountColor(stapled, kColourTitle, 0, 0, kSide, kSide), 20);
  EXPECT_GT(CountColor(stapled, kLightGray, kX0, kY0, kX1, kY1), 0) << "punch holes";
  SavePicture(stapled, "layout_4up_left_binding_staple_punch");
  SendSheet(2, 3);
  Send(LPVM_SETBINDING, 0, 0);
  Send(LPVM_SETFINISHING, 0, 0);
  Send(LPVM_SETDUPLEX, 1, 0);
  const Surface& twoUp = view_->Paint(GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(CountColor(twoUp, kColourTitle, 0, 0, kSide, kSide), 20);
  EXPECT_GT(CountColor(twoUp, kTeal, 0, 0, kSide, kSide), 0) << "order arrow";
  SavePicture(twoUp, "layout_2up_right_to_left_duplex");
  SendSheet(0x0403, 2);
  Send(LPVM_SETDUPLEX, 0, 0);
  const Surface& grid = view_->Paint(GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(CountColor(grid, kColourTitle, 0, 0, kSide, kSide), 0);
  EXPECT_GT(CountColor(grid, kTeal, 0, 0, kSide, kSide), 0) << "order arrow";
  SavePicture(grid, "layout_grid_4x3_by_columns");
}

}  // namespace
}  // namespace pagestest
