// Reading the capability keys of the monitor from zb*.cap files.
#include "monitor/capability_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "monitor/language_monitor.h"

namespace {

// Fills a port's capability fields from the first capability file that maps the driver name to a
// model section. The spooler supplies the driver's folder, the files there are tried in turn, and
// the section found is read key by key. Text values are LocalAlloc copies held by the port, so a
// read first releases the old ones; after a failed read the texts are null and the numbers 0.
void FreeText(LPSTR* ppsz) {
  if (*ppsz) LocalFree(*ppsz);
  *ppsz = nullptr;
}

// A text key; "NONE" (any case) or an empty text counts as missing.
LPSTR ReadTextKey(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszFile) {
  CHAR szValue[LM_CAPABILITY_TEXT_BYTES];
  GetPrivateProfileStringA(pszSection, pszKey, LM_CAPABILITY_NONE, szValue, sizeof szValue, pszFile);
  if (!szValue[0] || lstrcmpiA(szValue, LM_CAPABILITY_NONE) == 0) return nullptr;
  const size_t cb = std::strlen(szValue) + 1;
  auto* psz = static_cast<LPSTR>(LocalAlloc(LPTR, cb));
  if (psz) std::memcpy(psz, szValue, cb);
  return psz;
}

DWORD ReadNumberKey(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszFile) {
  return DWORD(GetPrivateProfileIntA(pszSection, pszKey, 0, pszFile));
}

// Overwrites the text pointers without freeing them, so FreeCapabilityValues must have run first.
// A missing number key reads as 0.
void ReadModelSection(PortContext* pPort, LPCSTR pszSection, LPCSTR pszFile) {
  pPort->pszStatusMonitorPath = nullptr;
  pPort->pszStatusMonitorKey = ReadTextKey(pszSection, "StatusMonitorPath", pszFile);
  pPort->pszPrinterCode = ReadTextKey(pszSection, "PrinterCode", pszFile);
  pPort->pszStatusMonitorSupportCode = ReadTextKey(pszSection, "StatusMonitorSupportCode", pszFile);
  pPort->pszGetIPDll = ReadTextKey(pszSection, "GetIPDll", pszFile);
  pPort->dwManualDuplex = ReadNumberKey(pszSection, "ManualDuplex", pszFile);
  pPort->dwAdjustDCS = ReadNumberKey(pszSection, "AdjustDCS", pszFile);
  pPort->dwUSBBufferClear = ReadNumberKey(pszSection, "USBBufferClear", pszFile);
  pPort->dwStatusRequest = ReadNumberKey(pszSection, "StatusRequest", pszFile);
}

}  // namespace

BOOL FindDriverFolder(PortContext* pPort, std::string* pFolder) {
  HANDLE hPrinter = pPort->hPrinter;
  BOOL bOpened = FALSE;
  if (!hPrinter) {
    if (!pPort->pszPrinterName) return FALSE;
    // OpenPrinterA takes a non-const name, hence the writable copy with its NUL.
    std::vector<CHAR> name(pPort->pszPrinterName,
                           pPort->pszPrinterName + std::strlen(pPort->pszPrinterName) + 1);
    if (!OpenPrinterA(name.data(), &hPrinter, nullptr)) return FALSE;
    bOpened = TRUE;
  }
  DWORD cbNeeded = 0;
  // This call is expected to fail; it only reports the buffer size needed.
  GetPrinterDriverA(hPrinter, nullptr, 2, nullptr, 0, &cbNeeded);
  BOOL ok = FALSE;
  if (cbNeeded) {
    std::vector<BYTE> info(cbNeeded);
    if (GetPrinterDriverA(hPrinter, nullptr, 2, info.data(), cbNeeded, &cbNeeded)) {
      LPCSTR pszPath = reinterpret_cast<DRIVER_INFO_2A*>(info.data())->pDriverPath;
      const char* pszSlash = pszPath ? std::strrchr(pszPath, '\\') : nullptr;
      if (pszSlash) {
        // The backslash is kept: "C:\drv\a.dll" gives "C:\drv\".
        pFolder->assign(pszPath, size_t(pszSlash - pszPath + 1));
        ok = TRUE;
      }
    }
  }
  // Only a handle opened here is closed; the port's own stays open.
  if (bOpened) ClosePrinter(hPrinter);
  return ok;
}

void FreeCapabilityValues(PortContext* pPort) {
  FreeText(&pPort->pszStatusMonitorKey);
  FreeText(&pPort->pszPrinterCode);
  FreeText(&pPort->pszStatusMonitorSupportCode);
  FreeText(&pPort->pszGetIPDll);
  pPort->dwManualDuplex = 0;
  pPort->dwAdjustDCS = 0;
  pPort->dwUSBBufferClear = 0;
  pPort->dwStatusRequest = 0;
}

// Returns FALSE with the values cleared when no file names the driver.
BOOL ReadCapabilityFileIn(PortContext* pPort, LPCSTR pszDriverFolder, LPCSTR pszDriverName) {
  FreeCapabilityValues(pPort);
  if (!pszDriverFolder || !pszDriverName || !*pszDriverName) return FALSE;
  std::string folder = pszDriverFolder;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  WIN32_FIND_DATAA found;
  HANDLE hFind = FindFirstFileA((folder + LM_CAPABILITY_PATTERN).c_str(), &found);
  if (hFind == INVALID_HANDLE_VALUE) return FALSE;
  BOOL ok = FALSE;
  do {
    // In this do-while, continue jumps to the loop condition, which fetches the next file; ok is
    // still FALSE there, so the search goes on.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string file = folder + found.cFileName;
    CHAR szSection[LM_CAPABILITY_TEXT_BYTES];
    GetPrivateProfileStringA(LM_CAPABILITY_SECTION, pszDriverName, LM_CAPABILITY_NONE, szSection,
                             sizeof szSection, file.c_str());
    // A file without an entry for this driver yields the default text and is passed over.
    if (!szSection[0] || lstrcmpiA(szSection, LM_CAPABILITY_NONE) == 0) continue;
    ReadModelSection(pPort, szSection, file.c_str());
    ok = TRUE;
  } while (!ok && FindNextFileA(hFind, &found));
  FindClose(hFind);
  return ok;
}

BOOL ReadCapabilityFile(PortContext* pPort, LPCSTR pszDriverName) {
  // Clears before the folder lookup, so a failure there leaves no values of an earlier driver; the
  // second clearing in ReadCapabilityFileIn then finds null pointers.
  FreeCapabilityValues(pPort);
  std::string folder;
  if (!FindDriverFolder(pPort, &folder)) return FALSE;
  return ReadCapabilityFileIn(pPort, folder.c_str(), pszDriverName);
}
