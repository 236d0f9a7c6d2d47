// Trackbar, up-down and scroll bar in a dialog: positions, ranges, the
// scroll reports a user's drag, page step or arrow click sends, the
// up-down's wrap, buddy text and a refused step; and the scripted pickers.
#include "user_test_support.h"

namespace {

using namespace usertest;
using namespace plat::user;

// Puts a trackbar, an edit, two up-downs and a scroll bar in one dialog and plays user gestures on
// them. ScrollProc turns the scroll messages and up-down queries that reach the dialog into lines
// of the shared Log(), and the tests compare these in order, so a changed sequence fails as surely
// as a wrong value. g_refuseSteps lets a test make the dialog turn down a step. The last two tests
// need no dialog: they call the pickers, for which answers are queued beforehand, and the shell
// functions, then read back the recorded calls.
enum : WORD { kTrack = 10, kEdit = 20, kSpin = 21, kWrapSpin = 22, kScroll = 30 };

// Built once and shared by the tests of the fixture. Neither up-down has UDS_AUTOBUDDY, so a test
// must name the buddy itself with UDM_SETBUDDY.
const Template& ScrollTemplate() {
  static Template t(WS_POPUP | WS_VISIBLE, u"Scroll",
                    {{u"msctls_trackbar32", kTrack, TBS_AUTOTICKS | WS_TABSTOP, u"", 0, 0, 100, 20},
                     {u"Edit", kEdit, WS_TABSTOP, u"", 0, 30, 40, 12},
                     {u"msctls_updown32", kSpin, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, u"", 40, 30, 10, 12},
                     {u"msctls_updown32", kWrapSpin, UDS_WRAP, u"", 60, 30, 10, 12},
                     {u"ScrollBar", kScroll, SBS_VERT, u"", 80, 30, 10, 40}});
  return t;
}

// A global because the dialog procedure gets no context here; SetUp clears it so that a refusal
// can't leak into the next test.
bool g_refuseSteps = false;

INT_PTR CALLBACK ScrollProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Holds a control only for the scroll messages; for WM_NOTIFY the same parameter is a pointer to
  // a structure.
  HWND from = HWND(lp);
  switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL: {
      int id = GetDlgCtrlID(from);
      std::string pos;
      if (id == kTrack) pos = " pos=" + std::to_string(SendMessageW(from, TBM_GETPOS, 0, 0));
      // An entry reads direction, control, code:position, as in "H 10 5:7 pos=7". The trackbar's
      // own position is read during the message, which shows whether it moved before it reported.
      // The cast to short keeps negative positions: 0xFFFF is logged as -1.
      Log().push_back(std::string(msg == WM_HSCROLL ? "H " : "V ") + std::to_string(id) + " " +
                      std::to_string(LOWORD(wp)) + ":" + std::to_string(short(HIWORD(wp))) + pos);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
      // Other notifications carry other structures, so only the header may be read until the code
      // is known.
      if (nm->hdr.code != UDN_DELTAPOS) return FALSE;
      Log().push_back("deltapos " + std::to_string(nm->hdr.idFrom) + " " + std::to_string(nm->iPos) + " " +
                      std::to_string(nm->iDelta));
      // The return value of a dialog procedure only says that the message was handled. The answer
      // itself goes through DWLP_MSGRESULT, where nonzero refuses the step.
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, g_refuseSteps);
      return TRUE;
    }
  }
  return FALSE;
}

class ScrollTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_refuseSteps = false;
    dlg_ = CreateDialogIndirectParamW(nullptr, ScrollTemplate().get(), nullptr, ScrollProc, 0);
    ASSERT_NE(dlg_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(dlg_);
    UserTest::TearDown();
  }
  HWND Item(int id) const { return GetDlgItem(dlg_, id); }
  HWND dlg_ = nullptr;
};

TEST_F(ScrollTest, TrackbarMovesThenReports) {
  HWND tb = Item(kTrack);
  // The low word is the minimum and the high word the maximum.
  SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
  SendMessageW(tb, TBM_SETPAGESIZE, 0, 10);
  SendMessageW(tb, TBM_SETPOS, TRUE, 45);
  EXPECT_EQ(Log(), std::vector<std::string>{});  // set by message: silent
  UserScroll(tb, TB_PAGEDOWN);                   // 45 + 10, held at 50
  UserScroll(tb, TB_THUMBPOSITION, 7);           // a drag to 7
  UserScroll(tb, TB_LINEUP);
  // Each gesture ends with code 8, the end of tracking. The drag sends 5 while moving and 4 on
  // release, and only these two carry the position in the high word. The arrow click goes from 7
  // to 6, and pos=6 is already there when code 0 arrives.
  EXPECT_EQ(Log(), (std::vector<std::string>{"H 10 3:0 pos=50", "H 10 8:0 pos=50", "H 10 5:7 pos=7",
                                             "H 10 4:7 pos=7", "H 10 8:0 pos=7", "H 10 0:0 pos=6",
                                             "H 10 8:0 pos=6"}));
  EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMAX, 0, 0), 50);
}

TEST_F(ScrollTest, UpDownStepsWrapAndFillTheBuddy) {
  HWND spin = Item(kSpin), wrap = Item(kWrapSpin);
  SendMessageW(spin, UDM_SETBUDDY, WPARAM(Item(kEdit)), 0);
  // The up-down takes its upper end in the low word, the reverse of the trackbar's order.
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(3, 1));  // upper 3, lower 1
  SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(2, 0));
  EXPECT_EQ(Log(), std::vector<std::string>{});
  UserSpin(spin, 2);  // 3, then held at the upper end
  // Each step first asks with the current position and the delta, then reports the result. The
  // second step would reach 4 and is held at 3, yet it still asks and reports.
  EXPECT_EQ(Log(), (std::vector<std::string>{"deltapos 21 2 1", "V 21 4:3", "V 21 8:3", "deltapos 21 3 1",
                                             "V 21 4:3", "V 21 8:3"}));
  WCHAR buf[8];
  GetWindowTextW(Item(kEdit), buf, 8);
  EXPECT_EQ(std::u16string(buf), u"3");
  // The pages' form: lower -1, upper 0, wrapping past either end.
  SendMessageW(wrap, UDM_SETRANGE, 0, MAKELPARAM(0, -1));
  // Zero is the upper end, so one step up wraps to -1, and one step down from there wraps back to
  // 0.
  SendMessageW(wrap, UDM_SETPOS, 0, MAKELPARAM(0, 0));
  Log().clear();
  UserSpin(wrap, 1);
  UserSpin(wrap, -1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"deltapos 22 0 1", "V 22 4:-1", "V 22 8:-1", "deltapos 22 -1 -1",
                                             "V 22 4:0", "V 22 8:0"}));
  // A refused step changes nothing and reports no scroll.
  g_refuseSteps = true;
  Log().clear();
  UserSpin(spin, -1);
  EXPECT_EQ(Log(), std::vector<std::string>{"deltapos 21 3 -1"});
  // Still the 3 left by the first steps of this test.
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 3);
}

TEST_F(ScrollTest, ScrollBarReportsAndTheParentMovesIt) {
  HWND sb = Item(kScroll);
  SendMessageW(sb, SBM_SETRANGE, 0, 20);
  UserScroll(sb, SB_LINEDOWN);
  UserScroll(sb, SB_THUMBPOSITION, 12);
  EXPECT_EQ(Log(), (std::vector<std::string>{"V 30 1:0", "V 30 8:0", "V 30 4:12", "V 30 8:0"}));
  // Unlike the trackbar, a scroll bar leaves moving to its parent. ScrollProc only logs, so the
  // position stays 0 even after the drag to 12.
  EXPECT_EQ(SendMessageW(sb, SBM_GETPOS, 0, 0), 0);
}

TEST(Pickers, ScriptedAnswersAndCancel) {
  // These tests have no fixture, so they clear the shared state themselves at both ends.
  ResetUserState();
  COLORREF custom[16] = {};
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = 0x112233;
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  // Answers are used up in the order they are queued: the first call accepts, the second cancels.
  ScriptChooseColor(true, 0x00FF8000);
  ScriptChooseColor(false, 0);
  EXPECT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, 0x00FF8000u);
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, 0x00FF8000u);  // untouched on Cancel
  LOGFONTW chosen{};
  chosen.lfHeight = -16;  // 12 points at 96 dots an inch
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), chosen.lfFaceName);
  ScriptChooseFont(true, chosen);
  LOGFONTW lf{};
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  EXPECT_TRUE(ChooseFontW(&cf));
  EXPECT_EQ(std::u16string(lf.lfFaceName), face);
  // iPointSize counts tenths of a point: 16 * 72 / 96 = 12 points, hence 120.
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_FALSE(ChooseFontW(&cf));  // unscripted: a fault
  EXPECT_EQ(TakeUserFaults().size(), 1u);
  auto calls = TakeUserCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].name, "ChooseColorW");
  // The recorded value is the colour passed in, not the one chosen.
  EXPECT_EQ(calls[0].value, 0x112233);
  EXPECT_EQ(calls[2].name, "ChooseFontW");
  EXPECT_EQ(LiveUserObjects().pendingScripts, 0u);
  ResetUserState();
}

TEST(ShellCalls, RecordedWithTheirArguments) {
  ResetUserState();
  EXPECT_EQ(HtmlHelpW(nullptr, u"C:\\drv\\help.chm", HH_HELP_CONTEXT, 2014), nullptr);
  // ShellExecuteW reports success as a handle-typed number above 32, so the result is compared as
  // an integer.
  EXPECT_GT(reinterpret_cast<uintptr_t>(
                ShellExecuteW(nullptr, u"open", u"https://example.test/", nullptr, nullptr, SW_SHOWNORMAL)),
            32u);
  auto calls = TakeUserCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "HtmlHelpW");
  EXPECT_EQ(calls[0].text, u"C:\\drv\\help.chm");
  // The command sits in the upper 32 bits and the topic number in the lower. Widening has to come
  // before the shift, since a 32-bit int can't be shifted by 32.
  EXPECT_EQ(calls[0].value, (static_cast<long long>(HH_HELP_CONTEXT) << 32) | 2014);
  EXPECT_EQ(calls[1].text, u"open https://example.test/");
  // System icons are shared; a module without the icon gives none.
  EXPECT_NE(LoadIconW(nullptr, IDI_WARNING), nullptr);
  EXPECT_EQ(LiveUserObjects().icons, 0u);
  ResetUserState();
}

}  // namespace
