// The loader service's address, share and endpoint, and the density text
// check, worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "sensorload_internal.h"

namespace {

using sensorload::ServiceTarget;

// Pure functions are checked against fixed expected values, with no printer or service involved.
// The target rows run one by one through DeriveServiceTarget; the endpoint and density text tests
// call their functions directly, also with a short buffer and with a NUL inside the counted text.
struct TargetCase {
  const char* name;
  const char* server;
  const char* share;
  const char* port;
  const char* address;
  const char* expectedShare;
};

// The address is the server name, or else the port up to its last backslash, without the two
// leading backslashes. With no share name given, the port is cut one past the server's length: \\s
// has 3 characters, so \\srv\q loses 4 and leaves v\q. A port shorter than the server name gives
// an empty share.
const TargetCase kTargets[] = {
    {"PortOfServerAndShare", nullptr, nullptr, "\\\\srv\\Kalto", "srv", "Kalto"},
    {"OwnShareNameWins", nullptr, "Shared Kalto", "\\\\srv\\Kalto", "srv", "Shared Kalto"},
    {"EmptyShareNameTakesThePort", nullptr, "", "\\\\srv\\Kalto", "srv", "Kalto"},
    {"ServerNameWithoutBackslashes", "\\\\print01", nullptr, "\\\\print01\\Kalto C", "print01", "Kalto C"},
    {"DeepPortCutAtTheLastBackslash", nullptr, nullptr, "\\\\srv\\a\\b", "srv\\a", "b"},
    {"ServerNameShorterThanPortServer", "\\\\s", nullptr, "\\\\srv\\q", "s", "v\\q"},
    {"PortShorterThanServerGivesNoShare", "\\\\longserver", nullptr, "\\\\x", "longserver", ""},
};

class ServiceTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ServiceTargetTest, AddressAndShare) {
  const TargetCase& c = GetParam();
  ServiceTarget t;
  sensorload::DeriveServiceTarget(c.server, c.share, c.port, &t);
  EXPECT_STREQ(t.address, c.address);
  EXPECT_STREQ(t.share, c.expectedShare);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceTargetTest, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceEndpointTest, PipeNamedAfterTheModuleFile) {
  char endpoint[64];
  sensorload::BuildServiceEndpoint("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\VRDXLDCS.DLL", endpoint,
                                   sizeof endpoint);
  EXPECT_STREQ(endpoint, "\\pipe\\pipe_VRDXLDCS");
  sensorload::BuildServiceEndpoint("LOADER", endpoint, sizeof endpoint);
  EXPECT_STREQ(endpoint, "\\pipe\\pipe_LOADER");
  // Cut to the buffer, never past it.
  sensorload::BuildServiceEndpoint("C:\\VRDXLDCS.DLL", endpoint, 14);
  // Size 14 leaves 13 characters and the NUL: 11 for \pipe\pipe_ and then VR.
  EXPECT_STREQ(endpoint, "\\pipe\\pipe_VR");
}

// Digits, dots, commas and spaces pass, and so does the empty text; a sign, an exponent or a line
// end does not.
TEST(DensityTextCheckTest, OnlyTheCharactersOfAValueLine) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"0.12,0.34, 1.20,,7", true},
      {"", true},
      {"1,2,3\r", false},
      {"1;2", false},
      {"-0.1", false},
      {"1e3", false},
      {"0.5,\n0.6", false},
      {"12 34.5", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sensorload::IsDensityText(c.text, std::char_traits<char>::length(c.text)), c.valid) << c.text;
  // A NUL inside the counted length is not a value character.
  EXPECT_FALSE(sensorload::IsDensityText("1\0002", 3));
}

}  // namespace
