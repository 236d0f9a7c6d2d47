// EnumPortsW level 2: the ports of the installed port monitors, laid out
// with the two-call protocol.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "platform/winsplp.h"
#include "platform_testing/root.h"

namespace {

// Holds copies of the strings, because the next call of Ports overwrites the buffer they came
// from.
struct Port {
  std::u16string monitor, description;
  DWORD type = 0;
};

class PortsTest : public plat_testing::PlatformTest {
 protected:
  // Enumerates with the two calls; the ports by name.
  std::map<std::u16string, Port> Ports() {
    // The count starts at 7 so that the 0 checked below must come from the failing call. At least
    // one port has to exist, since an empty list succeeds at once without a buffer.
    DWORD needed = 0, count = 7;
    EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(count, 0u);
    // The filler makes a pointer or Reserved field that the call leaves unwritten fail the checks
    // below.
    buffer_.assign(needed, 0xCD);
    EXPECT_TRUE(EnumPortsW(nullptr, 2, buffer_.data(), needed, &needed, &count));
    std::map<std::u16string, Port> out;
    auto* info = reinterpret_cast<PORT_INFO_2W*>(buffer_.data());
    for (DWORD i = 0; i < count; ++i) {
      EXPECT_TRUE(Inside(info[i].pPortName) && Inside(info[i].pMonitorName) && Inside(info[i].pDescription));
      EXPECT_EQ(info[i].Reserved, 0u);
      out[info[i].pPortName] = Port{info[i].pMonitorName, info[i].pDescription, info[i].fPortType};
    }
    return out;
  }
  // Strings lie after the array, inside the caller's buffer.
  bool Inside(const WCHAR* s) const {
    auto* p = reinterpret_cast<const BYTE*>(s);
    // Only the start of the string is tested, not that its end lies inside too.
    return p >= buffer_.data() && p < buffer_.data() + buffer_.size();
  }
  std::vector<BYTE> buffer_;
};

TEST_F(PortsTest, EachPortNamesItsMonitorDescriptionAndType) {
  // This port gets no port info, so it shows the defaults: the monitor's name as description and
  // PORT_TYPE_WRITE as type.
  ASSERT_TRUE(PlatSpoolerAddPort(u"USB001", u"Kalto Port Monitor"));
  ASSERT_TRUE(PlatSpoolerAddPort(u"http://print.example/printers/c1/.printer", u"Internet Port"));
  ASSERT_TRUE(PlatSpoolerAddPort(u"IP_10.0.0.9", u"Standard TCP/IP Port"));
  ASSERT_TRUE(PlatSpoolerSetPortInfo(u"IP_10.0.0.9", u"Standard TCP/IP Port",
                                     PORT_TYPE_WRITE | PORT_TYPE_READ | PORT_TYPE_NET_ATTACHED));
  // A type of 0 is reported as 0x1, the plain write type. The network port above keeps its three
  // flags, 1 | 2 | 8, which is 0xB.
  ASSERT_TRUE(PlatSpoolerSetPortInfo(u"http://print.example/printers/c1/.printer", u"Internet printing", 0));
  std::map<std::u16string, Port> ports = Ports();
  ASSERT_EQ(ports.size(), 3u);
  struct Case {
    std::u16string port, monitor, description;
    DWORD type;
  } cases[] = {
      {u"USB001", u"Kalto Port Monitor", u"Kalto Port Monitor", 0x1},
      {u"http://print.example/printers/c1/.printer", u"Internet Port", u"Internet printing", 0x1},
      {u"IP_10.0.0.9", u"Standard TCP/IP Port", u"Standard TCP/IP Port", 0xB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port.begin(), c.port.end()));
    // Stops before the lookups below, since operator[] would add an empty entry for a missing
    // port.
    ASSERT_EQ(ports.count(c.port), 1u);
    EXPECT_EQ(ports[c.port].monitor, c.monitor);
    EXPECT_EQ(ports[c.port].description, c.description);
    EXPECT_EQ(ports[c.port].type, c.type);
  }
  // A description cleared falls back on the monitor's name.
  ASSERT_TRUE(PlatSpoolerSetPortInfo(u"IP_10.0.0.9", nullptr, PORT_TYPE_WRITE));
  EXPECT_EQ(Ports()[u"IP_10.0.0.9"].description, u"Standard TCP/IP Port");
}

TEST_F(PortsTest, ABufferOneByteShortIsRefusedUntouched) {
  ASSERT_TRUE(PlatSpoolerAddPort(u"USB001", u"Kalto Port Monitor"));
  DWORD needed = 0, count = 0;
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
  // One PORT_INFO_2W and "USB001", "Kalto Port Monitor" twice, each ended.
  EXPECT_EQ(needed, 32u + 2 * (7 + 19 + 19));
  // The 32 bytes of the structure and 45 characters of two bytes each make 122, so this buffer has
  // 121. The refused call must still report 122, set the count to 0 and leave the filler as it
  // was, with no partial result.
  std::vector<BYTE> shortBuffer(needed - 1, 0xCD);
  EXPECT_FALSE(EnumPortsW(nullptr, 2, shortBuffer.data(), needed - 1, &needed, &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(needed, 122u);
  EXPECT_EQ(shortBuffer, std::vector<BYTE>(121, 0xCD));
}

TEST_F(PortsTest, NoPortsIsAnEmptyList) {
  DWORD needed = 5, count = 5;
  // An empty list fits in no buffer at all, so the sizing call succeeds here and both outputs are
  // overwritten with 0.
  EXPECT_TRUE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(PortsTest, BadCallsFailWithTheirErrors) {
  // With a port present, a bad call can't pass as the trivial success of an empty list.
  ASSERT_TRUE(PlatSpoolerAddPort(u"USB001", u"Kalto Port Monitor"));
  // Far more than the 122 bytes one such port needs, so the size can't be the cause of an error.
  std::vector<BYTE> buffer(512);
  DWORD needed = 0, count = 0;
  WCHAR server[] = u"\\\\elsewhere";
  struct Case {
    const char* name;
    LPWSTR server;
    DWORD level;
    LPDWORD pNeeded, pCount;
    DWORD error;
  } cases[] = {
      {"another machine", server, 2, &needed, &count, ERROR_INVALID_NAME},
      {"level 1", nullptr, 1, &needed, &count, ERROR_INVALID_LEVEL},
      {"level 3", nullptr, 3, &needed, &count, ERROR_INVALID_LEVEL},
      {"no size out", nullptr, 2, nullptr, &count, ERROR_INVALID_PARAMETER},
      {"no count out", nullptr, 2, &needed, nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(EnumPortsW(c.server, c.level, buffer.data(), DWORD(buffer.size()), c.pNeeded, c.pCount));
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  // Port info can only be set for a port that was added before, and COM9 was not.
  EXPECT_FALSE(PlatSpoolerSetPortInfo(u"COM9", u"x", PORT_TYPE_WRITE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PORT));
}

}  // namespace
