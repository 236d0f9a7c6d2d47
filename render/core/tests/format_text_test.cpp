/*
 * Pins down the text that FormatTextV produces for its format letters, and the limit its buffer
 * size sets. Expected strings are compared with output from F, which formats into a local buffer
 * and also checks the returned length. The buffer-limit test calls FormatTextV directly instead,
 * since it needs sizes of its own and a look at the bytes past them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "render_core/spool.h"

namespace {

struct Case {
  const char* name;
  std::string got;
  const char* want;
};

// The check on n fixes the return value as the count of characters without the terminating zero.
std::string F(const char* fmt, auto... args) {
  char buf[256];
  int n = FormatTextV(buf, sizeof buf, fmt, args...);
  EXPECT_EQ(size_t(n), strlen(buf)) << fmt;
  return buf;
}

TEST(FormatText, Conversions) {
  // %f takes a count of 1/256 units and gives at most three decimals, rounded, without trailing
  // zeros: 0x104 is 260 / 256 = 1.015625, expected as 1.016.
  const Case cases[] = {
      {"width persists", F("%2d:%d", 5, 7), "05:07"},
      {"width longer value", F("%2d", 123), "123"},
      {"no width", F("%d", 5), "5"},
      {"negative padded", F("%3d", -5), "-05"},
      {"int min", F("%d", INT_MIN), "-2147483648"},
      {"later digit wins", F("%13d", 7), "007"},
      {"plain signed ignores width", F("%4d %l", 1, -42), "0001 -42"},
      {"unsigned", F("%u", 0xFFFFFFFFu), "4294967295"},
      {"hex zero", F("%x", 0), "00"},
      {"hex small", F("%x", 5), "05"},
      {"hex upper", F("%X", 0xABC), "ABC"},
      {"hex lower letter upper digits", F("%x", 0xbeefu), "BEEF"},
      {"string", F("[%s]", "PJL"), "[PJL]"},
      {"char low byte", F("%c", 0x141), "A"},
      {"bool", F("%b %b %b", 1, 0, -3), "true false true"},
      {"fixed one", F("%f", 0x100), "1"},
      {"fixed minus one", F("%f", -0x100), "-1"},
      {"fixed half", F("%f", 0x180), "1.5"},
      {"fixed quarter", F("%f", 0x240), "2.25"},
      {"fixed thousandths", F("%f", 0x104), "1.016"},
      {"fixed negative fraction", F("%f", -0x180), "-1.5"},
      {"fixed small negative", F("%f", -0x40), "-0.25"},
      {"fixed zero", F("%f", 0), "0"},
      {"fixed 1/256", F("%f", 1), "0.004"},
      {"fixed largest fraction", F("%f", 0xFF), "0.996"},
      {"percent", F("100%%"), "100%"},
      {"unknown copied", F("%q"), "q"},
      {"trailing percent dropped", F("ab%"), "ab"},
      {"trailing width dropped", F("ab%5"), "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(FormatText, ArgumentsTakenInOrder) {
  EXPECT_EQ(F("@PJL SET %s=%d%s %x", "COPIES", 3, "", 0x1F), "@PJL SET COPIES=3 1F");
}

// The output never runs past its buffer, whatever the arguments.
TEST(FormatText, BoundedByTheOutputBuffer) {
  std::string longName(5000, 'N');
  char buf[16];
  // The filler makes a stray write visible: with a limit of 10, nine characters and the zero fit,
  // so bytes 10 to 15 must keep 0x7E.
  memset(buf, 0x7E, sizeof buf);
  int n = FormatTextV(buf, 10, "NAME=%s", longName.c_str());
  EXPECT_EQ(n, 9);
  EXPECT_STREQ(buf, "NAME=NNNN");
  for (size_t i = 10; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0x7E) << i;

  // A size of 1 leaves room for the zero alone; a size of 0 forbids even that, so the z must
  // survive.
  EXPECT_EQ(FormatTextV(buf, 1, "abc"), 0);
  EXPECT_EQ(buf[0], '\0');
  buf[0] = 'z';
  EXPECT_EQ(FormatTextV(buf, 0, "abc"), 0);
  EXPECT_EQ(buf[0], 'z');
  // A cut fraction and sign stay within the bound too.
  EXPECT_EQ(FormatTextV(buf, 4, "%f", -0x104), 3);
  EXPECT_STREQ(buf, "-1.");
}

}  // namespace
