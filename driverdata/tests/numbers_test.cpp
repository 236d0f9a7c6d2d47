/*
 * Runs the number text helpers and the page range functions over tables of literal cases, checking
 * both the return value and the output. The meaning of zero differs: FormatScaledNumber and
 * IntToDecimalText return it for failure, the ParseScaledDecimal functions for success. The page
 * range tests cover the rewrite in place, its buffer bounds and then the bit set form.
 */
#include <gtest/gtest.h>

#include <string>

#include "driverdata/numbers.h"
#include "driverdata/page_range.h"

namespace {

std::u16string S(const WCHAR* s) { return std::u16string(s); }

// digits says how many of the last digits of value are the fraction: 5 with 2 digits is 0.05,
// zeros being filled in up to the units place.
struct ScaledCase {
  int value;
  int digits;
  const char16_t* text;
};

TEST(FormatScaledNumber, WritesImpliedFractionDigits) {
  const ScaledCase cases[] = {
      {2159, 1, u"215.9"}, {5, 2, u"0.05"}, {0, 0, u"0"},     {0, 1, u"0.0"},     {850, 2, u"8.50"},
      {99999, 1, u"9999.9"}, {100, 0, u"100"}, {7, 1, u"0.7"}, {-25, 1, u"-2.5"},
  };
  for (const ScaledCase& c : cases) {
    WCHAR out[32];
    int n = FormatScaledNumber(out, 32, c.value, c.digits);
    EXPECT_EQ(S(out), S(c.text)) << c.value << "/" << c.digits;
    // The result counts characters without the terminator: 5 for "215.9".
    EXPECT_EQ(n, int(std::u16string(c.text).size()));
  }
}

TEST(FormatScaledNumber, FailsWhenTheTextDoesNotFit) {
  WCHAR out[4] = {u'x', u'x', u'x', u'x'};
  // "215.9" needs six elements with its terminator. On failure the text is emptied, not left cut
  // short.
  EXPECT_EQ(FormatScaledNumber(out, 4, 2159, 1), 0);
  EXPECT_EQ(out[0], 0);
}

// value is compared only where rc is 0. Surplus fraction digits are cut, not rounded: "12.345"
// with 2 digits gives 1234.
struct ParseCase {
  const char16_t* text;
  int digits;
  int rc;
  int value;
};

TEST(ParseScaledDecimal, ScalesAndChecksTheText) {
  const ParseCase cases[] = {
      {u"12.345", 2, 0, 1234}, {u"7", 1, 0, 70},    {u"1,5", 1, 1, 0},   {u"215.9", 1, 0, 2159},
      {u"0.05", 2, 0, 5},      {u"12.3x", 2, 1, 0}, {u"1.2.3", 2, 1, 0}, {u"", 1, 0, 0},
      {u"-1", 1, 1, 0},        {u"9999999999", 0, 1, 0},
  };
  for (const ParseCase& c : cases) {
    int v = -777;
    EXPECT_EQ(ParseScaledDecimal(c.text, c.digits, &v), c.rc) << std::string(c.text, c.text + 0);
    if (c.rc == 0) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(ParseScaledDecimalShort, FailsAbove7FFF) {
  SHORT v = 0;
  // 3276.7 scales to 32767, the largest SHORT; one tenth more must fail, not wrap to a negative
  // number.
  EXPECT_EQ(ParseScaledDecimalShort(u"3276.7", 1, &v), 0);
  EXPECT_EQ(v, 32767);
  EXPECT_EQ(ParseScaledDecimalShort(u"3276.8", 1, &v), 1);
}

TEST(DecimalText, RoundTripsSignedValues) {
  struct {
    int value;
    const char16_t* text;
  } cases[] = {{0, u"0"}, {-5, u"-5"}, {2147483647, u"2147483647"}, {-2147483647 - 1, u"-2147483648"}};
  for (auto& c : cases) {
    WCHAR out[16];
    EXPECT_EQ(IntToDecimalText(c.value, out, 16), int(std::u16string(c.text).size()));
    EXPECT_EQ(S(out), S(c.text));
    EXPECT_EQ(DecimalTextToInt(c.text), c.value);
  }
  EXPECT_EQ(DecimalTextToInt(u"  +42abc"), 42);
  EXPECT_EQ(DecimalTextToInt(u" -7 8"), -7);
  EXPECT_EQ(DecimalTextToInt(u"x1"), 0);
  WCHAR small[3];
  // "-10" and its terminator need four elements.
  EXPECT_EQ(IntToDecimalText(-10, small, 3), 0);
}

TEST(ParseDecimalPrefix, ReadsDigitsUpToTheFirstOther) {
  int v = -1;
  EXPECT_EQ(ParseDecimalPrefix(u"357,358,", &v), 3);
  EXPECT_EQ(v, 357);
  // With no leading digit the count is 0 and the output is still written, as 0.
  EXPECT_EQ(ParseDecimalPrefix(u",1", &v), 0);
  EXPECT_EQ(v, 0);
}

TEST(FormatKeyWithNumber, ReplacesOnlyTheFirstPlaceholder) {
  WCHAR out[32];
  EXPECT_TRUE(FormatKeyWithNumber(u"Paper%d", 357, out, 32));
  EXPECT_EQ(S(out), u"Paper357");
  EXPECT_TRUE(FormatKeyWithNumber(u"%d%s%d", 1, out, 32));
  // The later placeholders stay plain text, so the key is not handled as a full printf format.
  EXPECT_EQ(S(out), u"1%s%d");
  EXPECT_FALSE(FormatKeyWithNumber(u"Paper%d", 357, out, 8));
}

// A null normalized marks a rejected text, which must be left as it was.
struct RangeCase {
  const char16_t* text;
  DWORD rc;
  const char16_t* normalized;
};

TEST(NormalizePageRange, RewritesAscendingRuns) {
  const RangeCase cases[] = {
      {u"5,3,4,10-8", PAGE_RANGE_OK, u"3-5,8-10"},
      {u"7-", PAGE_RANGE_OK, u"7-999"},
      {u"1000", PAGE_RANGE_BAD_NUMBER, nullptr},
      {u"3x", PAGE_RANGE_BAD_TEXT, nullptr},
      {u"1-5-7", PAGE_RANGE_BAD_TEXT, nullptr},
      {u"-4", PAGE_RANGE_BAD_TEXT, nullptr},
      {u"", PAGE_RANGE_OK, u""},
      {u"2 4 6", PAGE_RANGE_OK, u"2,4,6"},
      {u"9,9,8", PAGE_RANGE_OK, u"8-9"},
      {u"0-2", PAGE_RANGE_OK, u"1-2"},
      {u"998-,5", PAGE_RANGE_OK, u"5,998-999"},
      {u"4-,", PAGE_RANGE_OK, u"4-999"},
  };
  for (const RangeCase& c : cases) {
    WCHAR text[256];
    std::u16string in(c.text);
    // The call rewrites its argument, so each row gets a writable copy; <= takes the terminator
    // along.
    for (size_t i = 0; i <= in.size(); ++i) text[i] = in.c_str()[i];
    EXPECT_EQ(NormalizePageRange(text, 256), c.rc) << std::string(in.begin(), in.end());
    EXPECT_EQ(S(text), c.normalized ? std::u16string(c.normalized) : in);
  }
}

TEST(NormalizePageRange, FailsInsteadOfWritingPastTheBuffer) {
  // "a-" grows to "a-999": in a buffer sized for the input it cannot fit.
  WCHAR text[5] = u"12-";
  // "12-999" needs seven elements with its terminator.
  EXPECT_EQ(NormalizePageRange(text, 5), PAGE_RANGE_BAD_TEXT);
  EXPECT_EQ(S(text), u"12-");
  WCHAR fits[7] = u"12-";
  EXPECT_EQ(NormalizePageRange(fits, 7), PAGE_RANGE_OK);
  EXPECT_EQ(S(fits), u"12-999");
}

TEST(NormalizePageRange, RefusesAnUnterminatedText) {
  WCHAR text[3] = {u'1', u'2', u'3'};
  EXPECT_EQ(NormalizePageRange(text, 3), PAGE_RANGE_BAD_TEXT);
}

TEST(ParsePageRange, SetsBitsOfTheWords) {
  PAGE_SET pages;
  // Page n is bit n % 16 of word n / 16: 17 and 31 give 0x0002 and 0x8000 in word 1, 32 opens word
  // 2. Page 0 is kept here, while NormalizePageRange drops it.
  ASSERT_EQ(ParsePageRange(u"0,17,31-32", pages), PAGE_RANGE_OK);
  EXPECT_EQ(pages[0], 0x0001);
  EXPECT_EQ(pages[1], 0x8002);
  EXPECT_EQ(pages[2], 0x0001);
}

}  // namespace
