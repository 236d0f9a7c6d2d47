// The English resource modules hold every string and picture the package
// asks them for: the string ids of the built-in tables, and every picture
// and list text the document and device sheets show on the main job's
// installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "driverdata/common_tables.h"
#include "platform/internal/host.h"
#include "platform/internal/user_host.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/mem_bitmap.h"

namespace {

using plat_testing::Narrow;

// The main job's installation: "Kalto-C Color 1" with the sample job's
// files, the English modules chosen for the language patterns.
class EnglishModulesTest : public plat_testing::DriverTest {
 protected:
  // The installed driver has to match the main job, because the pages shown and the pictures on
  // them come from the model and its files.
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o;
    o.driverName = kPrinterName;
    o.testdataFiles = {"VRDX.DAT",   "VRDXPAPR.INI", "VRDXUSER.INI",
                       "KC1DEF.INI", "KC1CUS.INI",   "../tools/sample_job_files/zbkc.cap"};
    return o;
  }
  // DriverTest must have installed the driver first, since DriverFile builds its paths from
  // installed_.driverFolder. A fatal assertion leaves only the function it is in, so the failure
  // flag is checked before going on. The English modules are named in the registry before the test
  // body loads the interface DLL and opens a sheet.
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(root_.Host(u"C:\\ProgramData\\Corvane\\Drv\\VRDX"));
    ASSERT_NO_FATAL_FAILURE(ChooseEnglishModules());
    strings_ = LoadLibraryW(DriverFile(u"VRDXSENU.DLL").c_str());
    dialogs_ = LoadLibraryW(DriverFile(u"VRDXRENU.DLL").c_str());
    ASSERT_NE(strings_, nullptr);
    ASSERT_NE(dialogs_, nullptr);
  }
  // Either handle may still be null when SetUp stopped early, hence the checks.
  void TearDown() override {
    if (strings_) FreeLibrary(strings_);
    if (dialogs_) FreeLibrary(dialogs_);
    plat::user::ResetUserState();
  }

  std::u16string DriverFile(const std::u16string& name) const { return installed_.driverFolder + u"\\" + name; }

  // As the sample job's installation does: the language patterns of the
  // string and dialog modules name the English files.
  void ChooseEnglishModules() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\QXMLLG\\0.0", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The value name is the full path with %s still in it, and the data is the same path with %s
    // replaced by ENU: ...\VRDXS%s.DLL maps to ...\VRDXSENU.DLL.
    for (const char16_t* module : {u"VRDXS%s.DLL", u"VRDXR%s.DLL"}) {
      std::u16string pattern = DriverFile(module), english = pattern;
      english.replace(english.find(u"%s"), 2, u"ENU");
      // REG_SZ data is sized in bytes and includes the terminating null, so one character is added
      // before multiplying.
      RegSetValueExW(key, pattern.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(english.c_str()),
                     DWORD((english.size() + 1) * sizeof(char16_t)));
    }
    RegCloseKey(key);
  }

  // LoadStringW returns the number of characters copied, and 0 for an id that is absent. A string
  // that is present but empty therefore counts as missing too.
  bool HasString(UINT id) {
    WCHAR text[256] = {};
    return LoadStringW(strings_, id, text, 256) > 0;
  }

  HMODULE strings_ = nullptr;
  HMODULE dialogs_ = nullptr;
};

TEST_F(EnglishModulesTest, EveryStringOfTheBuiltInTablesIsThere) {
  struct Table {
    const char* name;
    std::vector<UINT> ids;
  };
  std::vector<Table> tables(4);
  tables[0].name = "sources";
  // A source may have string id 0, which is skipped here. The other tables are taken unfiltered,
  // so an id of 0 in them would be looked up like any other.
  for (const SourceEntry& s : g_SourceTable)
    if (s.wStringId) tables[0].ids.push_back(UINT(s.wStringId));
  tables[1].name = "paper types";
  for (const PaperTypeEntry& t : g_PaperTypeTable) tables[1].ids.push_back(UINT(t.wStringId));
  tables[2].name = "media types";
  for (const MediaRow& m : g_MediaRows) tables[2].ids.push_back(UINT(m.wStringId));
  tables[3].name = "paper names";
  // Each row refers to two strings, and both must exist.
  for (const PaperStringRow& p : g_PaperStringTable) {
    tables[3].ids.push_back(UINT(p.wStringId));
    tables[3].ids.push_back(UINT(p.wSecondStringId));
  }
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    // Without this check an empty table would pass, as the loop below would test nothing.
    EXPECT_FALSE(t.ids.empty());
    for (UINT id : t.ids) EXPECT_TRUE(HasString(id)) << "string " << id;
  }
}

// What one page shows that must come from the modules.
struct PageFindings {
  std::vector<std::string> missing;
};

std::u16string ClassOf(HWND hwnd) {
  WCHAR name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// A picture control given a bitmap of a module that the module lacks.
void CheckPicture(HWND control, PageFindings* f) {
  // The control keeps the handle of its state block in its window's extra bytes at offset 0. A
  // control with no block, or one that cannot be locked, is passed over rather than reported.
  auto block = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(control, 0));
  const auto* state = block ? static_cast<const BitmapControlState*>(GlobalLock(block)) : nullptr;
  if (!state) return;
  // A module without a bitmap means a picture was asked for and not found. With no module set
  // nothing was asked for, so a blank control is no finding. The low word of bitmapParam is
  // reported as the bitmap's id.
  if (state->hModule && !state->hBitmap)
    f->missing.push_back("control " + std::to_string(GetDlgCtrlID(control)) + ": bitmap " +
                         std::to_string(LOWORD(state->bitmapParam)));
  GlobalUnlock(block);
}

// Combo boxes and list boxes answer to different messages, so the caller says which kind it has.
// If the count fails it is negative and the loop does not run.
void CheckItems(HWND control, bool combo, PageFindings* f) {
  const LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0);
    // Zero is an empty text and a negative length is an error from the control; both are recorded.
    if (length <= 0)
      f->missing.push_back("list " + std::to_string(GetDlgCtrlID(control)) + ": item " + std::to_string(i) +
                           " has no text");
  }
}

// EnumChildWindows stops at the first FALSE, so TRUE is returned even after a finding to let one
// pass gather everything the page lacks.
BOOL CALLBACK CheckControl(HWND control, LPARAM lParam) {
  auto* f = reinterpret_cast<PageFindings*>(lParam);
  const std::u16string cls = ClassOf(control);
  if (cls == u"ZEBBITMAP_CTL") CheckPicture(control, f);
  if (plat::EqualsNoCase(cls, u"ComboBox")) CheckItems(control, true, f);
  if (plat::EqualsNoCase(cls, u"ListBox")) CheckItems(control, false, f);
  return TRUE;
}

void CheckPage(HWND page, PageFindings* f) {
  EnumChildWindows(page, CheckControl, reinterpret_cast<LPARAM>(f));
}

// The colour page's black-finish picture changes with the radio chosen.
void ChooseEveryBlackFinish(HWND page, PageFindings* f) {
  // Pages without control 374 are left alone, which lets VisitPages call this for each page it
  // shows.
  if (!GetDlgItem(page, 374)) return;
  for (int radio : {371, 372, 373}) {
    // SendMessageW returns only after the page has handled the click, so the picture checked next
    // belongs to this radio. CheckPage alone would see just the finish selected at opening.
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(radio, BN_CLICKED), LPARAM(GetDlgItem(page, radio)));
    CheckPicture(GetDlgItem(page, 374), f);
  }
}

// Every page of a sheet, shown in turn: what each lacks.
std::vector<std::pair<int, PageFindings>> VisitPages(PFNPROPSHEETUI sheets, LPARAM header) {
  std::vector<std::pair<int, PageFindings>> pages;
  plat::user::RunPropertySheet(sheets, header, [&](HWND sheet) {
    // A property sheet creates a page's dialog when the page is first shown, so the page is
    // selected before its window is fetched and searched.
    for (int i = 0; i < plat::user::SheetPageCount(sheet); ++i) {
      plat::user::SelectSheetPage(sheet, i);
      PageFindings f;
      HWND page = plat::user::SheetPage(sheet, i);
      CheckPage(page, &f);
      ChooseEveryBlackFinish(page, &f);
      pages.emplace_back(i, f);
    }
    // Cancel closes the sheet without applying the clicks made above. The findings were copied
    // into pages, so they outlive the windows.
    plat::user::UserClick(GetDlgItem(sheet, IDCANCEL));
  });
  return pages;
}

// Runs both sheets through the DLL's exported entry points, as the spooler would. The printer
// handle, the name and both headers must stay alive until the loop ends, because the table holds
// the headers only as addresses.
TEST_F(EnglishModulesTest, EveryPictureAndListTextOfTheSheetsIsThere) {
  HMODULE ui = LoadLibraryW(DriverFile(u"VRDX_UI.DLL").c_str());
  ASSERT_NE(ui, nullptr);
  auto document = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(ui, "DrvDocumentPropertySheets"));
  auto device = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(ui, "DrvDevicePropertySheets"));
  ASSERT_NE(document, nullptr);
  ASSERT_NE(device, nullptr);
  HANDLE printer = nullptr;
  std::u16string name = kPrinterName;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
  DOCUMENTPROPERTYHEADER doc{};
  doc.cbSize = sizeof doc;
  doc.hPrinter = printer;
  doc.pszPrinterName = name.data();
  doc.fMode = DM_PROMPT;
  DEVICEPROPERTYHEADER dev{};
  dev.cbSize = sizeof dev;
  dev.hPrinter = printer;
  dev.pszPrinterName = name.data();
  const struct {
    const char* name;
    PFNPROPSHEETUI fn;
    LPARAM header;
    size_t pages;
  } sheets[] = {{"document sheet", document, LPARAM(&doc), 3}, {"device sheet", device, LPARAM(&dev), 1}};
  for (const auto& s : sheets) {
    SCOPED_TRACE(s.name);
    std::vector<std::pair<int, PageFindings>> pages = VisitPages(s.fn, s.header);
    // The page count is a lower limit: it catches a sheet that opens with too few pages, or none,
    // which would otherwise have nothing missing.
    EXPECT_GE(pages.size(), s.pages);
    for (const auto& [index, f] : pages) {
      SCOPED_TRACE("page " + std::to_string(index));
      // Comparing with an empty list, rather than testing for emptiness, makes a failure print
      // each missing item.
      EXPECT_EQ(f.missing, std::vector<std::string>{});
    }
  }
  ClosePrinter(printer);
  FreeLibrary(ui);
}

}  // namespace
