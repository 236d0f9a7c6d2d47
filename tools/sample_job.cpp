// Sample job: sets up a simulated machine with the driver installed, reads
// the model's data as the printer interface does and prints what is there.
// Pages print through the language monitor onto a port of the port monitor
// stand-in with a simulated printer behind it; the job reader reads what
// the printer received.
// Uses PLATFORM_ROOT when set, else a fresh folder under the temporary
// directory; either way the root is kept for inspection and named at the end.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driverdata/capability_file.h"
#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "jobreader/job_reader.h"
#include "monitor/os_version.h"
#include "monitor/shared_block.h"
#include "monitor/status_tables.h"
#include "page_player/page_player.h"
#include "platform/internal/host.h"
#include "platform/windows.h"
#include "platform_testing/install.h"
#include "portmon/portmon.h"
#include "print_setup/print_setup.h"
#include "simprinter/sim_printer.h"

namespace fs = std::filesystem;

namespace {

// The model the driver data file knows; the driver carries its name, as an
// installation from the driver's own setup information does.
constexpr const char16_t* kModelName = u"Kalto-C Color 1";
constexpr const char16_t* kPrinterName = u"Kalto-C Color 1";
constexpr const char16_t* kPortName = u"USB001";
constexpr const char16_t* kPortMonitor = u"Sim Port";
constexpr const char16_t* kLanguageMonitor = u"Kalto-C Language Monitor";
constexpr const char* kDeviceId = "MFG:Corvane;CMD:PJL,KALTOC;MDL:Kalto-C Color 1;";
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

// The printer status the monitor publishes in the port's shared block.
struct PublishedStatus {
  DWORD mainCode = 0, subCode = 0, online = 0, jobActive = 0;
  double at = 0;  // seconds since the watch began
  bool Same(const PublishedStatus& o) const {
    return mainCode == o.mainCode && subCode == o.subCode && online == o.online && jobActive == o.jobActive;
  }
};

// Plain words for queue status bits; a bit without words by its value.
std::string BitWords(DWORD bits) {
  static const struct {
    DWORD bit;
    const char* words;
  } kBits[] = {{PRINTER_STATUS_PRINTING, "printing"},
               {PRINTER_STATUS_PROCESSING, "processing"},
               {PRINTER_STATUS_WARMING_UP, "warming up"},
               {PRINTER_STATUS_POWER_SAVE, "power save"},
               {PRINTER_STATUS_OFFLINE, "offline"},
               {PRINTER_STATUS_PAPER_JAM, "paper jam"},
               {PRINTER_STATUS_PAPER_OUT, "paper out"},
               {PRINTER_STATUS_PAPER_PROBLEM, "paper problem"},
               {PRINTER_STATUS_DOOR_OPEN, "door open"},
               {PRINTER_STATUS_TONER_LOW, "toner low"},
               {PRINTER_STATUS_NO_TONER, "no toner"},
               {PRINTER_STATUS_OUT_OF_MEMORY, "out of memory"},
               {PRINTER_STATUS_USER_INTERVENTION, "needs attention"},
               {PRINTER_STATUS_NOT_AVAILABLE, "not available"},
               {PRINTER_STATUS_ERROR, "error"}};
  std::string words;
  for (DWORD bit = 1; bit; bit <<= 1) {
    if (!(bits & bit)) continue;
    std::ostringstream w;
    w << "0x" << std::hex << bit;
    for (const auto& b : kBits)
      if (b.bit == bit) w.str(b.words);
    words += (words.empty() ? "" : ", ") + w.str();
  }
  return words;
}

// Plain words for a status: the monitor's own codes by name, the printer's
// by the queue bits the monitor's tables give them.
std::string StatusWords(DWORD mainCode, DWORD subCode, DWORD online) {
  switch (mainCode) {
    case 0:
    case STATUS_CODE_NO_STATUS_YET:
      return "no status yet";
    case STATUS_CODE_REQUEST_UNSENT:
      return "status request not sent";
    case STATUS_CODE_NO_ANSWER:
      return "no answer";
  }
  StatusCodeEntry entry{};
  ClassifyStatusCode(SelectEffectiveStatusCode(mainCode, subCode, online), online, &entry);
  std::string words = BitWords(entry.dwStatusBits);
  if (words.empty()) words = online ? "ready" : "offline";
  if (IsErrorLevel(entry.dwLevel)) words += " (error)";
  return words;
}

std::string Describe(const PublishedStatus& s) {
  std::string text = StatusWords(s.mainCode, s.subCode, s.online) + " (" + std::to_string(s.mainCode);
  if (s.subCode) text += "/" + std::to_string(s.subCode);
  text += s.online ? ", online" : ", not online";
  std::ostringstream at;
  at.precision(2);
  at << std::fixed << s.at;
  return "at " + at.str() + " s: " + text + (s.jobActive ? ", job active)" : ")");
}

// Watches the port's shared block from its own thread while a page prints
// and keeps each status it saw, in order. The block appears when the
// monitor opens the port.
class StatusWatch {
 public:
  explicit StatusWatch(const char* port) {
    OSVERSIONINFOA version{};
    ReadOsVersion(&version);
    if (!BuildSharedBlockName(&version, port, name_, sizeof name_)) name_[0] = 0;
    thread_ = std::thread([this] { Run(); });
  }
  ~StatusWatch() { Stop(); }
  std::vector<PublishedStatus> Stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return seen_;
  }

 private:
  static constexpr size_t kMaxSeen = 32;
  void Run() {
    while (!stop_) {
      Sample();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Sample();
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
  }
  void Sample() {
    if (!view_ && name_[0]) {
      mapping_ = OpenFileMappingA(FILE_MAP_READ, FALSE, name_);
      if (mapping_)
        view_ = static_cast<const BYTE*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, SHARED_BLOCK_SIZE));
    }
    if (!view_) return;
    PublishedStatus now{Word(offsetof(SharedStatusBlock, dwMainCode)),
                        Word(offsetof(SharedStatusBlock, dwSubCode)),
                        Word(offsetof(SharedStatusBlock, dwOnline)),
                        Word(offsetof(SharedStatusBlock, dwJobActive)) & 1u, Seconds(start_)};
    if ((seen_.empty() || !seen_.back().Same(now)) && seen_.size() < kMaxSeen) seen_.push_back(now);
  }
  DWORD Word(size_t offset) const {
    DWORD w;
    std::memcpy(&w, view_ + offset, sizeof w);
    return w;
  }

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  CHAR name_[SHARED_BLOCK_NAME_BYTES] = {};
  HANDLE mapping_ = nullptr;
  const BYTE* view_ = nullptr;
  std::vector<PublishedStatus> seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The queue status words the monitor set on the printer from entry `from` on.
std::vector<DWORD> QueueStatusSince(DWORD from) {
  std::vector<DWORD> log(PlatSpoolerStatusLog(kPrinterName, nullptr, 0));
  log.resize(PlatSpoolerStatusLog(kPrinterName, log.data(), DWORD(log.size())));
  return from < log.size() ? std::vector<DWORD>(log.begin() + from, log.end()) : std::vector<DWORD>{};
}

// A queue status word in words and as set (0: the queue shows no printer
// status, the printer is ready).
std::string QueueWords(DWORD status) {
  std::ostringstream word;
  word << (status ? BitWords(status) : "ready") << " (0x" << std::hex << status << ")";
  return word.str();
}

// Prints one page as a job of its own through the monitor and reads back
// what the printer received; the driver's spool file (kept) must hold the
// same bytes. Shows the status the monitor published meanwhile.
bool PrintOnePage(const std::string& page, DriverDevmode* dm, simprinter::Printer* device, DWORD* nextJob,
                  std::vector<uint8_t>* received, std::string* error) {
  const std::string stem = fs::path(page).stem().string();
  std::cout << "Printing " << page << " through the language monitor ..." << std::flush;
  const size_t before = device->Documents().size();
  const DWORD queueFrom = PlatSpoolerStatusLog(kPrinterName, nullptr, 0);
  auto start = std::chrono::steady_clock::now();
  StatusWatch watch(plat::ToUtf8(kPortName).c_str());
  std::u16string doc(stem.begin(), stem.end());
  const bool printed = page_player::PrintPages(kPrinterName, {page}, doc, error, &dm->dm);
  const std::vector<PublishedStatus> seen = watch.Stop();
  if (!printed) return false;
  std::cout << " printed in " << Seconds(start) << " s\n";
  std::cout << "  printer status the monitor published while printing:\n";
  for (const PublishedStatus& st : seen) std::cout << "    " << Describe(st) << "\n";
  if (seen.empty()) std::cout << "    (none)\n";
  std::cout << "  queue status the monitor set:";
  const std::vector<DWORD> queue = QueueStatusSince(queueFrom);
  for (size_t i = 0; i < queue.size(); ++i) std::cout << (i ? " -> " : " ") << QueueWords(queue[i]);
  std::cout << (queue.empty() ? " (unchanged)\n" : "\n");

  std::vector<std::vector<uint8_t>> documents = device->Documents();
  if (documents.size() != before + 1) {
    *error = "the printer received " + std::to_string(documents.size() - before) + " documents, not one";
    return false;
  }
  *received = std::move(documents.back());
  std::string spool;
  std::vector<uint8_t> written;
  if (!LastJobFile(nextJob, &spool) || !jobreader::ReadFileBytes(spool, written, *error)) {
    if (error->empty()) *error = "the spooled job is not there";
    return false;
  }
  if (written != *received) {
    *error = "the printer received " + std::to_string(received->size()) + " bytes, not the driver's " +
             std::to_string(written.size());
    return false;
  }
  std::cout << "  the printer received the driver's job exactly (" << received->size() << " bytes)\n";
  return true;
}

// Prints each page as a job of its own, reads what the printer received and
// writes its planes and a colour preview beside outDir/<page>.
bool PrintSamplePages(const std::u16string& driverFolder, const std::vector<std::string>& pages,
                      const std::string& outDir, simprinter::Printer* device) {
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
    std::string error;
    std::vector<uint8_t> bytes;
    jobreader::Job job;
    if (!PrintOnePage(pages[i], &dm, device, &nextJob, &bytes, &error)) {
      std::cerr << "\nsample_job: " << pages[i] << ": " << error << "\n";
      ok = false;
      break;
    }
    std::cout << "  reading the printer's capture ..." << std::flush;
    ok = jobreader::ReadJob(bytes.data(), bytes.size(), job, error) && jobreader::DecodePlanes(job, error);
    if (!ok) {
      std::cerr << "\nsample_job: the job of " << pages[i] << " cannot be read back: " << error << "\n";
      break;
    }
    std::cout << " writing pictures ..." << std::flush;
    const std::string prefix = outDir + "/" + fs::path(pages[i]).stem().string();
    std::ofstream(prefix + ".job", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::vector<std::string> written;
    ok = jobreader::WritePictures(job, prefix, 4, written, error);
    if (!ok) {
      std::cerr << "\nsample_job: " << error << "\n";
      break;
    }
    std::cout << " done\n" << jobreader::Summarize(job);
    for (const std::string& w : written) std::cout << "  picture: " << w << "\n";
    std::cout << "  job: " << prefix << ".job (as the printer received it)\n";
  }
  print_setup::UnhostDriverData();
  DeleteCriticalSection(&lock);
  FreeLibrary(ui);
  return ok;
}

// The port: served by the port monitor stand-in with the simulated printer
// behind it, the language monitor of the driver on top. The printer made
// here answers the monitor's first device ID query.
simprinter::Printer* AddMonitoredPort(HMODULE* portMonitor, std::string* error) {
  const std::string bin = OwnFolder();
  if (!print_setup::InstallMonitor(kPortMonitor, bin, "SIMPMON.DLL", error) ||
      !print_setup::InstallMonitor(kLanguageMonitor, bin, "PGMON075.DLL", error))
    return nullptr;
  if (!PlatSpoolerAddPort(kPortName, kPortMonitor)) {
    *error =
        "the port " + plat::ToUtf8(kPortName) + " cannot be added (" + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  *portMonitor = LoadLibraryW(u"SIMPMON.DLL");
  auto printerOf = *portMonitor
                       ? reinterpret_cast<PFN_PortMonPrinter>(GetProcAddress(*portMonitor, "PortMonPrinter"))
                       : nullptr;
  simprinter::Printer* device = printerOf ? printerOf(kPortName) : nullptr;
  if (!device) {
    *error = "the simulated printer behind " + plat::ToUtf8(kPortName) + " is not there";
    return nullptr;
  }
  device->SetDeviceId(kDeviceId);
  if (!print_setup::KeepPrintedJobs(kPrinterName)) {
    *error = "the printer does not keep its jobs";
    return nullptr;
  }
  return device;
}

// An English installation: the installer points the driver's string and
// dialog module patterns at the English modules.
bool ChooseEnglishModules(const std::u16string& driverFolder) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\QXMLLG\\0.0", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = true;
  for (const char16_t* module : {u"VRDXS%s.DLL", u"VRDXR%s.DLL"}) {
    std::u16string pattern = driverFolder + u"\\" + module;
    std::u16string english = pattern;
    english.replace(english.find(u"%s"), 2, u"ENU");
    ok = ok && RegSetValueExW(key, pattern.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(english.c_str()),
                              DWORD((english.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return ok;
}

constexpr const char* kUsage = "usage: sample_job [--out DIR] [PAGE.json...]";

// The command line: the output folder and the page files, each of which
// must be there. False with a message (empty for --help).
bool ParseArguments(int argc, char** argv, std::string* outDir, std::vector<std::string>* pages,
                    std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      error->clear();
      return false;
    } else if (arg == "--out") {
      if (i + 1 >= argc) {
        *error = "--out needs a folder";
        return false;
      }
      *outDir = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (!fs::is_regular_file(arg)) {
      *error = arg + ": no such page file";
      return false;
    } else {
      pages->push_back(arg);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir = "out";
  std::vector<std::string> pages;
  {
    std::string error;
    if (!ParseArguments(argc, argv, &outDir, &pages, &error)) {
      if (error.empty()) {
        std::cout << kUsage << "\n";
        return 0;
      }
      std::cerr << "sample_job: " << error << "\n" << kUsage << "\n";
      return 2;
    }
  }
  std::string root;
  if (!MakeRoot(root)) {
    std::cerr << "sample_job: cannot make the platform root\n";
    return 1;
  }
  std::cout << "Platform root: " << root << "\n";

  plat_testing::DriverInstallOptions options;
  options.driverName = kModelName;
  options.monitorName = kLanguageMonitor;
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

  if (!ChooseEnglishModules(installed.driverFolder)) std::cout << "  (the English modules could not be chosen)\n";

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
  HMODULE portMonitor = nullptr;
  simprinter::Printer* device = ok ? AddMonitoredPort(&portMonitor, &error) : nullptr;
  if (ok && !device) {
    std::cerr << "sample_job: " << error << "\n";
    ok = false;
  }
  if (device)
    std::cout << "Port: " << plat::ToUtf8(kPortName) << " through " << plat::ToUtf8(kLanguageMonitor)
              << " and " << plat::ToUtf8(kPortMonitor) << " to a simulated printer (" << kDeviceId << ")\n";
  if (ok && !pages.empty()) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    ok = PrintSamplePages(installed.driverFolder, pages, outDir, device);
  }
  PlatSpoolerShutdownMonitors();
  if (portMonitor) FreeLibrary(portMonitor);
  std::cout << "Output: the platform root " << root << "\n";
  return ok ? 0 : 1;
}
