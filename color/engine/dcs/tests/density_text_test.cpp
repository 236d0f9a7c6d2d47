// The sensor-density text: 28 densities and 4 counters, comma separated.
#include "color_dcs/density_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using dcs::ParseSensorDensityText;
using dcs::SensorDensities;

// 28 densities 0.10, 0.11, ... then the given counters.
std::string Text(const std::string& counters = "1,2,3,4") {
  std::string s;
  // Every field is five characters with its comma, such as "0.10,". Other tests rely on this when
  // they drop the first field with substr(5).
  for (int i = 0; i < 28; ++i) s += std::to_string(10 + i).insert(0, "0.") + ",";
  return s + counters;
}

TEST(DensityTextTest, ReadsDensitiesByPlaneAndCounters) {
  SensorDensities d{};
  ASSERT_TRUE(ParseSensorDensityText(Text().c_str(), &d));
  // The fields run plane by plane with seven patches each: field 7 is the first of plane 1, 0.17,
  // and field 27 the last of plane 3, 0.37.
  EXPECT_DOUBLE_EQ(d.density[0][0], 0.10);
  EXPECT_DOUBLE_EQ(d.density[0][6], 0.16);
  EXPECT_DOUBLE_EQ(d.density[1][0], 0.17);
  EXPECT_DOUBLE_EQ(d.density[3][6], 0.37);
  EXPECT_EQ(d.counter[0], 1);
  EXPECT_EQ(d.counter[3], 4);
}

struct FieldCase {
  const char* name;
  std::string text;
  bool ok;
  // Checked only when ok is true, as is counter0; the failing cases put zeros here.
  double density0;  // plane 0, patch 0
  int32_t counter0;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in messages
// instead of a dump of the struct's bytes.
void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.name;
}

class DensityFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DensityFieldTest, ReadsFieldAsRequired) {
  const FieldCase& c = GetParam();
  SensorDensities d{};
  EXPECT_EQ(ParseSensorDensityText(c.text.c_str(), &d), c.ok);
  // A refused text leaves no parsed values to compare.
  if (!c.ok) return;
  EXPECT_DOUBLE_EQ(d.density[0][0], c.density0);
  EXPECT_EQ(d.counter[0], c.counter0);
}

std::string WithFirst(const std::string& first, const std::string& counter0 = "1") {
  std::string s = Text(counter0 + ",2,3,4");
  // Keeps the comma that ended the old first field, so the other 27 densities and the counters
  // stay in place.
  return first + s.substr(s.find(','));
}

// Densities are held within 0..2.55 and counters within 0..99999, and a field without a number
// reads as 0 rather than failing the text. What does fail is a count below 28 + 4 fields. Runs of
// commas form no empty fields, so forty commas hold none at all, while dropping one density leaves
// 31 fields and shifts the first counter into the last density.
INSTANTIATE_TEST_SUITE_P(
    Fields, DensityFieldTest,
    ::testing::Values(FieldCase{"Plain", WithFirst("1.25"), true, 1.25, 1},
                      FieldCase{"DensityAboveRangeCountsAsTop", WithFirst("3.0"), true, 2.55, 1},
                      FieldCase{"NegativeDensityCountsAsZero", WithFirst("-0.4"), true, 0.0, 1},
                      FieldCase{"BlanksBeforeNumber", WithFirst("  \t0.75"), true, 0.75, 1},
                      FieldCase{"NotANumberReadsZero", WithFirst("abc"), true, 0.0, 1},
                      FieldCase{"SignAloneReadsZero", WithFirst("-"), true, 0.0, 1},
                      FieldCase{"NumberPrefixIsRead", WithFirst("1.5x"), true, 1.5, 1},
                      FieldCase{"LeadingPoint", WithFirst(".5"), true, 0.5, 1},
                      FieldCase{"TrailingPoint", WithFirst("2."), true, 2.0, 1},
                      FieldCase{"Exponent", WithFirst("12e-1"), true, 1.2, 1},
                      FieldCase{"HugeExponentClampsToTop", WithFirst("1e999"), true, 2.55, 1},
                      FieldCase{"NoInfinityOrNan", WithFirst("inf"), true, 0.0, 1},
                      FieldCase{"CounterRoundsHalfUp", WithFirst("1", "2.5"), true, 1.0, 3},
                      FieldCase{"CounterTruncatesBelowHalf", WithFirst("1", "2.4"), true, 1.0, 2},
                      FieldCase{"NegativeCounterCountsAsZero", WithFirst("1", "-5"), true, 1.0, 0},
                      FieldCase{"LargeCounterCountsAsMax", WithFirst("1", "123456"), true, 1.0, 99999},
                      FieldCase{"ConsecutiveCommasAreOneSeparator", ",,1.0,,," + Text().substr(5), true, 1.0,
                                1},
                      FieldCase{"ExtraFieldsIgnored", Text() + ",9,9,9", true, 0.10, 1},
                      FieldCase{"TrailingLineEnd", Text() + "\r\n", true, 0.10, 1},
                      FieldCase{"ThreeCountersFail", Text("1,2,3"), false, 0, 0},
                      FieldCase{"TwentySevenDensitiesFail", Text().substr(5), false, 0, 0},
                      FieldCase{"EmptyFails", "", false, 0, 0},
                      FieldCase{"OnlyCommasFail", std::string(40, ','), false, 0, 0}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(DensityTextTest, FailureLeavesOutputUntouched) {
  SensorDensities d;
  // A non-zero fill pattern reveals even a partial write, such as densities stored before the
  // fourth counter was found to be absent.
  std::memset(&d, 0x5A, sizeof d);
  SensorDensities before = d;
  EXPECT_FALSE(ParseSensorDensityText(Text("1,2,3").c_str(), &d));
  EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
  EXPECT_FALSE(ParseSensorDensityText(nullptr, &d));
}

// A text is read up to 512 bytes; nothing past that counts, terminated or not.
TEST(DensityTextTest, ReadsAtMost512Bytes) {
  // The text is 28 * 5 + 7 = 147 characters long.
  const std::string full = Text();
  // Padding inside the first field pushes the last counter past byte 512.
  const std::string padded = std::string(512 - full.size() + 1, ' ') + full;
  ASSERT_GT(padded.size(), 512u);
  SensorDensities d{};
  EXPECT_FALSE(ParseSensorDensityText(padded.c_str(), &d));

  // Exactly 512 bytes without a terminator: every field inside, no read past.
  const std::string fits = std::string(512 - full.size(), ' ') + full;
  ASSERT_EQ(fits.size(), 512u);
  // The vector holds no terminating zero, so the parser has to stop by its own count; reading on
  // would leave the buffer.
  std::vector<char> unterminated(fits.begin(), fits.end());
  ASSERT_TRUE(ParseSensorDensityText(unterminated.data(), &d));
  EXPECT_EQ(d.counter[3], 4);
}

TEST(DensityTextTest, DecimalPointDoesNotDependOnLocale) {
  const char* decimalCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
  const char* chosen = nullptr;
  // setlocale returns null for a locale that is not installed, so the first one available is
  // taken. The spellings differ between systems.
  for (const char* name : decimalCommaLocales)
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      chosen = name;
      break;
    }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  SensorDensities d{};
  // In such a locale strtod would stop at the point and read "1.25" as 1.
  const bool ok = ParseSensorDensityText(WithFirst("1.25").c_str(), &d);
  // The locale is process-wide and ASSERT_TRUE returns from the test on failure, so it is set back
  // before the result is checked. Otherwise later tests would run with a decimal comma.
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_TRUE(ok);
  EXPECT_DOUBLE_EQ(d.density[0][0], 1.25);
}

}  // namespace
