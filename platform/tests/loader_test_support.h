// Shared by the loader and resource tests: putting test modules into the
// simulated machine.
#pragma once

#include <filesystem>
#include <string>

#include "platform_testing/root.h"

namespace plat_test {

inline std::string ModuleDir() {
  return PLAT_TEST_MODULE_DIR;
}

// Copies a built test module into a Windows folder of the root, optionally
// under another file name; returns the host path.
inline std::string PlaceModule(const plat_testing::ScopedPlatformRoot& root, const std::string& module,
                               const std::u16string& winFolder, const std::string& asName = {}) {
  std::string folder = root.Host(winFolder);
  std::filesystem::create_directories(folder);
  std::string target = folder + "/" + (asName.empty() ? module : asName);
  std::filesystem::copy_file(ModuleDir() + "/" + module, target,
                             std::filesystem::copy_options::overwrite_existing);
  return target;
}

}  // namespace plat_test
