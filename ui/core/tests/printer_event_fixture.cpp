/*
 * Prepares an installed driver, attaches the core linked into the test to the installed
 * VRDX_UI.DLL and opens the printer. SetUp resets the system settings, installs, lets a derived
 * class adjust the system through BeforeAttach, and then attaches. TearDown undoes this and clears
 * core globals, because the tests share one process. The remaining methods write files, register
 * models and read settings back; those that touch INI data flush the INI cache so that reads see
 * the current file.
 */
#include "printer_event_fixture.h"

#include <filesystem>
#include <fstream>

#include "platform/internal/kernel_hooks.h"
#include "ui_core/process_state.h"
#include "ui_core/resource_modules.h"

namespace eventtest {

plat_testing::DriverInstallOptions AttachedDriverTest::InstallOptions() const {
  plat_testing::DriverInstallOptions o;
  o.driverName = kPrinterName;
  return o;
}

void AttachedDriverTest::SetUp() {
  // A previous test may have changed the system version, so the defaults return before
  // installation and before BeforeAttach can alter them.
  plat::ResetSystemConfig();
  DriverTest::SetUp();
  if (HasFatalFailure()) return;
  std::filesystem::create_directories(root_.Host(u"C:\\ProgramData\\Corvane\\Drv\\VRDX"));
  BeforeAttach();
  ui_ = LoadLibraryW(DriverFile(u"VRDX_UI.DLL").c_str());
  ASSERT_NE(ui_, nullptr);
  // Calls the linked core's DllMain directly with the installed DLL's handle, so that the core
  // works with that module.
  ASSERT_TRUE(DllMain(ui_, DLL_PROCESS_ATTACH, nullptr));
  attached_ = true;
  printer_ = Open(kPrinterName);
  ASSERT_NE(printer_, nullptr);
}

void AttachedDriverTest::TearDown() {
  if (printer_) ClosePrinter(printer_);
  // Cached resource modules are released while the core is still attached.
  for (ResourceModuleSlot& s : ResourceModuleTable)
    if (s.module) FreeResourceModule(s.module);
  // attached_ is set only after a successful attach, so a SetUp that stopped earlier causes no
  // detach.
  if (attached_) DllMain(ui_, DLL_PROCESS_DETACH, nullptr);
  if (UserPaperList) GlobalFree(UserPaperList);
  UserPaperList = nullptr;
  if (ui_) FreeLibrary(ui_);
  plat::ResetSystemConfig();
}

void AttachedDriverTest::WriteRootFile(const std::u16string& winPath, const std::string& bytes) {
  std::string host = root_.Host(winPath);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // cache is flushed.
  std::ofstream(host, std::ios::binary) << bytes;
  plat::FlushIniCache();
}

bool AttachedDriverTest::RootFileExists(const std::u16string& winPath) const {
  return std::filesystem::exists(root_.Host(winPath));
}

void AttachedDriverTest::AddModel(const std::u16string& model, const std::u16string& dataFile,
                                  const std::string& data) {
  WriteRootFile(DriverFile(dataFile), data);
  // Append mode keeps the installed models. The leading newline protects the new section header in
  // case the file's last line has no line end.
  std::ofstream(root_.Host(DriverFile(u"VRDX.DAT")), std::ios::app)
      << "\n[" << plat_testing::Narrow(model) << "]\nDefaultFile=" << plat_testing::Narrow(dataFile) << "\n";
  plat::FlushIniCache();
}

void AttachedDriverTest::AddModelPrinter(const std::u16string& model, const std::u16string& printer,
                                         const std::u16string& port) {
  // The model as a second driver over the files already installed.
  std::u16string name = model, env = PLAT_PRINT_ENVIRONMENT, driver = u"VRDX_UM.DLL", config = u"VRDX_UI.DLL",
                 data = u"VRDX.DAT", datatype = u"RAW", deps;
  // Builds the double-null list the driver API expects: each name ends in a null and one more
  // closes the list, as in "a.dll", null, "b.dll", null, null.
  for (const std::u16string& f : installed_.dependentFiles) deps += f + u'\0';
  deps += u'\0';
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = name.data();
  info.pEnvironment = env.data();
  info.pDriverPath = driver.data();
  info.pDataFile = data.data();
  info.pConfigFile = config.data();
  info.pDependentFiles = deps.data();
  info.pDefaultDataType = datatype.data();
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
  std::string error;
  // The printer comes after the driver because it refers to the driver by the model name.
  ASSERT_TRUE(plat_testing::AddPrinter(printer, model, port, &error)) << error;
}

HANDLE AttachedDriverTest::Open(const std::u16string& printer) {
  HANDLE h = nullptr;
  // Full access is requested because tests also write printer data and attributes through this
  // handle. The caller closes it.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, &all)) return nullptr;
  return h;
}

int AttachedDriverTest::SettingsOption(const std::u16string& printer, const char16_t* key) {
  plat::FlushIniCache();
  std::u16string section = printer + u", Device Option";
  // The default of -1 passes through an unsigned return type and becomes -1 again in the cast.
  return int(GetPrivateProfileIntW(section.c_str(), key, -1, kSettingsFile));
}

LONG AttachedDriverTest::PrinterDword(HANDLE hPrinter, const char16_t* name) {
  DWORD type = 0, value = 0, needed = 0;
  // The buffer holds four bytes, so a longer value fails as well and reads as -1, just like a
  // missing one.
  if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value), 4,
                      &needed) != ERROR_SUCCESS)
    return -1;
  EXPECT_EQ(type, DWORD(REG_DWORD)) << plat_testing::Narrow(name);
  return LONG(value);
}

void AttachedDriverTest::SetPrinterDword(HANDLE hPrinter, const char16_t* name, DWORD value) {
  SetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4);
}

}  // namespace eventtest
