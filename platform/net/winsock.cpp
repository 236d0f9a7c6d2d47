// Windows Sockets over host sockets: start-up counting, UDP/TCP sockets and
// the interface list from the machine's real interfaces.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Host interface flags, taken before the Windows names shadow them.
namespace {
constexpr unsigned kHostUp = IFF_UP, kHostBroadcast = IFF_BROADCAST, kHostLoopback = IFF_LOOPBACK,
                   kHostPointToPoint = IFF_POINTOPOINT, kHostMulticast = IFF_MULTICAST;
// WSASocketA needs these host values after the Windows header has given the SOCK_ names its own
// meaning.
constexpr int kHostDgram = SOCK_DGRAM, kHostStream = SOCK_STREAM;
}  // namespace

#undef AF_INET
#undef SOCK_STREAM
#undef SOCK_DGRAM
#undef IPPROTO_TCP
#undef IPPROTO_UDP
#undef IFF_UP
#undef IFF_BROADCAST
#undef IFF_LOOPBACK
#undef IFF_POINTTOPOINT
#undef IFF_MULTICAST
#include "platform/winsock2.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/internal/loader_hooks.h"

namespace {

// The lock guards all the other fields. Sockets are held only while startups is above 0, because
// the last WSACleanup closes and forgets them. An override holding an empty list differs from no
// override: it reports no interfaces.
struct NetState {
  std::mutex lock;
  int startups = 0;
  std::set<SOCKET> sockets;
  std::optional<std::vector<INTERFACE_INFO>> override;
};

// Allocated once and never destroyed, so calls made while the process is exiting still find a
// valid state.
NetState& N() {
  static NetState* s = new NetState();
  return *s;
}

// Each thread has its own last error. Successful calls leave it as it was.
thread_local int lastError = 0;

int Fail(int error) {
  lastError = error;
  return SOCKET_ERROR;
}

// Zeroing first means a null or non-IPv4 input yields an all-zero address. Port and address are
// copied unchanged, as both sides use network byte order.
void PutAddress(sockaddr_gen& out, const sockaddr* in) {
  std::memset(&out, 0, sizeof out);
  if (!in || in->sa_family != AF_INET) return;
  const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(in);
  out.AddressIn.sin_family = AF_INET;
  out.AddressIn.sin_port = a->sin_port;
  out.AddressIn.sin_addr.S_addr = a->sin_addr.s_addr;
}

// Gives one entry per IPv4 address, so an interface with two addresses appears twice. If the host
// query fails the list is empty, which callers cannot tell from having no interfaces.
std::vector<INTERFACE_INFO> RealInterfaces() {
  std::vector<INTERFACE_INFO> list;
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return list;
  for (ifaddrs* i = all; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    INTERFACE_INFO e;
    std::memset(&e, 0, sizeof e);
    // Host bits are translated one by one to the values callers expect: an interface that is up,
    // with broadcast and multicast, gives 0x13.
    if (i->ifa_flags & kHostUp) e.iiFlags |= 0x1;
    if (i->ifa_flags & kHostBroadcast) e.iiFlags |= 0x2;
    if (i->ifa_flags & kHostLoopback) e.iiFlags |= 0x4;
    if (i->ifa_flags & kHostPointToPoint) e.iiFlags |= 0x8;
    if (i->ifa_flags & kHostMulticast) e.iiFlags |= 0x10;
    PutAddress(e.iiAddress, i->ifa_addr);
    // The broadcast address can share its storage with a point-to-point peer address, so it is
    // read only when the flag says it is one.
    PutAddress(e.iiBroadcastAddress, (i->ifa_flags & kHostBroadcast) ? i->ifa_broadaddr : nullptr);
    PutAddress(e.iiNetmask, i->ifa_netmask);
    list.push_back(e);
  }
  freeifaddrs(all);
  return list;
}

int InterfaceList(LPVOID out, DWORD cbOut, LPDWORD returned) {
  std::vector<INTERFACE_INFO> list;
  bool overridden;
  {
    // The override is copied under the lock, while the host's interfaces are queried after its
    // release.
    std::lock_guard<std::mutex> g(N().lock);
    overridden = N().override.has_value();
    if (overridden) list = *N().override;
  }
  if (!overridden) list = RealInterfaces();
  DWORD need = DWORD(list.size() * sizeof(INTERFACE_INFO));
  // There are no partial results: a short buffer fails and leaves the returned count untouched. A
  // null buffer fails even for an empty list.
  if (!out || cbOut < need) return Fail(WSAEFAULT);
  if (need) std::memcpy(out, list.data(), need);
  if (returned) *returned = need;
  return 0;
}

}  // namespace

// Errors are returned directly and not recorded for WSAGetLastError.
PLATAPI int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  if (LOBYTE(wVersionRequested) < 1) return WSAVERNOTSUPPORTED;
  if (!lpWSAData) return WSAEFAULT;
  std::memset(lpWSAData, 0, sizeof *lpWSAData);
  // The version asked when it is at most 2.2, else 2.2.
  bool above = LOBYTE(wVersionRequested) > 2 || (LOBYTE(wVersionRequested) == 2 && HIBYTE(wVersionRequested) > 2);
  // The low byte is the major version. A request of 0x0101 is kept, while 0x0302, meaning 2.3, is
  // answered with 0x0202.
  lpWSAData->wVersion = above ? 0x0202 : wVersionRequested;
  lpWSAData->wHighVersion = 0x0202;
  std::strcpy(lpWSAData->szDescription, "WinSock 2.0");
  std::strcpy(lpWSAData->szSystemStatus, "Running");
  std::lock_guard<std::mutex> g(N().lock);
  // Counted only once all checks have passed, so a failed start needs no matching WSACleanup.
  ++N().startups;
  return 0;
}

PLATAPI int WINAPI WSACleanup(void) {
  std::lock_guard<std::mutex> g(N().lock);
  if (N().startups == 0) return Fail(WSANOTINITIALISED);
  // Only the call that balances the first start closes the sockets still open; earlier ones just
  // lower the count.
  if (--N().startups == 0) {
    for (SOCKET s : N().sockets) ::close(int(s));
    N().sockets.clear();
  }
  return 0;
}

PLATAPI int WINAPI WSAGetLastError(void) { return lastError; }

PLATAPI SOCKET WINAPI WSASocketA(int af, int type, int protocol, LPWSAPROTOCOL_INFOA, GROUP, DWORD) {
  std::lock_guard<std::mutex> g(N().lock);
  // The comma records the error through Fail, then returns INVALID_SOCKET in place of Fail's own
  // result.
  if (N().startups == 0) return Fail(WSANOTINITIALISED), INVALID_SOCKET;
  if (af != AF_INET) return Fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
  int hostType = type == SOCK_DGRAM ? kHostDgram : type == SOCK_STREAM ? kHostStream : -1;
  if (hostType < 0) return Fail(WSAEINVAL), INVALID_SOCKET;
  int fd = ::socket(PF_INET, hostType | SOCK_CLOEXEC, protocol);
  if (fd < 0) return Fail(WSAEINVAL), INVALID_SOCKET;
  // The host descriptor itself serves as the socket handle. WSAIoctl and closesocket accept only
  // handles found in this set.
  N().sockets.insert(SOCKET(fd));
  return SOCKET(fd);
}

PLATAPI int WINAPI WSAIoctl(SOCKET s, DWORD dwIoControlCode, LPVOID, DWORD, LPVOID lpvOutBuffer,
                            DWORD cbOutBuffer, LPDWORD lpcbBytesReturned, LPWSAOVERLAPPED,
                            LPWSAOVERLAPPED_COMPLETION_ROUTINE) {
  {
    // This lock must end before InterfaceList runs, which takes the same non-recursive mutex and
    // would deadlock.
    std::lock_guard<std::mutex> g(N().lock);
    if (N().startups == 0) return Fail(WSANOTINITIALISED);
    if (!N().sockets.count(s)) return Fail(WSAENOTSOCK);
  }
  if (dwIoControlCode != SIO_GET_INTERFACE_LIST) return Fail(WSAEINVAL);
  return InterfaceList(lpvOutBuffer, cbOutBuffer, lpcbBytesReturned);
}

PLATAPI int WINAPI closesocket(SOCKET s) {
  std::lock_guard<std::mutex> g(N().lock);
  if (N().startups == 0) return Fail(WSANOTINITIALISED);
  // Erasing doubles as the ownership check: a descriptor not made by WSASocketA, or one already
  // closed, is refused before the host close.
  if (!N().sockets.erase(s)) return Fail(WSAENOTSOCK);
  ::close(int(s));
  return 0;
}

// A null list restores the real interfaces. A non-null list with count 0 makes the machine appear
// to have none. The entries are copied, so the caller keeps its array.
PLATAPI void PlatNetSetInterfaces(const INTERFACE_INFO* list, DWORD count) {
  std::lock_guard<std::mutex> g(N().lock);
  if (!list) {
    N().override.reset();
    return;
  }
  N().override = std::vector<INTERFACE_INFO>(list, list + count);
}

PLATAPI void PlatNetDeclareWinsockModule(void) {
  // The table is static, so it outlives this call, and its length is computed below, so a new
  // export needs only a new row.
  static const PLAT_EXPORT exports[] = {
      {"WSAStartup", reinterpret_cast<FARPROC>(&WSAStartup)},
      {"WSACleanup", reinterpret_cast<FARPROC>(&WSACleanup)},
      {"WSASocketA", reinterpret_cast<FARPROC>(&WSASocketA)},
      {"WSAIoctl", reinterpret_cast<FARPROC>(&WSAIoctl)},
      {"WSAGetLastError", reinterpret_cast<FARPROC>(&WSAGetLastError)},
      {"closesocket", reinterpret_cast<FARPROC>(&closesocket)},
  };
  PlatLoaderDeclareSystemModule(u"Ws2_32.dll", exports, DWORD(sizeof exports / sizeof exports[0]));
}
