// The sheet picture tool: opens a property sheet headless through the
// window manager's sheet host and writes each page, and each dialog a
// click on a page opens, as a PNG picture. Standard controls are drawn
// plainly from the window tree; owner-drawn controls through WM_DRAWITEM to
// their parent and custom controls through their own WM_PAINT, both into a
// memory DC.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/windows.h"

namespace sheetshot {

// A picture: top-down rows of 0x00BBGGRR pixels as GetPixel reads them.
struct Picture {
  LONG cx = 0, cy = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(LONG x, LONG y) const { return pixels[size_t(y) * size_t(cx) + size_t(x)]; }
};

// Every window below root, as EnumChildWindows walks them (children before
// their own children, at any depth).
std::vector<HWND> Descendants(HWND root);

// The window and its visible children, as on the screen.
Picture RenderWindow(HWND root);
// PNG (8-bit RGB); false with a reason on failure.
bool WritePng(const Picture& picture, const std::string& path, std::string* error);

// What the picture of root must not show, one line per fault naming the
// control: a visible custom control whose area is all dialog face (it drew
// nothing), a list or combo box item with an empty text, a text wider or
// taller than its control and a control lying over another's text.
std::vector<std::string> CheckPicture(HWND root, const Picture& picture);

// The visible controls' texts under root, one line each: the control id, a
// tab and the text, its line ends written as "\n".
std::string ControlTexts(HWND root);

struct Click {
  int page;       // page index
  int controlId;  // the control clicked; a modal dialog it opens is pictured, then cancelled
};

struct ShotOptions {
  std::string outDir;
  std::string prefix = "page";
  std::vector<Click> clicks;
  // Every face of every page: each radio button, check box and list item a
  // user can reach is tried, and each arrangement of controls not seen
  // before is pictured (page-N-fID or page-N-fID-ITEM); each push button's
  // dialog is pictured (page-N-ID) and walked the same way, and the dialogs
  // those open (page-N-ID-ID2) as well.
  bool allFaces = false;
  // Beside each picture NAME.png, NAME.txt with its ControlTexts.
  bool texts = false;
};

struct ShotResult {
  LONG initResult = 0;
  std::vector<std::string> files;   // written, in order
  std::vector<std::string> faults;  // the window manager's, the tool's and the pictures'
};

// Runs the sheet function (DrvDocumentPropertySheets or
// DrvDevicePropertySheets) with lParamInit, pictures every page (and the
// dialogs the clicks open) and closes the sheet with Cancel.
ShotResult ShootSheet(PFNPROPSHEETUI fn, LPARAM lParamInit, const ShotOptions& options);

}  // namespace sheetshot
