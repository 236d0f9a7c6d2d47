// English templates and bitmaps of the setup page, the paper options,
// layout and poster dialogs.
// Lists its resource entries in ENU_DIALOGS_SETUP (each ending in a comma).
//
// Templates: 100 (setup page), 600 (paper options), 700 (layout), 800
// (poster). Bitmaps: 120-122 (simplex, long-edge and short-edge duplex),
// 330 and 331 (logo, old and new).
#pragma once

#include "dialogs_controls.h"
#include "platform/commctrl.h"
#include "platform/windows.h"
#include "template_bytes.h"

namespace setup_dialogs {

using sheet_modules::ControlSpec;
// BS_CHECKBOX is not the auto variant, so a click only notifies the parent. The dialog procedure
// has to flip the check mark itself.
constexpr DWORD kCheck = BS_CHECKBOX | WS_TABSTOP;
// Also a manual style: choosing 812 in the poster dialog does not clear 813. The dialog procedure
// must set one and clear the other.
constexpr DWORD kRadio = BS_RADIOBUTTON | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
// A drop-down list offers its items but no free typing. The height given in a template includes
// the dropped list, so 120 units for combo 112 is not the height of the closed box.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// With CBS_OWNERDRAWFIXED the parent paints the items on WM_DRAWITEM, all at one height.
// CBS_HASSTRINGS keeps the item texts in the control, so they can still be fetched by index while
// painting.
constexpr DWORD kDrawnCombo =
    CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;
// Without WS_TABSTOP the Tab key passes over the frame and goes to the controls inside it.
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kLabel = SS_LEFT;
// The low style bits are defined by each window class, so these two apply to ZEBBITMAP_CTL and
// would mean something else on a Static.
constexpr DWORD kPicture = 0x0002 | 0x0008;  // centred both ways
// Used by edits 766 and 750, each with an msctls_updown32 placed at its right edge. UDS_ARROWKEYS
// alone neither picks a buddy window nor writes the position into the edit, so the template does
// not link the pairs.
constexpr DWORD kNumber = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// Template 100: the setup page. Texts the page sets from the string module
// are left empty here.
constexpr ControlSpec kSetupControls[] = {
    {u"Button", 110, kGroup, u"", 4, 2, 150, 90},
    {u"Static", 111, kLabel, u"", 8, 14, 68, 9},
    {u"ComboBox", 112, kCombo, u"", 78, 12, 72, 120},
    {u"Static", 113, kLabel, u"", 8, 29, 68, 9},
    {u"ComboBox", 114, kCombo, u"", 78, 27, 72, 100},
    {u"Static", 115, kLabel, u"", 8, 44, 68, 9},
    {u"ComboBox", 116, kCombo, u"", 78, 42, 72, 100},
    {u"Button", 117, kPush, u"", 70, 57, 80, 14},
    {u"Static", 33, kLabel, u"", 10, 76, 140, 9},
    {u"Button", 120, kGroup, u"", 4, 94, 150, 64},
    {u"ComboBox", 121, kCombo, u"", 10, 106, 138, 120},
    {u"Button", 122, kPush, u"", 10, 122, 80, 14},
    {u"Static", 130, kLabel, u"", 10, 142, 56, 9},
    {u"ComboBox", 131, kCombo, u"", 66, 140, 62, 60},
    {u"ZEBBITMAP_CTL", 132, kPicture, u"", 130, 138, 20, 16},
    {u"Button", 160, kCheck, u"", 4, 161, 150, 10},
    {u"Static", 140, kLabel, u"", 4, 175, 150, 9},
    {u"ComboBox", 141, kCombo, u"", 4, 185, 80, 80},
    {u"Button", 142, kPush, u"", 86, 185, 32, 14},
    {u"Button", 143, kPush, u"", 120, 185, 34, 14},
    {u"ZEBPAGE_REGION_CTL", 150, 0, u"", 160, 2, 86, 100},
    {u"ZEBLAYOUTPREVIEW_CTL", 30, 0, u"", 160, 104, 86, 58},
    {u"Static", 31, kLabel, u"", 160, 164, 86, 9},
    {u"Static", 144, kLabel, u"", 160, 173, 86, 9},
    {u"Static", 32, kLabel, u"", 160, 182, 86, 23},
    {u"Button", 20, kPush, u"", 4, 204, 40, 14},
    {u"Button", 442, kPush, u"", 46, 204, 40, 14},
    {u"ZEBBITMAP_CTL", 60, kPicture, u"", 160, 206, 40, 14},
    {u"Static", 70, kLabel | SS_NOTIFY, u"", 204, 209, 42, 9},
};
// WS_CHILD with DS_CONTROL makes this a page inside a host window, with Tab moving between the
// page and its host. The right column ends at 160 + 86 = 246 of 250 and the button row at 204 + 14
// = 218 of 222, which leaves a margin of 4 units.
constexpr sheet_modules::TemplateBytes kSetup =
    sheet_modules::MakeTemplate(WS_CHILD | DS_CONTROL, u"Setup", 250, 222, kSetupControls);

// Template 600: paper options.
constexpr ControlSpec kPaperOptionControls[] = {
    {u"Button", 610, kGroup, u"", 4, 2, 232, 38},
    {u"Button", 611, kCheck, u"", 10, 12, 200, 10},
    {u"Static", 612, kLabel, u"", 10, 26, 66, 9},
    {u"ComboBox", 613, kCombo, u"", 78, 24, 152, 100},
    {u"Button", 620, kGroup, u"", 4, 42, 232, 56},
    {u"Button", 621, kCheck, u"", 10, 52, 200, 10},
    {u"Static", 622, kLabel, u"", 10, 66, 66, 9},
    {u"ComboBox", 623, kCombo, u"", 78, 64, 152, 100},
    {u"Static", 624, kLabel, u"", 10, 81, 66, 9},
    {u"ComboBox", 625, kCombo, u"", 78, 79, 152, 100},
    {u"Button", 630, kGroup, u"", 4, 100, 232, 46},
    {u"Button", 631, kCheck, u"", 10, 110, 220, 10},
    {u"Button", 632, kCheck, u"", 10, 121, 220, 10},
    {u"Button", 643, kCheck, u"", 10, 132, 220, 10},
    {u"Button", 640, kGroup, u"", 4, 148, 232, 34},
    {u"Button", 641, kCheck, u"", 10, 158, 220, 10},
    {u"Button", 642, kCheck, u"", 10, 169, 220, 10},
    {u"Button", 650, kPush, u"", 4, 186, 104, 14},
    {u"Static", 2525, kLabel, u"", 112, 189, 120, 9},
    {u"Button", 20, kPush, u"", 4, 204, 44, 14},
    {u"Button", 50, kPush, u"", 96, 204, 44, 14},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"", 144, 204, 44, 14},
    {u"Button", IDCANCEL, kPush, u"", 192, 204, 44, 14},
};
// The size follows from the bottom row: Cancel ends at 192 + 44 = 236 across and 204 + 14 = 218
// down, plus 4 units of margin each way.
constexpr sheet_modules::TemplateBytes kPaperOptions =
    sheet_modules::MakeDialogTemplate(u"Paper Options", 240, 222, kPaperOptionControls);

// Template 700: the layout dialog, its three faces over one another.
constexpr ControlSpec kLayoutControls[] = {
    {u"Button", 120, kGroup, u"", 4, 2, 232, 130},
    {u"Button", 2742, kGroup, u"", 4, 2, 232, 130},
    {u"Static", 720, kLabel, u"", 10, 15, 78, 9},
    {u"ComboBox", 721, kCombo, u"", 90, 13, 140, 100},
    {u"Static", 722, kLabel, u"", 10, 30, 78, 9},
    {u"ComboBox", 723, kDrawnCombo, u"", 90, 28, 140, 100},
    {u"Static", 724, kLabel, u"", 10, 45, 78, 9},
    {u"Static", 725, kLabel, u"", 8, 58, 86, 9},
    {u"ComboBox", 727, kDrawnCombo, u"", 96, 56, 134, 80},
    {u"Static", 726, kLabel, u"", 8, 73, 86, 9},
    {u"ComboBox", 728, kDrawnCombo, u"", 96, 71, 134, 80},
    {u"Static", 729, kLabel, u"", 10, 90, 78, 9},
    {u"ComboBox", 730, kCombo, u"", 90, 88, 140, 80},
    {u"Static", 2744, kLabel, u"", 10, 15, 78, 9},
    {u"Static", 741, kLabel, u"", 10, 30, 78, 9},
    {u"ComboBox", 742, kCombo, u"", 90, 28, 140, 100},
    {u"Button", 745, kCheck, u"", 10, 44, 200, 10},
    {u"Button", 2746, kCheck, u"", 10, 55, 200, 10},
    {u"Button", 2747, kCheck, u"", 10, 66, 200, 10},
    {u"Button", 744, kCheck, u"", 10, 77, 200, 10},
    {u"Button", 746, kCheck, u"", 10, 90, 200, 10},
    {u"Static", 760, kLabel, u"", 10, 15, 78, 9},
    {u"ComboBox", 761, kCombo, u"", 90, 13, 90, 80},
    {u"Button", 762, kPush, u"", 184, 12, 46, 14},
    {u"Button", 763, kCheck, u"", 10, 32, 130, 10},
    {u"Button", 764, kPush, u"", 150, 30, 80, 14},
    {u"Button", 765, kCheck, u"", 10, 50, 130, 10},
    {u"Edit", 766, kNumber, u"", 90, 64, 40, 12},
    {u"msctls_updown32", 767, UDS_ARROWKEYS, u"", 130, 64, 10, 12},
    {u"Static", 768, kLabel, u"", 144, 66, 30, 9},
    {u"Static", 250, kLabel, u"", 10, 112, 78, 9},
    {u"Edit", 750, kNumber, u"", 90, 110, 40, 12},
    {u"msctls_updown32", 751, UDS_ARROWKEYS, u"", 130, 110, 10, 12},
    {u"Static", 752, kLabel, u"", 144, 112, 30, 9},
    {u"ZEBLAYOUTPREVIEW_CTL", 30, 0, u"", 242, 6, 86, 78},
    {u"Static", 31, kLabel, u"", 242, 88, 86, 9},
    {u"Static", 32, kLabel, u"", 242, 99, 86, 58},
    {u"Static", 140, kLabel, u"", 4, 140, 72, 9},
    {u"ComboBox", 141, kCombo, u"", 78, 138, 88, 80},
    {u"Button", 142, kPush, u"", 170, 137, 32, 14},
    {u"Button", 143, kPush, u"", 204, 137, 32, 14},
    {u"Button", 21, kPush, u"", 4, 160, 50, 14},
    {u"Button", 50, kPush, u"", 188, 160, 44, 14},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"", 236, 160, 44, 14},
    {u"Button", IDCANCEL, kPush, u"", 284, 160, 44, 14},
};
// Controls of different faces share positions: labels 720, 2744 and 760 all sit at 10, 15, and
// groups 120 and 2742 have the same rectangle. Only one face can be visible at a time, so a new
// control must be shown and hidden along with its face.
constexpr sheet_modules::TemplateBytes kLayout =
    sheet_modules::MakeDialogTemplate(u"Layout", 332, 178, kLayoutControls);

// Template 800: the poster dialog.
constexpr ControlSpec kPosterControls[] = {
    {u"Button", 810, kGroup, u"", 4, 2, 184, 52},
    {u"Button", 811, kCheck, u"", 10, 13, 174, 10},
    {u"Button", 812, kRadio, u"", 10, 26, 154, 10},
    {u"Button", 813, kRadio, u"", 10, 38, 154, 10},
    {u"Button", 820, kGroup, u"", 4, 56, 184, 44},
    {u"Static", 821, kLabel, u"", 10, 69, 40, 9},
    {u"ComboBox", 822, kCombo, u"", 52, 67, 76, 60},
    {u"Static", 823, kLabel, u"", 10, 84, 40, 9},
    {u"ComboBox", 824, kCombo, u"", 52, 82, 76, 60},
    {u"ZEBLAYOUTPREVIEW_CTL", 30, 0, u"", 194, 6, 76, 94},
    {u"Button", 50, kPush, u"", 130, 106, 44, 14},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"", 178, 106, 44, 14},
    {u"Button", IDCANCEL, kPush, u"", 226, 106, 44, 14},
};
constexpr sheet_modules::TemplateBytes kPoster =
    sheet_modules::MakeDialogTemplate(u"Custom Poster", 274, 124, kPosterControls);

// Small pictures: duplex sides (120-122) and the logo (330, 331).
constexpr int kIconW = 24, kIconH = 20;
// A 40-byte bitmap header, four bytes per palette colour, then one byte per pixel with rows padded
// to a multiple of four. A 24-pixel row needs no padding, so the pixels take 24 * 20 = 480 bytes.
constexpr size_t kIconBytes = 40 + 4 * controls_dialogs::kColors + size_t((kIconW + 3) / 4 * 4) * kIconH;
constexpr int kLogoW = 64, kLogoH = 22;
// Same layout as the icons; the pixels take 64 * 22 = 1408 bytes.
constexpr size_t kLogoBytes = 40 + 4 * controls_dialogs::kColors + size_t((kLogoW + 3) / 4 * 4) * kLogoH;
// Six rows are given, so kColors must be at least six for this to compile; further rows would be
// filled with zeros.
constexpr unsigned char kInks[controls_dialogs::kColors][3] = {{255, 0, 255}, {24, 24, 24},  {255, 255, 255},
                                                               {40, 90, 170}, {200, 40, 40}, {250, 200, 40}};

// One sheet, or two with the turn drawn at the bound edge.
inline void DrawDuplex(int which, unsigned char* out) {
  // The result is the offset of the pixel data behind header and palette, where Write puts the
  // picture below.
  size_t bits = controls_dialogs::PutHeader(out, kIconW, kIconH, kInks);
  // Being static, the canvas outlives the call and is shared by all calls, so two calls must not
  // overlap in time. The reset on the next line keeps the previous picture from showing through.
  static controls_dialogs::Canvas<kIconW, kIconH> cv;
  cv = {};
  // 0 is the single sheet, 1 the long edge, and any other value falls through to the short edge.
  if (which == 0) {
    cv.Box(6, 2, 18, 18, 2);
  } else {
    // The two sheets meet at x = 12, the second three pixels higher. The binding bar overlaps
    // both, for example 11 to 13 across that seam, so it is drawn after them.
    cv.Box(2, 5, 12, 18, 2);
    cv.Box(12, 2, 22, 15, 2);
    if (which == 1)
      cv.Box(11, 3, 13, 18, 3);  // long edge: bound at the side
    else
      cv.Box(2, 4, 22, 6, 3);  // short edge: bound at the top
  }
  // Has to come after the last box and before Write to take effect on the whole picture.
  cv.Outline();
  // No length is passed, so the caller's buffer must hold kIconBytes.
  cv.Write(out + bits);
}

// Both logos share one drawing and differ only in the background value, 3 for fresh and 4
// otherwise. The buffer must hold kLogoBytes.
inline void DrawLogo(bool fresh, unsigned char* out) {
  size_t bits = controls_dialogs::PutHeader(out, kLogoW, kLogoH, kInks);
  static controls_dialogs::Canvas<kLogoW, kLogoH> cv;
  cv = {};
  // Covers the whole canvas, so it must precede the stripes or it would paint over them.
  cv.Box(0, 0, kLogoW, kLogoH, fresh ? 3 : 4);
  // Three stripes in the printer's toner colours.
  cv.Box(6, 5, 18, 17, 2);
  cv.Box(22, 5, 34, 17, 5);
  cv.Box(38, 5, 58, 17, 2);
  cv.Write(out + bits);
}

// Writable arrays, because they are filled at run time, unlike the constexpr templates. They hold
// zeros until gDrawAll is constructed.
inline unsigned char gDuplexBits[3][kIconBytes];
inline unsigned char gLogoBits[2][kLogoBytes];

// Exists for its constructor, which fills both arrays. The loop index serves as picture kind and
// as array slot, so slot 1 is the long edge that becomes bitmap 121.
struct DrawAll {
  DrawAll() {
    for (int i = 0; i < 3; ++i) DrawDuplex(i, gDuplexBits[i]);
    DrawLogo(false, gLogoBits[0]);
    DrawLogo(true, gLogoBits[1]);
  }
};
// As an inline variable it is constructed once per module, however many sources include this
// header. A static constructor in a source without this header may run earlier and would find the
// pictures still zero.
inline DrawAll gDrawAll;

}  // namespace setup_dialogs

// Type 5 is RT_DIALOG and 0x0409 is US English. The macro adds the namespace to t, so pass the
// bare template name.
#define SETUP_DLG(id, t) plat_res::Raw(5, id, setup_dialogs::t.bytes, DWORD(setup_dialogs::t.size), 0x0409)
// Type 2 is RT_BITMAP, whose data starts at the info header with no file header before it. Unlike
// SETUP_DLG, this needs fully qualified names.
#define SETUP_BMP(id, bits, size) plat_res::Raw(2, id, bits, DWORD(size), 0x0409)
// Each logo is listed under two ids, 330 and 1 for the first, 331 and 4 for the second. Each pair
// shares one buffer, so a change to the drawing shows under both ids.
#define ENU_DIALOGS_SETUP                                                                                  \
  SETUP_DLG(100, kSetup), SETUP_DLG(600, kPaperOptions), SETUP_DLG(700, kLayout), SETUP_DLG(800, kPoster), \
      SETUP_BMP(120, setup_dialogs::gDuplexBits[0], setup_dialogs::kIconBytes),                            \
      SETUP_BMP(121, setup_dialogs::gDuplexBits[1], setup_dialogs::kIconBytes),                            \
      SETUP_BMP(122, setup_dialogs::gDuplexBits[2], setup_dialogs::kIconBytes),                            \
      SETUP_BMP(330, setup_dialogs::gLogoBits[0], setup_dialogs::kLogoBytes),                              \
      SETUP_BMP(1, setup_dialogs::gLogoBits[0], setup_dialogs::kLogoBytes),                                \
      SETUP_BMP(4, setup_dialogs::gLogoBits[1], setup_dialogs::kLogoBytes),                              \
      SETUP_BMP(331, setup_dialogs::gLogoBits[1], setup_dialogs::kLogoBytes),
