/*
 * Installs the driver for a test, loads its interface DLL and supplies the two sheet entry points,
 * an open printer handle and filled-in sheet headers. The headers use the printer opened in SetUp
 * and point at the fixture's own name and output buffer, so they are made after SetUp and must not
 * outlive the fixture. Leak checks take counts before a sheet and compare them once it has closed.
 */
#include "sheet_fixture.h"

#include <filesystem>

#include "platform/internal/loader_hooks.h"

namespace sheettest {

plat_testing::DriverInstallOptions SheetTest::InstallOptions() const {
  plat_testing::DriverInstallOptions o;
  o.driverName = kPrinterName;  // the model "Kalto-C Color 1"
  return o;
}

void SheetTest::SetUp() {
  DriverTest::SetUp();
  // A fatal assertion in the base SetUp leaves only that function, so the failure has to be asked
  // for here.
  if (HasFatalFailure()) return;
  plat::user::ResetUserState();
  // The driver data names the dialog module "VRDXR%s.DLL", which loads as
  // VRDXRLOC.DLL.
  InstallModuleAs("VRDXRSHT.DLL", u"VRDXRLOC.DLL");
  ui_ = LoadLibraryW(DriverFile(u"VRDX_UI.DLL").c_str());
  ASSERT_NE(ui_, nullptr);
  documentSheets_ = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(ui_, "DrvDocumentPropertySheets"));
  deviceSheets_ = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(ui_, "DrvDevicePropertySheets"));
  ASSERT_NE(documentSheets_, nullptr);
  ASSERT_NE(deviceSheets_, nullptr);
  // The common property sheet opens the printer with the user's rights: an
  // administrator here, so a device sheet can save.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(printerName_.data(), &printer_, &all));
}

// Memory hooks are reset first, so an allocation limit set by a test no longer applies during the
// cleanup. The printer handle is null when SetUp stopped early.
void SheetTest::TearDown() {
  plat::ResetMemoryHooks();
  if (printer_) ClosePrinter(printer_);
  EXPECT_EQ(plat::user::TakeUserFaults(), std::vector<std::string>{});
  plat::user::ResetUserState();
}

void SheetTest::InstallModuleAs(const std::string& built, const std::u16string& name) {
  // SetUp already puts a VRDXRLOC.DLL in place and derived fixtures install another over it;
  // without overwrite_existing the second copy would throw.
  std::filesystem::copy_file(plat_testing::BinaryDir() + "/bin/" + built, root_.Host(DriverFile(name)),
                             std::filesystem::copy_options::overwrite_existing);
}

std::u16string SheetTest::DriverFile(const std::u16string& name) const {
  return installed_.driverFolder + u"\\" + name;
}

void SheetTest::WarmUp() {
  DOCUMENTPROPERTYHEADER header = DocumentHeader(0);
  plat::user::RunPropertySheet(documentSheets_, LPARAM(&header),
                               [](HWND sheet) { plat::user::UserClick(GetDlgItem(sheet, IDCANCEL)); });
  plat::user::TakeUserCalls();
}

Counts SheetTest::Take() const {
  return Counts{plat::LiveMemoryBlocks(), plat::user::LiveUserObjects()};
}

// Only the block count is compared with the earlier one. Windows, pages, icons and scripts must be
// zero, whatever the earlier count held.
void SheetTest::ExpectNothingLeft(const Counts& before) const {
  Counts now = Take();
  EXPECT_EQ(now.blocks, before.blocks) << "memory blocks left behind";
  EXPECT_EQ(now.user.windows, 0u) << "windows left behind";
  EXPECT_EQ(now.user.pages, 0u) << "page records left behind";
  EXPECT_EQ(now.user.icons, 0u) << "icons left behind";
  EXPECT_EQ(now.user.pendingScripts, 0u);
}

DOCUMENTPROPERTYHEADER SheetTest::DocumentHeader(DWORD fMode, DEVMODEW* pdmIn) {
  DOCUMENTPROPERTYHEADER h{};
  h.cbSize = sizeof h;
  h.hPrinter = printer_;
  h.pszPrinterName = printerName_.data();
  h.pdmIn = pdmIn;
  // Every document header shares out_, so a later sheet writes over the result of an earlier one.
  h.pdmOut = &out_.dm;
  h.cbOut = sizeof out_;
  h.fMode = fMode;
  return h;
}

DEVICEPROPERTYHEADER SheetTest::DeviceHeader(WORD flags) {
  DEVICEPROPERTYHEADER h{};
  h.cbSize = sizeof h;
  h.Flags = flags;
  h.hPrinter = printer_;
  h.pszPrinterName = printerName_.data();
  return h;
}

PropertySheetContext* ContextOfPage(HWND page) {
  return reinterpret_cast<PropertySheetContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

bool HasEvent(const std::vector<std::string>& events, const std::string& e) {
  return std::find(events.begin(), events.end(), e) != events.end();
}

}  // namespace sheettest
