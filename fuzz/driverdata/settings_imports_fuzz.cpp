// The user data file (InitDataFile3) is outside input: its user papers and
// watermarks are imported into the settings file, which starts empty for
// each input.
#include <cstdint>
#include <filesystem>

#include "driver_root.h"
#include "driverdata/settings_imports.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpDriverRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteSystemFile("FZUSER.INI", std::string(reinterpret_cast<const char*>(data), size));
  std::error_code ec;
  std::filesystem::remove(fuzz::HostPath(fuzz::kSettingsHostFile), ec);
  ImportUserDefPapers();
  const std::u16string path = fuzz::SystemPath(u"FZUSER.INI");
  ImportWatermarkList(path.c_str(), 0);
  ImportWatermarkList(path.c_str(), 3);
  ImportWatermarkList(path.c_str(), 1000);
  return 0;
}
