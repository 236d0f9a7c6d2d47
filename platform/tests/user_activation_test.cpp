// The active window of a thread and the icon-title font the window
// manager reports.
#include <thread>

#include "user_test_support.h"

namespace {

using namespace usertest;

// Checks which window GetActiveWindow reports while windows are shown, hidden, destroyed,
// activated by call or run as a modal dialog, and then what SystemParametersInfoW answers for the
// icon-title font. The activation tests build their windows with two helpers: popups, visible
// unless another style is passed, and children that are always visible. Each of these tests
// destroys its unowned popups itself and lets children and owned popups go with them. The font
// tests need no window, so they use no fixture.
class ActivationTest : public UserTest {
 protected:
  HWND Popup(HWND owner, DWORD style = WS_VISIBLE) {
    return CreateWindowExW(0, u"Static", u"", WS_POPUP | style, 0, 0, 50, 20, owner, nullptr, nullptr,
                           nullptr);
  }
  HWND Child(HWND parent) {
    return CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr, nullptr,
                           nullptr);
  }
};

TEST_F(ActivationTest, ShowingATopLevelWindowActivatesItAndItsOwnerTakesOverWhenItGoes) {
  EXPECT_EQ(GetActiveWindow(), nullptr) << "a fresh thread has none";
  HWND main = Popup(nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(GetActiveWindow(), main);
  HWND child = Child(main);
  EXPECT_EQ(GetActiveWindow(), main) << "children are never active";
  // Created without WS_VISIBLE, so creation cannot activate it and only the SW_SHOWNOACTIVATE
  // below is tested.
  HWND quiet = Popup(main, 0);
  ShowWindow(quiet, SW_SHOWNOACTIVATE);
  EXPECT_EQ(GetActiveWindow(), main) << "shown without activation";
  HWND owned = Popup(main);
  EXPECT_EQ(GetActiveWindow(), owned);
  DestroyWindow(owned);
  EXPECT_EQ(GetActiveWindow(), main) << "the owner again";
  ShowWindow(main, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), nullptr) << "a hidden window with no owner leaves none";
  ShowWindow(main, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), main);
  DestroyWindow(main);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // Neither was destroyed by hand: the child and the owned popup go when main does.
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(quiet));
}

TEST_F(ActivationTest, SetActiveWindowReturnsThePreviousAndActivatesTheTopLevelOfAChild) {
  HWND a = Popup(nullptr);
  HWND b = Popup(nullptr, 0);
  HWND inB = Child(b);
  // b was created hidden, so a is still active and is what the call returns.
  EXPECT_EQ(SetActiveWindow(inB), a);
  EXPECT_EQ(GetActiveWindow(), b);
  // Cleared first so that the error read below must come from this call. A null return alone would
  // also mean that no window was active before.
  SetLastError(0);
  EXPECT_EQ(SetActiveWindow(reinterpret_cast<HWND>(0x7777)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetActiveWindow(), b) << "a bad handle changes nothing";
  EXPECT_EQ(SetActiveWindow(nullptr), b);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(ActivationTest, EachThreadHasItsOwnActiveWindow) {
  HWND main = Popup(nullptr);
  // Starts as main, so the null seen later must have been written by the thread.
  HWND seen = main;
  std::thread other([&] { seen = GetActiveWindow(); });
  other.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(GetActiveWindow(), main);
  DestroyWindow(main);
}

TEST_F(ActivationTest, AModalDialogIsActiveWhileItRunsAndItsOwnerAfter) {
  static Template t(WS_POPUP | WS_CAPTION, u"Ask", {{u"Button", IDOK, BS_PUSHBUTTON, u"OK", 4, 4, 40, 14}});
  HWND main = Popup(nullptr);
  HWND inMain = Child(main);
  HWND activeInside = nullptr, dialog = nullptr;
  // Set up before the dialog runs, because DialogBoxIndirectParamW does not return until EndDialog
  // is called from inside.
  plat::user::ScriptDialog(t.get(), [&](HWND dlg) {
    dialog = dlg;
    activeInside = GetActiveWindow();
    EndDialog(dlg, IDOK);
  });
  EXPECT_EQ(DialogBoxIndirectParamW(
                nullptr, t.get(), inMain, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0),
            IDOK);
  EXPECT_NE(dialog, nullptr);
  EXPECT_EQ(activeInside, dialog);
  EXPECT_EQ(GetActiveWindow(), main);
  plat::user::TakeUserCalls();
  DestroyWindow(main);
}

// ---- the icon-title font ----

TEST(SystemParametersTest, TheIconTitleFontIsTheDialogFont) {
  LOGFONTW lf;
  // The filler makes every expected zero below a value the call really wrote.
  std::memset(&lf, 0x5A, sizeof lf);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0));
  // 8 * 96 / 72 is 10.67, rounded to 11; the negative sign asks for character height, not cell
  // height.
  EXPECT_EQ(lf.lfHeight, -11) << "8 points at 96 dpi, character height";
  EXPECT_EQ(lf.lfWidth, 0);
  EXPECT_EQ(lf.lfEscapement, 0);
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfCharSet, 1) << "DEFAULT_CHARSET";
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg");
  HFONT font = CreateFontIndirectW(&lf);
  EXPECT_NE(font, nullptr);
  if (font) DeleteObject(font);
}

TEST(SystemParametersTest, BadRequestsFailWithTheirErrors) {
  LOGFONTW lf{};
  // LOGFONTW takes 28 bytes of fields plus 32 two-byte characters, 92 in all; with one-byte
  // characters it is 60, so the second row passes a real but wrong size.
  struct Case {
    const char* name;
    UINT action, size;
    PVOID out;
    DWORD error;
  } cases[] = {
      {"no buffer", SPI_GETICONTITLELOGFONT, sizeof(LOGFONTW), nullptr, ERROR_INVALID_PARAMETER},
      {"a LOGFONTA-sized buffer", SPI_GETICONTITLELOGFONT, 60, &lf, ERROR_INVALID_PARAMETER},
      {"an action not answered", 0x0030 /* SPI_GETWORKAREA */, 0, &lf, ERROR_INVALID_SPI_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoW(c.action, c.size, c.out, 0));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(lf.lfFaceName[0], 0) << "nothing written on failure";
}

}  // namespace
