// UTF-16 text helpers, number formatting and code page conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"

namespace {

// Converts in two passes, the first asking for the size and the second filling the string. The
// length is passed explicitly, so no terminator ends up in the result. The usedDefault pointer
// must stay null for UTF-8, which rejects it.
std::string Narrow(UINT cp, const std::u16string& text, BOOL* usedDefault = nullptr) {
  int n = WideCharToMultiByte(cp, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(cp, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, usedDefault);
  return out;
}

// The flags go to both passes so that the measured size fits what is written. If the first pass
// rejects the input, n is 0 and the result is an empty string; tests that care about the error
// call the API directly.
std::u16string Widen(UINT cp, const std::string& bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), nullptr, 0);
  std::u16string out(size_t(n), u'\0');
  MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), out.data(), n);
  return out;
}

class KernelCodePageTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::ResetSystemConfig(); }
  // Changes the two code pages and keeps every other setting, by editing a copy of the current
  // configuration. TearDown undoes it.
  void UseCodePages(UINT acp, UINT oemcp) {
    plat::SystemConfig c = plat::GetSystemConfig();
    c.acp = acp;
    c.oemcp = oemcp;
    plat::SetSystemConfig(c);
  }
};

// Text and bytes must be exact inverses, because each row is converted in both directions. A
// character that falls back to a default would fail on the way back.
struct ConversionCase {
  UINT cp;
  std::u16string text;
  std::string bytes;
};

TEST_F(KernelCodePageTest, RoundTripsThroughEachCodePage) {
  // The Japanese rows include characters on which code page 932 tables disagree: the bytes 81 60
  // must give U+FF5E here, not the wave dash U+301C. The last row mixes sequences of two, three
  // and four bytes, the four-byte one coming from a surrogate pair.
  const ConversionCase cases[] = {
      {1252, u"caf\u00e9 \u20ac", "caf\xe9 \x80"},
      {437, u"\u00e9\u2591", "\x82\xb0"},
      {850, u"\u00e9\u00d8", "\x82\x9d"},
      {932, u"\u65e5\u672c\u8a9e", "\x93\xfa\x96\x7b\x8c\xea"},
      {932, u"\u5370\u5237", "\x88\xf3\x8d\xfc"},
      {932, u"\uff76\uff80\uff76\uff85", "\xb6\xc0\xb6\xc5"},  // half-width katakana: one byte each
      {932, u"A\u3042\uff21\uff11\u30fb", "A\x82\xa0\x82\x60\x82\x50\x81\x45"},
      {932, u"\uff5e\u2225\uff0d", "\x81\x60\x81\x61\x81\x7c"},
      {CP_UTF8, u"\u00e9\u65e5\U0001F600", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.cp);
    EXPECT_EQ(Narrow(c.cp, c.text), c.bytes);
    EXPECT_EQ(Widen(c.cp, c.bytes), c.text);
  }
}

// The same letter has different bytes in the two default pages, E9 in 1252 and 82 in 437, so a
// mix-up of CP_ACP and CP_OEMCP would show at once.
TEST_F(KernelCodePageTest, AcpAndOemFollowTheConfiguration) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_EQ(Narrow(CP_ACP, u"\u00e9"), "\xe9");
  EXPECT_EQ(Narrow(CP_OEMCP, u"\u00e9"), "\x82");
  EXPECT_FALSE(IsDBCSLeadByte(0x93));

  UseCodePages(932, 932);
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(Narrow(CP_ACP, u"\u65e5"), "\x93\xfa");
  EXPECT_EQ(Widen(CP_OEMCP, "\x93\xfa"), u"\u65e5");
  EXPECT_TRUE(IsDBCSLeadByte(0x93));
  EXPECT_TRUE(IsDBCSLeadByteEx(CP_ACP, 0xE0));
  EXPECT_FALSE(IsDBCSLeadByteEx(CP_ACP, 0xB6)) << "half-width katakana is a single byte";
  // An explicit page is judged by its own table, even while the configured page is 932, where 0x93
  // does lead.
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x93));
}

TEST_F(KernelCodePageTest, MissingCharactersBecomeTheDefaultCharacter) {
  BOOL used = FALSE;
  EXPECT_EQ(Narrow(1252, u"a\u65e5b", &used), "a?b");
  EXPECT_TRUE(used);
  // The flag starts as TRUE to prove that the call clears it when every character can be
  // converted.
  used = TRUE;
  Narrow(1252, u"plain", &used);
  EXPECT_FALSE(used);
  char out[8] = {};
  BOOL used2 = FALSE;
  // The accented letter has no place in code page 932, so the caller's own "*" is written instead
  // of the usual question mark.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u00e9", 1, out, 8, "*", &used2), 1);
  EXPECT_EQ(out[0], '*');
  EXPECT_TRUE(used2);
}

TEST_F(KernelCodePageTest, InvalidBytes) {
  // A lead byte followed by a byte that cannot trail: the lead alone is bad.
  EXPECT_EQ(Widen(932, "\x93 A"), u"\u30fb A");
  // The literal is split because a hex escape swallows every hex digit after it: written in one
  // piece, the A would become part of the number. Here 93 41 is one valid pair and gives a single
  // character.
  EXPECT_EQ(Widen(932,
                  "\x93"
                  "A"),
            u"\u912d")
      << "0x41 is a trail byte";
  // The byte FF cannot occur in UTF-8. It turns into one replacement character and decoding
  // resumes with the next byte, so the b survives.
  EXPECT_EQ(Widen(CP_UTF8,
                  "a\xff"
                  "b"),
            u"a\ufffd"
            u"b");
  SetLastError(0);
  // C3 opens a two-byte sequence that the input cuts short. With the strict flag this fails even
  // in a size query, so a caller learns of bad input before allocating.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xc3", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x93", 1, nullptr, 0), 0);
}

TEST_F(KernelCodePageTest, SizeProtocol) {
  // -1 takes the terminator along and counts it.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  WCHAR wide[4];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
  EXPECT_EQ(std::u16string(wide), u"abc");
  SetLastError(0);
  // Three places cannot hold "abc" and its terminator, and the result is 0 rather than the size
  // needed. To learn the size, a caller passes no buffer, as in the first call.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  char narrow[3];
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65e5\u672c", -1, narrow, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Two characters of two bytes each plus the terminator make 5, which is why the buffer of 3
  // above was refused.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65e5\u672c", -1, nullptr, 0, nullptr, nullptr), 5);
  // A length of 0 is an error and not an empty conversion, so callers must handle empty strings
  // themselves.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", 3, wide, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  BOOL used;
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 3, nullptr, &used), 0)
      << "UTF-8 takes no default character";
}

TEST(KernelTextTest, LstrFunctions) {
  WCHAR buf[8];
  EXPECT_EQ(lstrlenW(u"abc"), 3);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  lstrcpyW(buf, u"ab");
  lstrcatW(buf, u"cd");
  EXPECT_EQ(std::u16string(buf), u"abcd");
  // The limit of 5 counts the terminator, so four characters are copied.
  lstrcpynW(buf, u"abcdefghij", 5);
  EXPECT_EQ(std::u16string(buf), u"abcd") << "at most n-1 characters, terminated";
  lstrcpynW(buf, u"xy", 5);
  EXPECT_EQ(std::u16string(buf), u"xy");

  struct Compare {
    const char16_t* a;
    const char16_t* b;
    int sign, signNoCase;
  };
  // Letters are compared without case first, and case decides only between texts that are
  // otherwise equal, lower case coming first. So "apple" sorts before "Banana" and "abc" before
  // "ABC", whereas plain code unit order would put "ABC" first.
  for (const Compare& c : {Compare{u"abc", u"abc", 0, 0}, Compare{u"abc", u"ABC", -1, 0},
                           Compare{u"apple", u"Banana", -1, -1}, Compare{u"ab", u"abc", -1, -1},
                           Compare{u"Zeta", u"alpha", 1, 1}, Compare{u"ZB1.CAP", u"zb1.cap", 1, 0}}) {
    SCOPED_TRACE(testing::Message() << std::string(c.a, c.a + lstrlenW(c.a)));
    // The comparisons promise a sign and no particular size, so results are reduced to -1, 0 or 1.
    // Swapping the arguments must flip that sign.
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    EXPECT_EQ(sign(lstrcmpW(c.a, c.b)), c.sign);
    EXPECT_EQ(sign(lstrcmpiW(c.a, c.b)), c.signNoCase);
    EXPECT_EQ(sign(lstrcmpiW(c.b, c.a)), -c.signNoCase);
  }
  // Case-blind comparison treats these two as different although CharUpperW maps one to the other,
  // so the two kinds of folding cannot replace each other.
  EXPECT_NE(lstrcmpiW(u"\u00e9", u"\u00c9"), 0) << "only a..z fold";
}

TEST(KernelTextTest, CaseMapping) {
  // The text is changed in place and therefore has to be a writable array, not a pointer to a
  // literal.
  WCHAR s[] = u"abc\u00e9\u0434z1";
  CharUpperW(s);
  EXPECT_EQ(std::u16string(s), u"ABC\u00c9\u0414Z1");
  CharLowerW(s);
  EXPECT_EQ(std::u16string(s), u"abc\u00e9\u0434z1");
  // A "pointer" with a zero high word is one character.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t(u'q')))),
            uintptr_t(u'Q'));
}

TEST(KernelTextTest, SecureCopiesNeverOverflow) {
  WCHAR small[4];
  EXPECT_EQ(wcscpy_s(small, u"abc"), 0);
  EXPECT_EQ(std::u16string(small), u"abc");
  // Four characters need five places. The call fails and leaves an empty string, so no half-copied
  // text can be mistaken for the whole.
  EXPECT_EQ(wcscpy_s(small, u"abcd"), ERANGE);
  EXPECT_EQ(small[0], 0);
  // With _TRUNCATE the cut is allowed: three characters and the terminator are kept, and STRUNCATE
  // reports the loss. An explicit count of 2 is no truncation and returns 0.
  EXPECT_EQ(wcsncpy_s(small, 4, u"abcdef", _TRUNCATE), STRUNCATE);
  EXPECT_EQ(std::u16string(small), u"abc");
  EXPECT_EQ(wcsncpy_s(small, 4, u"abcdef", 2), 0);
  EXPECT_EQ(std::u16string(small), u"ab");
  EXPECT_EQ(wcscat_s(small, u"c"), 0);
  EXPECT_EQ(wcscat_s(small, u"d"), ERANGE);
  EXPECT_EQ(_wcsicmp(u"ZB.cap", u"zb.CAP"), 0);
  // Only after folding does x come before y here; the raw codes would already decide at the first
  // letter, and the other way round.
  EXPECT_LT(_wcsnicmp(u"abX", u"ABy", 3), 0);
  EXPECT_EQ(_wcsnicmp(u"abX", u"ABy", 2), 0);
}

TEST(KernelTextTest, NumberParsingAndText) {
  struct Case {
    const char16_t* text;
    int value;
  };
  // Leading blanks and a sign are accepted, and reading stops at the first character that is no
  // digit. Text without digits gives 0, which cannot be told from a real zero.
  for (const Case& c : {Case{u"42", 42}, Case{u"  -17x", -17}, Case{u"+8", 8}, Case{u"abc", 0}, Case{u"", 0},
                        Case{u"\t12 34", 12}}) {
    EXPECT_EQ(_wtoi(c.text), c.value);
  }
  WCHAR buf[40];
  EXPECT_EQ(std::u16string(_itow(-123, buf, 10)), u"-123");
  EXPECT_EQ(std::u16string(_itow(255, buf, 16)), u"ff");
  // In bases other than ten the value is printed as unsigned, so -1 shows all 32 bits.
  EXPECT_EQ(std::u16string(_itow(-1, buf, 16)), u"ffffffff");
  EXPECT_EQ(std::u16string(_ultow(4000000000ul, buf, 10)), u"4000000000");
  // Five digits need a sixth place for the terminator, while four digits fill the buffer of 5
  // exactly.
  EXPECT_EQ(_itow_s(12345, buf, 5, 10), ERANGE);
  EXPECT_EQ(_itow_s(1234, buf, 5, 10), 0);
}

TEST(KernelTextTest, WsprintfConversions) {
  WCHAR out[64];
  // The print call is an argument of check, so it has already filled the buffer when the body
  // compares it. The returned length leaves out the terminator.
  auto check = [&](const std::u16string& expected, int n) {
    EXPECT_EQ(std::u16string(out), expected);
    EXPECT_EQ(n, int(expected.size()));
  };
  // Printed as unsigned, -3 becomes 4294967296 - 3 = 4294967293.
  check(u"7 -3 4294967293", wsprintfW(out, u"%d %i %u", 7, -3, -3));
  check(u"00042|42   |   42", wsprintfW(out, u"%05d|%-5d|%5d", 42, 42, 42));
  check(u"ff FF 0x1f 000A", wsprintfW(out, u"%x %X %#x %04X", 255, 255, 31, 10));
  check(u"-2147483648 4294967295", wsprintfW(out, u"%ld %lu", LONG(-2147483647 - 1), DWORD(0xFFFFFFFF)));
  check(u"12345678901 -1", wsprintfW(out, u"%I64d %lld", 12345678901ll, -1ll));
  check(u"abc|xyz|(null)|ab",
        wsprintfW(out, u"%s|%hs|%s|%.2s", u"abc", "xyz", static_cast<WCHAR*>(nullptr), u"abcd"));
  check(u"[  ab][cd  ]", wsprintfW(out, u"[%4s][%-4ls]", u"ab", u"cd"));
  check(u"x%y 100%", wsprintfW(out, u"%c%%%c %d%%", u'x', u'y', 100));
  // An unknown conversion is copied as text and takes no argument, so those after it would keep
  // their places.
  check(u"%q stays", wsprintfW(out, u"%q stays"));
}

TEST(KernelTextTest, WnsprintfCutsAndReportsIt) {
  WCHAR out[6];
  // The size of 6 includes the terminator, so five characters remain. The result is -1 and not the
  // full length, so it does not tell a caller how much room to allocate.
  EXPECT_EQ(wnsprintfW(out, 6, u"%s", u"abcdefgh"), -1);
  EXPECT_EQ(std::u16string(out), u"abcde");
  EXPECT_EQ(wnsprintfW(out, 6, u"%d", 12345), 5);
  char narrow[5];
  // "ab-42" needs six places, so the cut falls inside the number.
  EXPECT_EQ(wnsprintfA(narrow, 5, "%s-%d", "ab", 42), -1);
  EXPECT_STREQ(narrow, "ab-4");
  // Data never becomes a format: "%s%s%n" is printed as it stands.
  EXPECT_EQ(wnsprintfA(narrow, 5, "%s", "%n%s"), 4);
  EXPECT_STREQ(narrow, "%n%s");
}

}  // namespace
