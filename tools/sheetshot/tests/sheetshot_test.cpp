// The picture tool on a sheet of its own: one page with a check box, an
// owner-drawn button, a custom control that paints itself and a button that
// opens a dialog. The PNG files are read back with libpng and probed where
// the page put its controls.
#include "sheetshot/sheetshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/internal/user_host.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

enum : WORD { kCheck = 100, kOwner = 101, kCustom = 102, kOpen = 50, kNote = 200 };

// A DLGTEMPLATE with DS_SETFONT, controls by class name.
class Template {
 public:
  struct Item {
    std::u16string cls;
    WORD id;
    DWORD style;
    std::u16string text;
  };
  Template(const std::u16string& title, const std::vector<Item>& items) {
    Put32(WS_POPUP | WS_VISIBLE | DS_SETFONT);
    Put32(0);
    Put16(WORD(items.size()));
    for (short v : {short(0), short(0), short(200), short(150)}) Put16(WORD(v));
    Put16(0);
    Put16(0);
    Text(title);
    Put16(8);
    Text(u"MS Shell Dlg");
    short y = 4;
    for (const Item& c : items) {
      while (bytes_.size() % 4) bytes_.push_back(0);
      Put32(c.style | WS_CHILD | WS_VISIBLE);
      Put32(0);
      for (short v : {short(4), y, short(80), short(14)}) Put16(WORD(v));
      y = short(y + 20);
      Put16(c.id);
      Text(c.cls);
      Text(c.text);
      Put16(0);
    }
    words_.assign((bytes_.size() + 3) / 4, 0);
    std::memcpy(words_.data(), bytes_.data(), bytes_.size());
  }
  LPCDLGTEMPLATEW get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(words_.data()); }

 private:
  void Put16(WORD v) {
    bytes_.push_back(BYTE(v));
    bytes_.push_back(BYTE(v >> 8));
  }
  void Put32(DWORD v) {
    Put16(WORD(v));
    Put16(WORD(v >> 16));
  }
  void Text(const std::u16string& s) {
    for (char16_t c : s) Put16(WORD(c));
    Put16(0);
  }
  std::vector<BYTE> bytes_;
  std::vector<DWORD> words_;
};

const Template& PageTemplate() {
  static Template t(u"Layout", {{u"Button", kCheck, BS_AUTOCHECKBOX, u"Collate"},
                                {u"Button", kOwner, BS_OWNERDRAW, u""},
                                {u"ShotSwatch", kCustom, 0, u""},
                                {u"Button", kOpen, BS_PUSHBUTTON, u"More..."}});
  return t;
}

const Template& DialogTemplate() {
  static Template t(u"More", {{u"Static", kNote, SS_LEFT, u"Nothing more"},
                              {u"Button", IDCANCEL, BS_PUSHBUTTON, u"Cancel"}});
  return t;
}

// Where the controls ended up, in the sheet frame's pixels.
RECT g_owner, g_custom, g_check;
INT_PTR g_dialogResult = 0;

RECT InFrame(HWND control, HWND frame) {
  RECT r, f;
  GetWindowRect(control, &r);
  GetWindowRect(frame, &f);
  return RECT{r.left - f.left, r.top - f.top, r.right - f.left, r.bottom - f.top};
}

LRESULT CALLBACK SwatchProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_PAINT) return DefWindowProcW(h, msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(dc, &ps.rcPaint, red);
  DeleteObject(red);
  EndPaint(h, &ps);
  return 0;
}

INT_PTR CALLBACK MoreProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      CheckDlgButton(page, kCheck, BST_CHECKED);
      return TRUE;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      HBRUSH blue = CreateSolidBrush(kBlue);
      FillRect(dis->hDC, &dis->rcItem, blue);
      DeleteObject(blue);
      return TRUE;
    }
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR*>(lp)->code == PSN_SETACTIVE) {
        HWND frame = GetParent(page);
        g_owner = InFrame(GetDlgItem(page, kOwner), frame);
        g_custom = InFrame(GetDlgItem(page, kCustom), frame);
        g_check = InFrame(GetDlgItem(page, kCheck), frame);
      }
      return TRUE;
    case WM_COMMAND:
      // The check box shows and hides the swatch: two faces of the page.
      if (LOWORD(wp) == kCheck && HIWORD(wp) == BN_CLICKED)
        ShowWindow(GetDlgItem(page, kCustom), IsDlgButtonChecked(page, kCheck) ? SW_SHOW : SW_HIDE);
      if (LOWORD(wp) == kOpen && HIWORD(wp) == BN_CLICKED)
        g_dialogResult = DialogBoxIndirectParamW(nullptr, DialogTemplate().get(), page, MoreProc, 0);
      return TRUE;
  }
  return FALSE;
}

LONG CALLBACK FakeSheets(PPROPSHEETUI_INFO info, LPARAM lp) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      PROPSHEETPAGEW psp{};
      psp.dwSize = sizeof psp;
      psp.dwFlags = PSP_DLGINDIRECT;
      psp.pResource = PageTemplate().get();
      psp.pfnDlgProc = PageProc;
      HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, LPARAM(page), 0) > 0 ? 1
                                                                                                         : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lp)->pTitle = const_cast<LPWSTR>(u"Fake printer");
      return 1;
  }
  return 1;
}

struct Png {
  LONG cx = 0, cy = 0;
  std::vector<BYTE> rgb;
  COLORREF At(LONG x, LONG y) const {
    const BYTE* p = &rgb[(size_t(y) * size_t(cx) + size_t(x)) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

// Decoded by libpng, not by the tool.
bool ReadPng(const std::string& path, Png* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out->cx = LONG(png_get_image_width(png, info));
  out->cy = LONG(png_get_image_height(png, info));
  bool rgb8 = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
  out->rgb.resize(size_t(out->cx) * size_t(out->cy) * 3);
  for (LONG y = 0; rgb8 && y < out->cy; ++y)
    png_read_row(png, &out->rgb[size_t(y) * size_t(out->cx) * 3], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return rgb8;
}

COLORREF Middle(const Png& p, const RECT& r) {
  return p.At((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class SheetshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::user::ResetUserState();
    WNDCLASSW wc{};
    wc.lpfnWndProc = SwatchProc;
    wc.lpszClassName = u"ShotSwatch";
    ASSERT_NE(RegisterClassW(&wc), 0);
    dir_ = std::filesystem::temp_directory_path() /
           ("sheetshot-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    UnregisterClassW(u"ShotSwatch", nullptr);
    plat::user::UserCounts c = plat::user::LiveUserObjects();
    EXPECT_EQ(c.windows, 0u);
    EXPECT_EQ(c.pages, 0u);
    EXPECT_EQ(c.dcs, 0u);
    EXPECT_EQ(c.pendingScripts, 0u);
    std::filesystem::remove_all(dir_);
    plat::user::ResetUserState();
  }
  std::filesystem::path dir_;
};

TEST_F(SheetshotTest, PagesAndOpenedDialogsBecomePictures) {
  sheetshot::ShotOptions opt;
  opt.outDir = dir_.string();
  opt.clicks.push_back({0, kOpen});
  sheetshot::ShotResult r = sheetshot::ShootSheet(FakeSheets, 0, opt);
  EXPECT_EQ(r.initResult, 1);
  EXPECT_EQ(r.faults, std::vector<std::string>{});
  ASSERT_EQ(r.files,
            (std::vector<std::string>{(dir_ / "page-0.png").string(), (dir_ / "page-0-50.png").string()}));
  EXPECT_EQ(g_dialogResult, IDCANCEL);

  Png page;
  ASSERT_TRUE(ReadPng(r.files[0], &page));
  EXPECT_EQ(page.cx, 420);
  EXPECT_EQ(page.cy, 480);
  // The custom control painted itself, the owner-drawn button was drawn by its page.
  EXPECT_EQ(Middle(page, g_custom), kRed);
  EXPECT_EQ(Middle(page, g_owner), kBlue);
  EXPECT_EQ(page.At(g_custom.left - 1, g_custom.top), GetSysColor(COLOR_BTNFACE));
  // The check box: a white box with a dark mark in it, and its label.
  int dark = 0;
  for (LONG y = g_check.top; y < g_check.bottom; ++y)
    for (LONG x = g_check.left; x < g_check.right; ++x) dark += page.At(x, y) == RGB(0, 0, 0);
  EXPECT_GT(dark, 20);

  Png dialog;
  ASSERT_TRUE(ReadPng(r.files[1], &dialog));
  EXPECT_GT(dialog.cx, 100);
  EXPECT_GT(dialog.cy, 100);
}

TEST_F(SheetshotTest, AClickThatOpensNothingIsReported) {
  sheetshot::ShotOptions opt;
  opt.outDir = dir_.string();
  opt.clicks.push_back({0, kCheck});
  opt.clicks.push_back({0, 999});
  sheetshot::ShotResult r = sheetshot::ShootSheet(FakeSheets, 0, opt);
  EXPECT_EQ(r.files.size(), 1u);
  ASSERT_EQ(r.faults.size(), 2u);
  EXPECT_EQ(r.faults[0], "control 100 opened no dialog");
  EXPECT_EQ(r.faults[1], "page 0 has no control 999");
  // The unused dialog script goes with the manager's state.
  plat::user::ResetUserState();
}

LRESULT CALLBACK BlankProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_PAINT) return DefWindowProcW(h, msg, wp, lp);
  PAINTSTRUCT ps;
  BeginPaint(h, &ps);
  EndPaint(h, &ps);
  return 0;
}

// A custom control that paints nothing and a combo box item without a text
// are named; a control that paints and the items with texts are not.
TEST_F(SheetshotTest, PicturesWithBlankControlsOrEmptyItemsAreFaults) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = BlankProc;
  wc.lpszClassName = u"ShotBlank";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND root = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr, nullptr,
                              nullptr, nullptr);
  auto child = [&](const char16_t* cls, int id, DWORD style, int y) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, y, 60, 20, root,
                           HMENU(INT_PTR(id)), nullptr, nullptr);
  };
  child(u"ShotSwatch", 1, 0, 10);
  child(u"ShotBlank", 2, 0, 40);
  HWND full = child(u"ComboBox", 3, CBS_DROPDOWNLIST, 70);
  HWND gaps = child(u"ComboBox", 4, CBS_DROPDOWNLIST, 95);
  SendMessageW(full, CB_ADDSTRING, 0, LPARAM(u"A4"));
  for (const char16_t* item : {u"A4", u"", u"Letter", u""}) SendMessageW(gaps, CB_ADDSTRING, 0, LPARAM(item));
  EXPECT_EQ(sheetshot::CheckPicture(root, sheetshot::RenderWindow(root)),
            (std::vector<std::string>{"control 2: nothing drawn", "control 4: 2 empty items"}));
  DestroyWindow(root);
  UnregisterClassW(u"ShotBlank", nullptr);
}

// Every face: the dialog the button opens, the page with its swatch hidden
// by the check box; the dialog opened again after the click shows nothing
// new and is not pictured twice.
TEST_F(SheetshotTest, AllFacesPicturesEachNewFaceAndDialogOnce) {
  sheetshot::ShotOptions opt;
  opt.outDir = dir_.string();
  opt.allFaces = true;
  sheetshot::ShotResult r = sheetshot::ShootSheet(FakeSheets, 0, opt);
  EXPECT_EQ(r.initResult, 1);
  EXPECT_EQ(r.faults, std::vector<std::string>{});
  EXPECT_EQ(r.files,
            (std::vector<std::string>{(dir_ / "page-0.png").string(), (dir_ / "page-0-50.png").string(),
                                      (dir_ / "page-0-f100.png").string()}));
  Png hidden;
  ASSERT_TRUE(ReadPng((dir_ / "page-0-f100.png").string(), &hidden));
  EXPECT_EQ(Middle(hidden, g_custom), GetSysColor(COLOR_BTNFACE)) << "the swatch is hidden on this face";
  // Answers queued for message boxes and dialogs that never came.
  plat::user::ResetUserState();
}

// Texts the picture cannot show whole, in the default font: a label and a
// check box narrower than their texts, a label two lines high in a box of
// one, and a combo box over a label's text. Texts that fit, and a group
// box's title above the controls in it, are not named.
TEST_F(SheetshotTest, CutAndCoveredTextsAreFaults) {
  HWND root = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                              nullptr, nullptr);
  auto child = [&](const char16_t* cls, const char16_t* text, int id, DWORD style, RECT r) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, root, HMENU(INT_PTR(id)), nullptr, nullptr);
  };
  child(u"Button", u"Options", 10, BS_GROUPBOX, {4, 4, 396, 196});
  child(u"Static", u"Lightness of the page", 11, SS_LEFT, {10, 24, 40, 40});
  child(u"Static", u"OK", 12, SS_LEFT, {10, 44, 100, 60});
  child(u"Button", u"Choose the direction automatically", 13, BS_AUTOCHECKBOX, {10, 64, 70, 80});
  child(u"Button", u"Yes", 14, BS_AUTORADIOBUTTON, {10, 84, 100, 100});
  child(u"Static", u"Contrast", 15, SS_LEFT, {10, 104, 150, 120});
  child(u"ComboBox", u"", 16, CBS_DROPDOWNLIST, {40, 102, 200, 180});
  child(u"Static", u"Horizontal", 17, SS_LEFT, {10, 130, 150, 146});
  child(u"Edit", u"", 18, WS_BORDER, {160, 128, 200, 146});
  EXPECT_EQ(sheetshot::CheckPicture(root, sheetshot::RenderWindow(root)),
            (std::vector<std::string>{"control 11: text cut (\"Lightness of the page\")",
                                      "control 13: text cut (\"Choose the direction automatically\")",
                                      "control 16 lies over the text of control 15"}));
  DestroyWindow(root);
}

// The texts beside a picture: visible controls with a text, line ends as
// "\n"; hidden controls and empty texts left out.
TEST_F(SheetshotTest, ControlTextsListTheVisibleTexts) {
  HWND root = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  auto child = [&](const char16_t* text, int id, DWORD visible) {
    CreateWindowExW(0, u"Static", text, WS_CHILD | visible, 0, id, 100, 10, root, HMENU(INT_PTR(id)), nullptr,
                    nullptr);
  };
  child(u"Paper: A4\r\nColour: Monochrome", 32, WS_VISIBLE);
  child(u"Hidden", 33, 0);
  child(u"", 34, WS_VISIBLE);
  child(u"Letter", 31, WS_VISIBLE);
  EXPECT_EQ(sheetshot::ControlTexts(root), "32\tPaper: A4\\nColour: Monochrome\n31\tLetter\n");
  DestroyWindow(root);
}

TEST_F(SheetshotTest, UnwritableFolderIsAFault) {
  sheetshot::ShotOptions opt;
  opt.outDir = (dir_ / "missing" / "deeper").string();
  sheetshot::ShotResult r = sheetshot::ShootSheet(FakeSheets, 0, opt);
  EXPECT_TRUE(r.files.empty());
  ASSERT_EQ(r.faults.size(), 1u);
  EXPECT_NE(r.faults[0].find("cannot create"), std::string::npos);
}

}  // namespace
