/*
 * Gives a test its own simulated machine on disk. The constructor saves the old PLATFORM_ROOT,
 * creates a new folder with a basic Windows tree, points the variable at it and resets the
 * platform hooks; the destructor undoes this. The variable and the hooks belong to the whole
 * process, so nested roots must end in reverse order.
 */
#include "platform_testing/root.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/internal/gdi_ui_host.h"
#include "platform/internal/host.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/loader_hooks.h"

namespace fs = std::filesystem;

namespace plat_testing {

namespace {

// A new folder of this process's own, never one found lying there.
std::string MakeRootFolder() {
  std::string pattern = (fs::temp_directory_path() / "vrdx-root-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a platform root under " + pattern);
  return pattern;
}

// Configuration and test hooks belong to one machine.
void ResetPlatformHooks() {
  plat::ResetSystemConfig();
  plat::ResetMemoryHooks();
  plat::ResetCreationFaults();
  PlatLoaderResetHooks();
  PlatRegistryResetHooks();
  PlatSpoolerResetHooks();
  plat::gdi::SetPaletteDisplay(false);
}
}

ScopedPlatformRoot::ScopedPlatformRoot() {
  if (const char* prev = std::getenv("PLATFORM_ROOT")) {
    // The value is copied because the setenv below may invalidate the pointer from getenv.
    previous_ = prev;
    hadPrevious_ = true;
  }
  fs::path base = MakeRootFolder();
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
  // The error code form keeps a failed removal from throwing out of the destructor.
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
