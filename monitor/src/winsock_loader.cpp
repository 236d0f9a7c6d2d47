// Windows Sockets bound by name, and the network-up test over them.
#include "monitor/winsock_loader.h"

#include <cstring>
#include <string>
#include <vector>

#include "monitor/language_monitor.h"
#include "monitor/monitor_entry.h"
#include "monitor/os_version.h"
#include "platform/winsock2.h"

namespace {

// The entries sit in PortContext without their signatures and are cast to these types at the call.
// The casts hide a mismatch from the compiler, so parameters and WINAPI must agree with the
// exports.
typedef int(WINAPI* PFN_WSAStartup)(WORD, LPWSADATA);
typedef int(WINAPI* PFN_WSACleanup)(void);
typedef SOCKET(WINAPI* PFN_WSASocketA)(int, int, int, LPWSAPROTOCOL_INFOA, GROUP, DWORD);
typedef int(WINAPI* PFN_WSAIoctl)(SOCKET, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPWSAOVERLAPPED,
                                  LPWSAOVERLAPPED_COMPLETION_ROUTINE);
typedef int(WINAPI* PFN_closesocket)(SOCKET);

BOOL Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string InFolder(std::string folder) {
  // An unknown folder stays empty, so the search skips it instead of trying the root of the drive;
  // back() also needs a non-empty string.
  if (folder.empty()) return std::string();
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder + WINSOCK_DLL;
}

std::string MonitorFolder() {
  CHAR sz[MAX_PATH];
  const DWORD cch = GetModuleFileNameA(MonitorModule(), sz, MAX_PATH);
  // A return of MAX_PATH means the path was cut, so it counts as failure just as 0 does.
  if (cch == 0 || cch >= MAX_PATH) return std::string();
  std::string path(sz, cch);
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string SystemFolder(UINT(WINAPI* pfn)(LPSTR, UINT)) {
  CHAR sz[MAX_PATH];
  const UINT cch = pfn(sz, MAX_PATH);
  // When the buffer is too small, the directory functions return the size they need, so a count of
  // MAX_PATH or more comes without usable text.
  return cch && cch < MAX_PATH ? std::string(sz, cch) : std::string();
}

std::vector<std::string> PathEntries() {
  std::vector<std::string> entries;
  const DWORD cch = GetEnvironmentVariableA("PATH", nullptr, 0);
  if (cch == 0) return entries;
  std::vector<CHAR> path(cch + 1, 0);
  if (GetEnvironmentVariableA("PATH", path.data(), cch + 1) == 0) return entries;
  std::string all(path.data());
  // Empty entries are dropped: "C:\a;;D:\b" gives two folders. After the last one end is
  // all.size(), so start becomes size + 1 and the loop ends.
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) entries.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

void ClearEntries(PortContext* pPort) {
  pPort->pfnWSAStartup = pPort->pfnWSACleanup = pPort->pfnWSASocketA = nullptr;
  pPort->pfnWSAIoctl = pPort->pfnclosesocket = nullptr;
}

// Needs hWinsock set. On FALSE some entries may already be filled, so the caller has to clear
// them.
BOOL BindEntries(PortContext* pPort) {
  HMODULE h = pPort->hWinsock;
  pPort->pfnWSAStartup = GetProcAddress(h, "WSAStartup");
  pPort->pfnWSACleanup = GetProcAddress(h, "WSACleanup");
  pPort->pfnWSASocketA = GetProcAddress(h, "WSASocketA");
  pPort->pfnWSAIoctl = GetProcAddress(h, "WSAIoctl");
  pPort->pfnclosesocket = GetProcAddress(h, "closesocket");
  return pPort->pfnWSAStartup && pPort->pfnWSACleanup && pPort->pfnWSASocketA && pPort->pfnWSAIoctl &&
         pPort->pfnclosesocket;
}

// The interface list of one UDP socket; FALSE when it cannot be had.
BOOL ListInterfaces(PortContext* pPort, BYTE* pList, DWORD* pcbList) {
  auto pfnSocket = reinterpret_cast<PFN_WSASocketA>(pPort->pfnWSASocketA);
  auto pfnIoctl = reinterpret_cast<PFN_WSAIoctl>(pPort->pfnWSAIoctl);
  auto pfnClose = reinterpret_cast<PFN_closesocket>(pPort->pfnclosesocket);
  const SOCKET s = pfnSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
  if (s == INVALID_SOCKET) return FALSE;
  const BOOL bOk = pfnIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, pList, NETWORK_IFLIST_BYTES, pcbList,
                            nullptr, nullptr) == 0;
  pfnClose(s);
  return bOk;
}

BOOL HasUpLoopbackAndUpOther(const BYTE* pList, DWORD cbList) {
  BOOL bLoopback = FALSE, bOther = FALSE;
  // The cap keeps the loop inside the buffer, and the division drops a cut last entry.
  const DWORD cEntries =
      (cbList > NETWORK_IFLIST_BYTES ? NETWORK_IFLIST_BYTES : cbList) / sizeof(INTERFACE_INFO);
  for (DWORD i = 0; i < cEntries; ++i) {
    INTERFACE_INFO entry;
    std::memcpy(&entry, pList + i * sizeof entry, sizeof entry);
    // An interface that is down counts for neither side: loopback up with the network card down
    // gives FALSE.
    if (!(entry.iiFlags & IFF_UP)) continue;
    if (entry.iiFlags & IFF_LOOPBACK)
      bLoopback = TRUE;
    else
      bOther = TRUE;
  }
  return bLoopback && bOther;
}

}  // namespace

BOOL FindWinsockLibrary(LPSTR pszPath, DWORD cchPath) {
  std::vector<std::string> candidates = {WINSOCK_DLL, InFolder(MonitorFolder()),
                                         InFolder(SystemFolder(GetSystemDirectoryA)),
                                         InFolder(SystemFolder(GetWindowsDirectoryA))};
  for (const std::string& entry : PathEntries()) candidates.push_back(InFolder(entry));
  for (const std::string& candidate : candidates) {
    // The size leaves out the NUL: with cchPath 260, a path of 259 characters fits and one of 260
    // is passed over for the next candidate.
    if (candidate.empty() || !Exists(candidate) || candidate.size() >= cchPath) continue;
    std::memcpy(pszPath, candidate.c_str(), candidate.size() + 1);
    return TRUE;
  }
  return FALSE;
}

// Success shows as a non-null hWinsock. A failure leaves the handle and the entries null, so a
// later call tries again from the start.
void LoadWinsock(PortContext* pPort) {
  // Each start of a document asks again; one library per port is enough.
  if (pPort->hWinsock) return;
  ClearEntries(pPort);
  CHAR szPath[MAX_PATH];
  if (!FindWinsockLibrary(szPath, MAX_PATH)) return;
  HMODULE hLibrary = LoadLibraryA(szPath);
  if (!hLibrary) return;
  pPort->hWinsock = hLibrary;
  if (!BindEntries(pPort)) {
    ClearEntries(pPort);
    FreeLibrary(hLibrary);
    pPort->hWinsock = nullptr;
    return;
  }
  WSADATA data;
  // WSACleanup is owed only after a successful WSAStartup, so this failure frees the library
  // directly and does not go through UnloadWinsock, which would call it.
  if (reinterpret_cast<PFN_WSAStartup>(pPort->pfnWSAStartup)(MAKEWORD(2, 0), &data) != 0) {
    ClearEntries(pPort);
    FreeLibrary(hLibrary);
    pPort->hWinsock = nullptr;
    return;
  }
}

void UnloadWinsock(PortContext* pPort) {
  if (!pPort->hWinsock) return;
  // Cleanup runs through an entry of the library, so it comes before the entries are cleared and
  // the library is freed.
  if (pPort->pfnWSACleanup) reinterpret_cast<PFN_WSACleanup>(pPort->pfnWSACleanup)();
  ClearEntries(pPort);
  FreeLibrary(pPort->hWinsock);
  pPort->hWinsock = nullptr;
}

BOOL CheckNetworkUp(PortContext* pPort) {
  if (!IsOsVersionAtLeast(&pPort->osVersion, VER_PLATFORM_WIN32_NT, 5, 0, 0)) return TRUE;
  BYTE abList[NETWORK_IFLIST_BYTES];
  DWORD cbList = 0;
  // LoadWinsock keeps the five entries together or not at all, so testing one stands for the rest.
  // A port without a loaded library is reported as down.
  if (pPort->hWinsock && pPort->pfnWSASocketA && ListInterfaces(pPort, abList, &cbList) &&
      HasUpLoopbackAndUpOther(abList, cbList))
    return TRUE;
  SetLastError(ERROR_NETWORK_ACCESS_DENIED);
  return FALSE;
}
