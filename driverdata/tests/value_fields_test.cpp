/*
 * Pins how the field parsers walk a line of wide text. Each call reads one field and moves the
 * caller's cursor behind it, so the expected values hold only when the calls run in order. The
 * cursor points into a mutable copy of the literal. Once the text has ended, further numeric reads
 * give 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driverdata/value_fields.h"

namespace {

struct NumberCase {
  const char16_t* text;
  std::vector<LONG> values;  // ParseSignedField, field by field
};

TEST(ValueFields, SignedFieldsReadDecimalAndHex) {
  const NumberCase cases[] = {
      {u"1, 2,3", {1, 2, 3}},
      {u"0x1F,0XfF", {31, 255}},
      {u" -5, 12-", {-5, -12}},  // a minus anywhere in the field
      {u"7;8", {7, 0}},          // a semicolon ends the text
      {u"a1b, , 9", {1, 0, 9}},  // other characters are skipped
      {u"", {0, 0}},
  };
  for (const NumberCase& c : cases) {
    std::u16string text(c.text);
    LPWSTR cursor = text.data();
    for (LONG v : c.values) EXPECT_EQ(ParseSignedField(&cursor), v) << std::string(text.begin(), text.end());
  }
}

TEST(ValueFields, UnsignedFieldIgnoresTheSign) {
  std::u16string text = u"-5,0xFFFFFFFF";
  LPWSTR cursor = text.data();
  EXPECT_EQ(ParseUnsignedField(&cursor), 5u);
  EXPECT_EQ(ParseUnsignedField(&cursor), 0xFFFFFFFFu);
}

struct QuotedCase {
  const char16_t* text;
  std::u16string first;
  // Kept apart from the text because a decoded character may be NUL: \x00\x03 has length 2.
  int length;
  LONG next;  // the signed field behind it
};

TEST(ValueFields, QuotedFieldsDecodeHexEscapes) {
  // An escape takes at most two digits, so \x41B gives A and then B. An unquoted field yields
  // length 0 but is still consumed.
  const QuotedCase cases[] = {
      {u"\"A4\", 3", u"A4", 2, 3},
      {u" \"A\\x41B\",7", u"AAB", 3, 7},
      {u"\"\\x1b\\x4\", 2", std::u16string(u"\x1b\x04", 2), 2, 2},
      {u"\"\\x00\\x03\",1", std::u16string(u"\0\x03", 2), 2, 1},
      {u"\"a,b\", 5", u"a,b", 3, 5},
      {u"none, 4", u"", 0, 4},
      {u"\"open", u"open", 4, 0},
  };
  for (const QuotedCase& c : cases) {
    std::u16string text(c.text);
    LPWSTR cursor = text.data();
    int n = -1;
    LPWSTR q = ParseQuotedField(&cursor, &n);
    EXPECT_EQ(n, c.length);
    EXPECT_EQ(std::u16string(q, size_t(n)), c.first);
    EXPECT_EQ(q[n], 0);
    EXPECT_EQ(ParseSignedField(&cursor), c.next);
  }
}

}  // namespace
