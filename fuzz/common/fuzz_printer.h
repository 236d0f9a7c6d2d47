// A printer of the fuzz root whose driver is named after the fuzz model and
// lists the given dependent files of the driver folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_root.h"
#include "platform/windows.h"

namespace fuzz {

// The same folder twice: here as the platform path, below relative to the root, as HostPath takes
// it.
inline constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
inline const char kDriverHostFolder[] = "C/Windows/System32/spool/drivers/x64/3/";

inline HANDLE AddFuzzPrinter(const char16_t* driverName, const std::u16string& dependentFile) {
  // The structures below hold plain pointers into these local strings, which must therefore stay
  // alive and unchanged until both calls have returned.
  std::u16string name = driverName, env = PLAT_PRINT_ENVIRONMENT, driver = u"VRDX_UM.DLL", config = u"VRDX_UI.DLL";
  std::u16string dataFile = u"VRDX.DAT", type = u"RAW", deps = dependentFile;
  // The dependent files form a multi-string: a NUL ends each name and an empty name ends the list.
  deps.push_back(0);
  deps.push_back(0);
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = name.data();
  di.pEnvironment = env.data();
  di.pDriverPath = driver.data();
  di.pDataFile = dataFile.data();
  di.pConfigFile = config.data();
  di.pDependentFiles = deps.data();
  di.pDefaultDataType = type.data();
  // The driver has to be registered before AddPrinterW, since the printer refers to it by the same
  // name. A failure ends the process.
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) {
    std::fprintf(stderr, "AddPrinterDriverW failed: %u\n", unsigned(GetLastError()));
    std::abort();
  }
  std::u16string printer = u"Fuzz Printer", port = u"USB001", processor = u"winprint";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = printer.data();
  pi.pPortName = port.data();
  pi.pDriverName = name.data();
  pi.pPrintProcessor = processor.data();
  pi.pDatatype = type.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) {
    std::fprintf(stderr, "AddPrinterW failed: %u\n", unsigned(GetLastError()));
    std::abort();
  }
  // The open handle passes to the caller, who closes it.
  return h;
}

}  // namespace fuzz
