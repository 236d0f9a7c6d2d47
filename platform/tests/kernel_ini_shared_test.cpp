// Profiles shared between processes, names as the system compares them, and
// the cost of telling an unchanged file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel_child_process.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

using plat_kernel_test::ChildProcess;

// Exercises one INI file through the profile calls while other processes write to it, while names
// differ in case or padding, and while its bytes change behind the cache. The tests set up content
// either through the API or as raw bytes on the host file, then read it back through the API as
// single values or whole lists. A counter of byte reads shows whether a look-up was answered
// without reading the file again.
constexpr char16_t kFile[] = u"C:\\Windows\\shared.ini";

class KernelIniSharedTest : public plat_testing::PlatformTest {
 protected:
  // Goes past the profile calls, so the cache gets no notice of the change. The temporary stream
  // closes at the end of the statement, which puts the bytes on disk before the next read.
  void WriteBytes(const std::string& bytes) { std::ofstream(root_.Host(kFile), std::ios::binary) << bytes; }
  static std::u16string Get(const char16_t* section, const char16_t* key) {
    WCHAR buf[256];
    GetPrivateProfileStringW(section, key, u"<none>", buf, 256, kFile);
    return buf;
  }
  // A double-NUL-terminated list as items.
  static std::vector<std::u16string> List(const char16_t* section) {
    // A million characters leave room for the thousands of names in the list test, where a
    // truncated list would look like lost entries. A null section lists the sections, otherwise
    // the keys of the given one.
    std::vector<WCHAR> buf(1 << 20);
    DWORD n = section ? GetPrivateProfileStringW(section, nullptr, u"", buf.data(), DWORD(buf.size()), kFile)
                      : GetPrivateProfileSectionNamesW(buf.data(), DWORD(buf.size()), kFile);
    std::vector<std::u16string> items;
    // The count takes in each item's NUL but not the final one. For "Size" and "Count" it is 5 + 6
    // = 11, so the pointer moves from 0 to 5 to 11 and stops there.
    for (const WCHAR* p = buf.data(); p < buf.data() + n && *p; p += std::u16string(p).size() + 1)
      items.emplace_back(p);
    return items;
  }
};

// Three writers add different keys to one section at the same time. If one rewrote the file from a
// copy read before another's change, that other key would vanish and the count would fall short.
TEST_F(KernelIniSharedTest, WritersInSeveralProcessesLoseNoKey) {
  constexpr int kPerWriter = 80;
  // Creates the file and the section before the children start, and accounts for the extra 1 in
  // the total of 3 * 80 + 1 = 241.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Cache", u"Start", u"1", kFile));
  ChildProcess a({"ini", "C:\\Windows\\shared.ini", "Cache", "a", std::to_string(kPerWriter)});
  ChildProcess b({"ini", "C:\\Windows\\shared.ini", "Cache", "b", std::to_string(kPerWriter)});
  ASSERT_TRUE(a.started() && b.started());
  for (int i = 0; i < kPerWriter; ++i) {
    std::u16string n(std::u16string(u"p") + char16_t(u'0' + i / 10) + char16_t(u'0' + i % 10));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Cache", n.c_str(), u"x", kFile));
  }
  // Both children must have finished before the keys are counted, or the list could be taken
  // halfway through their writes.
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  EXPECT_EQ(List(u"Cache").size(), size_t(3 * kPerWriter + 1));
  // Each child key holds its own number as its value, so a17 must read back as 17; this catches
  // mixed-up values that the count alone would miss.
  for (const char16_t* prefix : {u"a", u"b"})
    for (int i = 0; i < kPerWriter; ++i) {
      std::string digits = std::to_string(i);
      std::u16string n(prefix), v;
      for (char c : digits) v += char16_t(c);
      EXPECT_EQ(Get(u"Cache", (n + v).c_str()), v) << std::string(1, char(prefix[0])) << digits;
    }
}

TEST_F(KernelIniSharedTest, NamesAreTrimmedOnReadAsOnWrite) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"  Paper\t", u"\tSize  ", u"A4", kFile));
  EXPECT_EQ(Get(u"Paper", u"Size"), u"A4");
  EXPECT_EQ(Get(u" Paper ", u"\tSize "), u"A4");
  // The key does not exist yet, so the default 7 comes back. After the write below, a differently
  // padded spelling of the same names finds 3.
  EXPECT_EQ(GetPrivateProfileIntW(u"Paper ", u" Count", 7, kFile), 7u);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Paper", u"Count", u"3", kFile));
  EXPECT_EQ(GetPrivateProfileIntW(u"\tPaper", u"Count\t", 7, kFile), 3u);
  EXPECT_EQ(List(u"  Paper  "), (std::vector<std::u16string>{u"Size", u"Count"}));
}

// One pair of spellings: the first is written as both section and key, the second is looked up,
// and the flag says whether they must match.
struct FoldCase {
  const char16_t* written;
  const char16_t* asked;
  bool same;
};

// Pairs from the case tables of the scripts, by hand.
const FoldCase kFoldCases[] = {
    {u"Ärger", u"äRGER", true},   {u"Größe", u"GRÖßE", true},   {u"Łódź", u"łÓDŹ", true},
    {u"ΣΕΛΙΔΑ", u"σελιδα", true}, {u"Бумага", u"БУМАГА", true}, {u"Ёлка", u"ёЛКА", true},
    {u"ÿ", u"Ÿ", true},           {u"Ä", u"A", false},          {u"ß", u"SS", false},
    {u"Σ", u"ς", true},           {u"×", u"÷", false},
};

TEST_F(KernelIniSharedTest, NamesCompareWithoutCaseBeyondAToZ) {
  for (const FoldCase& c : kFoldCases) {
    SCOPED_TRACE("case " + std::to_string(&c - kFoldCases));
    ASSERT_TRUE(WritePrivateProfileStringW(c.written, c.written, u"v", kFile));
    EXPECT_EQ(Get(c.asked, c.asked), c.same ? u"v" : u"<none>");
    // Deletes the key so that a later pair cannot be answered by an earlier one. The section
    // header may stay, since a look-up without its key still gives the default.
    ASSERT_TRUE(WritePrivateProfileStringW(c.written, nullptr, nullptr, kFile));
  }
}

TEST_F(KernelIniSharedTest, ListsNameEveryKeyAndSectionOnce) {
  // Many names, a few of them repeated in another case: each listed once,
  // in the spelling and place of its first appearance.
  std::string text;
  constexpr int kNames = 3000;
  for (int i = 0; i < kNames; ++i) text += "[Sec" + std::to_string(i) + "]\r\n";
  // SEC7 repeats Sec7 in another case, so only Keys adds to the section list, giving 3001. The key
  // list also comes to 3001, because KEY7 and the second umlaut fold into earlier keys.
  text += "[SEC7]\r\n[Keys]\r\n";
  for (int i = 0; i < kNames; ++i) text += "Key" + std::to_string(i) + "=1\r\n";
  text += "KEY7=2\r\n\xC4=1\r\n\xE4=2\r\n";  // Ä and ä in the 1252 code page
  WriteBytes(text);
  std::vector<std::u16string> sections = List(nullptr);
  ASSERT_EQ(sections.size(), size_t(kNames + 1));
  EXPECT_EQ(sections[7], u"Sec7");
  EXPECT_EQ(sections.back(), u"Keys");
  std::vector<std::u16string> keys = List(u"keys");
  ASSERT_EQ(keys.size(), size_t(kNames + 1));
  EXPECT_EQ(keys.back(), u"Ä");
  EXPECT_EQ(Get(u"Keys", u"ä"), u"1");
}

TEST_F(KernelIniSharedTest, AnUnchangedFileIsToldByOneStat) {
  WriteBytes("[S]\r\nK=1\r\n");
  EXPECT_EQ(Get(u"S", u"K"), u"1");
  // Once the clock has moved past the file's last change, its stamp says
  // enough: no further read of its bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Get(u"S", u"K"), u"1");
  // The baseline is taken after the look-up that follows the pause, since that one may still have
  // to read the bytes. The next twenty must leave the counter where it is.
  size_t reads = plat::IniByteReadCount();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Get(u"S", u"K"), u"1");
  EXPECT_EQ(plat::IniByteReadCount(), reads);
  // A change of the same size with the old modification time put back is
  // still seen.
  struct stat before {};
  ASSERT_EQ(::stat(root_.Host(kFile).c_str(), &before), 0);
  WriteBytes("[S]\r\nK=2\r\n");
  // Restoring the times makes size and modification time match the old file. utimensat cannot set
  // the inode's change time, so that stamp can still give the rewrite away.
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, root_.Host(kFile).c_str(), times, 0), 0);
  EXPECT_EQ(Get(u"S", u"K"), u"2");
}

}  // namespace
