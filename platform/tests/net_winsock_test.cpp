// Windows Sockets bound by name: start-up counting, the interface list
// from the machine or the test's list, closing.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/internal/loader_hooks.h"
#include "platform/module.h"
#include "platform/winsock2.h"
#include "platform_testing/root.h"

namespace {

// The whole entry is zeroed first because a test compares entries with memcmp, so a byte left
// unset would make equal entries differ. The address goes in as it lies in memory, in network
// order: on a little-endian machine 0x0100007F is stored as 7F 00 00 01, which is 127.0.0.1.
INTERFACE_INFO Entry(ULONG flags, DWORD address) {
  INTERFACE_INFO e;
  std::memset(&e, 0, sizeof e);
  e.iiFlags = flags;
  e.iiAddress.AddressIn.sin_family = AF_INET;
  e.iiAddress.AddressIn.sin_addr.S_addr = address;
  return e;
}

class Winsock : public plat_testing::PlatformTest {
 protected:
  void SetUp() override { PlatNetDeclareWinsockModule(); }
  // Both settings outlive a single test, so they are undone here: a null list with count 0 brings
  // back the machine's own interfaces, and the module is removed so the next SetUp can declare it
  // again.
  void TearDown() override {
    PlatNetSetInterfaces(nullptr, 0);
    PlatLoaderRemoveSystemModule(u"Ws2_32.dll");
  }
};

TEST_F(Winsock, BoundByNameAsTheMonitorDoes) {
  HMODULE m = LoadLibraryA("Ws2_32.dll");
  ASSERT_NE(m, nullptr);
  for (const char* name : {"WSAStartup", "WSACleanup", "WSASocketA", "WSAIoctl", "closesocket"})
    EXPECT_NE(GetProcAddress(m, name), nullptr) << name;
  auto startup = reinterpret_cast<int (*)(WORD, LPWSADATA)>(GetProcAddress(m, "WSAStartup"));
  WSADATA data;
  EXPECT_EQ(startup(0x0002, &data), 0);
  EXPECT_EQ(data.wVersion, 0x0002);
  // The start-up made through the looked-up pointer is balanced by the directly linked cleanup, so
  // both routes must share one count.
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(Winsock, SocketsNeedStartupAndCleanupClosesThem) {
  EXPECT_EQ(WSASocketA(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  WSADATA data;
  ASSERT_EQ(WSAStartup(0x0002, &data), 0);
  SOCKET s = WSASocketA(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(closesocket(s), 0);
  // The handle is already closed, so a second close must fail and set the error checked next.
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(WSACleanup(), 0);
}

TEST_F(Winsock, InterfaceListHonoursTheOverrideAndTheBufferSize) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(0x0002, &data), 0);
  SOCKET s = WSASocketA(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  const INTERFACE_INFO two[] = {Entry(IFF_UP | IFF_LOOPBACK, 0x0100007F), Entry(IFF_UP | IFF_BROADCAST, 0x0500000A)};
  PlatNetSetInterfaces(two, 2);
  BYTE buffer[1520];
  DWORD got = 0;
  ASSERT_EQ(WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, buffer, sizeof buffer, &got, nullptr, nullptr), 0);
  // Two entries of 76 bytes each; the buffer has room for 20.
  EXPECT_EQ(got, 152u);
  EXPECT_EQ(std::memcmp(buffer, two, sizeof two), 0);
  // Too small for two entries.
  EXPECT_EQ(WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, buffer, 100, &got, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  // The machine's own list always holds its loopback, up.
  PlatNetSetInterfaces(nullptr, 0);
  ASSERT_EQ(WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, buffer, sizeof buffer, &got, nullptr, nullptr), 0);
  ASSERT_EQ(got % 76, 0u);
  bool loopbackUp = false;
  for (DWORD i = 0; i < got / 76; ++i) {
    INTERFACE_INFO e;
    // The byte buffer promises no alignment for INTERFACE_INFO, so each entry is copied out.
    std::memcpy(&e, buffer + 76 * i, 76);
    // Comparing the masked flags with the full mask demands both bits; testing for non-zero would
    // accept an interface that is merely up.
    if ((e.iiFlags & (IFF_UP | IFF_LOOPBACK)) == (IFF_UP | IFF_LOOPBACK) &&
        e.iiAddress.AddressIn.sin_addr.S_addr == 0x0100007F)
      loopbackUp = true;
  }
  EXPECT_TRUE(loopbackUp);
  EXPECT_EQ(closesocket(s), 0);
  EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
