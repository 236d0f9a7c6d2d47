#include "platform_testing/root.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/internal/host.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/loader_hooks.h"

namespace fs = std::filesystem;

namespace plat_testing {

namespace {
std::atomic<int> g_counter{0};

// Configuration and test hooks belong to one machine.
void ResetPlatformHooks() {
  plat::ResetSystemConfig();
  plat::ResetMemoryHooks();
  PlatLoaderResetHooks();
  PlatRegistryResetHooks();
  PlatSpoolerResetHooks();
}
}

ScopedPlatformRoot::ScopedPlatformRoot() {
  if (const char* prev = std::getenv("PLATFORM_ROOT")) {
    previous_ = prev;
    hadPrevious_ = true;
  }
  fs::path base = fs::temp_directory_path() /
                  ("vrdx-root-" + std::to_string(::getpid()) + "-" + std::to_string(g_counter++));
  fs::remove_all(base);
  for (const char* dir : {"C/Windows/System32/spool/drivers/x64/3", "C/ProgramData", "C/Users/Default/AppData/Local",
                          "C/Users/Default/AppData/Roaming", "C/Windows/Temp"})
    fs::create_directories(base / dir);
  path_ = base.string();
  setenv("PLATFORM_ROOT", path_.c_str(), 1);
  ResetPlatformHooks();
}

ScopedPlatformRoot::~ScopedPlatformRoot() {
  ResetPlatformHooks();
  std::error_code ec;
  fs::remove_all(path_, ec);
  if (hadPrevious_)
    setenv("PLATFORM_ROOT", previous_.c_str(), 1);
  else
    unsetenv("PLATFORM_ROOT");
}

std::string ScopedPlatformRoot::Host(const std::u16string& winPath) const {
  std::string host;
  plat::MapPath(winPath, host);
  return host;
}

std::string SourceDir() { return VRDX_SOURCE_DIR; }
std::string BinaryDir() { return VRDX_BINARY_DIR; }

}  // namespace plat_testing
