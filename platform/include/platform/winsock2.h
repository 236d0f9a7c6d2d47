// Windows Sockets: the calls the language monitor binds from "Ws2_32.dll"
// to test whether the machine's network is up.
#pragma once

#include <stddef.h>

#include "platform/types.h"

// Unsigned, so a failed socket does not show up as a negative number; compare with INVALID_SOCKET.
typedef UINT_PTR SOCKET;

#define INVALID_SOCKET ((SOCKET)~(UINT_PTR)0)
#define SOCKET_ERROR (-1)

#define AF_INET 2
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  // The added byte holds the terminating null after up to 256 characters.
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

struct in_addr_w {
  DWORD S_addr;  // network byte order
};

typedef struct sockaddr_in_w {
  short sin_family;
  // Network byte order, like the address: port 80 is stored as the bytes 0x00 0x50.
  USHORT sin_port;
  in_addr_w sin_addr;
  char sin_zero[8];
} SOCKADDR_IN_W;

// One entry of SIO_GET_INTERFACE_LIST: 76 bytes.
typedef union sockaddr_gen {
  SOCKADDR_IN_W AddressIn;
  // Widens the union from the 16 bytes of SOCKADDR_IN_W to 24. Without it the entries of a
  // returned interface list would be read at the wrong offsets.
  BYTE Reserved[24];
} sockaddr_gen;

// The flags and three 24-byte addresses make 4 + 72 = 76, with no padding because no member needs
// more than 4-byte alignment.
typedef struct _INTERFACE_INFO {
  ULONG iiFlags;
  sockaddr_gen iiAddress;
  sockaddr_gen iiBroadcastAddress;
  sockaddr_gen iiNetmask;
} INTERFACE_INFO, *LPINTERFACE_INFO;

// These are bits that combine: a running loopback interface has IFF_UP | IFF_LOOPBACK, 0x5, so
// IFF_UP alone does not prove a network connection.
#define IFF_UP 0x1
#define IFF_BROADCAST 0x2
#define IFF_LOOPBACK 0x4
#define IFF_POINTTOPOINT 0x8
#define IFF_MULTICAST 0x10

#define SIO_GET_INTERFACE_LIST 0x4004747F

#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAENOTSOCK 10038
#define WSAEAFNOSUPPORT 10047
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093

// Left incomplete, so callers can pass a pointer, such as NULL, but cannot create one of these
// structures.
typedef struct _WSAPROTOCOL_INFOA WSAPROTOCOL_INFOA, *LPWSAPROTOCOL_INFOA;
typedef unsigned int GROUP;
typedef struct _OVERLAPPED* LPWSAOVERLAPPED;
typedef void(WINAPI* LPWSAOVERLAPPED_COMPLETION_ROUTINE)(DWORD, DWORD, LPWSAOVERLAPPED, DWORD);

// Must succeed before the other socket calls, and each success needs a matching WSACleanup. It
// returns its error code directly instead of through WSAGetLastError.
PLATAPI int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
PLATAPI int WINAPI WSACleanup(void);
PLATAPI int WINAPI WSAGetLastError(void);
PLATAPI SOCKET WINAPI WSASocketA(int af, int type, int protocol, LPWSAPROTOCOL_INFOA lpProtocolInfo,
                                 GROUP g, DWORD dwFlags);
// For an interface list, divide the bytes returned by 76 to get the entries: 152 bytes are two.
PLATAPI int WINAPI WSAIoctl(SOCKET s, DWORD dwIoControlCode, LPVOID lpvInBuffer, DWORD cbInBuffer,
                            LPVOID lpvOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbBytesReturned,
                            LPWSAOVERLAPPED lpOverlapped,
                            LPWSAOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine);
PLATAPI int WINAPI closesocket(SOCKET s);

// ---- test hooks ----
// Declares "Ws2_32.dll" as a system module exporting the calls above.
PLATAPI void PlatNetDeclareWinsockModule(void);
// Replaces the machine's interface list (NULL: the real interfaces again).
PLATAPI void PlatNetSetInterfaces(const INTERFACE_INFO* list, DWORD count);

static_assert(sizeof(INTERFACE_INFO) == 76, "INTERFACE_INFO layout");
static_assert(offsetof(INTERFACE_INFO, iiAddress) == 4, "INTERFACE_INFO layout");
static_assert(offsetof(INTERFACE_INFO, iiNetmask) == 52, "INTERFACE_INFO layout");
