// English templates and bitmaps of font substitution, overlays, setting conflicts.
// Lists its resource entries in ENU_DIALOGS_SUBST (each ending in a comma).
//
// Templates: 1300 (the job's overlays), 1400 (overlay group definitions),
// 1600 (font substitution), 2200 (setting conflict). Bitmaps: 113 and 114
// (TrueType sent as outline or as bitmap, 48 x 32), 290 and 291 (the add and
// remove arrows of the overlay dialog, 16 x 16), 294 (the conflict sign,
// 32 x 32); all 24-bit.
#pragma once

#include <cstddef>

#include "platform/commctrl.h"
#include "platform/windows.h"
#include "template_bytes.h"

namespace subst_dialogs {

// ---- Templates ----------------------------------------------------------------------

using Control = sheet_modules::ControlSpec;
using Template = sheet_modules::TemplateBytes;

// Builds dialog templates and small pictures as constant byte arrays while compiling, so no code
// has to run before they can be used. A table of control rows goes through MakeTemplate into a
// byte buffer that records its own length. A pixel function goes through Picture, which lays the
// colours out as a headered bitmap. The macros at the end pair these arrays with resource ids and
// sizes, so an id, its array and the list entry have to be changed together.
template <size_t N>
constexpr Template MakeTemplate(const char16_t* title, short cx, short cy, const Control (&controls)[N]) {
  return sheet_modules::MakeDialogTemplate(title, cx, cy, controls);
}

// WS_CHILD and WS_VISIBLE are missing from these style sets because the template builder adds them
// to each control.
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
// LVS_SHOWSELALWAYS keeps the selected rows marked after the focus moves from the list to a button
// that acts on them.
constexpr DWORD kList = LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
// The user can pick an entry but not type one. The height of 80 in the combo box rows includes the
// dropped-down list, not just the closed field.
constexpr DWORD kSavedCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// A picture button of the bitmap control: a push button with its picture
// at the top left.
constexpr DWORD kPictureButton = 0x0100 | 0x0001 | 0x0004 | WS_TABSTOP;

// Row order is also tab order. The two lists stand side by side with the picture buttons between
// them: the left list ends at 7 + 120 = 127, the buttons cover 132 to 152, and the right list
// starts at 157. Ids 1 and 2 are IDOK and IDCANCEL, which the dialog manager also sends for Enter
// and Esc.
constexpr Control kOverlayControls[] = {
    {u"Static", 140, SS_LEFT, u"Driver setting:", 7, 7, 60, 8},
    {u"ComboBox", 141, kSavedCombo, u"", 70, 5, 120, 80},
    {u"Button", 142, kPush, u"Save", 195, 5, 40, 14},
    {u"Button", 143, kPush, u"Delete", 240, 5, 40, 14},
    {u"Button", 1310, BS_AUTOCHECKBOX | WS_TABSTOP, u"Print overlays", 7, 25, 120, 10},
    {u"Static", 1311, SS_LEFT, u"Overlays of this job:", 7, 40, 120, 8},
    {u"SysListView32", 1312, kList, u"", 7, 50, 120, 90},
    {u"ZEBBITMAP_CTL", 1313, kPictureButton, u"", 132, 70, 20, 20},
    {u"ZEBBITMAP_CTL", 1314, kPictureButton, u"", 132, 95, 20, 20},
    {u"Static", 1320, SS_LEFT, u"Defined overlays:", 157, 40, 120, 8},
    {u"SysListView32", 1321, kList, u"", 157, 50, 123, 90},
    {u"Button", 1322, kPush, u"Define...", 157, 145, 60, 14},
    {u"Button", 1323, kPush, u"Test Print", 220, 145, 60, 14},
    {u"Button", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 100, 170, 50, 14},
    {u"Button", 2, kPush, u"Cancel", 155, 170, 50, 14},
    {u"Button", 20, kPush, u"Defaults", 7, 170, 50, 14},
    {u"Button", 50, kPush, u"Help", 230, 170, 50, 14},
};

// There is no button with id 2 here, yet Esc and the caption's close box still produce IDCANCEL,
// so the dialog procedure can receive it. Modify (1414) stands before Delete (1413) because tab
// order follows the rows and not the ids. LVS_SINGLESEL limits the list to one selected group.
constexpr Control kGroupControls[] = {
    {u"Static", 1410, SS_LEFT, u"Overlay groups:", 7, 7, 120, 8},
    {u"SysListView32", 1411, kList | LVS_SINGLESEL, u"", 7, 17, 180, 90},
    {u"Button", 1412, kPush, u"Add", 195, 17, 60, 14},
    {u"Button", 1414, kPush, u"Modify", 195, 35, 60, 14},
    {u"Button", 1413, kPush, u"Delete", 195, 53, 60, 14},
    {u"Static", 1420, SS_LEFT, u"Name:", 7, 115, 60, 8},
    {u"Edit", 1421, kEdit, u"", 70, 113, 185, 12},
    {u"Static", 1422, SS_LEFT, u"Overlay numbers:", 7, 131, 60, 8},
    {u"Edit", 1423, kEdit, u"", 70, 129, 100, 12},
    {u"Static", 1424, SS_LEFT, u"Pages:", 7, 147, 60, 8},
    {u"ComboBox", 1425, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, u"", 70, 145, 100, 80},
    {u"Static", 1426, SS_LEFT, u"Page range:", 7, 163, 60, 8},
    {u"Edit", 1427, kEdit, u"", 70, 161, 185, 12},
    {u"Static", 1428, SS_LEFT, u"For example 1,3,5-12", 70, 175, 185, 8},
    {u"Button", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, u"Close", 150, 190, 50, 14},
    {u"Button", 50, kPush, u"Help", 205, 190, 50, 14},
};

// WS_GROUP on 1611 opens the radio group and 1612 joins it by lacking that style, so choosing one
// clears the other. A row put between them with WS_GROUP would split the pair. Ids 140 to 143 have
// the same meaning and place as in the overlay dialog.
constexpr Control kFontControls[] = {
    {u"Static", 140, SS_LEFT, u"Driver setting:", 7, 7, 60, 8},
    {u"ComboBox", 141, kSavedCombo, u"", 70, 5, 120, 80},
    {u"Button", 142, kPush, u"Save", 195, 5, 40, 14},
    {u"Button", 143, kPush, u"Delete", 240, 5, 40, 14},
    {u"ZEBLAYOUTPREVIEW_CTL", 30, 0, u"", 7, 25, 80, 90},
    {u"Static", 31, SS_LEFT, u"", 7, 118, 80, 16},
    {u"Button", 1610, BS_GROUPBOX, u"TrueType fonts", 92, 25, 190, 50},
    {u"Button", 1611, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, u"Download as outline", 100, 37, 110, 10},
    {u"Button", 1612, BS_AUTORADIOBUTTON, u"Download as bitmap", 100, 50, 110, 10},
    {u"ZEBBITMAP_CTL", 1614, 0x0002 | 0x0008, u"", 220, 35, 48, 32},
    {u"Button", 1613, BS_AUTOCHECKBOX | WS_TABSTOP, u"Use the substitution table", 92, 80, 150, 10},
    {u"Button", 1620, BS_GROUPBOX, u"Substitution table", 92, 93, 190, 100},
    {u"Static", 1621, SS_LEFT, u"TrueType font:", 100, 105, 85, 8},
    {u"ListBox", 1622, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, u"", 100, 115, 85, 72},
    {u"Static", 1623, SS_LEFT, u"Printer font:", 190, 105, 85, 8},
    {u"ListBox", 1624, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, u"", 190, 115, 85, 72},
    {u"Button", 2740, kPush, u"Same names", 7, 140, 80, 14},
    {u"Button", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 65, 200, 50, 14},
    {u"Button", 2, kPush, u"Cancel", 120, 200, 50, 14},
    {u"Button", 20, kPush, u"Defaults", 7, 200, 50, 14},
    {u"Button", 21, kPush, u"Reset All", 175, 200, 50, 14},
    {u"Button", 50, kPush, u"Help", 232, 200, 50, 14},
};

// Neither the picture nor the list has WS_TABSTOP, so OK is the first tab stop and Tab moves
// between the two buttons.
constexpr Control kConflictControls[] = {
    {u"ZEBBITMAP_CTL", 2210, 0x0002 | 0x0008, u"", 7, 7, 32, 32},
    {u"Static", 2211, SS_LEFT, u"", 45, 7, 230, 30},
    {u"SysListView32", 2212, LVS_REPORT | WS_BORDER, u"", 7, 42, 268, 80},
    {u"Button", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 170, 128, 50, 14},
    {u"Button", 2, kPush, u"Cancel", 225, 128, 50, 14},
};

// The sizes leave a margin of 7 units beyond the outermost controls: here 240 + 40 + 7 = 287 wide
// and 170 + 14 + 7 = 191 high. A table too long for the 4096-byte buffer stops the compilation,
// since a constant expression may not write past an array.
constexpr Template kOverlay = MakeTemplate(u"Overlays", 287, 191, kOverlayControls);
constexpr Template kGroup = MakeTemplate(u"Define Overlay Groups", 262, 211, kGroupControls);
constexpr Template kFont = MakeTemplate(u"Font Substitution", 289, 221, kFontControls);
constexpr Template kConflict = MakeTemplate(u"Setting Conflict", 282, 149, kConflictControls);

// ---- Bitmaps --------------------------------------------------------------------------

// A bottom-up 24-bit DIB drawn by a pixel function of (x, y) from the top.
template <int W, int H>
struct Picture {
  // DIB rows are padded to a multiple of four bytes. A width of 17 would give 51 and be rounded to
  // 52; the widths used here, such as 48 with 144 bytes, need no padding.
  static constexpr int kStride = (W * 3 + 3) & ~3;
  // A 40-byte BITMAPINFOHEADER and the pixels, without the file header a .bmp file has. A 48 x 32
  // picture takes 40 + 144 * 32 = 4648 bytes.
  static constexpr size_t kSize = 40 + size_t(kStride) * H;
  // Zero filling also sets the header fields not written below, among them compression (BI_RGB)
  // and the palette counts.
  unsigned char bytes[kSize]{};
  template <typename F>
  constexpr explicit Picture(F pixel) {
    Put32(0, 40);
    Put32(4, DWORD(W));
    // A positive height declares the rows bottom-up, which the row flip below relies on.
    Put32(8, DWORD(H));
    // Planes and bit count are 16-bit fields; their high bytes stay zero.
    bytes[12] = 1;
    bytes[14] = 24;
    Put32(20, DWORD(kStride * H));
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        DWORD rgb = pixel(x, y);
        // Flips the rows: with 48 x 32, y = 0 starts at 40 + 31 * 144 = 4504 and y = 31 at 40.
        size_t at = 40 + size_t(H - 1 - y) * kStride + size_t(x) * 3;
        // A DIB stores blue, green, red, so 0x2050C0 becomes the bytes C0 50 20.
        bytes[at] = BYTE(rgb & 0xFF);
        bytes[at + 1] = BYTE((rgb >> 8) & 0xFF);
        bytes[at + 2] = BYTE((rgb >> 16) & 0xFF);
      }
    }
  }
  constexpr void Put32(size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = BYTE(v >> (8 * i));
  }
};

// Written as 0xRRGGBB, the reverse of a COLORREF; Picture depends on this order.
constexpr DWORD kWhite = 0xFFFFFF, kBlack = 0x000000, kBlue = 0x2050C0, kRed = 0xC02020, kYellow = 0xF0C000;

// A letter T drawn as a smooth outline (113) or as a coarse grid of dots
// (114), on paper.
constexpr bool LetterT(int x, int y) {
  // Bar and stem are both centred on x = 24. Coordinates outside the picture are allowed and give
  // false, which OutlinePixel needs for its neighbour tests.
  return (y >= 4 && y < 9 && x >= 8 && x < 40) || (x >= 21 && x < 27 && y >= 4 && y < 28);
}
constexpr DWORD OutlinePixel(int x, int y) {
  bool in = LetterT(x, y);
  // A pixel is on the edge when one of its four neighbours lies outside the letter. At (21, 8) all
  // four are inside, so no line is drawn where the stem leaves the bar.
  bool edge = in && !(LetterT(x - 1, y) && LetterT(x + 1, y) && LetterT(x, y - 1) && LetterT(x, y + 1));
  return edge ? kBlue : kWhite;
}
constexpr DWORD BitmapPixel(int x, int y) {
  // Each 4 x 4 cell takes the answer of its top left pixel and leaves its fourth row and column
  // white, giving 3 x 3 dots. The stem, 21 to 26, contains just the cell corner 24 and so becomes
  // a single column of dots.
  return LetterT(x & ~3, y & ~3) && (x & 3) < 3 && (y & 3) < 3 ? kBlack : kWhite;
}
// Arrows: right (add) and left (remove).
constexpr DWORD ArrowPixel(int x, int y, bool right) {
  // Distance from the nearer horizontal edge, 0 to 7, which makes the arrow symmetric about its
  // middle.
  int d = y < 8 ? y : 15 - y;
  // Mirroring x lets one shape serve both directions.
  int tip = right ? x : 15 - x;
  bool shaft = y >= 6 && y < 10 && tip >= 2 && tip < 9;
  // The head narrows to a point: at y = 7, d is 7 and tip runs from 8 to 13; at y = 2 just tip 8
  // is left.
  bool head = tip >= 8 && tip < 8 + d - 1 && y >= 2 && y < 14;
  return (shaft || head) ? kBlue : kWhite;
}
// A warning triangle with an exclamation mark.
constexpr DWORD ConflictPixel(int x, int y) {
  // The triangle widens by one pixel on both sides every two rows: columns 15 and 16 at y = 2,
  // columns 2 to 29 at y = 29.
  int half = y / 2;
  bool tri = y >= 2 && y < 30 && x >= 16 - half && x < 16 + half;
  bool mark = x >= 15 && x < 17 && ((y >= 10 && y < 22) || (y >= 24 && y < 27));
  // The mark lies inside the triangle and so must be tested first. Rows 30 and 31 are below both
  // and form a red strip.
  return mark ? kBlack : tri ? kYellow : (y >= 30 ? kRed : kWhite);
}

constexpr Picture<48, 32> kOutline(OutlinePixel);
constexpr Picture<48, 32> kBitmap(BitmapPixel);
// Picture calls its function with x and y alone, so the lambda supplies the direction.
constexpr Picture<16, 16> kAdd([](int x, int y) { return ArrowPixel(x, y, true); });
constexpr Picture<16, 16> kRemove([](int x, int y) { return ArrowPixel(x, y, false); });
constexpr Picture<32, 32> kConflictSign(ConflictPixel);

}  // namespace subst_dialogs

// Passes the length actually written, not the 4096-byte capacity. A Picture fills its array
// exactly, so the bitmap macro can use sizeof.
#define SUBST_DLG(id, t) plat_res::Raw(5, id, subst_dialogs::t.bytes, DWORD(subst_dialogs::t.size), 0x0409)
#define SUBST_BMP(id, p) \
  plat_res::Raw(2, id, subst_dialogs::p.bytes, DWORD(sizeof subst_dialogs::p.bytes), 0x0409)

#define ENU_DIALOGS_SUBST                                                                                 \
  SUBST_DLG(1300, kOverlay), SUBST_DLG(1400, kGroup), SUBST_DLG(1600, kFont), SUBST_DLG(2200, kConflict), \
      SUBST_BMP(113, kOutline), SUBST_BMP(114, kBitmap), SUBST_BMP(290, kAdd), SUBST_BMP(291, kRemove),   \
      SUBST_BMP(294, kConflictSign),
