// The IEEE 1284 device ID parser and the language bits of its command set.
#include "monitor/device_id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how a device ID string turns into a manufacturer, a list of command names and finally a
// mask of language bits. One helper runs the parser on a private copy and hands back plain
// strings, the other goes from raw bytes straight to the mask. The tests climb the same path: key
// and value pairs, then one command name to its bit, then whole IDs with their length limit. They
// share no state, so their order does not matter.
struct Parsed {
  std::string manufacturer;
  std::vector<std::string> commands;
};

// The parser takes writable text, so it gets a copy with a NUL added. The fields are copied into
// strings before that copy goes out of scope.
Parsed Parse(std::string id) {
  std::vector<char> text(id.begin(), id.end());
  text.push_back('\0');
  DeviceIdFields f;
  ParseDeviceId(text.data(), &f);
  Parsed p;
  if (f.pszManufacturer) p.manufacturer = f.pszManufacturer;
  for (DWORD i = 0; i < f.cCommands; ++i) p.commands.push_back(f.apszCommands[i]);
  return p;
}

DWORD Bits(const std::string& id) {
  return LanguagesFromDeviceId(reinterpret_cast<const BYTE*>(id.data()), DWORD(id.size()));
}

TEST(ParseDeviceId, PairsKeysAndCommandSet) {
  struct Case {
    const char* name;
    const char* id;
    const char* manufacturer;
    std::vector<std::string> commands;
  } cases[] = {
      {"short keys", "MFG:X;CMD:PJL,KALTOC,PCLXL;MDL:Y;", "X", {"PJL", "KALTOC", "PCLXL"}},
      {"long keys", "MANUFACTURER:Acme;COMMAND SET:PJL;", "Acme", {"PJL"}},
      {"third manufacturer key", "MANUFACTURE:B;CMD:ESCP", "B", {"ESCP"}},
      {"keys compared with case", "mfg:X;cmd:PJL;", "", {}},
      {"key compared whole", "MFGR:X;CMDS:PJL;", "", {}},
      {"the first command set wins", "CMD:PJL;COMMAND SET:PCL;", "", {"PJL"}},
      {"the first manufacturer wins", "MFG:A;MANUFACTURER:B;", "A", {}},
      {"pair without colon ends the walk", "MFG:A;JUNK;CMD:PJL;", "A", {}},
      {"no pairs at all", "nothing here", "", {}},
      {"empty command set", "CMD:;MFG:Z;", "Z", {}},
      {"empty entries kept in place", "CMD:PJL,,PCL;", "", {"PJL", "", "PCL"}},
      {"value without a closing semicolon", "CMD:PJL,PCL", "", {"PJL", "PCL"}},
      {"nine entries: seven, then the rest of the text",
       "CMD:A,B,C,D,E,F,G,H,I;MFG:X;",
       "",
       {"A", "B", "C", "D", "E", "F", "G", "H,I;MFG:X;"}},
      {"eight entries exactly",
       "CMD:A,B,C,D,E,F,G,H;MFG:X;",
       "",
       {"A", "B", "C", "D", "E", "F", "G", "H;MFG:X;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = Parse(c.id);
    EXPECT_EQ(p.manufacturer, c.manufacturer);
    EXPECT_EQ(p.commands, c.commands);
  }
}

// The order of the prefixes matters: "PCLXL" also begins with "PCL", yet must give 0x10 and not
// 0x8.
TEST(MapLanguageToken, FirstMatchingPrefixWithCase) {
  struct Case {
    const char* token;
    DWORD bit;
  } cases[] = {
      {"PJL", 0x2},           {"KALTO-C", 0x100},        {"KALTOC", 0x100},   {"ZQT", 0x200},
      {"POSTSCRIPT3", 0x800}, {"PCLXL", 0x10},           {"PCL6", 0x8},       {"PCL", 0x8},
      {"ENHANCED PCL", 0x8},  {"HP ENHANCED PCL5", 0x8}, {"QXEL", 0x1},       {"KALTOWINDOWS", 0x4},
      {"UVN3", 0x22},         {"ESCP2", 0x400},          {"pjl", 0x80000000}, {"", 0x80000000},
      {"KALTO", 0x80000000},  {"XPJL", 0x80000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(MapLanguageToken(c.token), c.bit);
  }
}

TEST(LanguagesFromDeviceId, OrOfTheCommandSetBits) {
  EXPECT_EQ(Bits("MFG:X;CMD:PJL,KALTOC,PCLXL;"), 0x2u | 0x100u | 0x10u);
  EXPECT_EQ(Bits("MFG:X;CMD:UVN3;"), 0x22u);
  // An unknown command sets the top bit, while an ID without a command set gives 0, so callers can
  // tell the two apart.
  EXPECT_EQ(Bits("MFG:X;CMD:FOO;"), 0x80000000u);
  EXPECT_EQ(Bits("MFG:X;"), 0u);
  // A NUL inside the bytes ends the ID.
  EXPECT_EQ(Bits(std::string("MFG:X;\0CMD:PJL;", 15)), 0u);
}

TEST(LanguagesFromDeviceId, FullBufferWithoutTerminatorStaysInside) {
  // 1,024 bytes with no NUL: the command set runs to the last byte.
  std::string id = "MFG:X;CMD:PCL,";
  // 14 bytes of head, 1,007 of 'Z' and 3 of "PJL" make 1,024. The last entry starts with 'Z', so
  // it counts as unknown although it ends in "PJL".
  id += std::string(DEVICE_ID_MAX_BYTES - id.size() - 3, 'Z') + "PJL";
  ASSERT_EQ(id.size(), DEVICE_ID_MAX_BYTES);
  EXPECT_EQ(Bits(id), 0x8u | 0x80000000u);
  // Bytes past 1,024 are not part of the ID.
  std::string longer = std::string("MFG:X;CMD:PCL") + std::string(DEVICE_ID_MAX_BYTES, ' ') + ",PJL;";
  // The cut falls inside the spaces, so "PCL" with trailing blanks still matches; reading on to
  // "PJL" would add 0x2.
  EXPECT_EQ(Bits(longer), 0x8u);
}

}  // namespace
