// DetectInstalledOptions: asks the printer which options are fitted through
// the option library of its port's road and records the answer.
#include <cstring>
#include <string>

#include "driverdata/devmode.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/spooler_info.h"
#include "ui_core/installed_options.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"

namespace {

typedef BOOL(WINAPI* PFN_IsValidPort)(LPCSTR);
typedef BOOL(WINAPI* PFN_GetLanvexCapability)(LPCSTR);
typedef int(WINAPI* PFN_ReadPrinterOptionFlag32)(LPCSTR, DWORD, DWORD, DWORD, DWORD);
typedef BOOL(WINAPI* PFN_GetDataFileName)(LPCSTR, LPSTR, DWORD);
typedef BOOL(WINAPI* PFN_ReadPrinterOptionUSB)(LPCSTR);

// The library's answer: its module (freed by the caller) and data file.
struct OptionAnswer {
  HMODULE hLibrary = nullptr;
  char dataFile[MAX_PATH] = {};
};

PRINTER_INFO_2A* ReadPrinterInfoA(HANDLE hPrinter) {
  DWORD needed = 0;
  GetPrinterA(hPrinter, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2A)) return nullptr;
  auto* info = static_cast<PRINTER_INFO_2A*>(LocalAlloc(LPTR, needed));
  if (!info) return nullptr;
  if (!GetPrinterA(hPrinter, 2, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
    LocalFree(info);
    return nullptr;
  }
  return info;
}

bool IsUsbPort(LPCSTR port) {
  if (!port) return false;
  for (int i = 0; i < 3; ++i) {
    char c = port[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != "USB"[i]) return false;
  }
  return true;
}

HMODULE LoadLibraryIn(LPCWSTR folder, LPCWSTR file) {
  std::u16string path(folder);
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  path += file;
  return IsolationAwareLoadLibraryW(path.c_str());
}

template <typename T>
T Bind(HMODULE h, const char* name) {
  return reinterpret_cast<T>(GetProcAddress(h, name));
}

// Network road: the library must serve the port, be able to ask, read the
// options and name its data file.
bool AskOverNetwork(LPCSTR printer, OptionAnswer* answer) {
  WCHAR system[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  answer->hLibrary = LoadLibraryIn(system, LANVEX_LIBRARY);
  if (!answer->hLibrary) return false;
  auto isValidPort = Bind<PFN_IsValidPort>(answer->hLibrary, "IsValidPort");
  auto capability = Bind<PFN_GetLanvexCapability>(answer->hLibrary, "GetLanvexCapability");
  auto read = Bind<PFN_ReadPrinterOptionFlag32>(answer->hLibrary, "ReadPrinterOptionFlag32");
  auto dataFileName = Bind<PFN_GetDataFileName>(answer->hLibrary, "GetDataFileName");
  if (!isValidPort || !capability || !read || !dataFileName) return false;
  if (!isValidPort(printer) || !capability(printer)) return false;
  if (read(printer, 0, 0, 0, LANVEX_READ_FLAGS_ALL) != 1) return false;
  if (!dataFileName(printer, answer->dataFile, MAX_PATH)) return false;
  answer->dataFile[MAX_PATH - 1] = '\0';
  return answer->dataFile[0] != '\0';
}

// USB road: the library beside this DLL answers in the user's application
// data folder.
bool AskOverUsb(LPCSTR printer, OptionAnswer* answer) {
  WCHAR folder[MAX_PATH] = {};
  if (!GetDriverFolderOf(hDriverModule, folder, MAX_PATH)) return false;
  answer->hLibrary = LoadLibraryIn(folder, USBEXT_LIBRARY);
  if (!answer->hLibrary) return false;
  auto read = Bind<PFN_ReadPrinterOptionUSB>(answer->hLibrary, "ReadPrinterOptionUSB");
  if (!read || !read(printer)) return false;
  char appData[MAX_PATH] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData) != S_OK) return false;
  size_t len = std::strlen(appData), tail = std::strlen(USBEXT_DATA_FILE);
  if (len + tail >= MAX_PATH) return false;
  std::memcpy(answer->dataFile, appData, len);
  std::memcpy(answer->dataFile + len, USBEXT_DATA_FILE, tail + 1);
  return true;
}

// The printer's wide name names the settings section: an 8-bit round trip
// would lose the characters the code page lacks.
void RecordAnswer(HANDLE hPrinter, LPCSTR printer, const OptionAnswer& answer) {
  DWORD mask = DWORD(GetPrivateProfileIntA(printer, "Installed", 0, answer.dataFile));
  InstalledOptions options = InstalledOptionsOfPrinter(hPrinter, mask);
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter));
  StoreInstalledOptions(hPrinter, info ? info->pPrinterName : nullptr, options);
  if (info) GlobalFree(info);
}

}  // namespace

void DetectInstalledOptions(HANDLE hPrinter, DriverDevmode* pdm) {
  (void)pdm;
  PRINTER_INFO_2A* info = ReadPrinterInfoA(hPrinter);
  if (!info) return;
  LPCSTR printer = info->pPrinterName ? info->pPrinterName : "";
  OptionAnswer answer;
  bool answered =
      IsUsbPort(info->pPortName) ? AskOverUsb(printer, &answer) : AskOverNetwork(printer, &answer);
  if (answered) RecordAnswer(hPrinter, printer, answer);
  if (answer.hLibrary) FreeLibrary(answer.hLibrary);
  LocalFree(info);
}
