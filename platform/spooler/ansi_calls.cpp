// StartDocPrinterA and GetPrinterDriverA over their wide forms.
#include <cstring>
#include <string>
#include <vector>

#include "../loader/host_text.h"
#include "platform/errors.h"
#include "platform/spooler.h"
#include "spooler_internal.h"

using namespace plat_spool;

// The strings are widened into locals that stay alive until StartDocPrinterW returns, so the wide
// structure may point straight into them. Levels 1 and 3 share one structure, while level 2 gets
// its own because two more fields follow the strings there.
PLATAPI DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  if (Level < 1 || Level > 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return 0;
  }
  if (!pDocInfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The three levels share their first three fields.
  const auto* a = reinterpret_cast<const DOC_INFO_1A*>(pDocInfo);
  auto wide = [](LPCSTR s) { return s ? plat_host::FromAnsi(s) : std::u16string(); };
  std::u16string doc = wide(a->pDocName), out = wide(a->pOutputFile), type = wide(a->pDatatype);
  // A NULL field must reach the wide call as NULL, not as an empty string, so the choice is made
  // on the original pointer.
  auto text = [](const std::u16string& s, LPCSTR original) {
    return original ? const_cast<LPWSTR>(s.c_str()) : nullptr;
  };
  DOC_INFO_3W w{};  // laid out like DOC_INFO_2W up to dwMode
  w.pDocName = text(doc, a->pDocName);
  w.pOutputFile = text(out, a->pOutputFile);
  w.pDatatype = text(type, a->pDatatype);
  DOC_INFO_2W w2{w.pDocName, w.pOutputFile, w.pDatatype, 0, 0};
  if (Level == 2) {
    const auto* a2 = reinterpret_cast<const DOC_INFO_2A*>(pDocInfo);
    w2.dwMode = a2->dwMode;
    w2.JobId = a2->JobId;
    return StartDocPrinterW(hPrinter, 2, reinterpret_cast<LPBYTE>(&w2));
  }
  if (Level == 3) w.dwFlags = reinterpret_cast<const DOC_INFO_3A*>(pDocInfo)->dwFlags;
  return StartDocPrinterW(hPrinter, Level, reinterpret_cast<LPBYTE>(&w));
}

PLATAPI BOOL WINAPI GetPrinterDriverA(HANDLE hPrinter, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                      DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Level != 1 && Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::u16string env = pEnvironment ? plat_host::FromAnsi(pEnvironment) : std::u16string();
  LPWSTR envW = pEnvironment ? env.data() : nullptr;
  DWORD needed = 0;
  // This first call only asks for the size. Any error other than ERROR_INSUFFICIENT_BUFFER, such
  // as one for the handle, stays set for the caller.
  if (GetPrinterDriverW(hPrinter, envW, Level, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return FALSE;
  std::vector<BYTE> wide(needed);
  if (!GetPrinterDriverW(hPrinter, envW, Level, wide.data(), needed, &needed)) return FALSE;
  auto narrow = [](const WCHAR* s) { return plat_host::ToAnsi(plat_host::Str(s)); };
  std::vector<std::string> texts;
  size_t fixed = Level == 1 ? sizeof(DRIVER_INFO_1W) : sizeof(DRIVER_INFO_2A);
  if (Level == 1) {
    texts.push_back(narrow(reinterpret_cast<const DRIVER_INFO_1W*>(wide.data())->pName));
  } else {
    const auto* w = reinterpret_cast<const DRIVER_INFO_2W*>(wide.data());
    for (const WCHAR* s : {w->pName, w->pEnvironment, w->pDriverPath, w->pDataFile, w->pConfigFile})
      texts.push_back(narrow(s));
  }
  size_t total = fixed;
  // Each text takes its bytes plus a terminator. With 8-byte pointers, a level 1 name of 5
  // characters needs 8 + 6 = 14 bytes.
  for (const std::string& t : texts) total += t.size() + 1;
  // The caller is measured against the narrow size, not the wide one, and nothing is written to
  // pDriverInfo before this check passes.
  if (!CheckSize(DWORD(total), cbBuf, pDriverInfo, pcbNeeded)) return FALSE;
  size_t pos = fixed;
  // Copies one text to the next free place behind the structure and returns its address. The total
  // above counted the same bytes, so pos ends exactly at total.
  auto put = [&](const std::string& t) {
    char* out = reinterpret_cast<char*>(pDriverInfo + pos);
    std::memcpy(out, t.c_str(), t.size() + 1);
    pos += t.size() + 1;
    return out;
  };
  if (Level == 1) {
    *reinterpret_cast<LPSTR*>(pDriverInfo) = put(texts[0]);
    return TRUE;
  }
  auto* a = reinterpret_cast<DRIVER_INFO_2A*>(pDriverInfo);
  a->cVersion = reinterpret_cast<const DRIVER_INFO_2W*>(wide.data())->cVersion;
  // The order must match the order in which texts was filled, since fields[i] receives texts[i].
  LPSTR* fields[] = {&a->pName, &a->pEnvironment, &a->pDriverPath, &a->pDataFile, &a->pConfigFile};
  for (size_t i = 0; i < 5; ++i) *fields[i] = put(texts[i]);
  return TRUE;
}
