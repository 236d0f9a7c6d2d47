// The print-time warning when the spool folder's disk or the memory is
// short of what the job's printing environment asks for, and the two
// measurements it shares with the environment dialog.
#include "driverdata/driver_data_file.h"
#include "ui_core/document_events.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/environment_dialog.h"

namespace {

using PfnGetDiskFreeSpaceEx = BOOL(WINAPI*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

constexpr int kMessageCch = 1024;
// This is a byte count: 260 bytes are 130 characters.
constexpr DWORD kSpoolFolderBytes = 260;

// Whole megabytes, rounded down: 5,767,168 bytes (5.5 MB) give 5. Larger results stop at the DWORD
// maximum instead of wrapping to a small number.
DWORD Megabytes(ULONGLONG bytes) {
  ULONGLONG mb = bytes >> 20;
  return mb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(mb);
}

// The spooler's default spool folder; empty when it cannot be read.
void ReadSpoolFolder(WCHAR* folder) {
  folder[0] = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return;
  // Registry strings may lack a terminator, so room for one is held back: at most 258 bytes are
  // read, which puts the zero at index 129 or lower. A longer value fails the query and leaves the
  // folder empty.
  DWORD type = 0, bytes = kSpoolFolderBytes - sizeof(WCHAR);
  LSTATUS status = RegQueryValueExW(key, u"DefaultSpoolDirectory", nullptr, &type,
                                    reinterpret_cast<LPBYTE>(folder), &bytes);
  RegCloseKey(key);
  if (status == ERROR_SUCCESS && type == REG_SZ)
    folder[bytes / sizeof(WCHAR)] = 0;
  else
    folder[0] = 0;
}

// lstrcpynW counts the terminator, so text that does not fit is cut at 1023 characters and the
// buffer stays terminated.
void AppendLine(WCHAR* text, HMODULE strings, UINT id) {
  WCHAR line[512] = {};
  LoadLocalizedString(strings, id, line, 512);
  int n = lstrlenW(text);
  lstrcpynW(text + n, line, kMessageCch - n);
  n = lstrlenW(text);
  lstrcpynW(text + n, u"\r\n", kMessageCch - n);
}

}  // namespace

// On failure *megabytes is left as it was, so callers must test the result first.
BOOL GetSpoolDiskFreeMegabytes(PropertySheetContext*, DWORD* megabytes) {
  HMODULE kernel = LoadLibraryW(u"kernel32.dll");
  auto getFree = kernel
                     ? reinterpret_cast<PfnGetDiskFreeSpaceEx>(GetProcAddress(kernel, "GetDiskFreeSpaceExW"))
                     : nullptr;
  Sleep(1);
  BOOL ok = FALSE;
  if (getFree) {
    WCHAR folder[kSpoolFolderBytes / sizeof(WCHAR) + 1] = {};
    ReadSpoolFolder(folder);
    ULARGE_INTEGER avail{}, total{}, free{};
    // A null folder makes the call measure the disk of the current directory. The value used is
    // the total free space, not the amount available to the calling user.
    ok = getFree(folder[0] ? folder : nullptr, &avail, &total, &free);
    Sleep(1);
    if (ok) *megabytes = Megabytes(free.QuadPart);
  } else {
    DWORD sectors = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    ok = GetDiskFreeSpaceW(nullptr, &sectors, &bytesPerSector, &freeClusters, &clusters);
    // The cast makes the product 64-bit: 8 sectors of 512 bytes times 2,000,000 clusters is
    // 8,192,000,000, beyond a DWORD, and gives 7812 MB.
    if (ok) *megabytes = Megabytes(ULONGLONG(sectors) * bytesPerSector * freeClusters);
  }
  if (kernel) FreeLibrary(kernel);
  return ok;
}

BOOL GetFreeMemoryMegabytes(DWORD* physical, DWORD* pageFile) {
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  *physical = Megabytes(status.dwAvailPhys);
  *pageFile = Megabytes(status.dwAvailPageFile);
  return TRUE;
}

// EnvDocContents chooses the pair of limits, in megabytes; for values other than 0 and 1 nothing
// is checked.
void CheckJobResources(const DriverDevmode* pdm) {
  WORD diskLimit = 0, memoryLimit = 0;
  if (pdm->EnvDocContents == 0) {
    diskLimit = static_cast<WORD>(pdm->UDFreeHdd_General32);
    memoryLimit = static_cast<WORD>(pdm->UDFreeMem_General32);
  } else if (pdm->EnvDocContents == 1) {
    diskLimit = static_cast<WORD>(pdm->UDFreeHdd_DTP32);
    memoryLimit = static_cast<WORD>(pdm->UDFreeMem_DTP32);
  } else {
    return;
  }
  HMODULE strings = LoadModelResourceModule(MODULE_STRING_RES_DLL, pdm->szModelName);
  DWORD disk = 0, physical = 0, pageFile = 0;
  // A measurement that fails counts as enough, so no warning rests on an unknown value. Memory is
  // physical plus page file: 100 + 300 MB against a limit of 512 is short. The sum is 64-bit
  // because both parts can be at the DWORD maximum.
  bool diskShort = GetSpoolDiskFreeMegabytes(nullptr, &disk) && disk < diskLimit;
  bool memoryShort =
      GetFreeMemoryMegabytes(&physical, &pageFile) && ULONGLONG(physical) + pageFile < memoryLimit;
  WCHAR text[kMessageCch] = {};
  if (diskShort) AppendLine(text, strings, 10201);
  if (memoryShort) AppendLine(text, strings, 10202);
  if (diskShort || memoryShort) {
    // Each warning already ends with a line break, so this one leaves a blank line before the
    // advice.
    lstrcpynW(text + lstrlenW(text), u"\r\n", kMessageCch - lstrlenW(text));
    WCHAR advice[512] = {};
    LoadLocalizedString(strings, 10204, advice, 512);
    lstrcpynW(text + lstrlenW(text), advice, kMessageCch - lstrlenW(text));
    MessageBoxW(nullptr, text, nullptr, MB_ICONINFORMATION);
  }
  if (strings) FreeResourceModule(strings);
}
