// Hosts for the bitmap and region controls and their dialogs: a parent
// window with one control, the English dialog module, pictures of windows
// as on the screen and PNG copies of them for a person to look at.
#pragma once

#include <string>

#include "pages_fixture.h"
#include "sheetshot/sheetshot.h"

namespace pagestest {

class ControlsTest : public PagesTest {
 public:
  // The WM_COMMAND notifications the parent received: (wParam, lParam).
  static std::vector<std::pair<WPARAM, LPARAM>>& Commands();

 protected:
  void SetUp() override;
  void TearDown() override;
  // A popup parent of the given client size with one control of the class
  // at (x, y), cx x cy pixels, id 77 unless given.
  HWND MakeControl(const char16_t* cls, DWORD style, int x, int y, int cx, int cy, int id = 77,
                   const char16_t* text = u"");
  HWND parent() const { return parent_; }
  sheetshot::Picture Shot() const { return sheetshot::RenderWindow(parent_); }
  // Writes the picture under out/pictures/controls/<name>.png.
  void Keep(const sheetshot::Picture& picture, const std::string& name) const;
  HMODULE dialogs_ = nullptr;
  HWND parent_ = nullptr;
};

// A point as the mouse messages carry it.
inline LPARAM At(int x, int y) {
  return MAKELPARAM(WORD(x), WORD(y));
}

}  // namespace pagestest
