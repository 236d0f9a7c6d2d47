// The watermark preview by pixel probes on a 216 x 216 control (200 pixels
// of room): an A4 page of 141 x 200 pixels at (37, 8), the text's ink at
// each position and angle, its frames, tiling, colours and text rules.
#include "ui_pages/watermark_preview.h"

#include <string>

#include "layout_preview_canvas.h"
#include "pages_fixture.h"
#include "ui_pages/control_classes.h"

namespace pagestest {
namespace {

// The tests send settings to a live preview control as window messages, paint it into a surface
// and judge the result by pixels of one exact colour. SendWatermark gives the common starting
// point, a test then sends the messages it is about, and InkOf turns the painted surface into a
// count, a bounding box and a centroid. The control keeps its settings between paints, so cases
// run in a loop share one state and rely on SendWatermark to set it again.
constexpr int kSide = 216;
// Half-open like any RECT: the last page column is 177 and the last row 207. The height of 200
// fills the room, the width is 200 * 2100 / 2970 = 141, and the spare 59 columns are split, which
// puts the left side at 8 + 29 = 37.
const RECT kPage{37, 8, 178, 208};

struct Ink {
  int count = 0;
  // Starts inside out, so the first matching pixel sets all four sides. Unlike kPage it holds its
  // right and bottom pixels, hence the + 1 in Width and Height. Without any ink the box stays
  // inside out and its measures mean nothing, so check count first.
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  double cx = 0, cy = 0;  // centroid
  int Width() const { return box.right - box.left + 1; }
  int Height() const { return box.bottom - box.top + 1; }
  double MidX() const { return (box.left + box.right) / 2.0; }
  double MidY() const { return (box.top + box.bottom) / 2.0; }
};

// The default area leaves out the page's outline and shadow, which are black as well and would
// otherwise count as black text.
Ink InkOf(const Surface& s, COLORREF colour, const RECT& r = kPage) {
  Ink ink;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (s.At(x, y) == colour) {
        ++ink.count;
        ink.cx += x, ink.cy += y;
        ink.box.left = std::min<LONG>(ink.box.left, x), ink.box.right = std::max<LONG>(ink.box.right, x);
        ink.box.top = std::min<LONG>(ink.box.top, y), ink.box.bottom = std::max<LONG>(ink.box.bottom, y);
      }
  // The sums become means only when something was found; without ink the centroid stays at 0, 0.
  if (ink.count) ink.cx /= ink.count, ink.cy /= ink.count;
  return ink;
}

class WatermarkPreviewTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    // An ASSERT that fails in the base SetUp returns from that function only, so it has to be
    // asked for here before a window is made.
    if (HasFatalFailure()) return;
    view_ = std::make_unique<PreviewWindow>(WatermarkProc, u"WatermarkPreviewTest", kSide, kSide);
    ASSERT_NE(view_->hwnd(), nullptr);
  }
  void TearDown() override {
    // The window goes before the base fixture takes down what it set up.
    view_.reset();
    PagesTest::TearDown();
  }
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) { return view_->Send(msg, wp, lp); }
  // Black bold text of size 300 (22 pixels high) on an A4 page, no
  // margins, no frame.
  void SendWatermark(const char16_t* text, SHORT position, WORD angle = 0) {
    LOGFONTW lf{};
    lf.lfWeight = FW_BOLD;
    Send(WMKM_SETPAGESIZE, 0, MAKELPARAM(2100, 2970));
    Send(WMKM_SETLOGFONT, 0, LPARAM(&lf));
    Send(WMKM_SETSIZE, 0, 300);
    Send(WMKM_SETCOLORINDEX, 0, 7);
    Send(WMKM_SETTEXT, 0, LPARAM(text));
    Send(WMKM_SETKIND, 0, position);
    Send(WMKM_SETANGLE, 0, angle);
    Send(WMKM_SETSTYLE, 0, 0);
  }
  const Surface& Paint() { return view_->Paint(); }
  // Locks the control's state block, so each call needs a Release once the pointer is no longer
  // used.
  WatermarkPreviewState* State() {
    return static_cast<WatermarkPreviewState*>(LockControlState(view_->hwnd()));
  }
  void Release() { UnlockControlState(view_->hwnd()); }

  std::unique_ptr<PreviewWindow> view_;
};

TEST_F(WatermarkPreviewTest, PageIsOutlinedOnePixelOutsideWithAShadow) {
  // The text "!" leaves the page blank, so every pixel inside the outline must be white.
  SendWatermark(u"!", 3);
  const Surface& s = Paint();
  EXPECT_EQ(s.At(36, 100), kBlack);
  EXPECT_EQ(s.At(178, 100), kBlack);
  EXPECT_EQ(s.At(179, 100), kBlack);  // shadow
  EXPECT_EQ(s.At(180, 100), kUnpainted);
  EXPECT_EQ(s.At(100, 7), kBlack);
  EXPECT_EQ(s.At(100, 208), kBlack);
  EXPECT_EQ(s.At(100, 209), kBlack);
  EXPECT_EQ(s.At(35, 100), kUnpainted);
  EXPECT_EQ(CountColor(s, kWhite, kPage.left, kPage.top, kPage.right, kPage.bottom),
            (kPage.right - kPage.left) * (kPage.bottom - kPage.top));
}

TEST_F(WatermarkPreviewTest, WithoutAPageSizeOnlyTheFrameAndWhite) {
  SendWatermark(u"DRAFT", 3);
  // A width of 0 is enough to count as no page size, even with a height given. The control's whole
  // inside, 214 x 214 pixels, is then white, with neither page nor text.
  Send(WMKM_SETPAGESIZE, 0, MAKELPARAM(0, 2970));
  const Surface& s = Paint();
  EXPECT_EQ(CountColor(s, kWhite, 1, 1, kSide - 1, kSide - 1), (kSide - 2) * (kSide - 2));
  EXPECT_EQ(s.At(0, 100), GetSysColor(COLOR_BTNSHADOW));
}

struct PositionCase {
  const char* name;
  SHORT position;
  int column, row;  // 0 left/top, 1 centre/middle, 2 right/bottom
};
// Position 7 is missing because it tiles the page and has no single place; 9 stands for a value
// outside the known ones.
const PositionCase kPositionCases[] = {
    {"TopLeft", 0, 0, 0},     {"TopCentre", 1, 1, 0},         {"TopRight", 2, 2, 0},
    {"Centre", 3, 1, 1},      {"BottomLeft", 4, 0, 2},        {"BottomCentre", 5, 1, 2},
    {"BottomRight", 6, 2, 2}, {"OtherValueCentres", 9, 1, 1},
};

// The ink lies against the sides its position names, within the text box's
// bearings and leading, and clear of the others.
TEST_F(WatermarkPreviewTest, TextLandsWhereItsPositionSays) {
  for (const PositionCase& c : kPositionCases) {
    SCOPED_TRACE(c.name);
    SendWatermark(u"DRAFT", c.position);
    Ink ink = InkOf(Paint(), kBlack);
    ASSERT_GT(ink.count, 50);
    // The middle of the first and last page pixels, 107 across and 107.5 down, to match the closed
    // box that MidX and MidY work on.
    double pageMidX = (kPage.left + kPage.right - 1) / 2.0, pageMidY = (kPage.top + kPage.bottom - 1) / 2.0;
    switch (c.column) {
      case 0:
        EXPECT_LE(ink.box.left - kPage.left, 4);
        break;
      case 1:
        EXPECT_NEAR(ink.MidX(), pageMidX, 4);
        break;
      case 2:
        EXPECT_LE(kPage.right - 1 - ink.box.right, 4);
        break;
    }
    switch (c.row) {
      case 0:
        // Rows get 8 pixels where columns get 4, because the text box has leading above and below
        // the capitals.
        EXPECT_LE(ink.box.top - kPage.top, 8);
        break;
      case 1:
        EXPECT_NEAR(ink.MidY(), pageMidY, 6);
        break;
      case 2:
        EXPECT_LE(kPage.bottom - 1 - ink.box.bottom, 8);
        break;
    }
    // Ink that filled the page would pass the side checks above. A text placed at a side must also
    // have its middle well away from the page's middle.
    if (c.column != 1) EXPECT_GT(std::abs(ink.MidX() - pageMidX), 20);
    if (c.row != 1) EXPECT_GT(std::abs(ink.MidY() - pageMidY), 40);
  }
}

// "W" carries most of the ink and comes first: the ink's centroid lies
// towards the start of the line, which turns counter-clockwise.
struct AngleCase {
  WORD angle;
  bool tall;
  int towardX, towardY;  // where the start of the text lies from the middle
};
// Y grows downwards. At 90 degrees the line runs upwards and its "W" stands at the bottom, so
// towardY is 1; at 270 it stands at the top.
const AngleCase kAngleCases[] = {{0, false, -1, 0}, {90, true, 0, 1}, {180, false, 1, 0}, {270, true, 0, -1}};

TEST_F(WatermarkPreviewTest, AngleTurnsTheTextCounterClockwiseAboutTheCentre) {
  for (const AngleCase& c : kAngleCases) {
    SCOPED_TRACE(c.angle);
    SendWatermark(u"W.....", 3, c.angle);
    Ink ink = InkOf(Paint(), kBlack);
    ASSERT_GT(ink.count, 30);
    EXPECT_EQ(ink.Height() > ink.Width(), c.tall);
    // Multiplying by the direction makes one comparison serve both signs: at 0 degrees the
    // centroid lies left of the box's middle, and negative times -1 is positive. A direction of 0
    // is skipped, since the text has no clear lean on that axis.
    if (c.towardX) EXPECT_GT((ink.cx - ink.MidX()) * c.towardX, 3);
    if (c.towardY) EXPECT_GT((ink.cy - ink.MidY()) * c.towardY, 3);
    EXPECT_NEAR(ink.MidX(), (kPage.left + kPage.right - 1) / 2.0, 6);
    EXPECT_NEAR(ink.MidY(), (kPage.top + kPage.bottom - 1) / 2.0, 6);
  }
}

TEST_F(WatermarkPreviewTest, OffsetMovesTheTextByItsPixels) {
  SendWatermark(u"DRAFT", 0);
  Ink at = InkOf(Paint(), kBlack);
  // The ratio is 2970 * 100 / 200 = 1485, so 300 * 100 / 1485 gives 20 and 150 gives 10. Taking
  // the difference of two paints cancels the glyphs' bearings, which allows exact values.
  Send(WMKM_SETOFFSET, 0, MAKELPARAM(300, 150));  // 20 and 10 pixels at ratio 1485
  Ink moved = InkOf(Paint(), kBlack);
  EXPECT_EQ(moved.box.left - at.box.left, 20);
  EXPECT_EQ(moved.box.top - at.box.top, 10);
}

TEST_F(WatermarkPreviewTest, MarginsKeepThePlacedTextInside) {
  SendWatermark(u"DRAFT", 6);
  Send(WMKM_SETPAPEREXTENT, 0, MAKELPARAM(150, 150));
  // Across, 300 beats the paper's 150; down, the paper's 150 beats 75. Each axis thus takes its
  // margin from a different message, and using one pair alone would fail a check.
  Send(WMKM_SETMODELEXTENT, 0, MAKELPARAM(300, 75));  // the larger of each pair: 20 and 10 pixels
  Ink ink = InkOf(Paint(), kBlack);
  EXPECT_GE(kPage.right - 1 - ink.box.right, 18);  // a glyph may stand a pixel out of its box
  EXPECT_LE(kPage.right - 1 - ink.box.right, 24);
  // No upper limit here: the room below the baseline adds to the margin, as "DRAFT" has no
  // descenders.
  EXPECT_GE(kPage.bottom - 1 - ink.box.bottom, 10);
}

TEST_F(WatermarkPreviewTest, FramesGrowAroundTheText) {
  SendWatermark(u"DRAFT", 3);
  Ink plain = InkOf(Paint(), kBlack);
  // Frames are drawn in the text's colour, so from here on each Ink measures text and frame
  // together.
  Send(WMKM_SETSTYLE, 0, 1);
  Ink circle = InkOf(Paint(), kBlack);
  Send(WMKM_SETSTYLE, 0, 2);
  Ink box = InkOf(Paint(), kBlack);
  Send(WMKM_SETSTYLE, 0, 3);
  Ink twice = InkOf(Paint(), kBlack);
  // The circle is round around the text's diagonal.
  EXPECT_NEAR(circle.Width(), circle.Height(), 2);
  EXPECT_GT(circle.Width(), plain.Width());
  // The box encloses the text with room on every side; the double box
  // lies 6 pixels further out.
  EXPECT_LT(box.box.left, plain.box.left);
  EXPECT_GT(box.box.right, plain.box.right);
  EXPECT_LT(box.box.top, plain.box.top);
  EXPECT_GT(box.box.bottom, plain.box.bottom);
  EXPECT_NEAR(box.box.left - twice.box.left, 6, 2);
  EXPECT_NEAR(twice.box.bottom - box.box.bottom, 6, 2);
}

TEST_F(WatermarkPreviewTest, SizeFourShowsTheFrameButNoText) {
  SendWatermark(u"DRAFT", 3);
  Send(WMKM_SETSIZE, 0, 4);
  EXPECT_EQ(InkOf(Paint(), kBlack).count, 0);
  // The count of 0 before shows that the text is gone, so any ink now can only be the frame.
  Send(WMKM_SETSTYLE, 0, 2);
  EXPECT_GT(InkOf(Paint(), kBlack).count, 0);
}

TEST_F(WatermarkPreviewTest, ExclamationMarkClearsTheTextAndItsFrame) {
  SendWatermark(u"DRAFT", 3);
  Send(WMKM_SETSTYLE, 0, 3);
  EXPECT_GT(InkOf(Paint(), kBlack).count, 0);
  // Style 3 is still set, so it is the text "!" that suppresses the frame. The count before it
  // shows that there was something to clear.
  Send(WMKM_SETTEXT, 0, LPARAM(u"!"));
  EXPECT_EQ(InkOf(Paint(), kBlack).count, 0);
}

TEST_F(WatermarkPreviewTest, TextIsCutToSixtyThreeCharacters) {
  std::u16string longText(100, u'x');
  Send(WMKM_SETTEXT, 0, LPARAM(longText.c_str()));
  WatermarkPreviewState* s = State();
  // The state block is read directly, without a paint. The check is an EXPECT, which lets the test
  // go on to Release; a failing ASSERT would return with the block still locked.
  EXPECT_EQ(std::u16string(s->text), std::u16string(63, u'x'));
  Release();
}

struct ColorCase {
  const char* name;
  UINT msg;
  LPARAM value;
  COLORREF ink;
};
const ColorCase kColorCases[] = {
    {"IndexFiftyIsGrey", WMKM_SETCOLORINDEX, 50, RGB(128, 128, 128)},
    {"IndexSevenIsBlack", WMKM_SETCOLORINDEX, 7, RGB(0, 0, 0)},
    {"IndexZeroIsWhite", WMKM_SETCOLORINDEX, 0, RGB(255, 255, 255)},
    {"AnyColour", WMKM_SETCOLOR, LPARAM(RGB(200, 0, 0)), RGB(200, 0, 0)},
};

TEST_F(WatermarkPreviewTest, ColourOfTextAndWhatRealizePaletteAnswers) {
  for (const ColorCase& c : kColorCases) {
    SCOPED_TRACE(c.name);
    SendWatermark(u"DRAFT", 3);
    // Follows SendWatermark, which has already set index 7, so the case's own colour is the last
    // one sent.
    Send(c.msg, 0, c.value);
    EXPECT_EQ(COLORREF(Send(WMKM_REALIZEPALETTE, 0, 0)), c.ink);
    // White text cannot be told from the white page, so for index 0 only the answer to
    // WMKM_REALIZEPALETTE is checked.
    if (c.ink != kWhite) {
      const Surface& s = Paint();
      EXPECT_GT(InkOf(s, c.ink).count, 50);
      if (c.ink != kBlack) EXPECT_EQ(InkOf(s, kBlack).count, 0);
    }
  }
}

// Tiled copies cover the page, every quarter of it, and nothing outside.
TEST_F(WatermarkPreviewTest, TiledTextCoversThePageAndStaysOnIt) {
  for (WORD angle : {0, 30, 90, 135, 300}) {
    SCOPED_TRACE(angle);
    SendWatermark(u"COPY", 7, angle);
    // If these counted, the margins would be 600 * 100 / 1485 = 40 pixels and the offset 60,
    // enough to empty parts of the page. They stay set for the remaining angles.
    Send(WMKM_SETMODELEXTENT, 0, MAKELPARAM(600, 600));  // not counted when tiled
    Send(WMKM_SETOFFSET, 0, MAKELPARAM(900, 900));       // neither
    const Surface& s = Paint();
    int midX = (kPage.left + kPage.right) / 2, midY = (kPage.top + kPage.bottom) / 2;
    // The quarters share their edges, but as half-open rectangles no pixel is counted twice.
    for (RECT q : {RECT{kPage.left, kPage.top, midX, midY}, RECT{midX, kPage.top, kPage.right, midY},
                   RECT{kPage.left, midY, midX, kPage.bottom}, RECT{midX, midY, kPage.right, kPage.bottom}})
      EXPECT_GT(InkOf(s, kBlack, q).count, 100) << q.left << "," << q.top;
    // Outside the page and its outline nothing changed.
    EXPECT_EQ(CountColor(s, kUnpainted, 1, 1, 35, kSide - 1), 34 * (kSide - 2));
    EXPECT_EQ(CountColor(s, kUnpainted, 181, 1, kSide - 1, kSide - 1), (kSide - 182) * (kSide - 2));
  }
}

TEST_F(WatermarkPreviewTest, WithoutAStateBlockMessagesAreNoOps) {
  // Takes the state away while the window lives on, so every message now meets a control without
  // settings. The answer 0 to WMKM_REALIZEPALETTE is the same number as black.
  DestroyControlState(view_->hwnd());
  EXPECT_EQ(Send(WMKM_SETCOLOR, 0, LPARAM(RGB(1, 2, 3))), 0);
  EXPECT_EQ(Send(WMKM_REALIZEPALETTE, 0, 0), 0);
  EXPECT_TRUE(InsideUnpainted(Paint()));
}

// Pictures for a person, each showing its text in its colour where its
// position puts it: the centre about the page's middle, the top and the
// bottom positions in their half, the tiles in every quarter.
TEST_F(WatermarkPreviewTest, PicturesOfWatermarks) {
  enum Where { kMiddle, kTopHalf, kBottomRight, kEveryQuarter };
  struct Shot {
    const char* name;
    SHORT position, style;
    WORD angle;
    COLORREF colour;
    Where where;
  };
  const Shot kShots[] = {
      {"watermark_centre_45_circle", 3, 1, 45, RGB(200, 0, 0), kMiddle},
      {"watermark_top_left_box", 0, 2, 0, RGB(0, 0, 160), kTopHalf},
      {"watermark_bottom_right_90_double_box", 6, 3, 90, RGB(128, 128, 128), kBottomRight},
      {"watermark_tiled_30", 7, 0, 30, RGB(0, 128, 0), kEveryQuarter},
  };
  const int midX = (kPage.left + kPage.right) / 2, midY = (kPage.top + kPage.bottom) / 2;
  for (const Shot& shot : kShots) {
    SCOPED_TRACE(shot.name);
    SendWatermark(shot.position == 7 ? u"COPY" : u"CONFIDENTIAL", shot.position, shot.angle);
    // Size, style and colour come after SendWatermark, which would set them back to 300, none and
    // black.
    Send(WMKM_SETSIZE, 0, 200);
    Send(WMKM_SETSTYLE, 0, shot.style);
    Send(WMKM_SETCOLOR, 0, LPARAM(shot.colour));
    const Surface& s = view_->Paint(GetSysColor(COLOR_BTNFACE));
    const Ink ink = InkOf(s, shot.colour);
    EXPECT_GT(ink.count, 50);
    switch (shot.where) {
      case kMiddle:
        // The centroid is used, not the box, with a wide tolerance because the letters at 45
        // degrees do not balance exactly.
        EXPECT_NEAR(ink.cx, midX, 15);
        EXPECT_NEAR(ink.cy, midY, 15);
        break;
      case kTopHalf:
        EXPECT_LT(ink.box.bottom, midY);
        break;
      case kBottomRight:
        EXPECT_GT(ink.cx, midX);
        EXPECT_GT(ink.cy, midY);
        break;
      case kEveryQuarter:
        for (RECT q : {RECT{kPage.left, kPage.top, midX, midY}, RECT{midX, kPage.top, kPage.right, midY},
                       RECT{kPage.left, midY, midX, kPage.bottom}, RECT{midX, midY, kPage.right, kPage.bottom}})
          EXPECT_GT(InkOf(s, shot.colour, q).count, 0) << q.left << "," << q.top;
        break;
    }
    // The checks above are EXPECTs, so the picture is saved even when one of them fails, and can
    // then be looked at.
    SavePicture(s, shot.name);
  }
}

}  // namespace
}  // namespace pagestest
