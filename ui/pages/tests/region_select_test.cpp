// The region selection control over the printer pictures: hit-tests on
// press and release, arrow keys, selection bounds, regions owned and
// deleted, the dotted selection, and pictures whose trays lie where the
// region sets put them.
#include "ui_pages/region_select.h"

#include <set>
#include <string>

#include "mem_bitmap_support.h"
#include "platform/internal/kernel_hooks.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/mem_bitmap_platform.h"

namespace pagestest {
namespace {

// Points inside the regions of the sets (picture pixels).
constexpr POINT kInManual{90, 70};      // closed manual feed
constexpr POINT kInManualOpen{90, 45};  // opened manual feed
constexpr POINT kInTray[3] = {{100, 95}, {100, 112}, {100, 129}};
constexpr POINT kOutside{10, 130};
constexpr COLORREF kManualInk = RGB(140, 184, 228), kTrayInk = RGB(236, 210, 150);

class RegionControlTest : public ControlsTest {
 protected:
  // The setup page's control 150 over a picture of its own size.
  HWND Make(int modelId, int optionCode, DWORD style = 0) {
    HWND c = MakeControl(u"ZEBPAGE_REGION_CTL", style, 0, 0, 124, 140, IDC_SOURCE_REGIONS);
    EXPECT_NE(c, nullptr);
    ctx_->modelCaps.wModelID = WORD(modelId);
    BuildSourceRegions(parent_, optionCode, ctx_);
    return c;
  }
  void Click(HWND c, POINT down, POINT up) {
    SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, At(down.x, down.y));
    SendMessageW(c, WM_MOUSEMOVE, MK_LBUTTON, At(up.x, up.y));
    SendMessageW(c, WM_LBUTTONUP, 0, At(up.x, up.y));
  }
  INT Selection(HWND c) {
    auto* s = static_cast<RegionControlState*>(LockControlState(c));
    INT v = s ? s->selection : -1;
    UnlockControlState(c);
    return v;
  }
  INT Count(HWND c) {
    auto* s = static_cast<RegionControlState*>(LockControlState(c));
    INT v = s ? s->regionCount : -1;
    UnlockControlState(c);
    return v;
  }
  std::vector<LPARAM> Notified() {
    std::vector<LPARAM> out;
    for (auto& [w, l] : Commands()) {
      EXPECT_EQ(w, WPARAM(IDC_SOURCE_REGIONS));
      out.push_back(l);
    }
    Commands().clear();
    return out;
  }
};

TEST_F(RegionControlTest, ClicksSelectTheRegionTheyStartAndEndIn) {
  HWND c = Make(26, 1);  // manual feed, tray 1, tray 2
  ASSERT_EQ(Count(c), 4);
  struct Case {
    const char* name;
    POINT down, up;
    std::vector<LPARAM> notified;
  } cases[] = {
      {"ManualFeed", kInManual, kInManual, {1}},
      {"Tray1", kInTray[0], {102, 96}, {2}},
      {"Tray2", kInTray[1], kInTray[1], {3}},
      {"PressInTray1ReleaseInTray2", kInTray[0], kInTray[1], {}},
      {"OutsideEveryRegion", kOutside, kOutside, {}},
      {"TheEmptyFirstRegion", {0, 0}, {0, 0}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Commands().clear();
    Click(c, k.down, k.up);
    EXPECT_EQ(Notified(), k.notified);
  }
  EXPECT_EQ(Selection(c), 4);  // tray 2, of the last click that selected
}

TEST_F(RegionControlTest, ArrowKeysWrapAndNotify) {
  HWND c = Make(24, 2);  // five regions
  ASSERT_EQ(Count(c), 5);
  SendMessageW(c, RSM_SETSELECTION, 4, 0);
  Commands().clear();
  SendMessageW(c, WM_KEYUP, VK_RIGHT, 0);
  SendMessageW(c, WM_KEYUP, VK_LEFT, 0);
  SendMessageW(c, WM_KEYUP, VK_UP, 0);
  SendMessageW(c, WM_KEYUP, VK_DOWN, 0);
  SendMessageW(c, WM_KEYUP, 'A', 0);
  // Region 1 is reachable by the keys, never by the mouse.
  EXPECT_EQ(Notified(), (std::vector<LPARAM>{0, 4, 3, 4}));
  EXPECT_EQ(SendMessageW(c, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(RegionControlTest, SelectionAndStyleMessages) {
  HWND c = Make(26, 0);
  EXPECT_EQ(SendMessageW(c, RSM_SETSELECTION, 2, 0), 1);
  EXPECT_EQ(Selection(c), 3);
  SendMessageW(c, RSM_SETSELECTION, 7, 0);  // beyond the regions
  EXPECT_EQ(Selection(c), 1);
  EXPECT_TRUE(Notified().empty());
  LONG style = GetWindowLongW(c, GWL_STYLE);
  EXPECT_EQ(SendMessageW(c, RSM_SETSTYLE, 2, RSS_OWNSIZE), -1);
  EXPECT_EQ(GetWindowLongW(c, GWL_STYLE), style);
  EXPECT_EQ(SendMessageW(c, RSM_SETSTYLE, 1, 0), 1);
  EXPECT_EQ(GetWindowLongW(c, GWL_STYLE), style);
  EXPECT_EQ(SendMessageW(c, RSM_SETSTYLE, 1, RSS_OWNSIZE), 1);
  EXPECT_EQ(GetWindowLongW(c, GWL_STYLE) & 3, RSS_OWNSIZE);
}

// Fewer regions, a negative count and a block that cannot grow leave no
// index pointing past the regions; handed regions are never leaked.
TEST_F(RegionControlTest, RegionSetsKeepIndexesWithinTheRegions) {
  HWND c = Make(24, 2);
  SendMessageW(c, RSM_SETSELECTION, 4, 0);
  ASSERT_EQ(Selection(c), 5);
  HRGN two[2] = {CreateRectRgn(0, 0, 10, 10), CreateRectRgn(20, 20, 30, 30)};
  EXPECT_EQ(SendMessageW(c, RSM_SETREGIONS, 2, LPARAM(two)), 1);
  EXPECT_EQ(Count(c), 2);
  EXPECT_LE(Selection(c), 2);
  Commands().clear();
  Click(c, {25, 25}, {25, 25});
  EXPECT_EQ(Notified(), std::vector<LPARAM>{1});

  EXPECT_EQ(SendMessageW(c, RSM_SETREGIONS, WPARAM(-1), 0), 0);
  EXPECT_EQ(Count(c), 0);
  EXPECT_EQ(Selection(c), 0);
  RECT box;
  EXPECT_EQ(GetRgnBox(two[0], &box), ERROR);  // the control deleted its old regions

  HRGN handed[3] = {CreateRectRgn(0, 0, 5, 5), CreateRectRgn(0, 0, 6, 6), CreateRectRgn(0, 0, 7, 7)};
  plat::FailNthAllocation(1);
  EXPECT_EQ(SendMessageW(c, RSM_SETREGIONS, 3, LPARAM(handed)), 0);
  plat::FailNthAllocation(0);
  EXPECT_EQ(Count(c), 0);
  for (HRGN h : handed) EXPECT_EQ(GetRgnBox(h, &box), ERROR);
  // Without regions clicks and keys name nothing.
  Commands().clear();
  Click(c, {2, 2}, {2, 2});
  SendMessageW(c, WM_KEYUP, VK_RIGHT, 0);
  EXPECT_TRUE(Notified().empty());
}

TEST_F(RegionControlTest, SelectedRegionIsDottedOverThePicture) {
  HWND c = Make(26, 1);
  SendMessageW(c, RSM_SETSELECTION, 2, 0);  // tray 1
  sheetshot::Picture p = Shot();
  Keep(p, "region_control");
  // A checkerboard: black on every other pixel of the tray, the tray's
  // colour between them; tray 2 untouched.
  POINT t = kInTray[0];
  COLORREF a = p.At(t.x, t.y), b = p.At(t.x + 1, t.y);
  EXPECT_TRUE((a == RGB(0, 0, 0) && b == kTrayInk) || (a == kTrayInk && b == RGB(0, 0, 0)));
  EXPECT_EQ(p.At(t.x + 1, t.y + 1), a);
  EXPECT_EQ(p.At(kInTray[1].x, kInTray[1].y), kTrayInk);
  EXPECT_EQ(p.At(kInTray[1].x + 1, kInTray[1].y), kTrayInk);
  // Magenta shows the control's background (the button face).
  EXPECT_EQ(p.At(2, 2), GetSysColor(COLOR_BTNFACE));
}

// While the button is held inside a region its outline is framed black;
// leaving the region takes the frame away.
TEST_F(RegionControlTest, PressedRegionIsFramed) {
  HWND c = Make(26, 0);
  auto blackOnRow = [&](int y) {
    sheetshot::Picture p = Shot();
    int n = 0;
    for (int x = 30; x < 118; ++x) n += p.At(x, y) == RGB(0, 0, 0);
    return n;
  };
  EXPECT_EQ(blackOnRow(80), 0);  // the picture's outlines are not pure black
  SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, At(kInTray[0].x, kInTray[0].y));
  EXPECT_GE(blackOnRow(80), 4);  // two pixels at each side of the tray
  SendMessageW(c, WM_MOUSEMOVE, MK_LBUTTON, At(kOutside.x, kOutside.y));
  EXPECT_EQ(blackOnRow(80), 0);
  SendMessageW(c, WM_LBUTTONUP, 0, At(kOutside.x, kOutside.y));
  EXPECT_TRUE(Notified().empty());
}

TEST_F(RegionControlTest, PicturesShowTheirTraysWhereTheRegionsLie) {
  const int kinds[] = {17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
  std::set<WORD> kept;
  for (int kind : kinds) {
    for (DWORD caps : {0u, 0x08000000u}) {
      for (int code : {0, 1, 2, 8, 9, 10}) {
        SourceRegionSet set = FindSourceRegionSet(kind, caps, code);
        SCOPED_TRACE(testing::Message() << "kind " << kind << " code " << code << " bitmap " << set.bitmapId);
        ASSERT_GE(set.polygonCount, 3);
        HWND c = MakeControl(u"ZEBPAGE_REGION_CTL", 0, 0, 0, 124, 140, IDC_SOURCE_REGIONS);
        SendMessageW(c, RSM_SETBITMAP, WPARAM(dialogs_), set.bitmapId);
        sheetshot::Picture p = Shot();
        if (kept.insert(set.bitmapId).second) Keep(p, "printer_" + std::to_string(set.bitmapId));
        POINT manual = set.polygons[1].points[1].y < 40 ? kInManualOpen : kInManual;
        EXPECT_EQ(p.At(manual.x, manual.y), kManualInk);
        for (int t = 0; t + 2 < set.polygonCount; ++t) EXPECT_EQ(p.At(kInTray[t].x, kInTray[t].y), kTrayInk);
        for (int t = set.polygonCount - 2; t < 3; ++t) EXPECT_NE(p.At(kInTray[t].x, kInTray[t].y), kTrayInk);
        DestroyWindow(parent_);
        parent_ = nullptr;
      }
    }
  }
}

// The table's rows: bitmap ids and region counts by kind, panel flag and
// option code; codes a row does not offer count as 0.
TEST(SourceRegionTableTest, RowsByKindAndOption) {
  struct Case {
    int kind;
    DWORD caps;
    int code;
    WORD bitmap;
    int regions;
  } cases[] = {
      {17, 0x08000000, 0, 401, 3}, {17, 0x08000000, 9, 404, 4}, {17, 0, 1, 412, 4},
      {17, 0, 8, 413, 3},          {19, 0, 8, 324, 3},          {20, 0, 9, 394, 4},
      {21, 0, 1, 432, 4},          {22, 0, 8, 433, 3},          {23, 0, 9, 434, 4},
      {24, 0, 2, 443, 5},          {25, 0, 10, 446, 5},         {25, 0, 8, 444, 3},
      {26, 0, 0, 452, 3},          {29, 0, 9, 455, 4},          {26, 0, 2, 452, 3},
      {99, 0x08000000, 1, 322, 4}, {99, 0, 1, 392, 4},          {19, 0, 10, 321, 3},
  };
  for (const Case& c : cases) {
    SourceRegionSet set = FindSourceRegionSet(c.kind, c.caps, c.code);
    EXPECT_EQ(set.bitmapId, c.bitmap) << c.kind << "/" << c.code;
    EXPECT_EQ(set.polygonCount, c.regions) << c.kind << "/" << c.code;
    EXPECT_EQ(set.polygons[0].count, 1);
  }
}

}  // namespace
}  // namespace pagestest
