// Network detection through the network option library.
#include "monitor/network_port.h"

#include <cstring>
#include <string>
#include <vector>

#include "monitor/capability_file.h"
#include "monitor/language_monitor.h"
#include "monitor/snmp_client.h"

namespace {

// Finds out whether a port's printer is on the network by asking an optional library in the
// printer's driver folder, and keeps the address and folder on the port. DetectNetworkPort locates
// and loads the library, puts its two questions through AskLibrary and stores both texts under
// csMonitor. FreeNetworkPrinterState undoes this and also drops the SNMP client, its module and
// its last reply.
typedef BOOL(WINAPI* PFN_IsValidPort)(LPCSTR);
typedef BOOL(WINAPI* PFN_GetIPAddress)(LPCSTR, LPSTR, DWORD);

// The file is really opened for reading, so one that exists but cannot be opened counts as absent.
BOOL FileExists(LPCSTR pszPath) {
  HANDLE h = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(h);
  return TRUE;
}

// The caller owns the copy and frees it with LocalFree; null means there was no memory.
LPSTR CopyText(LPCSTR psz) {
  const size_t cb = std::strlen(psz) + 1;
  auto* p = static_cast<LPSTR>(LocalAlloc(LPTR, cb));
  if (p) std::memcpy(p, psz, cb);
  return p;
}

// The old text goes even when the new copy fails, which leaves null; DetectNetworkPort tests for
// that at its end. Call it with csMonitor held.
void ReplaceText(LPSTR* ppsz, LPCSTR pszNew) {
  if (*ppsz) LocalFree(*ppsz);
  *ppsz = CopyText(pszNew);
}

// Both questions of a loaded library; the address text on success.
BOOL AskLibrary(HMODULE hLibrary, LPSTR pszPrinter, CHAR (&szAddress)[NETWORK_ADDRESS_CHARS]) {
  auto pfnValid = reinterpret_cast<PFN_IsValidPort>(GetProcAddress(hLibrary, "IsValidPort"));
  auto pfnAddress = reinterpret_cast<PFN_GetIPAddress>(GetProcAddress(hLibrary, "GetIPAddress"));
  if (!pfnValid || !pfnAddress) return FALSE;
  if (!pfnValid(pszPrinter)) return FALSE;
  szAddress[0] = '\0';
  if (!pfnAddress(pszPrinter, szAddress, NETWORK_ADDRESS_CHARS)) return FALSE;
  // Ends the text even if the library filled the whole array.
  szAddress[NETWORK_ADDRESS_CHARS - 1] = '\0';
  return TRUE;
}

}  // namespace

// On FALSE the caller's buffer holds an empty text. Folders of one character or less are refused,
// as are those that leave no room for the terminator.
BOOL FindPrinterDriverFolder(PortContext* pPort, LPSTR pszFolder, DWORD cchFolder) {
  pszFolder[0] = '\0';
  std::string folder;
  if (!FindDriverFolder(pPort, &folder)) return FALSE;
  const size_t cch = folder.size();
  if (cch <= 1 || cch >= cchFolder) return FALSE;
  std::memcpy(pszFolder, folder.data(), cch);
  pszFolder[cch] = '\0';
  return TRUE;
}

BOOL DetectNetworkPort(PortContext* pPort) {
  CHAR szFolder[MAX_PATH];
  if (!pPort->pszPrinterName || !FindPrinterDriverFolder(pPort, szFolder, MAX_PATH)) return FALSE;
  CHAR szLibrary[MAX_PATH + 16];
  // sizeof counts the library name's terminator, so the sum is the full space needed. Nothing is
  // put between the two texts when they are joined.
  if (std::strlen(szFolder) + sizeof NETWORK_OPTION_DLL > sizeof szLibrary) return FALSE;
  std::strcpy(szLibrary, szFolder);
  std::strcat(szLibrary, NETWORK_OPTION_DLL);
  if (!FileExists(szLibrary)) return FALSE;
  HMODULE hLibrary = LoadLibraryA(szLibrary);
  if (!hLibrary) return FALSE;
  CHAR szAddress[NETWORK_ADDRESS_CHARS];
  const BOOL bNetwork = AskLibrary(hLibrary, pPort->pszPrinterName, szAddress);
  // The address is already in a local array, so the library can go before the answer is used.
  FreeLibrary(hLibrary);
  if (!bNetwork) return FALSE;
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  ReplaceText(&pPort->pszIpAddress, szAddress);
  ReplaceText(&pPort->pszDriverFolder, szFolder);
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  return pPort->pszIpAddress && pPort->pszDriverFolder;
}

BOOL DetectNetworkPrinter(PortContext* pPort) {
  return DetectNetworkPort(pPort);
}

void FreeNetworkPrinterState(PortContext* pPort) {
  // No reply may reach a port that is going away: the client is closed
  // (its late replies are dropped) and its module freed.
  UnloadSnmpClient(pPort);
  // The module is freed after the client is closed, and the entry points are cleared because they
  // pointed into it.
  if (pPort->hSnmpModule) FreeLibrary(pPort->hSnmpModule);
  pPort->hSnmpModule = nullptr;
  pPort->pfnSnmpOpen = pPort->pfnSnmpPost = pPort->pfnSnmpClose = nullptr;
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  // The reply is released with GlobalFree, while the two texts come from LocalAlloc in CopyText
  // and need LocalFree.
  if (pPort->pSnmpReply) GlobalFree(pPort->pSnmpReply);
  pPort->pSnmpReply = nullptr;
  if (pPort->pszDriverFolder) LocalFree(pPort->pszDriverFolder);
  if (pPort->pszIpAddress) LocalFree(pPort->pszIpAddress);
  pPort->pszDriverFolder = pPort->pszIpAddress = nullptr;
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
}
