/*
 * Builds the surroundings the control tests run in and records what the controls report. SetUp
 * puts the English dialog and string modules into the context and registers the host class, which
 * MakeControl needs for the parent window. The host's window procedure has no fixture object at
 * hand, so it stores WM_COMMAND parameters in one static list, which SetUp empties so that no test
 * sees another's clicks.
 */
#include "mem_bitmap_support.h"

#include <filesystem>

#include "platform_testing/root.h"
#include "ui_core/process_state.h"
#include "ui_pages/control_classes.h"

namespace pagestest {
namespace {

LRESULT CALLBACK HostProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) {
    ControlsTest::Commands().push_back({wp, lp});
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

std::vector<std::pair<WPARAM, LPARAM>>& ControlsTest::Commands() {
  static std::vector<std::pair<WPARAM, LPARAM>> commands;
  return commands;
}

void ControlsTest::SetUp() {
  PagesTest::SetUp();
  if (HasFatalFailure()) return;
  Commands().clear();
  dialogs_ = LoadLibraryW(DriverFile(u"VRDXRENU.DLL").c_str());
  ASSERT_NE(dialogs_, nullptr);
  // The context frees both modules with itself.
  ctx_->hDialogModule = dialogs_;
  HMODULE strings = LoadLibraryW(DriverFile(u"VRDXSENU.DLL").c_str());
  ASSERT_NE(strings, nullptr);
  // The slot is about to be overwritten, so the module it holds is released first. The context and
  // the global must then name the same new module.
  FreeLibrary(ctx_->hStringModule);
  ctx_->hStringModule = g_hStringModule = strings;
  ASSERT_TRUE(RegisterControlClasses(nullptr));
  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = u"ControlsTestHost";
  RegisterClassW(&wc);
}

void ControlsTest::TearDown() {
  // Destroying the parent takes its child control along. Tests that destroy it themselves set
  // parent_ to null, which keeps this from running twice on one handle.
  if (parent_) DestroyWindow(parent_);
  parent_ = nullptr;
  PagesTest::TearDown();
}

HWND ControlsTest::MakeControl(const char16_t* cls, DWORD style, int x, int y, int cx, int cy, int id,
                               const char16_t* text) {
  // The first control sizes the parent and later calls reuse it. At (4, 4) with 40 x 48 pixels the
  // parent becomes 52 x 60.
  if (!parent_)
    parent_ = CreateWindowExW(0, u"ControlsTestHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, x + cx + 8,
                              y + cy + 8, nullptr, nullptr, nullptr, nullptr);
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_,
                         reinterpret_cast<HMENU>(INT_PTR(id)), hDriverModule, nullptr);
}

void ControlsTest::Keep(const sheetshot::Picture& picture, const std::string& name) const {
  std::string dir = std::string(VRDX_SOURCE_DIR) + "/out/pictures/controls";
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_TRUE(sheetshot::WritePng(picture, dir + "/" + name + ".png", &error)) << error;
}

}  // namespace pagestest
