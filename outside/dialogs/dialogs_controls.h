// English templates and bitmaps of the bitmap and region controls, user papers and custom sizes.
// Lists its resource entries in ENU_DIALOGS_CONTROLS (each ending in a comma).
//
// Templates: 1900 and 1901 (custom size, 1901 with the paper kind), 2000
// (user papers), 2770 (custom N-up grid). Bitmaps: the printer pictures of
// the paper-source regions (124 x 140 pixels, trays drawn where the region
// sets place them) and the page pictures 130-133 (32 x 40); magenta is the
// transparent colour of every picture.
#pragma once

#include <cstddef>

#include "platform/commctrl.h"
#include "platform/windows.h"
#include "template_bytes.h"

namespace controls_dialogs {

// ---- Templates ----------------------------------------------------------------------

using Control = sheet_modules::ControlSpec;
using Template = sheet_modules::TemplateBytes;

// N is deduced from the array, so the control count follows the rows by itself when one is added
// or removed.
template <size_t N>
constexpr Template MakeTemplate(const char16_t* title, short cx, short cy, const Control (&controls)[N]) {
  return sheet_modules::MakeDialogTemplate(title, cx, cy, controls);
}

// ES_AUTOHSCROLL lets the text run past the visible width of the field.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kRadio = BS_RADIOBUTTON | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
// Shared by labels and frames that are not looked up by id. Rows with this id cannot be told apart
// by GetDlgItem, so a control that code must reach needs an id of its own.
constexpr WORD kNoId = 0xFFFF;

// The size and limit rows shared by the custom size dialogs.
constexpr Control kFreeSizeControls[] = {
    {u"Button", kNoId, BS_GROUPBOX, u"Range", 10, 46, 134, 32},
    {u"Static", 1910, SS_LEFT, u"Width:", 10, 12, 50, 9},
    {u"Edit", 1911, kEdit, u"", 62, 10, 50, 13},
    {u"Static", 1912, SS_LEFT, u"Length:", 10, 30, 50, 9},
    {u"Edit", 1913, kEdit, u"", 62, 28, 50, 13},
    {u"Static", kNoId, SS_LEFT, u"Width", 16, 56, 46, 9},
    {u"Static", 1923, SS_RIGHT, u"", 64, 56, 30, 9},
    {u"Static", kNoId, SS_LEFT, u"-", 98, 56, 6, 9},
    {u"Static", 1922, SS_RIGHT, u"", 104, 56, 30, 9},
    {u"Static", kNoId, SS_LEFT, u"Length", 16, 66, 46, 9},
    {u"Static", 1921, SS_RIGHT, u"", 64, 66, 30, 9},
    {u"Static", kNoId, SS_LEFT, u"-", 98, 66, 6, 9},
    {u"Static", 1920, SS_RIGHT, u"", 104, 66, 30, 9},
    {u"Button", 1930, BS_GROUPBOX, u"Unit", 150, 6, 80, 44},
    {u"Button", 1931, kRadio | WS_GROUP, u"mm", 158, 18, 60, 10},
    {u"Button", 1932, kRadio, u"inch", 158, 32, 60, 10},
    {u"Button", 1950, kButton, u"Default Size", 150, 56, 80, 14},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 96, 124, 64, 14},
    {u"Button", IDCANCEL, kButton, u"Cancel", 166, 124, 64, 14},
};
// These rows fill y 84 to 116, between the Range frame that ends at 78 and the buttons at 124.
// That gap lets both custom size dialogs keep the same 240 x 144 size.
constexpr Control kKindControls[] = {
    {u"Button", 1940, BS_GROUPBOX, u"Paper Kind", 10, 84, 220, 32},
    {u"Button", 1941, kRadio | WS_GROUP, u"Paper", 18, 98, 90, 10},
    {u"Button", 1942, kRadio, u"Envelope", 118, 98, 90, 10},
};

// Wraps the array in a struct because a function cannot return a bare array.
template <size_t N, size_t M>
struct JoinedControls {
  Control items[N + M]{};
};
// Copies a's rows first and b's after them: with 19 size rows and 3 kind rows the result has 22,
// the kind rows at 19 to 21. Row order matters, because a dialog's tab order follows the order of
// its template.
template <size_t N, size_t M>
constexpr JoinedControls<N, M> Join(const Control (&a)[N], const Control (&b)[M]) {
  // The items start out value-initialised, which a constexpr function needs before it may assign
  // them one by one.
  JoinedControls<N, M> j;
  for (size_t i = 0; i < N; ++i) j.items[i] = a[i];
  for (size_t i = 0; i < M; ++i) j.items[N + i] = b[i];
  return j;
}
constexpr auto kFreeSizeKindControls = Join(kFreeSizeControls, kKindControls);

constexpr Control kUserPaperControls[] = {
    {u"ListBox", 2010, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, u"", 10, 10, 140, 120},
    {u"Static", 2011, SS_LEFT, u"Paper Name:", 160, 12, 70, 9},
    {u"Edit", 2012, kEdit, u"", 160, 22, 110, 13},
    {u"Static", 2013, SS_LEFT, u"Width:", 160, 42, 50, 9},
    {u"Edit", 2014, kEdit, u"", 212, 40, 58, 13},
    {u"Static", 2015, SS_LEFT, u"Length:", 160, 58, 50, 9},
    {u"Edit", 2016, kEdit, u"", 212, 56, 58, 13},
    {u"Button", kNoId, BS_GROUPBOX, u"Range", 160, 72, 116, 30},
    {u"Static", kNoId, SS_LEFT, u"Width", 166, 81, 40, 9},
    {u"Static", 2023, SS_RIGHT, u"", 208, 81, 30, 9},
    {u"Static", kNoId, SS_LEFT, u"-", 240, 81, 6, 9},
    {u"Static", 2022, SS_RIGHT, u"", 244, 81, 30, 9},
    {u"Static", kNoId, SS_LEFT, u"Length", 166, 90, 40, 9},
    {u"Static", 2021, SS_RIGHT, u"", 208, 90, 30, 9},
    {u"Static", kNoId, SS_LEFT, u"-", 240, 90, 6, 9},
    {u"Static", 2020, SS_RIGHT, u"", 244, 90, 30, 9},
    {u"Button", 2030, BS_GROUPBOX, u"Unit", 160, 104, 116, 28},
    {u"Button", 2031, kRadio | WS_GROUP, u"mm", 168, 116, 48, 10},
    {u"Button", 2032, kRadio, u"inch", 220, 116, 48, 10},
    {u"Button", 2040, BS_GROUPBOX, u"Paper Kind", 160, 135, 116, 28},
    {u"Button", 2041, kRadio | WS_GROUP, u"Paper", 166, 147, 44, 10},
    {u"Button", 2042, kRadio, u"Envelope", 212, 147, 60, 10},
    {u"Button", 2050, kButton, u"Add", 10, 136, 44, 14},
    {u"Button", 2051, kButton, u"Change", 58, 136, 44, 14},
    {u"Button", 2052, kButton, u"Delete", 106, 136, 44, 14},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 142, 170, 64, 14},
    {u"Button", IDCANCEL, kButton, u"Cancel", 212, 170, 64, 14},
};

constexpr Control kPosCustomControls[] = {
    {u"Static", kNoId, SS_LEFT, u"Rows:", 10, 12, 50, 9},
    {u"Edit", 2778, kEdit, u"", 62, 10, 30, 13},
    {u"msctls_updown32", 2779, UDS_ARROWKEYS, u"", 92, 10, 10, 13},
    {u"Static", kNoId, SS_LEFT, u"Columns:", 10, 30, 50, 9},
    {u"Edit", 2781, kEdit, u"", 62, 28, 30, 13},
    {u"msctls_updown32", 2782, UDS_ARROWKEYS, u"", 92, 28, 10, 13},
    {u"Static", kNoId, SS_LEFT, u"Portrait order:", 10, 50, 60, 9},
    {u"ComboBox", 2785, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, u"", 72, 48, 120, 60},
    {u"Static", kNoId, SS_LEFT, u"Landscape order:", 10, 68, 60, 9},
    {u"ComboBox", 2787, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, u"", 72, 66, 120, 60},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 60, 90, 64, 14},
    {u"Button", IDCANCEL, kButton, u"Cancel", 128, 90, 64, 14},
};

constexpr Template kFreeSize = MakeTemplate(u"Custom Paper Size", 240, 144, kFreeSizeControls);
// Passes the inner array, not the struct, so that the row count of 22 can be deduced.
constexpr Template kFreeSizeKind = MakeTemplate(u"Custom Paper Size", 240, 144, kFreeSizeKindControls.items);
constexpr Template kUserPaper = MakeTemplate(u"User Defined Paper", 286, 190, kUserPaperControls);
constexpr Template kPosCustom = MakeTemplate(u"Custom Layout", 200, 110, kPosCustomControls);

// ---- Pictures -----------------------------------------------------------------------

// Eight-bit DIBs with a sixteen-entry table (biClrUsed 16).
enum Ink : unsigned char {
  // Each ink is an index into the colour table, so the order here must match the rows of rgb in
  // DrawPrinter and DrawPage. This one has to stay 0, because a fresh Canvas is zero-filled and so
  // starts out transparent.
  kClear,    // magenta, transparent
  kOutline,  // near black
  // Its row in DrawPrinter's table is a placeholder that is overwritten with the family's colour
  // before the header is written.
  kBody,     // the family's body colour
  kTop,      // the top face
  kManual,   // manual feed
  kTray,     // paper trays
  kPaper,    // white
  kPanel,    // operation panel
  kShadow,   // dark grey
  kText,     // text lines of the page pictures
};
// Ten entries have an ink; the other six are left at zero, which is black. PutHeader reads all
// sixteen rows, so the tables passed to it must be this long.
constexpr int kColors = 16;

// Writes the DIB header and table; returns the offset of the bits.
inline size_t PutHeader(unsigned char* out, int cx, int cy, const unsigned char (*rgb)[3]) {
  // Stores the lowest byte first, as a DIB requires, without relying on the host's byte order or
  // on the alignment of out.
  auto put32 = [&](size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, unsigned(cx));
  put32(8, unsigned(cy));
  out[12] = 1, out[13] = 0;  // planes
  out[14] = 8, out[15] = 0;  // bits
  put32(16, 0);              // BI_RGB
  // The image size may be zero for an uncompressed DIB.
  put32(20, 0);
  // Pixels per metre in both directions, about 72 dots per inch.
  put32(24, 2835), put32(28, 2835);
  // Number of table entries in use, then zero important colours, which means that all of them
  // count.
  put32(32, kColors), put32(36, 0);
  for (int i = 0; i < kColors; ++i) {
    // The rows are red, green, blue, while a DIB table wants blue, green, red and a zero: {236,
    // 210, 150} is written as 150, 210, 236, 0.
    out[40 + 4 * i] = rgb[i][2];
    out[41 + 4 * i] = rgb[i][1];
    out[42 + 4 * i] = rgb[i][0];
    out[43 + 4 * i] = 0;
  }
  return 40 + 4 * kColors;
}

struct Pt {
  int x, y;
};

// Pixel centres inside the polygon (even-odd).
inline bool Inside(const Pt* p, int n, int x, int y) {
  // With whole-number corners, a centre at .5 can't lie level with a corner, so no ray passes
  // exactly through one.
  double px = x + 0.5, py = y + 0.5;
  bool in = false;
  // j trails i by one corner and starts at the last one, so the closing edge is tested too.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    // True when the edge's ends lie on opposite sides of the ray. Their y values then differ, so
    // the division below cannot be by zero.
    if ((p[i].y > py) != (p[j].y > py)) {
      double xc = p[j].x + (py - p[j].y) * double(p[i].x - p[j].x) / double(p[i].y - p[j].y);
      if (px < xc) in = !in;
    }
  }
  return in;
}

// A grid of ink indices that begins transparent. Shapes are painted back to front, a later one
// covering an earlier one; Outline then darkens the borders and Write copies the result into the
// DIB.
template <int W, int H>
struct Canvas {
  unsigned char ink[H][W]{};
  // Tests each canvas pixel rather than walking the polygon, so corners that lie beyond the canvas
  // are clipped without further checks.
  void Fill(const Pt* p, int n, unsigned char c) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (Inside(p, n, x, y)) ink[y][x] = c;
  }
  // x1 and y1 are exclusive, so Box(1, 9, 31, 31) covers columns 1 to 30. The far sides are
  // clipped to the canvas, but x0 and y0 must not be negative.
  void Box(int x0, int y0, int x1, int y1, unsigned char c) {
    for (int y = y0; y < y1 && y < H; ++y)
      for (int x = x0; x < x1 && x < W; ++x) ink[y][x] = c;
  }
  // A dark line where two inks meet, inside the drawn shapes.
  void Outline() {
    // Results go to a copy, so each pixel is judged by the inks as they were drawn.
    unsigned char out[H][W];
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        unsigned char c = ink[y][x];
        bool edge = false;
        // Between two inks just the left or upper pixel turns dark, which keeps the line one pixel
        // wide: in a row 2 2 3 3 the second 2 changes and the first 3 does not. Against the
        // transparent ground all four sides are tested, so the silhouette is closed.
        if (c != kClear) {
          // Drawn pixels on the rim of the canvas count as edges at once; looking at their
          // neighbours would read outside the grid.
          if (x + 1 >= W || y + 1 >= H || x == 0 || y == 0)
            edge = true;
          else
            edge = ink[y][x + 1] != c || ink[y + 1][x] != c || ink[y][x - 1] == kClear ||
                   ink[y - 1][x] == kClear;
        }
        out[y][x] = edge ? static_cast<unsigned char>(kOutline) : c;
      }
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ink[y][x] = out[y][x];
  }
  // Bottom-up rows of an 8-bit DIB (rows of W bytes padded to 4).
  void Write(unsigned char* bits) const {
    // Rounds the row up to a multiple of 4: 124 and 32 stay as they are, while 30 would become 32.
    // Padding bytes are not written here.
    const int stride = (W + 3) / 4 * 4;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) bits[size_t(H - 1 - y) * stride + x] = ink[y][x];
  }
};

// Printer pictures.
constexpr int kPrinterW = 124, kPrinterH = 140;
// 40 + 64 + 124 * 140 = 17464 bytes.
constexpr size_t kPrinterBytes = 40 + 4 * kColors + size_t((kPrinterW + 3) / 4 * 4) * kPrinterH;

struct PrinterPicture {
  WORD id;
  // Two is the most that fits: each tray adds 17 rows, and the third tray drawn then ends at y 137
  // of 140.
  int optionalTrays;  // 0..2
  bool manualOpen;    // the manual feed drawn opened out
  // Index into the six rows of kBodies in DrawPrinter, so 0 to 5.
  int family;         // body colour
  bool panel;         // an operation panel on the top
};
constexpr PrinterPicture kPrinters[] = {
    {321, 0, false, 0, true},  {322, 1, false, 0, true},  {324, 0, true, 0, true},  {325, 1, true, 0, true},
    {391, 0, false, 1, false}, {392, 1, false, 1, false}, {393, 0, true, 1, false}, {394, 1, true, 1, false},
    {401, 0, false, 2, true},  {402, 1, false, 2, true},  {403, 0, true, 2, true},  {404, 1, true, 2, true},
    {411, 0, false, 2, false}, {412, 1, false, 2, false}, {413, 0, true, 2, false}, {414, 1, true, 2, false},
    {431, 0, false, 3, true},  {432, 1, false, 3, true},  {433, 0, true, 3, true},  {434, 1, true, 3, true},
    {441, 0, false, 4, true},  {442, 1, false, 4, true},  {443, 2, false, 4, true}, {444, 0, true, 4, true},
    {445, 1, true, 4, true},   {446, 2, true, 4, true},   {452, 0, false, 5, true}, {453, 1, false, 5, true},
    {454, 0, true, 5, true},   {455, 1, true, 5, true},
};
// CONTROLS_PRINTER takes a position in this table, so a new row also needs its own entry in
// ENU_DIALOGS_CONTROLS to become a resource.
constexpr int kPrinterCount = int(sizeof(kPrinters) / sizeof(kPrinters[0]));

// The shapes where the printer interface's region sets lie.
constexpr Pt kManualClosed[] = {{34, 45}, {68, 51},  {69, 53},  {76, 55},
                                {77, 53}, {113, 59}, {113, 87}, {36, 72}};
// Shares the stepped edge from (34,45) to (113,59) with the upper side of kManualClosed, so the
// opened feed folds up from the line where the closed one begins.
constexpr Pt kManualOpen[] = {{34, 45}, {44, 30}, {120, 44}, {113, 59},
                              {77, 53}, {76, 55}, {69, 53},  {68, 51}};
// The topmost tray; DrawPrinter shifts this shape down by 17 for each further one.
constexpr Pt kTray1[] = {{36, 73}, {114, 88}, {114, 103}, {91, 99}, {91, 96}, {60, 89}, {60, 92}, {37, 87}};

// Paints one picture into out, which must hold kPrinterBytes. The order of the fills matters, as
// each shape covers what lies behind it.
inline void DrawPrinter(const PrinterPicture& p, unsigned char* out) {
  static const unsigned char kBodies[6][3] = {{196, 196, 196}, {210, 200, 186}, {176, 192, 214},
                                              {196, 208, 216}, {188, 206, 188}, {226, 226, 222}};
  unsigned char rgb[kColors][3] = {{255, 0, 255},   {24, 24, 24},    {0, 0, 0},       {232, 232, 232},
                                   {140, 184, 228}, {236, 210, 150}, {255, 255, 255}, {60, 150, 80},
                                   {96, 96, 96},    {120, 120, 120}};
  // Must come before PutHeader, which copies the table into the picture.
  for (int c = 0; c < 3; ++c) rgb[kBody][c] = kBodies[p.family][c];
  size_t bits = PutHeader(out, kPrinterW, kPrinterH, rgb);
  static Canvas<kPrinterW, kPrinterH> cv;
  // The canvas is static and still holds the previous picture, so it is cleared first. For the
  // same reason two calls must not overlap.
  cv = Canvas<kPrinterW, kPrinterH>{};
  // The body grows with its trays: two optional ones give 34 and move the lower right corner from
  // y 106 to 140, the bottom of the canvas.
  int drop = 17 * p.optionalTrays;
  const Pt body[] = {{30, 36}, {78, 22}, {121, 32}, {119, 106 + drop}, {33, 90 + drop}};
  cv.Fill(body, 5, kBody);
  const Pt top[] = {{30, 36}, {78, 22}, {121, 32}, {73, 46}};
  cv.Fill(top, 4, kTop);
  // The output slot across the top.
  const Pt slot[] = {{52, 36}, {80, 28}, {100, 33}, {72, 41}};
  cv.Fill(slot, 4, kShadow);
  if (p.panel) {
    const Pt panel[] = {{96, 31}, {112, 35}, {106, 39}, {90, 35}};
    cv.Fill(panel, 4, kPanel);
  }
  if (p.manualOpen)
    cv.Fill(kManualOpen, 8, kManual);
  else
    cv.Fill(kManualClosed, 8, kManual);
  // Runs once more than the number of optional trays, so a picture with none still shows one tray
  // and a picture with two shows three.
  for (int t = 0; t <= p.optionalTrays; ++t) {
    Pt tray[8];
    for (int i = 0; i < 8; ++i) tray[i] = Pt{kTray1[i].x, kTray1[i].y + 17 * t};
    cv.Fill(tray, 8, kTray);
  }
  // Comes after the last fill, so that the borders of all shapes are drawn, and before Write,
  // which copies the inks as they stand.
  cv.Outline();
  cv.Write(out + bits);
}

// Page pictures: a sheet with text lines, upright or across.
constexpr int kPageW = 32, kPageH = 40;
// 40 + 64 + 32 * 40 = 1384 bytes.
constexpr size_t kPageBytes = 40 + 4 * kColors + size_t((kPageW + 3) / 4 * 4) * kPageH;
constexpr WORD kPageIds[] = {130, 131, 132, 133};

// which is a position in kPageIds: 0 is upright, 1 across and turned, 2 across, 3 upright and
// turned. out must hold kPageBytes.
inline void DrawPage(int which, unsigned char* out) {
  // Just the transparent, outline, paper and text inks occur in these pictures; the other rows
  // fill the places between them.
  const unsigned char rgb[kColors][3] = {{255, 0, 255}, {24, 24, 24},    {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                         {0, 0, 0},     {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {90, 90, 160}};
  size_t bits = PutHeader(out, kPageW, kPageH, rgb);
  static Canvas<kPageW, kPageH> cv;
  cv = Canvas<kPageW, kPageH>{};
  bool across = which == 1 || which == 2;
  // The sheet is 30 x 22 pixels across and 22 x 36 upright.
  int x0 = across ? 1 : 5, y0 = across ? 9 : 2, x1 = across ? 31 : 27, y1 = across ? 31 : 38;
  cv.Box(x0, y0, x1, y1, kPaper);
  // Done before the text lines are drawn; afterwards it would darken the edges of the two-pixel
  // lines as well.
  cv.Outline();
  // Text lines from the top-left, or from the opposite corner for the
  // turned pictures (131 and 133).
  bool turned = which == 1 || which == 3;
  for (int line = 0; line < (across ? 5 : 8); ++line) {
    // Lines are 4 pixels apart. Upright, the eighth starts at 2 + 3 + 28 = 33 and ends above the
    // sheet's edge at 38; turned, it lies at 38 - 4 - 28 = 6.
    int y = turned ? y1 - 4 - 4 * line : y0 + 3 + 4 * line;
    // The third line of each three is half the sheet's width, like the end of a paragraph: 11
    // instead of 16 pixels upright, 15 instead of 24 across.
    int len = (line % 3 == 2) ? (x1 - x0) / 2 : x1 - x0 - 6;
    // Turned lines are aligned to the right margin, so the short ones leave their gap on the left.
    int xs = turned ? x1 - 3 - len : x0 + 3;
    cv.Box(xs, y, xs + len, y + 2, kText);
  }
  cv.Write(out + bits);
}

// Zero until gDrawAll's constructor has run. The resource entries point straight at these arrays,
// so the buffers must keep their place and size.
inline unsigned char gPrinterBits[kPrinterCount][kPrinterBytes];
inline unsigned char gPageBits[4][kPageBytes];

// Exists for its constructor, which draws the pictures during static initialisation. Code that
// reads them from an earlier initialiser would find zeros.
struct DrawAll {
  DrawAll() {
    for (int i = 0; i < kPrinterCount; ++i) DrawPrinter(kPrinters[i], gPrinterBits[i]);
    for (int i = 0; i < 4; ++i) DrawPage(i, gPageBits[i]);
  }
};
// Being inline, it is one object however many sources include the header, so the pictures are
// drawn once. It stands after the buffers that it fills.
inline DrawAll gDrawAll;

}  // namespace controls_dialogs

// Resource type 5 is a dialog and 2 a bitmap; 0x0409 is US English. The names are fully qualified
// because the macros are expanded outside this namespace.
#define CONTROLS_DLG(id, t) \
  plat_res::Raw(5, id, controls_dialogs::t.bytes, DWORD(controls_dialogs::t.size), 0x0409)
// The data starts with the DIB header, with no bitmap file header before it, as a bitmap resource
// requires.
#define CONTROLS_PRINTER(i)                                                              \
  plat_res::Raw(2, controls_dialogs::kPrinters[i].id, controls_dialogs::gPrinterBits[i], \
                DWORD(controls_dialogs::kPrinterBytes), 0x0409)
#define CONTROLS_PAGE(i)                                                          \
  plat_res::Raw(2, controls_dialogs::kPageIds[i], controls_dialogs::gPageBits[i], \
                DWORD(controls_dialogs::kPageBytes), 0x0409)

// The positions are written out by hand, 0 to 29 for the printers and 0 to 3 for the pages, and
// must stay within kPrinters and kPageIds.
#define ENU_DIALOGS_CONTROLS                                                                                \
  CONTROLS_DLG(1900, kFreeSize), CONTROLS_DLG(1901, kFreeSizeKind), CONTROLS_DLG(2000, kUserPaper),         \
      CONTROLS_DLG(2770, kPosCustom), CONTROLS_PRINTER(0), CONTROLS_PRINTER(1), CONTROLS_PRINTER(2),        \
      CONTROLS_PRINTER(3), CONTROLS_PRINTER(4), CONTROLS_PRINTER(5), CONTROLS_PRINTER(6),                   \
      CONTROLS_PRINTER(7), CONTROLS_PRINTER(8), CONTROLS_PRINTER(9), CONTROLS_PRINTER(10),                  \
      CONTROLS_PRINTER(11), CONTROLS_PRINTER(12), CONTROLS_PRINTER(13), CONTROLS_PRINTER(14),               \
      CONTROLS_PRINTER(15), CONTROLS_PRINTER(16), CONTROLS_PRINTER(17), CONTROLS_PRINTER(18),               \
      CONTROLS_PRINTER(19), CONTROLS_PRINTER(20), CONTROLS_PRINTER(21), CONTROLS_PRINTER(22),               \
      CONTROLS_PRINTER(23), CONTROLS_PRINTER(24), CONTROLS_PRINTER(25), CONTROLS_PRINTER(26),               \
      CONTROLS_PRINTER(27), CONTROLS_PRINTER(28), CONTROLS_PRINTER(29), CONTROLS_PAGE(0), CONTROLS_PAGE(1), \
      CONTROLS_PAGE(2), CONTROLS_PAGE(3),
