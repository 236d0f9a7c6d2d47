// Print processors: the built-in one and those an installer adds.
#include "platform/print_processors.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/internal/host.h"

namespace {

// Keeps the list of print processors in memory, starting with winprint, and answers queries from
// it. AddPrintProcessorW accepts a processor whose file is already in kFolder, the directory
// GetPrintProcessorDirectoryW reports and creates; it records the names without loading the file.
// The functions that touch the list hold the one lock in State for their whole use of it.
constexpr char16_t kFolder[] = u"C:\\Windows\\System32\\spool\\prtprocs\\x64";
// ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED
constexpr DWORD kAlreadyInstalled = 3006;

struct Processor {
  std::u16string name, file;
};

struct State {
  std::mutex lock;
  std::vector<Processor> list{{u"winprint", u"winprint.dll"}};
};

State& S() {
  static State s;
  return s;
}

bool LocalServer(LPCWSTR name) {
  return !name || !name[0];
}

}  // namespace

PLATAPI BOOL WINAPI EnumPrintProcessorsW(LPWSTR pName, LPWSTR, DWORD Level, LPBYTE pInfo, DWORD cbBuf,
                                         LPDWORD pcbNeeded, LPDWORD pcReturned) {
  // A wrong level decides the error code even when another argument is bad too.
  if (!pcbNeeded || !pcReturned || Level != 1 || !LocalServer(pName)) {
    SetLastError(Level != 1 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(S().lock);
  DWORD count = DWORD(S().list.size());
  // Sizing and copying happen under one lock, so the list cannot grow in between. With 8-byte
  // pointers, winprint alone needs 8 + 9 * 2 = 26 bytes.
  DWORD need = count * sizeof(PRINTPROCESSOR_INFO_1W);
  for (const Processor& p : S().list) need += DWORD((p.name.size() + 1) * sizeof(WCHAR));
  *pcbNeeded = need;
  *pcReturned = 0;
  if (!pInfo || cbBuf < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* info = reinterpret_cast<PRINTPROCESSOR_INFO_1W*>(pInfo);
  auto* text = reinterpret_cast<WCHAR*>(pInfo + count * sizeof(PRINTPROCESSOR_INFO_1W));
  for (DWORD i = 0; i < count; ++i) {
    const std::u16string& n = S().list[i].name;
    std::memcpy(text, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    info[i].pName = text;
    text += n.size() + 1;
  }
  *pcReturned = count;
  return TRUE;
}

PLATAPI BOOL WINAPI GetPrintProcessorDirectoryW(LPWSTR pName, LPWSTR, DWORD Level, LPBYTE pInfo, DWORD cbBuf,
                                                LPDWORD pcbNeeded) {
  if (!pcbNeeded || Level != 1 || !LocalServer(pName)) {
    SetLastError(Level != 1 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // kFolder is an array, so sizeof gives its bytes with the terminator included.
  DWORD need = DWORD(sizeof(kFolder));
  *pcbNeeded = need;
  if (!pInfo || cbBuf < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The result is ignored because an existing directory is also reported as an error.
  SHCreateDirectoryExW(nullptr, kFolder, nullptr);
  std::memcpy(pInfo, kFolder, need);
  return TRUE;
}

PLATAPI BOOL WINAPI AddPrintProcessorW(LPWSTR pName, LPWSTR, LPWSTR pPathName, LPWSTR pPrintProcessorName) {
  if (!LocalServer(pName) || !pPathName || !pPathName[0] || !pPrintProcessorName || !pPrintProcessorName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string path = std::u16string(kFolder) + u"\\" + pPathName;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(S().lock);
  // The name must be new, but two processors may share one file.
  for (const Processor& p : S().list)
    if (p.name == pPrintProcessorName) {
      SetLastError(kAlreadyInstalled);
      return FALSE;
    }
  S().list.push_back({pPrintProcessorName, pPathName});
  return TRUE;
}

PLATAPI BOOL PlatPrintProcessorFile(LPCWSTR pPrintProcessorName, LPWSTR pFile, DWORD cchFile) {
  std::lock_guard<std::mutex> g(S().lock);
  for (const Processor& p : S().list)
    if (pPrintProcessorName && p.name == pPrintProcessorName) {
      if (pFile && cchFile) {
        // Cuts the file name to fit: cchFile 8 gives "winprin" and a terminator. The cchFile test
        // above keeps the subtraction from wrapping at 0.
        size_t n = p.file.size() < cchFile - 1 ? p.file.size() : cchFile - 1;
        p.file.copy(pFile, n);
        pFile[n] = 0;
      }
      // A known name succeeds even without a buffer, so callers can merely ask whether it exists.
      return TRUE;
    }
  return FALSE;
}

PLATAPI void PlatPrintProcessorsReset(void) {
  std::lock_guard<std::mutex> g(S().lock);
  S().list = {{u"winprint", u"winprint.dll"}};
}
