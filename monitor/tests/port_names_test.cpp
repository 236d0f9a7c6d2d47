// What a port's name and the system version decide: the port's kind, the
// port part, the shared block's and mutex's names, the version tests.
#include "monitor/port_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "monitor/language_monitor.h"
#include "monitor/os_version.h"
#include "monitor/shared_block.h"

namespace {

// Feeds tables of port names and version records to the naming and version helpers and compares
// the answers with literals. No port is opened and the tests share no state, so they can run in
// any order. The port part ties them together: what GetPortPart cuts out of a name is also what
// the block and mutex names end in. Version supplies the system records those names and the
// version test depend on.
OSVERSIONINFOA Version(DWORD platform, DWORD major, DWORD minor, const char* csd = "") {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwPlatformId = platform;
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  // At most one byte less than the field is copied and v starts zeroed, so the service pack text
  // stays terminated even when csd is too long.
  std::strncpy(v.szCSDVersion, csd, sizeof v.szCSDVersion - 1);
  return v;
}

TEST(PortClassification, PrefixesThenDottedQuad) {
  struct {
    const char* name;
    DWORD kind, subtype;
  } cases[] = {
      {"LPT1:", 0x1, 0x1},
      {"USB001", 0x20000000, 0x20020000},
      {"QX1USB2", 0x20000000, 0x20010000},
      {"\\\\server\\queue", 0x40000000, 0x40000000},
      {"192.168.0.10", 0x80000000, 0x80010000},
      {"IP_10.0.0.1", 0x80000000, 0x80010000},  // three dots, whatever else it holds
      {"LPT1.2.3.4", 0x1, 0x1},                 // a prefix wins over the dots
      {"usb001", 0, 0},                         // prefixes are case-sensitive
      {"10.0.0", 0, 0},
      {"1.2.3.4.5", 0, 0},
      {"FILE:", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outputs start at 7, so a row that expects 0 passes only if the call really wrote 0 to
    // them. Unrecognised names such as "FILE:" rely on this.
    DWORD kind = 7, subtype = 7;
    ClassifyPortName(c.name, &kind, &subtype);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(subtype, c.subtype);
  }
}

// The comma cut comes first, then one colon is dropped from the end of what is left. "NE01:,x"
// becomes "NE01:" and then "NE01", while "a:b,c:,d" becomes "a:b", whose inner colon stays.
// "COM1::" loses a single colon.
TEST(PortPart, CutAtTheFirstCommaWithoutATrailingColon) {
  struct {
    const char* name;
    const char* part;
  } cases[] = {
      {"NE01:,x", "NE01"}, {"USB001", "USB001"}, {"LPT1:", "LPT1"}, {"a:b,c:,d", "a:b"},
      {"COM1::", "COM1:"}, {",x", ""},           {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer starts with text, so the rows that expect an empty part show that a terminator
    // was written.
    char part[64] = "junk";
    ASSERT_TRUE(GetPortPart(c.name, part, sizeof part));
    EXPECT_STREQ(part, c.part);
  }
  // "USB001" needs seven bytes with its terminator. A buffer of four makes the call fail instead
  // of returning a cut name.
  char small[4];
  EXPECT_FALSE(GetPortPart("USB001", small, sizeof small));
}

TEST(SharedNames, GlobalOnTheBlockFromNt51OnNeverOnTheMutex) {
  struct {
    OSVERSIONINFOA version;
    const char* port;
    const char* block;
    const char* mutex;
  } cases[] = {
      {Version(2, 5, 1), "USB001", "Global\\DUMARO_MON_SHEARD_INF_USB001", "QXLMDUMAROMUTEX_USB001"},
      {Version(2, 10, 0), "NE01:,x", "Global\\DUMARO_MON_SHEARD_INF_NE01", "QXLMDUMAROMUTEX_NE01"},
      {Version(2, 5, 0), "USB001", "DUMARO_MON_SHEARD_INF_USB001", "QXLMDUMAROMUTEX_USB001"},
      {Version(1, 4, 90), "LPT1:", "DUMARO_MON_SHEARD_INF_LPT1", "QXLMDUMAROMUTEX_LPT1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    char block[SHARED_BLOCK_NAME_BYTES], mutex[SHARED_MUTEX_NAME_BYTES];
    ASSERT_TRUE(BuildSharedBlockName(&c.version, c.port, block, sizeof block));
    ASSERT_TRUE(BuildSharedMutexName(c.port, mutex, sizeof mutex));
    EXPECT_STREQ(block, c.block);
    EXPECT_STREQ(mutex, c.mutex);
  }
}

TEST(SharedNames, ALongPortPartIsShortenedToFit) {
  const std::string port(200, 'P');
  const OSVERSIONINFOA v = Version(2, 6, 1);
  char block[SHARED_BLOCK_NAME_BYTES];
  ASSERT_TRUE(BuildSharedBlockName(&v, port.c_str(), block, sizeof block));
  // The fixed text is 29 characters, 7 for "Global\" and 22 for the rest. With 98 of the 200 P's
  // the block name comes to 127 characters, and the call still succeeds.
  const std::string expected = "Global\\DUMARO_MON_SHEARD_INF_" + std::string(127 - 29, 'P');
  EXPECT_EQ(std::string(block), expected);
  char mutex[SHARED_MUTEX_NAME_BYTES];
  ASSERT_TRUE(BuildSharedMutexName(port.c_str(), mutex, sizeof mutex));
  // The mutex name keeps the whole port part: 16 characters of prefix and 200 P's make 216, so its
  // buffer has to hold at least 217 bytes.
  EXPECT_EQ(std::string(mutex), "QXLMDUMAROMUTEX_" + port);
  EXPECT_FALSE(BuildSharedMutexName(nullptr, mutex, sizeof mutex));
}

// The platform must be equal, then major and minor decide, and the service pack counts only when
// both of those are equal. "Service Pack 10" satisfies a wanted 3 because the packs compare as
// numbers, not as text.
TEST(OsVersionTest, NtByServicePackNineXByMinor) {
  struct {
    OSVERSIONINFOA have;
    DWORD platform, major, minor, sp;
    BOOL expected;
  } cases[] = {
      {Version(2, 5, 1), 2, 5, 1, 0, TRUE},
      {Version(2, 5, 0, "Service Pack 4"), 2, 5, 1, 0, FALSE},
      {Version(2, 6, 0), 2, 5, 1, 3, TRUE},  // a greater major needs no service pack
      {Version(2, 5, 2), 2, 5, 1, 3, TRUE},
      {Version(2, 5, 1, "Service Pack 2"), 2, 5, 1, 2, TRUE},
      {Version(2, 5, 1, "Service Pack 2"), 2, 5, 1, 3, FALSE},
      {Version(2, 5, 1, "Service Pack 10"), 2, 5, 1, 3, TRUE},
      {Version(2, 5, 1), 2, 5, 1, 1, FALSE},  // no text: only service pack 0
      {Version(2, 5, 1, "Beta 3"), 2, 5, 1, 1, FALSE},
      {Version(2, 4, 90), 2, 5, 0, 0, FALSE},
      {Version(1, 4, 90), 2, 4, 0, 0, FALSE},  // another platform
      {Version(1, 4, 90), 1, 4, 10, 0, TRUE},
      {Version(1, 4, 10), 1, 4, 90, 0, FALSE},
      {Version(1, 5, 0), 1, 4, 90, 0, TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.have.dwPlatformId << " " << c.have.dwMajorVersion << "."
                                    << c.have.dwMinorVersion << " '" << c.have.szCSDVersion << "' vs "
                                    << c.major << "." << c.minor << " sp" << c.sp);
    // The result is compared with TRUE or FALSE exactly, so some other nonzero value would fail
    // here.
    EXPECT_EQ(IsOsVersionAtLeast(&c.have, c.platform, c.major, c.minor, c.sp), c.expected);
  }
}

TEST(PortFlags, StartDocClearsTheListedBitsOnly) {
  // The thirteen bits are written out as numbers and add up to 0xC08EFC2. Adding a flag to the
  // mask or dropping one from it therefore has to be repeated here.
  const DWORD listed = 0x2 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x2000 | 0x4000 | 0x8000 |
                       0x80000 | 0x4000000 | 0x8000000;
  EXPECT_EQ(DWORD(LMF_CLEAR_AT_STARTDOC), listed);
}

}  // namespace
