/*
 * Sets up a printer driver inside the platform root, with host file copies followed by spooler
 * calls. InstallDriver maps the spool folder to a host path, gathers a list of source files,
 * copies them flat into that folder, and works out the dependent files from the sorted names
 * before it registers the driver. AddPrinter comes second, because the spooler has to know the
 * driver name by then; it also stores the outside modules' names as printer data. Both return
 * false on failure and put the reason in the optional error string.
 */
#include <algorithm>
#include <filesystem>

#include "platform/errors.h"
#include "platform/internal/host.h"
#include "platform/spooler.h"
#include "platform_testing/install.h"

#ifndef VRDX_SOURCE_DIR
#error "VRDX_SOURCE_DIR must be defined"
#endif

namespace fs = std::filesystem;

namespace plat_testing {

std::string BuiltBinDir() {
  return std::string(VRDX_BINARY_DIR) + "/bin";
}
std::string TestdataDir() {
  return std::string(VRDX_SOURCE_DIR) + "/testdata";
}
std::string Narrow(const std::u16string& s) {
  return plat::ToUtf8(s);
}

namespace {

// The length test must come first: the sizes are unsigned, so a name shorter than the suffix would
// wrap the subtraction. For "A.DAT" and ".DAT" the compare starts at 5 - 4 = 1.
bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && plat::EqualsNoCase8(s.substr(s.size() - suffix.size()), suffix);
}

// Returning false lets callers write "return Fail(...)" in one step. A null error pointer just
// drops the message.
bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

bool InstallDriver(const DriverInstallOptions& o, DriverInstallResult* result, std::string* error) {
  const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
  std::string hostFolder;
  if (!plat::MapPath(folder, hostFolder)) return Fail(error, "PLATFORM_ROOT is not set");
  std::error_code ec;
  fs::create_directories(hostFolder, ec);
  if (ec) return Fail(error, "cannot create " + hostFolder + ": " + ec.message());

  std::vector<fs::path> sources;
  std::string bin = o.binDir.empty() ? BuiltBinDir() : o.binDir;
  for (const std::string& f : o.binFiles) {
    fs::path p = fs::path(bin) / f;
    // The overload with ec reports a missing file as false instead of throwing. A module the
    // caller named must exist, and the check runs before the first copy.
    if (!fs::is_regular_file(p, ec)) return Fail(error, "missing module " + p.string());
    sources.push_back(p);
  }
  // The outside modules the rendering driver finds through printer data.
  for (const char* f : {"VRDXCMSU.DLL", "VRDXCSCU.DLL", "ZBKCSQMU.DLL"})
    if (!o.binFiles.empty() && fs::is_regular_file(fs::path(bin) / f, ec)) sources.push_back(fs::path(bin) / f);
  // The test of binFiles sits in the loop condition, so an explicit list skips this scan
  // altogether. A folder that cannot be read ends the loop without failing the install.
  for (fs::directory_iterator it(bin, ec), end; o.binFiles.empty() && !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && EndsWithNoCase(it->path().filename().string(), ".DLL"))
      sources.push_back(it->path());
  std::string data = o.testdataDir.empty() ? TestdataDir() : o.testdataDir;
  if (o.testdataFiles.empty()) {
    // The driver data file and the data files it names sit at the top of
    // testdata/, the model data files and capability files in models/.
    // VRDX.INI is the settings file, which lives in the data folder instead.
    for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (it->is_regular_file() && name != "VRDX.INI" &&
          (EndsWithNoCase(name, ".DAT") || EndsWithNoCase(name, ".INI")))
        sources.push_back(it->path());
    }
    ec.clear();
    for (fs::directory_iterator it(data + "/models", ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) sources.push_back(it->path());
    // A fixture folder without models/ counts as having no model files, so the scan's error is
    // dropped here.
    ec.clear();
  } else {
    for (const std::string& f : o.testdataFiles) {
      fs::path p = fs::path(data) / f;
      if (!fs::is_regular_file(p, ec)) return Fail(error, "missing fixture " + p.string());
      sources.push_back(p);
    }
  }
  // Results are built in a local and moved out at the end, so a failed install leaves the caller's
  // result untouched.
  DriverInstallResult r;
  r.driverFolder = folder;
  for (const fs::path& src : sources) {
    // Only the file name is kept, so models/X lands directly in the driver folder. Overwriting
    // lets an install be repeated in one root; of two sources with the same name, the later one
    // wins.
    fs::copy_file(src, fs::path(hostFolder) / src.filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) return Fail(error, "cannot copy " + src.string() + ": " + ec.message());
    r.files.push_back(plat::FromUtf8(src.filename().string()));
  }
  // unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(r.files.begin(), r.files.end());
  r.files.erase(std::unique(r.files.begin(), r.files.end()), r.files.end());

  // Every installed file other than the three named ones is a dependent file
  // (the capability files among them).
  std::u16string deps;
  // Names compare without case, so a file stored as "vrdx.dat" is still taken as the data file. A
  // copied help file does count as dependent.
  for (const std::u16string& f : r.files) {
    if (plat::EqualsNoCase(f, o.driverFile) || plat::EqualsNoCase(f, o.configFile) ||
        plat::EqualsNoCase(f, o.dataFile))
      continue;
    r.dependentFiles.push_back(f);
    deps += f;
    deps += u'\0';
  }
  // The list is a run of NUL-ended names closed by one more NUL, as in "A.DLL\0B.INI\0\0".
  deps += u'\0';
  // The spooler structure takes non-const pointers, so these are writable copies. They must stay
  // alive until AddPrinterDriverW returns.
  std::u16string name = o.driverName, env = PLAT_PRINT_ENVIRONMENT, driver = o.driverFile,
                 config = o.configFile, dataFile = o.dataFile, help = o.helpFile, monitor = o.monitorName,
                 datatype = o.defaultDataType;
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = name.data();
  info.pEnvironment = env.data();
  info.pDriverPath = driver.data();
  info.pDataFile = dataFile.data();
  info.pConfigFile = config.data();
  info.pHelpFile = help.empty() ? nullptr : help.data();
  info.pDependentFiles = deps.data();
  info.pMonitorName = monitor.empty() ? nullptr : monitor.data();
  info.pDefaultDataType = datatype.data();
  // The level, 3, tells the spooler which structure lies behind the byte pointer, so it must
  // change together with DRIVER_INFO_3W.
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)))
    return Fail(error, "AddPrinterDriverW failed: " + std::to_string(GetLastError()));
  if (result) *result = std::move(r);
  return true;
}

bool AddPrinter(const std::u16string& printerName, const std::u16string& driverName,
                const std::u16string& portName, std::string* error) {
  std::u16string name = printerName, driver = driverName, port = portName;
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  info.Priority = 1;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!h) return Fail(error, "AddPrinterW failed: " + std::to_string(GetLastError()));
  // The outside modules' file names, as the printer interface writes them.
  for (auto [value, file] : {std::pair{u"ColorModule3", u"VRDXCMSU.DLL"}, std::pair{u"SuperColor3", u"VRDXCSCU.DLL"},
                             std::pair{u"CompressModule3", u"ZBKCSQMU.DLL"}}) {
    // SetPrinterDataW wants non-const pointers, hence the copies. The size passed is in bytes and
    // includes the NUL: "VRDXCMSU.DLL" has 12 characters, so (12 + 1) * 2 = 26.
    std::u16string v = value, f = file;
    SetPrinterDataW(h, v.data(), REG_SZ, reinterpret_cast<LPBYTE>(f.data()), DWORD((f.size() + 1) * 2));
  }
  ClosePrinter(h);
  return true;
}

}  // namespace plat_testing
