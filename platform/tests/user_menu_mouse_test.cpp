// Popup menus answered by the test's script, screen coordinates and the
// mouse capture: what the owner hears and when, where a captured pointer's
// messages go, and what is left behind.
#include <thread>

#include "user_test_support.h"

namespace {

using namespace usertest;
using plat::user::MenuItem;

constexpr UINT kOne = 101, kGrayed = 102, kThree = 103;

struct MenuCase {
  const char* name;
  UINT flags;  // TPM_* of the call
  // A command id, or 0 for a menu that is dismissed without a choice.
  UINT pick;   // scripted answer
  int returned;
  // Whether WM_COMMAND follows; it is logged after the "returned" line, because it is posted and
  // not sent.
  bool commandPosted;
  bool notified;  // WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP
  // Set for picks that a user could not make: a grayed item or an id that the menu does not have.
  bool fault;
};

// Carries the TPM_* flags of the current case into OwnerProc, which makes the actual
// TrackPopupMenu call.
UINT g_trackFlags = 0;

std::string Short(UINT msg) {
  switch (msg) {
    case WM_ENTERMENULOOP:
      return "ENTERMENULOOP";
    case WM_INITMENUPOPUP:
      return "INITMENUPOPUP";
    case WM_EXITMENULOOP:
      return "EXITMENULOOP";
  }
  return std::to_string(msg);
}

// The owner opens its menu on WM_CONTEXTMENU where the pointer is.
LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ENTERMENULOOP:
    case WM_INITMENUPOPUP:
    case WM_EXITMENULOOP:
      Log().push_back(Short(msg));
      return 0;
    case WM_COMMAND:
      Log().push_back("COMMAND " + std::to_string(LOWORD(wp)) + ":" + std::to_string(HIWORD(wp)));
      return 0;
    case WM_CONTEXTMENU: {
      // wParam holds the window that was clicked, not the owner, so the log shows which child the
      // message came up from. The SHORT casts keep coordinates left of or above the screen's
      // origin negative.
      Log().push_back("CONTEXTMENU from " + std::to_string(GetDlgCtrlID(HWND(wp))) + " at " +
                      std::to_string(SHORT(LOWORD(lp))) + "," + std::to_string(SHORT(HIWORD(lp))));
      HMENU menu = CreatePopupMenu();
      AppendMenuW(menu, MF_STRING, kOne, u"One");
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING | MF_GRAYED, kGrayed, u"Two");
      AppendMenuW(menu, MF_STRING, kThree, u"Three");
      // The call returns only when the menu is closed, so the menu loop messages are logged before
      // "returned".
      BOOL r = TrackPopupMenu(menu, g_trackFlags, SHORT(LOWORD(lp)), SHORT(HIWORD(lp)), 0, h, nullptr);
      Log().push_back("returned " + std::to_string(r));
      // A popup that is not attached to a window is not freed with its owner, so each one must be
      // destroyed here; the tests check that no menu is left.
      DestroyMenu(menu);
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

class MenuMouseTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = u"MenuOwner";
    RegisterClassW(&wc);
    // The owner's client area at (100, 50) on the screen, a child at
    // (10, 20) in it and a grandchild at (5, 6) in the child.
    owner_ = CreateWindowExW(0, u"MenuOwner", u"", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    child_ = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 20, 120, 80, owner_,
                             reinterpret_cast<HMENU>(INT_PTR(7)), nullptr, nullptr);
    grandchild_ = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 5, 6, 40, 30, child_,
                                  reinterpret_cast<HMENU>(INT_PTR(8)), nullptr, nullptr);
    sibling_ = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 150, 20, 60, 60, owner_,
                               reinterpret_cast<HMENU>(INT_PTR(9)), nullptr, nullptr);
    ASSERT_NE(grandchild_, nullptr);
    ASSERT_NE(sibling_, nullptr);
    // Global as well, so the flags of an earlier test must not stay in force.
    g_trackFlags = 0;
  }
  void TearDown() override {
    // Takes the child, grandchild and sibling with it.
    DestroyWindow(owner_);
    EXPECT_EQ(plat::user::LiveUserObjects().menus, 0u) << "menus left behind";
    UserTest::TearDown();
  }
  HWND owner_ = nullptr, child_ = nullptr, grandchild_ = nullptr, sibling_ = nullptr;
};

// A right click on the child at (4, 3): the context menu asked for at the
// screen point (100 + 10 + 4, 50 + 20 + 3), passed up to the owner.
TEST_F(MenuMouseTest, ScriptedPicksReachTheOwnerAsWindowsDeliversThem) {
  const MenuCase cases[] = {
      {"pick posts WM_COMMAND after the call", 0, kThree, 1, true, true, false},
      {"dismissed menu answers TRUE and posts nothing", 0, 0, 1, false, true, false},
      {"grayed item cannot be picked", 0, kGrayed, 1, false, true, true},
      {"absent command cannot be picked", 0, 555, 1, false, true, true},
      {"TPM_RETURNCMD answers the command, posts nothing", TPM_RETURNCMD, kOne, int(kOne), false, true,
       false},
      {"TPM_RETURNCMD dismissed answers 0", TPM_RETURNCMD, 0, 0, false, true, false},
      {"TPM_NONOTIFY sends and posts nothing", TPM_NONOTIFY, kThree, 1, false, false, false},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one owner window, so each has to start with an empty log.
    Log().clear();
    g_trackFlags = c.flags;
    // The answer is set before the mouse acts, because the menu opens and closes inside the
    // button-up call below.
    plat::user::ScriptMenu(c.pick);
    plat::user::UserMouse(child_, WM_RBUTTONDOWN, MK_RBUTTON, POINT{4, 3});
    // The context menu is asked for on the release of the right button, not on the press.
    plat::user::UserMouse(child_, WM_RBUTTONUP, 0, POINT{4, 3});
    std::vector<std::string> want{"CONTEXTMENU from 7 at 114,73"};
    if (c.notified) want.insert(want.end(), {"ENTERMENULOOP", "INITMENUPOPUP", "EXITMENULOOP"});
    want.push_back("returned " + std::to_string(c.returned));
    // The posted command is already in the log when UserMouse returns, and its high word is 0, as
    // for any menu choice.
    if (c.commandPosted) want.push_back("COMMAND " + std::to_string(c.pick) + ":0");
    EXPECT_EQ(Log(), want);
    EXPECT_EQ(plat::user::TakeUserFaults().size(), c.fault ? 1u : 0u);
    EXPECT_EQ(plat::user::LiveUserObjects().menus, 0u);
  }
}

TEST_F(MenuMouseTest, TheShownMenuKeepsItsItemsPlaceAndOwner) {
  plat::user::ScriptMenu(0);
  // The request passes through two parents, from the grandchild to the child and then to the
  // owner, and the point stays in screen coordinates all the way.
  plat::user::UserMouse(grandchild_, WM_RBUTTONUP, 0, POINT{1, 2});
  // OwnerProc has destroyed the menu by now, so this must be a copy and not a view of the live
  // menu.
  plat::user::ShownMenu shown = plat::user::LastShownMenu();
  EXPECT_EQ(shown.owner, owner_);
  EXPECT_EQ(shown.at.x, 100 + 10 + 5 + 1);
  EXPECT_EQ(shown.at.y, 50 + 20 + 6 + 2);
  ASSERT_EQ(shown.items.size(), 4u);
  // The separator counts as an item, with id 0 and no text.
  const std::pair<UINT, std::u16string> want[] = {
      {kOne, u"One"}, {0, u""}, {kGrayed, u"Two"}, {kThree, u"Three"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(shown.items[i].id, want[i].first) << i;
    EXPECT_EQ(shown.items[i].text, want[i].second) << i;
  }
  EXPECT_TRUE(shown.items[1].flags & MF_SEPARATOR);
  EXPECT_TRUE(shown.items[2].flags & MF_GRAYED);
}

TEST_F(MenuMouseTest, AnUnscriptedMenuIsAFaultAndPicksNothing) {
  plat::user::UserMouse(child_, WM_RBUTTONUP, 0, POINT{0, 0});
  EXPECT_EQ(plat::user::TakeUserFaults(), std::vector<std::string>{"popup menu has no scripted answer"});
  // Without an answer the menu acts as if dismissed: the call gives 1 and no COMMAND line follows.
  EXPECT_EQ(Log().back(), "returned 1");
}

TEST_F(MenuMouseTest, MenuHandlesAreCheckedAndFreed) {
  HMENU menu = CreatePopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(plat::user::LiveUserObjects().menus, 1u);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_EQ(plat::user::LiveUserObjects().menus, 0u);
  // Clears an older error, so the code checked below can only come from the second DestroyMenu.
  SetLastError(0);
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
  // A destroyed handle must be refused by every menu call, not only by DestroyMenu.
  EXPECT_FALSE(AppendMenuW(menu, MF_STRING, 1, u"x"));
  EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, owner_, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
  // A live menu with an owner that is gone.
  menu = CreatePopupMenu();
  EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, reinterpret_cast<HWND>(0x1234), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  // The failed call leaves the menu to its creator, so it still has to be freed here or TearDown
  // would count it.
  EXPECT_TRUE(DestroyMenu(menu));
}

TEST_F(MenuMouseTest, ClientAndScreenPointsConvertThroughEveryParent) {
  // Each screen point is the sum of the offsets up to the owner. The grandchild's (-1, 2) gives
  // 100 + 10 + 5 - 1 = 114 and 50 + 20 + 6 + 2 = 78; a point outside the window converts just the
  // same.
  struct {
    HWND* window;
    POINT client, screen;
  } cases[] = {
      {&owner_, {0, 0}, {100, 50}},
      {&child_, {4, 3}, {114, 73}},
      {&grandchild_, {-1, 2}, {114, 78}},
      {&sibling_, {10, 10}, {260, 80}},
  };
  for (const auto& c : cases) {
    POINT p = c.client;
    ASSERT_TRUE(ClientToScreen(*c.window, &p));
    EXPECT_EQ(p.x, c.screen.x);
    EXPECT_EQ(p.y, c.screen.y);
    // Converts the result back in the same variable, so both directions must agree.
    ASSERT_TRUE(ScreenToClient(*c.window, &p));
    EXPECT_EQ(p.x, c.client.x);
    EXPECT_EQ(p.y, c.client.y);
  }
  POINT p{1, 1};
  EXPECT_FALSE(ClientToScreen(reinterpret_cast<HWND>(0x1234), &p));
  // A failed conversion must leave the point as it was.
  EXPECT_EQ(p.x, 1);
}

// Logs the mouse messages a window gets, with the point.
LRESULT CALLBACK MouseLogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  std::string who = std::to_string(GetDlgCtrlID(h));
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      Log().push_back(who +
                      (msg == WM_MOUSEMOVE     ? " move "
                       : msg == WM_LBUTTONDOWN ? " down "
                                               : " up ") +
                      std::to_string(SHORT(LOWORD(lp))) + "," + std::to_string(SHORT(HIWORD(lp))));
      // Capturing on the press keeps a drag with this window after the pointer has left it.
      if (msg == WM_LBUTTONDOWN) SetCapture(h);
      // Releasing sends WM_CAPTURECHANGED straight back into this procedure, so "capture lost" is
      // logged after the "up" line.
      if (msg == WM_LBUTTONUP) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      // lParam is the window that takes the capture, or null when it is simply released, which is
      // logged as 0.
      Log().push_back(who + " capture lost to " + std::to_string(lp ? GetDlgCtrlID(HWND(lp)) : 0));
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

class CaptureTest : public MenuMouseTest {
 protected:
  void SetUp() override {
    MenuMouseTest::SetUp();
    // Replaces the procedure of two existing controls; the owner and the grandchild keep theirs.
    SetWindowLongPtrW(child_, GWLP_WNDPROC, LONG_PTR(MouseLogProc));
    SetWindowLongPtrW(sibling_, GWLP_WNDPROC, LONG_PTR(MouseLogProc));
  }
};

// A drag that starts on the child and leaves it: the moves and the release
// over the sibling still reach the child, in the child's coordinates.
TEST_F(CaptureTest, ACapturingWindowGetsThePointersMessagesInItsOwnCoordinates) {
  plat::user::UserMouse(child_, WM_LBUTTONDOWN, MK_LBUTTON, POINT{5, 5});
  EXPECT_EQ(GetCapture(), child_);
  plat::user::UserMouse(sibling_, WM_MOUSEMOVE, MK_LBUTTON, POINT{2, 3});
  plat::user::UserMouse(sibling_, WM_LBUTTONUP, 0, POINT{2, 3});
  EXPECT_EQ(GetCapture(), nullptr);
  // With the capture gone, the same movement goes to the sibling again, in the sibling's own
  // coordinates.
  plat::user::UserMouse(sibling_, WM_MOUSEMOVE, 0, POINT{2, 3});
  // The sibling's (2, 3) is the child's (150 - 10 + 2, 3).
  EXPECT_EQ(Log(), (std::vector<std::string>{"7 down 5,5", "7 move 142,3", "7 up 142,3",
                                             "7 capture lost to 0", "9 move 2,3"}));
}

TEST_F(CaptureTest, TakingTheCaptureTellsTheWindowThatHadIt) {
  // SetCapture returns the previous holder, here none.
  EXPECT_EQ(SetCapture(child_), nullptr);
  EXPECT_EQ(SetCapture(sibling_), child_);
  EXPECT_EQ(GetCapture(), sibling_);
  EXPECT_EQ(SetCapture(sibling_), sibling_);  // no news for the holder itself
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_TRUE(ReleaseCapture());  // nothing held: harmless
  EXPECT_EQ(Log(), (std::vector<std::string>{"7 capture lost to 9", "9 capture lost to 0"}));
}

TEST_F(CaptureTest, TheCaptureBelongsToItsThreadAndGoesWithItsWindow) {
  SetCapture(child_);
  // Starts as a value that is not null, so the null seen afterwards must have been written by the
  // other thread.
  HWND seen = reinterpret_cast<HWND>(1);
  std::thread([&] { seen = GetCapture(); }).join();
  EXPECT_EQ(seen, nullptr);
  // Destroying the holder must drop the capture without a call to ReleaseCapture; otherwise
  // pointer messages would go on to a dead window.
  DestroyWindow(child_);
  EXPECT_EQ(GetCapture(), nullptr);
  // The pointer's messages go to the window under it again.
  plat::user::UserMouse(sibling_, WM_MOUSEMOVE, 0, POINT{1, 1});
  EXPECT_EQ(Log().back(), "9 move 1,1");
}

TEST_F(CaptureTest, ThePointerCannotReachAHiddenOrDisabledWindow) {
  ShowWindow(sibling_, SW_HIDE);
  plat::user::UserMouse(sibling_, WM_LBUTTONDOWN, MK_LBUTTON, POINT{1, 1});
  // Shown again first, so that the second fault can only be about being disabled.
  ShowWindow(sibling_, SW_SHOW);
  // Only the owner is disabled; the sibling itself stays enabled, yet the pointer must not reach
  // it through a disabled parent.
  EnableWindow(owner_, FALSE);
  plat::user::UserMouse(sibling_, WM_LBUTTONDOWN, MK_LBUTTON, POINT{1, 1});
  EXPECT_EQ(plat::user::TakeUserFaults(), (std::vector<std::string>{"mouse action on hidden Static 9",
                                                                    "mouse action on disabled Static 9"}));
  // Neither press reached MouseLogProc, so no capture was taken either.
  EXPECT_TRUE(Log().empty());
}

}  // namespace
