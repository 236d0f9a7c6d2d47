// Installing the driver into a platform root: copies the built DLLs and the
// driver files from testdata/ into the driver folder
// (C:\Windows\System32\spool\drivers\x64\3), registers the driver and adds
// printers. Used by tests and by the sample tool; it needs no test framework.
#pragma once

#include <string>
#include <vector>

namespace plat_testing {

struct DriverInstallOptions {
  std::u16string driverName = u"Kalto-C Color";
  // Where the built DLLs are; empty: <build>/bin. Every *.DLL found there is
  // copied.
  std::string binDir;
  // DLL file names to copy from binDir; empty: every *.DLL found there.
  std::vector<std::string> binFiles;
  // Where the fixtures are; empty: <source>/testdata.
  std::string testdataDir;
  // Files relative to testdataDir to copy; empty: every file in
  // testdata/driver/ (see testdata/README.md).
  std::vector<std::string> testdataFiles;
  std::u16string driverFile = u"VRDX_UM.DLL";
  std::u16string configFile = u"VRDX_UI.DLL";
  std::u16string dataFile = u"VRDX.DAT";
  std::u16string helpFile;  // a file name in the driver folder, or empty
  std::u16string monitorName;
  std::u16string defaultDataType = u"RAW";
};

struct DriverInstallResult {
  std::u16string driverFolder;        // C:\Windows\System32\spool\drivers\x64\3
  std::vector<std::u16string> files;  // file names now in the driver folder, sorted
  std::vector<std::u16string> dependentFiles;
};

// Needs PLATFORM_ROOT to be set. False with a message on failure.
bool InstallDriver(const DriverInstallOptions& options, DriverInstallResult* result, std::string* error);

// Adds a printer of an installed driver. False with a message on failure.
bool AddPrinter(const std::u16string& printerName, const std::u16string& driverName,
                const std::u16string& portName, std::string* error);

std::string BuiltBinDir();
std::string TestdataDir();
std::string Narrow(const std::u16string& s);

}  // namespace plat_testing
