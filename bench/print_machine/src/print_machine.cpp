/*
 * Runs a script for reference times, installs a driver and printer into an emptied folder tree,
 * and prints a page once per benchmark iteration. SetUpPrinter must succeed before PrintPageTimed,
 * which relies on the installed printer and on the DEVMODE filled in there. The reference times go
 * back to the caller, who passes one in as anchorSeconds to get the ratio.
 */
#include "print_machine/print_machine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "page_player/page_player.h"
#include "platform/windows.h"
#include "platform_testing/install.h"
#include "print_setup/print_setup.h"

namespace fs = std::filesystem;

namespace print_machine {

bool RunGhostscriptAnchor(const std::string& dir, std::map<std::string, double>* seconds) {
  std::string cmd = std::string("sh '") + VRDX_BENCH_PAGES + "/anchor_gs.sh' '" + dir + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char name[64];
  double s = 0;
  while (std::fscanf(p, "%63s %lf", name, &s) == 2) (*seconds)[name] = s;
  // pclose comes first, so the process is waited for in either case. A script that succeeds but
  // prints no times also counts as failure.
  return pclose(p) == 0 && !seconds->empty();
}

bool SetUpPrinter(const char* tool, const std::string& rootName, const char16_t* model,
                  DriverDevmode* devmode) {
  std::string root = (fs::temp_directory_path() / rootName).string();
  fs::remove_all(root);
  for (const char* dir : {"C/Windows/System32/spool/drivers/x64/3", "C/ProgramData/Corvane/Drv/VRDX",
                          "C/Users/User/AppData/Local", "C/Users/User/AppData/Roaming", "C/Windows/Temp"})
    fs::create_directories(fs::path(root) / dir);
  // Has to be set before the install calls, so that they work in the new tree.
  setenv("PLATFORM_ROOT", root.c_str(), 1);
  plat_testing::DriverInstallOptions options;
  options.driverName = model;
  plat_testing::DriverInstallResult installed;
  std::string error;
  if (!plat_testing::InstallDriver(options, &installed, &error) ||
      !plat_testing::AddPrinter(model, model, u"USB001", &error)) {
    std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
    return false;
  }
  // Static because its address is handed on and must stay valid after this function returns.
  static CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  print_setup::HostDriverData(LoadLibraryW((installed.driverFolder + u"\\VRDX_UI.DLL").c_str()), &lock);
  return print_setup::LoadModel(model, TRUE) &&
         print_setup::BandingDevmode(model, model, devmode, DMPAPER_A4);
}

namespace {

void SetCompression(const char16_t* model, DWORD on) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = model;
  // If the printer cannot be opened, the stored setting stays as it was and no error is reported.
  if (!OpenPrinterW(name.data(), &h, &d)) return;
  SetPrinterDataW(h, const_cast<LPWSTR>(u"DrvComp"), REG_DWORD, reinterpret_cast<LPBYTE>(&on), sizeof on);
  ClosePrinter(h);
}

}  // namespace

void PrintPageTimed(benchmark::State& state, const char16_t* model, const std::string& path,
                    DriverDevmode* devmode, DWORD compress, double anchorSeconds) {
  SetCompression(model, compress);
  for (auto _ : state) {
    std::string error;
    if (!page_player::PrintPages(model, {path}, u"bench", &error, &devmode->dm)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  if (anchorSeconds > 0) {
    state.counters["gs_s"] = anchorSeconds;
    // The inverted rate is elapsed time / (anchorSeconds * iterations). Ten iterations in 5 s
    // against an anchor of 2 s give 5 / 20 = 0.25.
    state.counters["gs_ratio"] =
        benchmark::Counter(anchorSeconds * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}

}  // namespace print_machine
