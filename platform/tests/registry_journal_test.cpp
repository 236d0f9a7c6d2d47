// The hive files under damage and across processes: a damaged base file or
// journal is refused with ERROR_BADDB and left as it is; a journal record
// cut short is ignored; other processes see every change, also across a
// rewrite of the base file.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/internal/registry_snapshot.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

extern char** environ;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int RunChild(const std::vector<std::string>& args) {
  std::vector<std::string> all = {std::string(PLAT_TEST_MODULE_DIR) + "/plat_registry_child"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class HiveFilesTest : public plat_testing::PlatformTest {
 protected:
  std::string Base() const { return root_.path() + "/Registry/HKLM.hive"; }
  std::string Journal() const { return Base() + ".log"; }

  LONG Set(const char16_t* path, const char16_t* name, DWORD value) {
    HKEY key;
    LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (r) return r;
    r = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
    return r;
  }
  // The value, or the error as a negative number.
  long long Get(const char16_t* path, const char16_t* name) {
    HKEY key;
    LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
    if (r) return -r;
    DWORD v = 0, size = 4;
    r = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(key);
    return r ? -r : (long long)v;
  }
  // Writes and removes a value larger than the journal's limit, so the next
  // write folds everything into the base file.
  void FoldIntoBase() {
    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Pad", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    std::vector<BYTE> pad(80 * 1024, 0xA5);
    ASSERT_EQ(RegSetValueExW(key, u"Pad", 0, REG_BINARY, pad.data(), DWORD(pad.size())), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Pad"), ERROR_SUCCESS);
  }
};

TEST_F(HiveFilesTest, ValuesSurviveTheFoldIntoTheBaseFile) {
  ASSERT_EQ(Set(u"Software\\A", u"One", 1), ERROR_SUCCESS);
  FoldIntoBase();
  ASSERT_EQ(Set(u"Software\\A", u"Two", 2), ERROR_SUCCESS);
  std::string base = ReadFile(Base());
  EXPECT_NE(base.find("One"), std::string::npos);
  EXPECT_EQ(base.find("Pad"), std::string::npos);
  EXPECT_LT(ReadFile(Journal()).size(), 1024u);
  EXPECT_EQ(Get(u"Software\\A", u"One"), 1);
  EXPECT_EQ(Get(u"Software\\A", u"Two"), 2);
}

// Base files damaged in several ways: each is refused, reads and writes
// alike, and the file keeps its bytes.
TEST_F(HiveFilesTest, DamagedBaseFileIsRefusedAndKept) {
  struct Case {
    const char* name;
    std::string (*damage)(const std::string&);
  };
  const Case cases[] = {
      {"cut in half", [](const std::string& s) { return s.substr(0, s.size() / 2); }},
      {"end line missing", [](const std::string& s) { return s.substr(0, s.rfind('\n', s.size() - 2) + 1); }},
      {"last byte missing", [](const std::string& s) { return s.substr(0, s.size() - 1); }},
      {"byte changed",
       [](const std::string& s) {
         std::string d = s;
         d[d.find("Second")] = 'Z';
         return d;
       }},
      {"empty", [](const std::string&) { return std::string(); }},
  };
  ASSERT_EQ(Set(u"Software\\Corvane", u"First", 1), ERROR_SUCCESS);
  ASSERT_EQ(Set(u"Software\\Corvane", u"Second", 2), ERROR_SUCCESS);
  FoldIntoBase();
  const std::string sound = ReadFile(Base());
  ASSERT_NE(sound.find("Second"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string damaged = c.damage(sound);
    WriteFile(Base(), damaged);
    HKEY key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvane", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(Set(u"Software\\Corvane", u"Third", 3), ERROR_BADDB);
    EXPECT_EQ(ReadFile(Base()), damaged);
    WriteFile(Base(), sound);
    EXPECT_EQ(Get(u"Software\\Corvane", u"Second"), 2);
  }
}

TEST_F(HiveFilesTest, RecordCutShortAtTheJournalEndIsIgnored) {
  ASSERT_EQ(Set(u"Software\\Log", u"Kept", 1), ERROR_SUCCESS);
  ASSERT_EQ(Set(u"Software\\Log", u"Torn", 2), ERROR_SUCCESS);
  std::string journal = ReadFile(Journal());
  ASSERT_NE(journal.find("Torn"), std::string::npos);
  // A crash in the middle of the last record's write.
  WriteFile(Journal(), journal.substr(0, journal.size() - 5));
  EXPECT_EQ(Get(u"Software\\Log", u"Kept"), 1);
  EXPECT_EQ(Get(u"Software\\Log", u"Torn"), -ERROR_FILE_NOT_FOUND);
  // The next write replaces the torn tail; another process reads both.
  ASSERT_EQ(Set(u"Software\\Log", u"After", 3), ERROR_SUCCESS);
  EXPECT_EQ(RunChild({"set", "Software\\Log", "Child", "4"}), 0);
  EXPECT_EQ(Get(u"Software\\Log", u"Kept"), 1);
  EXPECT_EQ(Get(u"Software\\Log", u"After"), 3);
  EXPECT_EQ(Get(u"Software\\Log", u"Child"), 4);
  EXPECT_EQ(ReadFile(Journal()).find("Torn"), std::string::npos);
}

TEST_F(HiveFilesTest, DamagedRecordBeforeIntactOnesIsRefusedAndKept) {
  ASSERT_EQ(Set(u"Software\\Log", u"Alpha", 1), ERROR_SUCCESS);
  ASSERT_EQ(Set(u"Software\\Log", u"Beta", 2), ERROR_SUCCESS);
  std::string journal = ReadFile(Journal());
  journal[journal.find("Alpha")] = 'a';  // the record's checksum no longer fits
  WriteFile(Journal(), journal);
  // A process reading the files afresh (the child fails to open the key).
  EXPECT_EQ(RunChild({"set", "Software\\Log", "Gamma", "3"}), 3);
  EXPECT_EQ(ReadFile(Journal()), journal);
}

TEST_F(HiveFilesTest, OtherProcessSeesChangesAcrossARewriteOfTheBaseFile) {
  ASSERT_EQ(Set(u"Software\\Shared", u"Mine", 1), ERROR_SUCCESS);
  EXPECT_EQ(Get(u"Software\\Shared", u"Theirs"), -ERROR_FILE_NOT_FOUND);
  // The child's large value fills the journal; its next write rewrites the
  // base file while this process holds the older copy.
  ASSERT_EQ(RunChild({"big", "Software\\Shared", "Big", "100000"}), 0);
  ASSERT_EQ(RunChild({"set", "Software\\Shared", "Theirs", "7"}), 0);
  EXPECT_EQ(Get(u"Software\\Shared", u"Theirs"), 7);
  ASSERT_EQ(Set(u"Software\\Shared", u"Mine", 2), ERROR_SUCCESS);
  ASSERT_EQ(RunChild({"many", "Software\\Shared", "n", "3"}), 0);
  EXPECT_EQ(Get(u"Software\\Shared", u"Mine"), 2);
  EXPECT_EQ(Get(u"Software\\Shared", u"n2"), 2);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Big", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 100000u);
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(HiveFilesTest, ReadSnapshotSeesOneStateUntilItEnds) {
  ASSERT_EQ(Set(u"Software\\Shared", u"A", 1), ERROR_SUCCESS);
  {
    plat_reg::ReadSnapshot snapshot;
    EXPECT_EQ(Get(u"Software\\Shared", u"A"), 1);
    ASSERT_EQ(RunChild({"set", "Software\\Shared", "A", "2"}), 0);
    ASSERT_EQ(RunChild({"set", "Software\\Shared", "B", "3"}), 0);
    // The record read so far and its rest come from one state.
    EXPECT_EQ(Get(u"Software\\Shared", u"A"), 1);
    EXPECT_EQ(Get(u"Software\\Shared", u"B"), -ERROR_FILE_NOT_FOUND);
    {
      plat_reg::ReadSnapshot nested;
      EXPECT_EQ(Get(u"Software\\Shared", u"A"), 1);
    }
    EXPECT_EQ(Get(u"Software\\Shared", u"A"), 1);
    // A write inside catches up first, lands, and is read back.
    ASSERT_EQ(Set(u"Software\\Shared", u"C", 4), ERROR_SUCCESS);
    EXPECT_EQ(Get(u"Software\\Shared", u"C"), 4);
    EXPECT_EQ(Get(u"Software\\Shared", u"B"), 3);
  }
  EXPECT_EQ(Get(u"Software\\Shared", u"A"), 2);
  ASSERT_EQ(RunChild({"set", "Software\\Shared", "A", "5"}), 0);
  EXPECT_EQ(Get(u"Software\\Shared", u"A"), 5);
}

TEST_F(HiveFilesTest, ReadSnapshotStillRefusesADamagedHive) {
  ASSERT_EQ(Set(u"Software\\Shared", u"A", 1), ERROR_SUCCESS);
  FoldIntoBase();
  ASSERT_EQ(Set(u"Software\\Shared", u"A", 1), ERROR_SUCCESS);
  plat_reg::ReadSnapshot snapshot;
  std::string bytes = ReadFile(Base());
  ASSERT_NE(bytes.find("Shared"), std::string::npos);
  bytes[bytes.find("Shared")] = 'Z';
  WriteFile(Base(), bytes);
  EXPECT_EQ(Get(u"Software\\Shared", u"A"), -ERROR_BADDB);
  EXPECT_EQ(Get(u"Software\\Shared", u"A"), -ERROR_BADDB);
}

TEST_F(HiveFilesTest, OpenPrinterOnADamagedRegistryReportsTheRegistryError) {
  ASSERT_EQ(Set(u"Software\\Corvane", u"First", 1), ERROR_SUCCESS);
  std::u16string name = u"No Such Printer";
  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinterW(name.data(), &h, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  WriteFile(Base(), "VRDXREG 2 0000000000000001\nK 0 \n");
  EXPECT_FALSE(OpenPrinterW(name.data(), &h, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BADDB));
}

// Names compare as Windows folds them: beyond A-Z too.
TEST_F(HiveFilesTest, NamesCompareWithoutRegardToCaseBeyondAsciiLetters) {
  struct Case {
    const char16_t* created;
    const char16_t* opened;
  };
  const Case cases[] = {
      {u"Software\\Ärger", u"SOFTWARE\\ärger"},
      {u"Software\\Принтер", u"software\\ПРИНТЕР"},
      {u"Software\\Ωmega", u"Software\\ωMEGA"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Set(c.created, u"Größe", 5), ERROR_SUCCESS);
    EXPECT_EQ(Get(c.opened, u"GRÖßE"), 5);
    ASSERT_EQ(Set(c.opened, u"GRÖßE", 6), ERROR_SUCCESS);  // the same value, not a second one
  }
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD subkeys = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr);
  RegCloseKey(key);
  EXPECT_EQ(subkeys, 3u);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ärger", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD values = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                   nullptr, nullptr);
  RegCloseKey(key);
  EXPECT_EQ(values, 1u);
}

}  // namespace
