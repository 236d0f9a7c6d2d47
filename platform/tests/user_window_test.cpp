// Classes and windows: registration rules, creation and destruction order,
// window longs, the tree, and windows destroyed inside their own messages.
#include "user_test_support.h"

namespace {

using namespace usertest;

// The tests use 1 and 2 as two distinct modules; nothing is loaded for them here.
HINSTANCE Module(uintptr_t n) {
  return reinterpret_cast<HINSTANCE>(n);
}

// Narrows each character by a plain cast, so captions in these tests must stay ASCII, and the
// buffer holds at most 31 characters and the NUL.
std::string NameOf(HWND h) {
  WCHAR buf[32];
  GetWindowTextW(h, buf, 32);
  std::string s;
  for (WCHAR* p = buf; *p; ++p) s.push_back(char(*p));
  return s;
}

// Logs the life messages with the window's caption.
LRESULT CALLBACK LoggingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: {
      // Default handling goes first because it puts the caption in place, and NameOf needs it. Its
      // result is passed on, since FALSE here would refuse the creation.
      LRESULT r = DefWindowProcW(h, msg, wp, lp);
      Log().push_back(NameOf(h) + " NCCREATE");
      return r;
    }
    case WM_CREATE:
      Log().push_back(NameOf(h) + " CREATE");
      break;
    case WM_DESTROY:
      Log().push_back(NameOf(h) + " DESTROY");
      break;
    case WM_NCDESTROY:
      Log().push_back(NameOf(h) + " NCDESTROY");
      break;
    case WM_COMMAND:
      // A window that goes away while handling a message.
      if (LOWORD(wp) == 99) DestroyWindow(h);
      // 7 differs from the 0 a message to a gone window gives, so a caller can tell whether this
      // procedure ran. After a 99 the window no longer exists, so nothing may use h from here on.
      return 7;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// Bit 0 of the style picks the stage: when set, WM_NCCREATE returns FALSE; when clear, creation
// gets as far as WM_CREATE, which returns -1. Either way no window comes out.
LRESULT CALLBACK RefusingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE && (reinterpret_cast<CREATESTRUCTW*>(lp)->style & 1)) return FALSE;
  if (msg == WM_CREATE) return -1;
  return DefWindowProcW(h, msg, wp, lp);
}

// Fields not set here stay zero. Returns the class atom, or 0 when registration is refused, which
// is what the tests check.
ATOM Register(LPCWSTR name, HINSTANCE inst, WNDPROC proc, UINT style = 0, int extra = 0) {
  WNDCLASSW wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hInstance = inst;
  wc.lpszClassName = name;
  return RegisterClassW(&wc);
}

// Needs LogWnd registered for Module(1) first. A child's id travels in the menu argument, so a
// nonzero id makes sense only together with a parent.
HWND Make(LPCWSTR name, HWND parent, int id = 0) {
  return CreateWindowExW(0, u"LogWnd", name, parent ? WS_CHILD | WS_VISIBLE : WS_VISIBLE, 0, 0, 50, 20,
                         parent, reinterpret_cast<HMENU>(INT_PTR(id)), Module(1), nullptr);
}

using WindowTest = UserTest;

// The tree is top with children a and b, and a1 under a. A parent gets WM_DESTROY before its
// children and WM_NCDESTROY after them, and the whole branch of a is finished before b hears
// anything.
TEST_F(WindowTest, DestroyRunsTopDownThenNcDestroyBottomUp) {
  ASSERT_NE(Register(u"LogWnd", Module(1), LoggingProc), 0);
  HWND top = Make(u"top", nullptr);
  HWND a = Make(u"a", top, 1);
  HWND a1 = Make(u"a1", a, 2);
  HWND b = Make(u"b", top, 3);
  ASSERT_TRUE(top && a && a1 && b);
  EXPECT_EQ(Log(), (std::vector<std::string>{"top NCCREATE", "top CREATE", "a NCCREATE", "a CREATE",
                                             "a1 NCCREATE", "a1 CREATE", "b NCCREATE", "b CREATE"}));
  // Drops the creation lines so the next comparison sees destruction alone.
  Log().clear();
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(Log(), (std::vector<std::string>{"top DESTROY", "a DESTROY", "a1 DESTROY", "a1 NCDESTROY",
                                             "a NCDESTROY", "b DESTROY", "b NCDESTROY", "top NCDESTROY"}));
  for (HWND h : {top, a, a1, b}) EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(UnregisterClassW(u"LogWnd", Module(1)));
}

TEST_F(WindowTest, ClassRegistrationRules) {
  ASSERT_NE(Register(u"LogWnd", Module(1), LoggingProc), 0);
  // The same name again in the same module is refused, in any case.
  EXPECT_EQ(Register(u"LOGWND", Module(1), LoggingProc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  // A local class is not found from another module; a global one is.
  WNDCLASSW wc;
  EXPECT_FALSE(GetClassInfoW(Module(2), u"LogWnd", &wc));
  ASSERT_NE(Register(u"Shared", Module(1), LoggingProc, CS_GLOBALCLASS), 0);
  ASSERT_TRUE(GetClassInfoW(Module(2), u"shared", &wc));
  EXPECT_EQ(wc.lpfnWndProc, &LoggingProc);
  // Module 2 creates the window although module 1 registered the class, which works only because
  // of CS_GLOBALCLASS.
  HWND h = CreateWindowExW(0, u"Shared", u"g", 0, 0, 0, 1, 1, nullptr, nullptr, Module(2), nullptr);
  ASSERT_NE(h, nullptr);
  WCHAR name[16];
  // 6 is the length of "Shared" without the NUL. The name comes back in the case it was registered
  // with, although the lookup above used small letters.
  EXPECT_EQ(GetClassNameW(h, name, 16), 6);
  EXPECT_EQ(std::u16string(name), u"Shared");
  // Not while a window of the class lives.
  EXPECT_FALSE(UnregisterClassW(u"Shared", Module(1)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassW(u"Shared", Module(1)));
  EXPECT_FALSE(UnregisterClassW(u"Shared", Module(1)));
  EXPECT_TRUE(UnregisterClassW(u"LogWnd", Module(1)));
  // The count leaves out the built-in classes, which the lookups below still find.
  EXPECT_EQ(plat::user::LiveUserObjects().classes, 0u);
  // The built-in controls are always there.
  EXPECT_TRUE(GetClassInfoW(nullptr, u"button", &wc));
  EXPECT_TRUE(GetClassInfoW(nullptr, u"#32770", &wc));
}

TEST_F(WindowTest, RefusedCreationLeavesNoWindow) {
  ASSERT_NE(Register(u"Refuse", Module(1), RefusingProc), 0);
  for (DWORD style : {DWORD(1), DWORD(0)}) {  // NCCREATE refuses, CREATE refuses
    EXPECT_EQ(CreateWindowExW(0, u"Refuse", u"x", style, 0, 0, 1, 1, nullptr, nullptr, Module(1), nullptr),
              nullptr);
    // Checked in each round, so a leftover window is blamed on the stage that left it.
    EXPECT_EQ(plat::user::LiveUserObjects().windows, 0u) << style;
  }
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"x", 0, 0, 0, 1, 1, nullptr, nullptr, Module(1), nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
  // A child needs a parent.
  EXPECT_EQ(CreateWindowExW(0, u"Refuse", u"x", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, Module(1), nullptr),
            nullptr);
  // Unregistering fails while a window of the class lives, so success also shows that the refused
  // windows are not counted against it.
  EXPECT_TRUE(UnregisterClassW(u"Refuse", Module(1)));
}

TEST_F(WindowTest, LongsExtraBytesAndTree) {
  // With 8-byte longs, 16 extra bytes make two slots, at offsets 0 and 8.
  ASSERT_NE(Register(u"LogWnd", Module(1), LoggingProc, 0, 16), 0);
  HWND top = Make(u"top", nullptr);
  HWND c = Make(u"c", top, 42);
  EXPECT_EQ(GetParent(c), top);
  EXPECT_EQ(GetDlgCtrlID(c), 42);
  EXPECT_EQ(GetDlgItem(top, 42), c);
  EXPECT_EQ(GetWindowLongPtrW(c, GWLP_ID), 42);
  // The setter returns the previous value: 0 at first because extra bytes start zeroed, then
  // 0x1234 on the second call.
  EXPECT_EQ(SetWindowLongPtrW(c, 8, 0x1234), 0);
  EXPECT_EQ(SetWindowLongPtrW(c, 8, 0x5678), 0x1234);
  EXPECT_EQ(GetWindowLongPtrW(c, 8), 0x5678);
  // Slot 0 is still zero, so writing slot 8 did not spill into it.
  EXPECT_EQ(GetWindowLongPtrW(c, 0), 0);
  // 0 is also a valid stored value, so only the last error tells a failed read apart; it has to be
  // cleared first.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(c, 12), 0);  // would read past the 16 bytes
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  SetWindowLongPtrW(c, GWLP_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtrW(c, GWLP_USERDATA), 77);
  EXPECT_EQ(GetWindowLongPtrW(c, GWLP_WNDPROC), LONG_PTR(&LoggingProc));
  // Visibility follows the parents; enabled state does not.
  EXPECT_TRUE(IsWindowVisible(c));
  ShowWindow(top, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(c));
  EnableWindow(c, FALSE);
  EXPECT_FALSE(IsWindowEnabled(c));
  EXPECT_TRUE(IsWindowEnabled(top));
  // Screen rectangles add the parents' origins.
  SetWindowPos(top, nullptr, 100, 50, 300, 200, SWP_NOZORDER);
  SetWindowPos(c, nullptr, 10, 5, 30, 20, SWP_NOZORDER);
  RECT r;
  GetWindowRect(c, &r);
  // 100 + 10 = 110 and 50 + 5 = 55; the right edge is 110 + 30 = 140.
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 55);
  EXPECT_EQ(r.right, 140);
  // The client rectangle starts at its own origin, so right and bottom are simply the width and
  // height.
  GetClientRect(c, &r);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 20);
  DestroyWindow(top);
  // Destroying top took c with it, and a dead window's id reads as 0 instead of 42.
  EXPECT_EQ(GetWindowLongPtrW(c, GWLP_ID), 0);
  UnregisterClassW(u"LogWnd", Module(1));
}

TEST_F(WindowTest, WindowDestroyedInsideItsOwnMessage) {
  ASSERT_NE(Register(u"LogWnd", Module(1), LoggingProc), 0);
  HWND top = Make(u"top", nullptr);
  HWND c = Make(u"c", top, 5);
  Log().clear();
  // 99 makes LoggingProc destroy c while it is still handling the message; its 7 must come back
  // all the same.
  EXPECT_EQ(SendMessageW(c, WM_COMMAND, 99, 0), 7);
  EXPECT_FALSE(IsWindow(c));
  EXPECT_EQ(GetDlgItem(top, 5), nullptr);
  EXPECT_EQ(Log(), (std::vector<std::string>{"c DESTROY", "c NCDESTROY"}));
  // Messages to a gone window do nothing.
  EXPECT_EQ(SendMessageW(c, WM_COMMAND, 1, 0), 0);
  DestroyWindow(top);
  UnregisterClassW(u"LogWnd", Module(1));
}

TEST_F(WindowTest, FocusStaysOnEnabledWindows) {
  ASSERT_NE(Register(u"LogWnd", Module(1), LoggingProc), 0);
  HWND top = Make(u"top", nullptr);
  HWND a = Make(u"a", top, 1), b = Make(u"b", top, 2);
  // SetFocus returns the window that had the focus before: none at first, then a.
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  // A disabled window cannot take the focus; disabling the focus drops it.
  EnableWindow(a, FALSE);
  // Here nullptr means refusal, not that nothing had the focus; the next check shows b kept it.
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(GetFocus(), b);
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  DestroyWindow(top);
  UnregisterClassW(u"LogWnd", Module(1));
}

}  // namespace
