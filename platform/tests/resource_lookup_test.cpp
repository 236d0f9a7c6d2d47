/*
 * Tests how resources are found, read and enumerated in a loaded module, and how version info is
 * read from a module file by its path. The resource fixture puts PLTRES.DLL into the simulated
 * System32 and loads it before each test, and the tests then work through that one handle. Where a
 * lookup depends on language, a scope object switches the thread's language and puts it back, so
 * test order does not matter. The version fixture only places files and loads nothing, which lets
 * its last test check that the version calls leave no module behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loader_test_support.h"
#include "platform/internal/loader_hooks.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

// The thread locale comes from the kernel side when it is there.
extern "C" {
LCID GetThreadLocale(void);
BOOL SetThreadLocale(LCID Locale);
}
#pragma weak GetThreadLocale
#pragma weak SetThreadLocale

namespace {

using plat_test::PlaceModule;

// Sets the thread's language for one scope.
class ScopedThreadLanguage {
 public:
  // The old locale has to be read before the new one is set, or the destructor would restore the
  // test's own language. With sort id 0 the LCID equals the language id: 0x0411 gives 0x00000411.
  explicit ScopedThreadLanguage(LANGID lang) {
    previous_ = GetThreadLocale();
    SetThreadLocale(MAKELCID(lang, 0));
  }
  // Runs also when a failed ASSERT returns early from the test, so the language does not leak into
  // the next one.
  ~ScopedThreadLanguage() { SetThreadLocale(previous_); }

 private:
  LCID previous_ = 0;
};

// "#123" for an id, else the name.
std::u16string IdOrName(LPCWSTR p) {
  // This check must come first: an id travels in the pointer's low 16 bits and is no readable
  // address, so building a string from it would crash.
  if (!IS_INTRESOURCE(p)) return p;
  std::string n = std::to_string(reinterpret_cast<ULONG_PTR>(p));
  // The digits are ASCII, so widening them char by char is enough: MAKEINTRESOURCEW(263) becomes
  // "#263".
  return u"#" + std::u16string(n.begin(), n.end());
}

class ResourceTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    // The file must be in place before the load, which gives a bare name and leaves finding the
    // folder to the loader's search.
    PlaceModule(root_, "PLTRES.DLL", u"C:\\Windows\\System32");
    module_ = LoadLibraryW(u"PLTRES.DLL");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }

  // Copies the resource, so the result does not depend on the module staying loaded. A null
  // pointer from LockResource gives an empty vector, which shows up as a failed comparison and not
  // as a crash.
  std::vector<BYTE> Bytes(HRSRC r) {
    const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(module_, r)));
    return p ? std::vector<BYTE>(p, p + SizeofResource(module_, r)) : std::vector<BYTE>();
  }

  HMODULE module_ = nullptr;
};

struct StringCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  LANGID threadLanguage;
  UINT id;
  const char16_t* expected;  // "" when no string
};

class LoadStringLanguageTest : public ResourceTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(LoadStringLanguageTest, ChoosesTheLanguageInDocumentedOrder) {
  const StringCase& c = GetParam();
  ScopedThreadLanguage lang(c.threadLanguage);
  WCHAR buf[64];
  int n = LoadStringW(module_, c.id, buf, 64);
  // Compares exactly the returned count of characters; the terminator is checked on its own below.
  // A missing string gives count 0 and an empty buffer.
  EXPECT_EQ(std::u16string(buf, size_t(n)), std::u16string(c.expected));
  EXPECT_EQ(buf[n], 0);
}

// Strings are stored in blocks of 16, block number id / 16 + 1, and the language is chosen for the
// block, not the string. Id 101 is in block 7 (101 / 16 + 1), which exists in Japanese but lacks
// that string there, so the answer is empty although English has "Tray". 0x0807 shares its primary
// language with 0x0407, yet gets the English text and not the German one.
INSTANTIATE_TEST_SUITE_P(
    Languages, LoadStringLanguageTest,
    ::testing::Values(StringCase{"ThreadEnglish", 0x0409, 100, u"Paper size"},
                      StringCase{"ThreadJapanese", 0x0411, 100, u"\u7528\u7d19\u30b5\u30a4\u30ba"},
                      StringCase{"ThreadGerman", 0x0407, 100, u"Papierformat"},
                      StringCase{"OtherSublanguageFallsToEnglish", 0x0807, 100, u"Paper size"},
                      StringCase{"NeutralBeforeEnglish", 0x0411, 200, u"Neutral only"},
                      StringCase{"AnyLanguageLast", 0x0409, 300, u"Japanese only"},
                      StringCase{"BlockOfTheLanguageWinsEvenWithoutTheString", 0x0411, 101, u""},
                      StringCase{"SecondBlock", 0x0409, 16, u"Sixteen"},
                      StringCase{"NoSuchString", 0x0409, 999, u""}),
    [](const ::testing::TestParamInfo<StringCase>& info) { return std::string(info.param.name); });

TEST_F(ResourceTest, LoadStringTruncatesAndTerminates) {
  WCHAR buf[5];
  // Fills the buffer with non-zero bytes, so the terminator found below must have been written by
  // the call.
  std::memset(buf, 0x55, sizeof buf);
  EXPECT_EQ(LoadStringW(module_, 100, buf, 5), 4);
  EXPECT_EQ(std::u16string(buf), u"Pape");
  // Room for one character leaves space for the NUL alone, so nothing is copied and the count is
  // 0.
  WCHAR one[1] = {u'x'};
  EXPECT_EQ(LoadStringW(module_, 100, one, 1), 0);
  EXPECT_EQ(one[0], 0);
  char narrow[6];
  EXPECT_EQ(LoadStringA(module_, 101, narrow, 6), 4);
  EXPECT_STREQ(narrow, "Tray");
  EXPECT_EQ(LoadStringA(module_, 102, narrow, 6), 5);
  EXPECT_STREQ(narrow, "A lon");
}

TEST_F(ResourceTest, LoadStringWithZeroSizeAnswersAReadOnlyPointer) {
  const WCHAR* text = nullptr;
  // With size 0 the buffer argument is taken as the address of a pointer, which receives the
  // text's place in the resource. Nothing is copied and no terminator is promised, so the returned
  // length is the only bound on the text.
  int n = LoadStringW(module_, 102, reinterpret_cast<LPWSTR>(&text), 0);
  ASSERT_EQ(n, 23);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, size_t(n)), u"A longer string of text");
  // The pointer lies inside the string block: the next string's length follows.
  EXPECT_EQ(text[n], 0);  // no string 103 in the block: its length word is 0
}

TEST_F(ResourceTest, FindsResourcesByIdNameAndType) {
  struct Case {
    const char* what;
    // Type comes before name here, while FindResourceW takes the name first; the call in the loop
    // swaps them.
    LPCWSTR type;
    LPCWSTR name;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {
      {"rcdata by id", RT_RCDATA, MAKEINTRESOURCEW(7), {1, 2, 3, 4, 5}},
      {"rcdata by #id", RT_RCDATA, u"#7", {1, 2, 3, 4, 5}},
      {"rcdata by name, any case", RT_RCDATA, u"cOnFiG", {'a', 'b', 'c'}},
      {"custom numbered type", MAKEINTRESOURCEW(263), MAKEINTRESOURCEW(1), {0, 64, 128, 255}},
      {"custom named type", u"MODELDATA", u"kc1", {'K', 'C', '1'}},
      {"dialog in the thread language", RT_DIALOG, MAKEINTRESOURCEW(300), {0xE1, 0x01}},
  };
  for (const Case& c : cases) {
    HRSRC r = FindResourceW(module_, c.name, c.type);
    ASSERT_NE(r, nullptr) << c.what;
    EXPECT_EQ(Bytes(r), c.bytes) << c.what;
  }
  HRSRC bmp = FindResourceA(module_, MAKEINTRESOURCEA(200), MAKEINTRESOURCEA(2));
  ASSERT_NE(bmp, nullptr);
  // 40 bytes of header and 4 more; the header's first field is its own size, hence the 40 in the
  // first byte.
  EXPECT_EQ(SizeofResource(module_, bmp), 44u);
  EXPECT_EQ(Bytes(bmp)[0], 40);  // a BITMAPINFOHEADER
  EXPECT_EQ(FindResourceA(module_, "Config", MAKEINTRESOURCEA(10)) != nullptr, true);
}

TEST_F(ResourceTest, FindResourceExTakesTheGivenLanguageOnly) {
  // The Ex form takes type before name, the reverse of FindResourceW. No other language is tried:
  // 0x0407 fails below although the dialog exists in two languages.
  HRSRC ja = FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(300), 0x0411);
  ASSERT_NE(ja, nullptr);
  EXPECT_EQ(Bytes(ja), (std::vector<BYTE>{0xE1, 0x11}));
  SetLastError(0);
  EXPECT_EQ(FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(300), 0x0407), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_LANG_NOT_FOUND));
  ScopedThreadLanguage lang(0x0411);
  EXPECT_EQ(Bytes(FindResourceW(module_, MAKEINTRESOURCEW(300), RT_DIALOG)), (std::vector<BYTE>{0xE1, 0x11}));
}

TEST_F(ResourceTest, MissingResourcesReportWhatIsMissing) {
  SetLastError(0);
  EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(1), RT_MENU), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  // The last error is not reset here, but the code expected next differs from the previous one, so
  // a stale value would still fail.
  EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(8), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(ResourceTest, EnumeratesTypesNamesAndLanguagesInTableOrder) {
  std::vector<std::u16string> types;
  // The callbacks capture nothing, as only such lambdas convert to plain function pointers; the
  // result vector travels through the LONG_PTR argument.
  auto typeProc = [](HMODULE, LPWSTR type, LONG_PTR p) -> BOOL {
    reinterpret_cast<std::vector<std::u16string>*>(p)->push_back(IdOrName(type));
    return TRUE;
  };
  ASSERT_TRUE(EnumResourceTypesW(module_, typeProc, reinterpret_cast<LONG_PTR>(&types)));
  // The order is neither numeric nor split into names and ids: a named type stands between #263
  // and #2.
  EXPECT_EQ(types, (std::vector<std::u16string>{u"#6", u"#10", u"#263", u"MODELDATA", u"#2", u"#5", u"#16"}));

  std::vector<std::u16string> names;
  auto nameProc = [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR p) -> BOOL {
    reinterpret_cast<std::vector<std::u16string>*>(p)->push_back(IdOrName(name));
    return TRUE;
  };
  ASSERT_TRUE(EnumResourceNamesW(module_, RT_RCDATA, nameProc, reinterpret_cast<LONG_PTR>(&names)));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"#7", u"CONFIG"}));

  std::vector<WORD> langs;
  auto langProc = [](HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR p) -> BOOL {
    reinterpret_cast<std::vector<WORD>*>(p)->push_back(lang);
    return TRUE;
  };
  ASSERT_TRUE(EnumResourceLanguagesW(module_, RT_DIALOG, MAKEINTRESOURCEW(300), langProc,
                                     reinterpret_cast<LONG_PTR>(&langs)));
  EXPECT_EQ(langs, (std::vector<WORD>{0x0409, 0x0411}));
  // String block 7 (ids 96..111) exists in three languages, block 1 in one.
  langs.clear();
  ASSERT_TRUE(EnumResourceLanguagesW(module_, RT_STRING, MAKEINTRESOURCEW(7), langProc,
                                     reinterpret_cast<LONG_PTR>(&langs)));
  EXPECT_EQ(langs, (std::vector<WORD>{0x0409, 0x0411, 0x0407}));
  langs.clear();
  ASSERT_TRUE(EnumResourceLanguagesW(module_, RT_STRING, MAKEINTRESOURCEW(1), langProc,
                                     reinterpret_cast<LONG_PTR>(&langs)));
  EXPECT_EQ(langs, (std::vector<WORD>{0x0409}));

  // A callback returning FALSE stops the walk.
  int calls = 0;
  auto stopProc = [](HMODULE, LPWSTR, LONG_PTR p) -> BOOL {
    ++*reinterpret_cast<int*>(p);
    return FALSE;
  };
  // A walk stopped by its callback reports FALSE, just as the call count shows it ended after the
  // first type.
  EXPECT_FALSE(EnumResourceTypesW(module_, stopProc, reinterpret_cast<LONG_PTR>(&calls)));
  EXPECT_EQ(calls, 1);
}

TEST_F(ResourceTest, DataFileModuleStillGivesItsResources) {
  // The fixture already holds the same file loaded as a normal module, so this handle is used and
  // freed separately from module_.
  HMODULE data = LoadLibraryExW(u"C:\\Windows\\System32\\PLTRES.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  WCHAR buf[32];
  EXPECT_EQ(LoadStringW(data, 101, buf, 32), 4);
  EXPECT_EQ(std::u16string(buf), u"Tray");
  EXPECT_NE(FindResourceW(data, MAKEINTRESOURCEW(7), RT_RCDATA), nullptr);
  FreeLibrary(data);
}

class VersionInfoTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    PlaceModule(root_, "PLTRES.DLL", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
    PlaceModule(root_, "PLTMAIN.DLL", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
  }
  const char16_t* path_ = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\PLTRES.DLL";
};

TEST_F(VersionInfoTest, BlockHasTheWindowsLayoutAndAnswersQueries) {
  // Starts non-zero, so the 0 expected below proves that the call wrote it.
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSizeW(path_, &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path_, 0, size, block.data()));
  // VS_VERSIONINFO: wLength, wValueLength 52, wType 0, "VS_VERSION_INFO",
  // the fixed info at offset 40.
  EXPECT_EQ(block[0] | (block[1] << 8), int(size));
  // Words are little-endian. The fixed info starts at 40 because 6 header bytes and 32 bytes of
  // key (15 characters and a NUL) make 38, padded to a multiple of 4.
  EXPECT_EQ(block[2] | (block[3] << 8), 52);
  EXPECT_EQ(block[4] | (block[5] << 8), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(block.data() + 6)), u"VS_VERSION_INFO");
  DWORD signature;
  std::memcpy(&signature, block.data() + 40, 4);
  EXPECT_EQ(signature, 0xFEEF04BDu);

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  // The queries return pointers into the block, so the vector must outlive them and must not be
  // resized.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len));
  EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  // Each half packs two 16-bit parts: 0x00010002 and 0x00030004 together read 1.2.3.4.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
  EXPECT_EQ(fixed->dwStrucVersion, 0x00010000u);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation",
                             reinterpret_cast<LPVOID*>(&translation), &len));
  // The length is in bytes here: one pair of language and code page. The same pair in hex,
  // 040904B0, names the string table queried next.
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04B0);

  WCHAR* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\FileVersion",
                             reinterpret_cast<LPVOID*>(&text), &len));
  EXPECT_EQ(std::u16string(text), u"1.2.3.4");
  EXPECT_EQ(len, 8u);  // characters with the NUL
  // The table name is given with a lower-case b this time; the lookup must ignore case.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\ProductName",
                             reinterpret_cast<LPVOID*>(&text), &len));
  EXPECT_EQ(std::u16string(text), u"Kalto-C Test Module");
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\Comments",
                              reinterpret_cast<LPVOID*>(&text), &len));
}

TEST_F(VersionInfoTest, FailuresAreReported) {
  DWORD size = GetFileVersionInfoSizeW(path_, nullptr);
  std::vector<BYTE> block(size);
  SetLastError(0);
  // One byte less than the size asked for is enough to be refused.
  EXPECT_FALSE(GetFileVersionInfoW(path_, 0, size - 1, block.data()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // PLTMAIN.DLL exists but carries no resources, so the error names the missing type and not a
  // missing file.
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\PLTMAIN.DLL", nullptr),
            0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\nowhere\\X.DLL", nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // Reading version info loads nothing for good.
  EXPECT_EQ(GetModuleHandleW(u"PLTRES.DLL"), nullptr);
  EXPECT_EQ(PlatLoaderLoadCount(nullptr), 0u);
}

}  // namespace
