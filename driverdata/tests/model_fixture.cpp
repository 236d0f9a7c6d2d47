/*
 * Gives a test a machine with the model files installed and a driver host registered, and clears
 * the shared tables afterwards. SetUp puts the files in place before UseVariant sets the host, and
 * a test may call UseVariant again to change the variant. The host file helpers go straight to the
 * stored bytes, past the profile functions, so a cache can be checked or altered as it lies on
 * disk. SetVersion and SetUserLocale change what later loads and lookups see.
 */
#include "model_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "driverdata/common_tables.h"
#include "platform/internal/kernel_hooks.h"

namespace ddtest {

namespace {
constexpr const char* kModelFiles[] = {"GOLDDEF.INI",  "GOLDCUS.INI",  "LTRDEF.INI", "LTRCUS.INI",
                                       "MONODEF.INI",  "MONOCUS.INI",  "A3FDEF.INI", "A3FCUS.INI",
                                       "FONTDEF.INI",  "FONTCUS.INI",  "TWIN.INI",   "TWIN.DEF",
                                       "TWINACUS.INI", "TWINBCUS.INI", "zbtest.cap", "CCMGOLD.INI"};
}

void ModelDataTest::SetUp() {
  DriverDataTest::SetUp();
  for (const char* f : kModelFiles) InstallTestData(root_, std::string("models/") + f, f);
  UseVariant(DriverVariantInterface);
}

void ModelDataTest::TearDown() {
  // The record, paper and gray tables are global and outlive the test object, so what is left in
  // them would reach the next test.
  FreeModelRecordTable();
  std::memset(&g_PaperTable, 0, sizeof(g_PaperTable));
  // The memset has also cleared the count, so it is put back after it.
  g_PaperTable.count = PAPER_TABLE_SIZE;
  std::memset(g_GrayTables, 0, sizeof(g_GrayTables));
  DriverDataTest::TearDown();
}

void ModelDataTest::UseVariant(DriverVariant variant) {
  // Registering is skipped once hostModule_ is set, which lets a test change the variant after
  // SetUp.
  if (!hostModule_) RegisterHost();
  host_.variant = variant;
  if (variant == DriverVariantRenderer) host_.services = InterfaceServices{};
  SetDriverDataHost(&host_);
}

std::string ModelDataTest::CacheHostPath(const std::u16string& baseName) const {
  return root_.Host(std::u16string(kSettingsFolder) + u"\\" + baseName + u".cah");
}

std::vector<unsigned char> ModelDataTest::ReadHostFile(const std::string& hostPath) const {
  // A file that can't be opened gives an empty vector and no error, so callers should check the
  // size before they index.
  std::ifstream in(hostPath, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ModelDataTest::WriteHostFile(const std::string& hostPath,
                                  const std::vector<unsigned char>& bytes) const {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void ModelDataTest::SetVersion(const std::u16string& file, int ver) {
  std::u16string value;
  for (char c : std::to_string(ver)) value += char16_t(c);
  WritePrivateProfileStringW(u"VERSION", u"Ver", value.c_str(), DriverPath(file).c_str());
}

void ModelDataTest::SetUserLocale(LCID lcid) {
  // The whole configuration is read, changed in one field and written back, so the other settings
  // stay as they were.
  plat::SystemConfig config = plat::GetSystemConfig();
  config.userLcid = lcid;
  plat::SetSystemConfig(config);
}

}  // namespace ddtest
