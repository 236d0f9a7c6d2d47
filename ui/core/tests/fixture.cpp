/*
 * Builds the machine each interface core test runs on and takes it down again, so that tests
 * sharing one process do not see each other's state. SetUp resets the system configuration and
 * loader hooks, then copies the DLLs into the driver folder under the test's root. A test writes
 * its settings, locale or registry values and then calls Attach, which loads the installed DLL and
 * runs DllMain on its handle. TearDown releases what the core left in its globals, detaches if
 * still attached, and only then frees the DLL.
 */
#include "fixture.h"

#include <filesystem>
#include <fstream>

#include "ui_core/process_state.h"
#include "ui_core/resource_modules.h"

namespace uitest {

std::u16string Str(const WCHAR* s) {
  return s ? std::u16string(s) : std::u16string();
}

std::u16string DriverPath(const std::u16string& name) {
  return std::u16string(kDriverFolder) + u"\\" + name;
}

// The DLLs must be in place before Attach, which loads VRDX_UI.DLL from this folder.
void UiCoreTest::SetUp() {
  plat::ResetSystemConfig();
  PlatLoaderResetHooks();
  for (const char* m : {"VRDX_UI.DLL", "VRDXSENU.DLL", "VRDXSDEU.DLL", "VRDXSLOC.DLL", "VRDXRENU.DLL",
                        "VRDXRDEU.DLL", "VRDXRLOC.DLL"}) {
    // The names are plain ASCII, so widening them one char at a time gives the right UTF-16 text.
    std::u16string target = DriverPath(std::u16string(m, m + std::char_traits<char>::length(m)));
    std::string host = root_.Host(target);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::filesystem::copy_file(plat_testing::BinaryDir() + "/bin/" + m, host,
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::create_directories(root_.Host(u"C:\\ProgramData\\Corvane\\Drv\\VRDX"));
}

void UiCoreTest::TearDown() {
  // Only slots that hold a module are freed. This comes before Detach and the release of the
  // interface DLL.
  for (ResourceModuleSlot& s : ResourceModuleTable)
    if (s.module) FreeResourceModule(s.module);
  Detach();
  // The list is a process global; clearing it keeps the next test from using or freeing a dead
  // handle.
  if (UserPaperList) GlobalFree(UserPaperList);
  UserPaperList = nullptr;
  if (uiModule_) FreeLibrary(uiModule_);
  PlatLoaderResetHooks();
  plat::ResetSystemConfig();
}

void UiCoreTest::WriteFile(const std::u16string& winPath, const std::string& text) {
  std::string host = root_.Host(winPath);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  // Binary mode keeps the line endings exactly as the test wrote them.
  std::ofstream(host, std::ios::binary) << text;
  // A file rewritten within one clock tick must still be read afresh.
  plat::FlushIniCache();
}

// Changes a copy of the current configuration, so settings other than the user locale survive.
void UiCoreTest::UseLocale(LCID user) {
  plat::SystemConfig config = plat::GetSystemConfig();
  config.userLcid = user;
  plat::SetSystemConfig(config);
}

// The library is loaded once and its handle reused if a test detaches and attaches again.
void UiCoreTest::Attach() {
  if (!uiModule_) uiModule_ = LoadLibraryW(DriverPath(u"VRDX_UI.DLL").c_str());
  ASSERT_NE(uiModule_, nullptr);
  EXPECT_TRUE(DllMain(uiModule_, DLL_PROCESS_ATTACH, nullptr));
  attached_ = true;
}

// Does nothing when not attached, so TearDown can call it after a test has already detached.
void UiCoreTest::Detach() {
  if (!attached_) return;
  EXPECT_TRUE(DllMain(uiModule_, DLL_PROCESS_DETACH, nullptr));
  attached_ = false;
}

void UiCoreTest::SetRegistryDword(LPCWSTR subKey, LPCWSTR name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

void UiCoreTest::SetRegistryText(LPCWSTR subKey, LPCWSTR name, const std::u16string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes with the terminating null: a two-character value is stored as 6 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 DWORD((value.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

}  // namespace uitest
