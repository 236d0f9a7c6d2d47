// INI profiles with the system's semantics: look-up rules, truncation,
// enumeration, edits, encodings and the cache.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

// Checks the profile calls against exact file contents, in both directions. Reading tests put raw
// bytes on disk and compare what the API returns; writing tests call the API and compare the bytes
// left on disk, line ends and encoding included. The text below packs the look-up edge cases into
// one file shared by several tests, so changing a line here can shift the expected lists, counts
// and truncated results further down. The system configuration is reset around each test because
// its code page decides how 8-bit files are decoded.
const char kFixture[] =
    "; leading comment\r\n"
    "[Main]\r\n"
    "Key1=value1\r\n"
    "  Spaced  =   padded value   \r\n"
    "Quoted=\"  keep inner  \"\r\n"
    "Single='x'\r\n"
    "HalfQuoted=\"abc\r\n"
    "Empty=\r\n"
    "Comment=a ; not a comment\r\n"
    ";Hidden=1\r\n"
    "NoEquals\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "\r\n"
    "[Numbers]\r\n"
    "Pos=42\r\n"
    "Neg=-17\r\n"
    "Lead=  12abc\r\n"
    "Junk=abc\r\n"
    "Blank=\r\n"
    "Hex=0x10\r\n"
    "[main]\r\n"
    "Other=in a second block\r\n";

class KernelIniTest : public plat_testing::PlatformTest {
 protected:
  // Resetting before as well as after means a test does not depend on what ran earlier in the
  // process.
  void SetUp() override { plat::ResetSystemConfig(); }
  void TearDown() override { plat::ResetSystemConfig(); }

  std::string HostOf(const std::u16string& winPath) { return root_.Host(winPath); }
  // Binary mode, here and in the reader below, keeps line ends and byte order marks exactly as
  // given, which the byte comparisons depend on.
  void WriteBytes(const std::u16string& winPath, const std::string& bytes) {
    std::ofstream(HostOf(winPath), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::u16string& winPath) {
    std::ifstream in(HostOf(winPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* def, const char16_t* file,
                     DWORD size = 256) {
    // The filler makes a missing terminator visible, and the spare element keeps the buffer from
    // being empty when the size is 0. Every look-up made through this helper also checks that the
    // returned count equals the length of the text.
    std::vector<WCHAR> buf(size + 1, u'#');
    DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file);
    std::u16string s(buf.data());
    EXPECT_EQ(n, s.size());
    return s;
  }
  // A double-NUL-terminated list as items.
  static std::vector<std::u16string> Items(const WCHAR* list) {
    // Stops at the first empty item, so the buffer must end in two NULs; an empty list needs a NUL
    // in its first place.
    std::vector<std::u16string> items;
    for (const WCHAR* p = list; *p; p += std::u16string(p).size() + 1) items.emplace_back(p);
    return items;
  }

  const char16_t* kFile = u"C:\\Windows\\fixture.ini";
};

TEST_F(KernelIniTest, LookUpRules) {
  WriteBytes(kFile, kFixture);
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* def;
    std::u16string expected;
  };
  // Each row needs its line in the shared text. The row for Other gives the default because that
  // key stands only under the second [main], and the search ends with the first section of that
  // name.
  const Case cases[] = {
      {u"Main", u"Key1", u"d", u"value1"},
      {u"MAIN", u"KEY1", u"d", u"value1"},            // case-insensitive names
      {u"Main", u"spaced", u"d", u"padded value"},    // blanks trimmed around names and values
      {u"Main", u"Quoted", u"d", u"  keep inner  "},  // one pair of quotes comes off
      {u"Main", u"Single", u"d", u"x"},
      {u"Main", u"HalfQuoted", u"d", u"\"abc"},           // unmatched quote stays
      {u"Main", u"Empty", u"d", u""},                     // present but empty: no default
      {u"Main", u"Comment", u"d", u"a ; not a comment"},  // ';' only starts a comment line
      {u"Main", u";Hidden", u"d", u"d"},
      {u"Main", u"Missing", u"dflt  ", u"dflt"},  // default loses trailing blanks
      {u"Main", u"Missing", nullptr, u""},
      {u"Main", u"Dup", u"d", u"first"},  // first of duplicate keys
      {u"Main", u"Other", u"d", u"d"},    // a repeated section is not looked at
      {u"Nope", u"Key1", u"d", u"d"},
  };
  for (const Case& c : cases) {
    // Narrows the key one character at a time for the failure message, which works because these
    // keys are plain ASCII.
    SCOPED_TRACE(testing::Message() << "key " << std::string(c.key, c.key + std::u16string(c.key).size()));
    EXPECT_EQ(Get(c.section, c.key, c.def, kFile), c.expected);
  }
}

TEST_F(KernelIniTest, IntegersParseALeadingSignedDecimal) {
  WriteBytes(kFile, kFixture);
  struct Case {
    const char16_t* key;
    INT def;
    UINT expected;
  };
  // Parsing stops at the first character that is no digit, so "12abc" gives 12 and "0x10" gives 0.
  // Text without a number gives 0 and not the default, but an empty value does give the default,
  // here 7. Negative values wrap in the unsigned result: -17 becomes 4294967279.
  for (const Case& c :
       {Case{u"Pos", 5, 42u}, Case{u"Neg", 5, UINT(-17)}, Case{u"Lead", 5, 12u}, Case{u"Junk", 5, 0u},
        Case{u"Blank", 7, 7u}, Case{u"Missing", 5, 5u}, Case{u"Hex", 5, 0u}}) {
    EXPECT_EQ(GetPrivateProfileIntW(u"Numbers", c.key, c.def, kFile), c.expected);
  }
}

TEST_F(KernelIniTest, TruncationKeepsTheSizeProtocol) {
  WriteBytes(kFile, kFixture);
  // Clears the last error first, so the code checked below must come from the truncated read.
  SetLastError(0);
  EXPECT_EQ(Get(u"Main", u"Key1", u"", kFile, 4), u"val");  // size-1 characters, terminated
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  // Seven is the smallest size that holds the six characters and their terminator, so nothing is
  // cut.
  EXPECT_EQ(Get(u"Main", u"Key1", u"", kFile, 7), u"value1");
  WCHAR untouched[2] = {u'#', u'#'};
  // With size 0 there is no room even for a terminator, so the buffer must be left as it was.
  EXPECT_EQ(GetPrivateProfileStringW(u"Main", u"Key1", u"", untouched, 0, kFile), 0u);
  EXPECT_EQ(untouched[0], u'#');

  // Lists cut to size-2 and end in two NULs.
  WCHAR list[8];
  // The full list would need 14 characters. Of the 8 available, 2 go to the closing NULs, which
  // leaves "Main", its NUL and the "N" of Numbers: 6 in the count.
  EXPECT_EQ(GetPrivateProfileSectionNamesW(list, 8, kFile), 6u);
  EXPECT_EQ(std::u16string(list, 8), std::u16string(u"Main\0N\0\0", 8));
  // A null section asks for the section names whatever the key is, so the count matches the call
  // above.
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, nullptr, list, 8, kFile), 6u);
}

TEST_F(KernelIniTest, EnumeratesSectionsKeysAndLines) {
  WriteBytes(kFile, kFixture);
  WCHAR buf[512];
  DWORD n = GetPrivateProfileSectionNamesW(buf, 512, kFile);
  EXPECT_EQ(Items(buf), (std::vector<std::u16string>{u"Main", u"Numbers"}));
  // Four letters and a NUL plus seven letters and a NUL make 13; the closing NUL is not counted.
  EXPECT_EQ(n, 13u);
  // A line without an equals sign still counts as a key, the commented-out one does not, and a
  // duplicate is listed once. The repeated [main] block adds nothing.
  GetPrivateProfileStringW(u"main", nullptr, u"", buf, 512, kFile);
  EXPECT_EQ(Items(buf), (std::vector<std::u16string>{u"Key1", u"Spaced", u"Quoted", u"Single", u"HalfQuoted",
                                                     u"Empty", u"Comment", u"NoEquals", u"Dup"}));
  // Whole lines keep the blanks after the equals sign, as in Lead, although a look-up of the
  // single value would trim them.
  GetPrivateProfileSectionW(u"Numbers", buf, 512, kFile);
  EXPECT_EQ(Items(buf), (std::vector<std::u16string>{u"Pos=42", u"Neg=-17", u"Lead=  12abc", u"Junk=abc",
                                                     u"Blank=", u"Hex=0x10"}));
  // The default is not used when keys are listed: a missing section gives a count of 0 and an
  // empty list that still ends in two NULs.
  EXPECT_EQ(GetPrivateProfileStringW(u"Nope", nullptr, u"", buf, 512, kFile), 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);
}

TEST_F(KernelIniTest, MissingFileGivesTheDefault) {
  SetLastError(0);
  EXPECT_EQ(Get(u"S", u"K", u"def", u"C:\\Windows\\none.ini"), u"def");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"K", 9, u"C:\\Windows\\none.ini"), 9u);
}

TEST_F(KernelIniTest, EditsGoToDiskAtOnce) {
  WriteBytes(kFile,
             "[A]\r\n"
             "x=1\r\n"
             "\r\n"
             "[B]\r\n"
             "y=2\r\n");
  // These edits build on one another and are compared in one go. They show that z lands before the
  // blank line that closes [A], and that [B] keeps its header after losing its last key.
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"X", u"10", kFile));    // replace, keeps the key's spelling
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"z", u"3", kFile));     // new key after the last entry
  ASSERT_TRUE(WritePrivateProfileStringW(u"C", u"w", u"4", kFile));     // new section at the end
  ASSERT_TRUE(WritePrivateProfileStringW(u"B", u"y", nullptr, kFile));  // delete a key
  ASSERT_TRUE(WritePrivateProfileStringW(u"B", u"gone", nullptr, kFile));  // deleting nothing is fine
  EXPECT_EQ(ReadBytes(kFile),
            "[A]\r\n"
            "x=10\r\n"
            "z=3\r\n"
            "\r\n"
            "[B]\r\n"
            "[C]\r\n"
            "w=4\r\n");
  // Takes the section's trailing blank line with it, so the file then begins directly with [B].
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", nullptr, nullptr, kFile));  // delete a section
  EXPECT_EQ(ReadBytes(kFile),
            "[B]\r\n"
            "[C]\r\n"
            "w=4\r\n");
}

TEST_F(KernelIniTest, WriteSectionReplacesItsLines) {
  WriteBytes(kFile, "[A]\r\nold=1\r\nolder=2\r\n\r\n[B]\r\nb=1\r\n");
  // The literal's own terminator supplies the second NUL that ends the list. The old lines go,
  // while the blank line before [B] stays.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"A", u"n1=x\0n2=y\0", kFile));
  EXPECT_EQ(ReadBytes(kFile), "[A]\r\nn1=x\r\nn2=y\r\n\r\n[B]\r\nb=1\r\n");
  EXPECT_EQ(Get(u"A", u"old", u"none", kFile), u"none");
}

TEST_F(KernelIniTest, NewFileFromWideCallIsUtf16WithBom) {
  const char16_t* file = u"C:\\Windows\\new.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"\u65e5", file));
  // The explicit length states that these are two raw bytes, the little-endian mark. The loop then
  // puts the low byte first, so U+65E5 is written as E5 65.
  std::string expected("\xFF\xFE", 2);
  for (char16_t c : std::u16string(u"[S]\r\nK=\u65e5\r\n")) {
    expected += char(c & 0xFF);
    expected += char(c >> 8);
  }
  EXPECT_EQ(ReadBytes(file), expected);
  EXPECT_EQ(Get(u"S", u"K", u"", file), u"\u65e5");
}

TEST_F(KernelIniTest, AnsiFileKeepsItsEncoding) {
  WriteBytes(kFile, "[S]\r\na=1\r\n");
  // The file already exists without a byte order mark, so the wide text is converted to its 8-bit
  // encoding and the accented letter takes one byte, E9.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"caf\u00e9", kFile));
  EXPECT_EQ(ReadBytes(kFile), "[S]\r\na=1\r\nb=caf\xe9\r\n");
  const char* ansi = "C:\\Windows\\ansi.ini";
  // A new file made through the ANSI call gets no byte order mark, unlike one made through the
  // wide call.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", ansi));
  EXPECT_EQ(ReadBytes(u"C:\\Windows\\ansi.ini"), "[S]\r\nk=v\r\n");
}

TEST_F(KernelIniTest, ReadsEightBitFilesInTheProcessCodePage) {
  plat::SystemConfig c = plat::GetSystemConfig();
  // Code page 932 uses two bytes for each of these characters. It has to be set before the file is
  // first read, because the bytes are decoded with the code page in force.
  c.acp = 932;
  plat::SetSystemConfig(c);
  WriteBytes(kFile, "[S]\r\nName=\x93\xfa\x96\x7b\r\n");
  EXPECT_EQ(Get(u"S", u"Name", u"", kFile), u"\u65e5\u672c");
  char narrow[16];
  // The ANSI count is in bytes, so the two characters that the wide call returned count as 4 here.
  EXPECT_EQ(GetPrivateProfileStringA("S", "Name", "", narrow, 16, "C:\\Windows\\fixture.ini"), 4u);
  EXPECT_STREQ(narrow, "\x93\xfa\x96\x7b");
}

TEST_F(KernelIniTest, ReadsUtf16Files) {
  std::string bytes("\xFF\xFE", 2);
  for (char16_t ch : std::u16string(u"[Sec]\r\n  Name = \"\u00e9t\u00e9\"  \r\n")) {
    bytes += char(ch & 0xFF);
    bytes += char(ch >> 8);
  }
  WriteBytes(kFile, bytes);
  // The blanks around the value are removed before the quotes, otherwise the trailing blanks would
  // hide the closing quote and the pair would stay.
  EXPECT_EQ(Get(u"sec", u"name", u"", kFile), u"\u00e9t\u00e9");
  char narrow[16];
  GetPrivateProfileStringA("Sec", "Name", "", narrow, 16, "C:\\Windows\\fixture.ini");
  EXPECT_STREQ(narrow, "\xe9t\xe9");
}

TEST_F(KernelIniTest, BareFileNameLivesInTheWindowsDirectory) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"V", u"bare.ini"));
  EXPECT_FALSE(ReadBytes(u"C:\\Windows\\bare.ini").empty());
  // Reads the bare-named file back by its full path in capitals, so both spellings must lead to
  // the same file.
  EXPECT_EQ(Get(u"S", u"K", u"", u"C:\\WINDOWS\\BARE.INI"), u"V");
  ASSERT_TRUE(WriteProfileStringW(u"Devices", u"P", u"winspool"));
  EXPECT_EQ(Get(u"devices", u"p", u"", u"C:\\Windows\\win.ini"), u"winspool");
}

TEST_F(KernelIniTest, AFreshReadSeesAChangeMadeOnDisk) {
  WriteBytes(kFile, "[S]\r\nK=1\r\n");
  EXPECT_EQ(Get(u"S", u"K", u"", kFile), u"1");
  // Taken after the first read, so the comparison covers only the repeated look-up and not parses
  // from earlier work in the process.
  size_t parses = plat::IniParseCount();
  EXPECT_EQ(Get(u"S", u"K", u"", kFile), u"1");
  EXPECT_EQ(plat::IniParseCount(), parses) << "an unchanged file is not parsed again";
  // Same size, written at once: only the bytes tell the difference.
  WriteBytes(kFile, "[S]\r\nK=2\r\n");
  EXPECT_EQ(Get(u"S", u"K", u"", kFile), u"2");
  // And our own write is seen by the next read.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"3", kFile));
  EXPECT_EQ(Get(u"S", u"K", u"", kFile), u"3");
}

TEST_F(KernelIniTest, BadWritesFailAndLoseNothing) {
  SetLastError(0);
  // A missing directory is not created; the call fails and says so through the last error.
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"K", u"V", u"C:\\NoSuchDir\\x.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A key without a section names no place to write to, so it is refused as a bad parameter,
  // unlike the call with three nulls below, where FALSE is the normal answer.
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"K", u"V", kFile));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kFile)) << "a flush returns FALSE";
}

TEST_F(KernelIniTest, TextThatWouldChangeTheFileStructureIsRefused) {
  WriteBytes(kFile, "[S]\r\nk=v\r\n");
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  };
  // Each text would be read back as something else: a line break starts a new line, an equals sign
  // splits the key early, a leading bracket looks like a header, a semicolon like a comment, and a
  // closing bracket ends the section name too soon.
  for (const Case& c :
       {Case{u"S", u"k", u"x\r\n[Admin]\r\npw=1"}, Case{u"S", u"a=b", u"v"}, Case{u"S", u"[T]", u"v"},
        Case{u"S", u";c", u"v"}, Case{u"S]x", u"k", u"v"}, Case{u"S\nT", u"k", u"v"}}) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // The first line of this list is valid and the second is not. The unchanged bytes below show
  // that the whole list is refused and not written up to the bad line.
  EXPECT_FALSE(WritePrivateProfileSectionW(u"S", u"a=1\0[Admin]\0", kFile));
  EXPECT_EQ(ReadBytes(kFile), "[S]\r\nk=v\r\n") << "the file is untouched";
}

}  // namespace
