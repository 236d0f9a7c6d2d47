// Sample job: sets up a simulated machine with the driver installed, reads
// the model's data as the printer interface does and prints what is there.
// Uses PLATFORM_ROOT when set, else a fresh folder under the temporary
// directory; either way the root is kept for inspection and named at the end.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "driverdata/capability_file.h"
#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "jobreader/job_reader.h"
#include "page_player/page_player.h"
#include "platform/internal/host.h"
#include "platform/windows.h"
#include "platform_testing/install.h"
#include "print_setup/print_setup.h"

namespace fs = std::filesystem;

namespace {

// The model the driver data file knows; the driver carries its name, as an
// installation from the driver's own setup information does.
constexpr const char16_t* kModelName = u"Kalto-C Color 1";
constexpr const char16_t* kPrinterName = u"Kalto-C Color 1";
constexpr const char16_t* kPortName = u"USB001";
constexpr const char16_t* kSettingsFile = u"C:\\ProgramData\\Corvane\\Drv\\VRDX\\VRDX.INI";

// The driver's own files: the driver data file, the data files it names,
// the model's data files and the capability file.
const char* const kDriverFiles[] = {"VRDX.DAT",   "VRDXPAPR.INI", "VRDXUSER.INI",
                                    "KC1DEF.INI", "KC1CUS.INI",   VRDX_SAMPLE_FILES "/zbkc.cap"};

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

std::string N(const WCHAR* s) {
  return s ? plat::ToUtf8(s) : std::string("(none)");
}

bool MakeRoot(std::string& root) {
  if (const char* env = std::getenv("PLATFORM_ROOT"); env && *env) {
    root = env;
  } else {
    std::string tmpl = (fs::temp_directory_path() / "vrdx-sample-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return false;
    root = tmpl;
    ::setenv("PLATFORM_ROOT", root.c_str(), 1);
  }
  std::error_code ec;
  for (const char* dir :
       {"C/Windows/System32/spool/drivers/x64/3", "C/ProgramData", "C/Users/User/AppData/Local",
        "C/Users/User/AppData/Roaming", "C/Windows/Temp", "C/ProgramData/Corvane/Drv/VRDX"})
    fs::create_directories(fs::path(root) / dir, ec);
  return !ec;
}

// The folder this program lies in: the build's bin folder with the DLLs.
std::string OwnFolder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? plat_testing::BuiltBinDir() : self.parent_path().string();
}

bool PrintDriver(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buf.data(), needed, &needed)) return false;
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
  std::cout << "Driver:\n"
            << "  name:          " << N(d->pName) << "\n"
            << "  environment:   " << N(d->pEnvironment) << "\n"
            << "  driver:        " << N(d->pDriverPath) << "\n"
            << "  configuration: " << N(d->pConfigFile) << "\n"
            << "  data file:     " << N(d->pDataFile) << "\n"
            << "  help file:     " << N(d->pHelpFile) << "\n"
            << "  data type:     " << N(d->pDefaultDataType) << "\n"
            << "  dependent files:\n";
  for (const WCHAR* f = d->pDependentFiles; f && *f; f += std::u16string(f).size() + 1)
    std::cout << "    " << N(f) << "\n";
  return true;
}

bool PrintPrinter(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(printer, 2, buf.data(), needed, &needed)) return false;
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  std::cout << "Printer:\n"
            << "  name:   " << N(p->pPrinterName) << "\n"
            << "  driver: " << N(p->pDriverName) << "\n"
            << "  port:   " << N(p->pPortName) << "\n";
  return true;
}

// Reads the model through the driver data library, hosted by the installed
// printer interface DLL (its folder holds the driver data file).
bool PrintModel(HANDLE printer, const std::u16string& driverFolder) {
  std::u16string uiPath = driverFolder + u"\\VRDX_UI.DLL";
  HMODULE ui = LoadLibraryW(uiPath.c_str());
  if (!ui) {
    std::cerr << "sample_job: cannot load " << plat::ToUtf8(uiPath) << " (" << GetLastError() << ")\n";
    return false;
  }
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  print_setup::HostDriverData(ui, &lock, kSettingsFile);
  const bool ok = print_setup::LoadModel(kModelName, FALSE);
  const ModelCapabilityRecord* cap = ok ? GetModelCapabilities(kModelName) : nullptr;
  if (cap) {
    WCHAR tab[64] = {};
    ReadCapabilityText(printer, kModelName, u"TabLinkName", tab, 64);
    std::cout << "Model data:\n"
              << "  model:          " << N(cap->szModelName) << "\n"
              << "  papers:         " << cap->nPapers << " (default row " << cap->PaperOrder << ")\n"
              << "  sources:        " << cap->nSources << "\n"
              << "  paper types:    " << cap->nPaperTypes << "\n"
              << "  pages a minute: " << cap->wPPM << "\n"
              << "  support tab:    " << N(tab) << " (capability file)\n";
  } else {
    std::cerr << "sample_job: the model data of " << plat::ToUtf8(kModelName) << " could not be read\n";
  }
  print_setup::UnhostDriverData();
  DeleteCriticalSection(&lock);
  FreeLibrary(ui);
  return cap != nullptr;
}

// The newest job of the printer: its spool file on the host.
bool LastJobFile(DWORD* nextJob, std::string* path) {
  DWORD id = 0;
  std::u16string file;
  return print_setup::NewestJob(kPrinterName, nextJob, &id, &file) && plat::MapPath(file, *path);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Prints each page as a job of its own, reads the job back and writes its
// planes and a colour preview beside outDir/<page>.
bool PrintSamplePages(const std::u16string& driverFolder, const std::vector<std::string>& pages,
                      const std::string& outDir) {
  HMODULE ui = LoadLibraryW((driverFolder + u"\\VRDX_UI.DLL").c_str());
  if (!ui) return false;
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  print_setup::HostDriverData(ui, &lock);
  // The sample pages are A4.
  DriverDevmode dm{};
  bool ok = print_setup::LoadModel(kModelName, FALSE) &&
            print_setup::BandingDevmode(kModelName, kPrinterName, &dm, DMPAPER_A4);
  DWORD nextJob = 1;
  if (!ok) std::cerr << "sample_job: no default DEVMODE for " << plat::ToUtf8(kModelName) << "\n";
  for (size_t i = 0; ok && i < pages.size(); ++i) {
    const std::string stem = fs::path(pages[i]).stem().string();
    std::cout << "Printing " << pages[i] << " ..." << std::flush;
    auto start = std::chrono::steady_clock::now();
    std::string error;
    std::u16string doc(stem.begin(), stem.end());
    if (!page_player::PrintPages(kPrinterName, {pages[i]}, doc, &error, &dm.dm)) {
      std::cerr << "\nsample_job: " << error << "\n";
      ok = false;
      break;
    }
    const double printed = Seconds(start);
    std::string spool;
    std::vector<uint8_t> bytes;
    jobreader::Job job;
    ok = LastJobFile(&nextJob, &spool) && jobreader::ReadFileBytes(spool, bytes, error) &&
         jobreader::ReadJob(bytes.data(), bytes.size(), job, error) && jobreader::DecodePlanes(job, error);
    if (!ok) {
      std::cerr << "\nsample_job: the job of " << pages[i] << " cannot be read back: " << error << "\n";
      break;
    }
    std::cout << " printed in " << printed << " s; writing pictures ..." << std::flush;
    const std::string prefix = outDir + "/" + stem;
    std::error_code ec;
    fs::copy_file(spool, prefix + ".job", fs::copy_options::overwrite_existing, ec);
    std::vector<std::string> written;
    ok = jobreader::WritePictures(job, prefix, 4, written, error);
    if (!ok) {
      std::cerr << "\nsample_job: " << error << "\n";
      break;
    }
    std::cout << " done\n" << jobreader::Summarize(job);
    for (const std::string& w : written) std::cout << "  picture: " << w << "\n";
    std::cout << "  job: " << prefix << ".job\n";
  }
  print_setup::UnhostDriverData();
  DeleteCriticalSection(&lock);
  FreeLibrary(ui);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir = "out";
  std::vector<std::string> pages;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      outDir = argv[++i];
    else
      pages.push_back(argv[i]);
  }
  std::string root;
  if (!MakeRoot(root)) {
    std::cerr << "sample_job: cannot make the platform root\n";
    return 1;
  }
  std::cout << "Platform root: " << root << "\n";

  plat_testing::DriverInstallOptions options;
  options.driverName = kModelName;
  options.binDir = OwnFolder();
  options.binFiles = SplitList(VRDX_SAMPLE_MODULES);
  options.testdataFiles.assign(std::begin(kDriverFiles), std::end(kDriverFiles));
  plat_testing::DriverInstallResult installed;
  std::string error;
  if (!plat_testing::InstallDriver(options, &installed, &error)) {
    std::cerr << "sample_job: " << error << "\n";
    return 1;
  }
  std::cout << "Installed into " << plat::ToUtf8(installed.driverFolder) << ":\n";
  std::string hostFolder;
  plat::MapPath(installed.driverFolder, hostFolder);
  for (const std::u16string& f : installed.files) {
    std::error_code ec;
    auto size = fs::file_size(fs::path(hostFolder) / plat::ToUtf8(f), ec);
    std::cout << "  " << plat::ToUtf8(f) << " (" << (ec ? 0 : size) << " bytes)\n";
  }

  for (const char16_t* deliverable :
       {u"VRDX_UI.DLL", u"VRDX_UM.DLL", u"VRDXCMSC.DLL", u"VRDXCMDT.DLL", u"PGMON075.DLL", u"VRDXLDCS.DLL"}) {
    bool present = false;
    for (const std::u16string& f : installed.files) present = present || plat::EqualsNoCase(f, deliverable);
    if (!present) std::cout << "  (" << plat::ToUtf8(deliverable) << " is not built yet)\n";
  }

  std::u16string name = kPrinterName;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) {
    if (!plat_testing::AddPrinter(kPrinterName, options.driverName, kPortName, &error)) {
      std::cerr << "sample_job: " << error << "\n";
      return 1;
    }
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
      std::cerr << "sample_job: the new printer does not open (" << GetLastError() << ")\n";
      return 1;
    }
  }
  bool ok = PrintDriver(printer) && PrintPrinter(printer);
  if (!ok) std::cerr << "sample_job: reading the printer failed (" << GetLastError() << ")\n";
  ok = ok && PrintModel(printer, installed.driverFolder);
  ClosePrinter(printer);
  if (ok && !pages.empty()) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    ok = PrintSamplePages(installed.driverFolder, pages, outDir);
  }
  std::cout << "Output: the platform root " << root << "\n";
  return ok ? 0 : 1;
}
