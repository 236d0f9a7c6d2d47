/*
 * Maps the system folder to its place on the host, copies the DLL there and only then registers it
 * with the spooler, by its bare file name.
 */
#include "print_setup/monitor_install.h"

#include <cstring>
#include <filesystem>

#include "platform/internal/host.h"

namespace print_setup {

bool InstallMonitor(LPCWSTR name, const std::string& binDir, const char* dll, std::string* error) {
  namespace fs = std::filesystem;
  std::string system32;
  if (!plat::MapPath(u"C:\\Windows\\System32", system32)) {
    *error = "the system folder has no place on the host";
    return false;
  }
  std::error_code ec;
  fs::create_directories(system32, ec);
  // Skipped when the folder could not be made, so ec still holds that first error for the check
  // below.
  if (!ec)
    fs::copy_file(fs::path(binDir) / dll, fs::path(system32) / dll, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    *error = std::string("cannot copy ") + dll + ": " + ec.message();
    return false;
  }
  std::u16string n = name, d(dll, dll + std::strlen(dll));
  MONITOR_INFO_2W info{n.data(), nullptr, d.data()};
  if (!AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) {
    *error = std::string("cannot add the monitor ") + dll + " (" + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

}  // namespace print_setup
