/*
 * Fetches printer, driver and job records of varying length from the spooler, and answers
 * questions about versions. The three allocating functions pass their spooler call to one
 * template, which asks for the size, allocates and calls again. The caller owns the returned block
 * and frees it with GlobalFree, as the two path functions do after copying their string out.
 */
#include "driverdata/spooler_info.h"

#include "wstr.h"

namespace {

// Two-call protocol: size query, fixed block, second call.
template <typename Call>
LPVOID AllocQueried(Call call) {
  DWORD needed = 0;
  // The call without a buffer has to fail for lack of room; any other outcome leaves no size to
  // work with.
  if (call(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
  LPVOID block = GlobalAlloc(GPTR, needed);
  if (!block) return nullptr;
  // The second call can still fail, for instance when the data grew in between, and the block must
  // not leak then.
  if (!call(static_cast<LPBYTE>(block), needed, &needed)) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

}  // namespace

LPVOID AllocPrinterInfo2(HANDLE hPrinter) {
  return AllocQueried([hPrinter](LPBYTE buf, DWORD cb, LPDWORD needed) {
    return GetPrinterW(hPrinter, 2, buf, cb, needed);
  });
}

LPVOID AllocPrinterDriverInfo(HANDLE hPrinter, DWORD level) {
  return AllocQueried([hPrinter, level](LPBYTE buf, DWORD cb, LPDWORD needed) {
    return GetPrinterDriverW(hPrinter, nullptr, level, buf, cb, needed);
  });
}

LPVOID AllocJobInfo(HANDLE hPrinter, DWORD jobId, DWORD level) {
  return AllocQueried([hPrinter, jobId, level](LPBYTE buf, DWORD cb, LPDWORD needed) {
    return GetJobW(hPrinter, jobId, level, buf, cb, needed);
  });
}

int GetDriverDataFilePath(HANDLE hPrinter, LPWSTR out, DWORD cchOut) {
  if (out && cchOut) out[0] = 0;
  auto* info = static_cast<DRIVER_INFO_2W*>(AllocPrinterDriverInfo(hPrinter, 2));
  if (!info) return 0;
  // This view points into the block, so both the copy and the length are taken before the block is
  // freed.
  std::u16string_view path = dd::View(info->pDataFile);
  int n = dd::CopyOut(out, cchOut, path) ? int(path.size()) : 0;
  GlobalFree(info);
  return n;
}

int GetHelpFilePath(HANDLE hPrinter, LPWSTR out, DWORD cchOut) {
  if (out && cchOut) out[0] = 0;
  auto* info = static_cast<DRIVER_INFO_3W*>(AllocPrinterDriverInfo(hPrinter, 3));
  if (!info) return 0;
  std::u16string_view path = dd::View(info->pHelpFile);
  int n = dd::CopyOut(out, cchOut, path) ? int(path.size()) : 0;
  GlobalFree(info);
  return n;
}

WORD GetSpoolerVersion() {
  WORD version = LOWORD(GetVersion());
  BYTE major = LOBYTE(version), minor = HIBYTE(version);
  // Versions 3.10 to 3.94 are reported as 3.95 when SPOOL32.EXE is in the system directory.
  // MAKEWORD keeps the layout of GetVersion, with the major number in the low byte.
  if (major == 3 && minor >= 10 && minor <= 94) {
    WCHAR dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n && n < MAX_PATH) {
      std::u16string path = std::u16string(dir, n) + u"\\SPOOL32.EXE";
      if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) version = MAKEWORD(3, 95);
    }
  }
  return version;
}

BOOL IsWindows6OrLater() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  // A failed query counts as Windows 6 or later.
  if (!GetVersionExW(&info)) return TRUE;
  return info.dwMajorVersion >= 6;
}
