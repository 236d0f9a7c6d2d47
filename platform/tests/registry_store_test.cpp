/*
 * Checks the registry calls against a hive kept in files: value types and sizes, handle rights,
 * enumeration order, deletion, the user hives, ANSI conversion, write failures and damage. Tests
 * write through one handle and mostly read back through a newly opened one, using the fixture's
 * helpers, so a result does not depend on the state of the writing handle. The last tests start
 * plat_registry_child, which changes the same hive from other processes, and must wait for its
 * exit before they judge the result.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/internal/loader_hooks.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

extern char** environ;

namespace {

// The count is in bytes, and for text it has to include the terminator: u"abc" is (3 + 1) * 2 = 8
// bytes.
std::vector<BYTE> Bytes(const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  return std::vector<BYTE>(b, b + n);
}

class RegistryTest : public plat_testing::PlatformTest {
 protected:
  // Missing parent keys on the path are created as well, and the caller must close the returned
  // handle. A failure is recorded without stopping the test.
  HKEY Create(HKEY parent, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, 0, sam, nullptr, &k, nullptr), ERROR_SUCCESS);
    return k;
  }
  // Reads a value through the two-call protocol.
  LONG Query(HKEY key, const char16_t* name, DWORD& type, std::vector<BYTE>& data) {
    // The first call passes no buffer and only learns the size; the second fetches the bytes. The
    // vector is then cut to the size the second call reported. A value without data gives size 0
    // and an empty vector.
    DWORD size = 0;
    LONG r = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    if (r) return r;
    data.resize(size);
    r = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
    data.resize(size);
    return r;
  }
  // 0xFFFFFFFF stands for a missing key and for a missing value alike, so tests using this helper
  // must store some other number. The query's result is not checked; a value that is not found
  // leaves the preset in place.
  DWORD ReadDword(HKEY root, const char16_t* path, const char16_t* name) {
    HKEY k;
    DWORD v = 0xFFFFFFFF, size = 4;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return v;
    RegQueryValueExW(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(k);
    return v;
  }
};

TEST_F(RegistryTest, TypedValuesKeepTypeAndBytes) {
  const std::u16string sz = u"Corvane";
  // The literal's own terminator supplies the second zero that ends a REG_MULTI_SZ list, so sizeof
  // gives 9 characters, or 18 bytes.
  const char16_t multi[] = u"one\0two\0";
  const DWORD dw = 0x12345678;
  const ULONGLONG qw = 0x0102030405060708ull;
  const BYTE bin[] = {0, 1, 0xFE, 0xFF};
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // The later rows are the edge cases: a value without data, the key's default value with its
  // empty name, and a name and data holding line breaks, a tab and a percent sign, which must come
  // back unchanged from the file.
  const Case cases[] = {
      {u"Text", REG_SZ, Bytes(sz.c_str(), (sz.size() + 1) * 2)},
      {u"Expand", REG_EXPAND_SZ, Bytes(u"%TEMP%\\x", 18)},
      {u"Multi", REG_MULTI_SZ, Bytes(multi, sizeof multi)},
      {u"Dword", REG_DWORD, Bytes(&dw, 4)},
      {u"Qword", REG_QWORD, Bytes(&qw, 8)},
      {u"Binary", REG_BINARY, Bytes(bin, sizeof bin)},
      {u"Nothing", REG_NONE, {}},
      {u"", REG_SZ, Bytes(u"default", 16)},
      {u"Line\nbreak % and\ttab", REG_BINARY, {'%', '\n'}},
  };
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\Test");
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data.data(), DWORD(c.data.size())), ERROR_SUCCESS);
  RegCloseKey(key);
  // Through a fresh handle; the values were written to the hive file.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\corvane\\TEST", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const Case& c : cases) {
    // No case uses type 99, so a query that left the type unset would be noticed.
    DWORD type = 99;
    std::vector<BYTE> data;
    ASSERT_EQ(Query(key, c.name, type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
  RegCloseKey(key);
}

TEST_F(RegistryTest, QueryFollowsTheTwoCallProtocol) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Corvane");
  const char16_t text[] = u"0123456789";  // 22 bytes
  ASSERT_EQ(RegSetValueExW(key, u"Value", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), 0);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Value", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 22u);
  BYTE buf[22];
  std::memset(buf, 0xAA, sizeof buf);
  // One byte short: the call must refuse and still report the full 22 bytes, so that a caller can
  // enlarge its buffer and retry.
  size = 21;
  EXPECT_EQ(RegQueryValueExW(key, u"Value", nullptr, &type, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 22u);
  size = 22;
  // The lower-case name must find the value stored as "Value".
  EXPECT_EQ(RegQueryValueExW(key, u"value", nullptr, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(buf, text, 22), 0);
  EXPECT_EQ(RegQueryValueExW(key, u"Absent", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
  // A data buffer without a size pointer is refused, since the call could not know how much fits.
  EXPECT_EQ(RegQueryValueExW(key, u"Value", nullptr, &type, buf, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
  HKEY missing;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Nobody", 0, KEY_READ, &missing),
            ERROR_FILE_NOT_FOUND);
  // A subkey path is relative to its parent key, so a leading backslash is an error in the path
  // and not a missing key.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software", 0, KEY_READ, &missing), ERROR_BAD_PATHNAME);
}

TEST_F(RegistryTest, AccessRightsOfTheHandleAreEnforced) {
  // This also creates Software\Corvane, the parent that the read-only handle below opens.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\Existing"));
  HKEY read;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvane", 0, KEY_READ, &read), ERROR_SUCCESS);
  DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(read, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(read, u"X"), ERROR_ACCESS_DENIED);
  HKEY sub;
  EXPECT_EQ(RegCreateKeyExW(read, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_ACCESS_DENIED);
  // Opening an existing subkey needs no right on the parent.
  DWORD disposition = 0;
  // The rights asked for here belong to the new handle, so writing through sub works although read
  // itself may not write.
  ASSERT_EQ(RegCreateKeyExW(read, u"Existing", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(RegSetValueExW(sub, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(sub);
  HKEY write;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvane", 0, KEY_SET_VALUE, &write), ERROR_SUCCESS);
  DWORD size = 4;
  // X was written to the Existing subkey and not to this key, yet the answer is access denied and
  // not file not found: the right is checked before the name is looked up. Even asking for the
  // size alone needs the query right.
  EXPECT_EQ(RegQueryValueExW(write, u"X", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  RegCloseKey(write);
  RegCloseKey(read);
  EXPECT_EQ(RegCloseKey(read), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, EnumerationIsStable) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Order");
  // Created out of order and in mixed case, so the sorted result expected below cannot come from
  // creation order or from a plain comparison of character codes, which would put "DELTA" before
  // "beta".
  for (const char16_t* name : {u"beta", u"Alpha", u"gamma", u"DELTA"}) RegCloseKey(Create(key, name));
  for (const char16_t* name : {u"z", u"a", u"m"}) {
    DWORD v = 1;
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  }
  DWORD v = 2;  // rewriting keeps the value's place
  // "Z" names the existing value "z": no fourth value appears, and the enumeration still shows the
  // first spelling.
  RegSetValueExW(key, u"Z", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);

  std::vector<std::u16string> keys, values;
  for (DWORD i = 0;; ++i) {
    WCHAR name[64];
    // The count is both input and output: the buffer size in characters going in, the name's
    // length without terminator coming out. It must therefore be set again for each index.
    DWORD n = 64;
    LONG r = RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    EXPECT_EQ(n, std::u16string(name).size());
    keys.emplace_back(name);
  }
  for (DWORD i = 0;; ++i) {
    WCHAR name[64];
    DWORD n = 64;
    LONG r = RegEnumValueW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    values.emplace_back(name);
  }
  // Subkeys come back sorted without regard to case, while values keep the order in which they
  // were first written.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"DELTA", u"gamma"}));
  EXPECT_EQ(values, (std::vector<std::u16string>{u"z", u"a", u"m"}));

  WCHAR small[5];
  // "Alpha" needs 5 characters plus a terminator, so room for 5 is one too few.
  DWORD n = 5;
  EXPECT_EQ(RegEnumKeyExW(key, 0, small, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  DWORD subkeys = 0, maxSub = 0, count = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &count, &maxName,
                             &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 4u);
  // Name lengths are in characters without the terminator: 5 for "Alpha", 1 for "z". The largest
  // data size is in bytes, 4 for a DWORD.
  EXPECT_EQ(maxSub, 5u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(maxName, 1u);
  EXPECT_EQ(maxData, 4u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingKeys) {
  // Creating the leaf creates Del and Child too. This handle stays open while its key is deleted,
  // to show what a stale handle reports.
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Del\\Child\\Leaf");
  HKEY parent = Create(HKEY_LOCAL_MACHINE, u"Software\\Del");
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_ACCESS_DENIED);  // still has a subkey
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child\\Leaf"), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueExW(key, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child\\Leaf"), ERROR_FILE_NOT_FOUND);
  // Child outlived its leaf, and now gets two nested levels that RegDeleteKeyW would refuse to
  // remove; the tree deletion has to take them all.
  RegCloseKey(Create(parent, u"Child\\Again\\Deeper"));
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Del\\Child"), ERROR_SUCCESS);
  HKEY gone;
  EXPECT_EQ(RegOpenKeyExW(parent, u"Child", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  // The roots of the hives are never deleted.
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, nullptr), ERROR_ACCESS_DENIED);
  // An empty subkey name means the key itself, here the root of the user's hive.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
  HKEY still;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Del", 0, KEY_READ, &still), ERROR_SUCCESS);
  RegCloseKey(still);
  // A handle to a deleted key is still closed like the others.
  RegCloseKey(key);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, CurrentUserIsAHiveOfHkeyUsers) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Corvane\\USB001");
  DWORD v = 7;
  RegSetValueExW(key, u"ValueDay", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  RegCloseKey(key);
  EXPECT_EQ(ReadDword(HKEY_USERS, u"User\\Software\\Corvane\\USB001", u"ValueDay"), 7u);
  // .DEFAULT is a hive of its own.
  EXPECT_EQ(ReadDword(HKEY_USERS, u".DEFAULT\\Software\\Corvane\\USB001", u"ValueDay"), 0xFFFFFFFFu);
  // From here HKEY_CURRENT_USER leads to the .DEFAULT hive. The same path then holds 9 there and
  // still 7 under User, which proves that the two hives do not mix.
  PlatRegistrySetCurrentUser(u".DEFAULT");
  key = Create(HKEY_CURRENT_USER, u"Software\\Corvane\\USB001");
  v = 9;
  RegSetValueExW(key, u"ValueDay", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  RegCloseKey(key);
  EXPECT_EQ(ReadDword(HKEY_USERS, u".DEFAULT\\Software\\Corvane\\USB001", u"ValueDay"), 9u);
  EXPECT_EQ(ReadDword(HKEY_USERS, u"User\\Software\\Corvane\\USB001", u"ValueDay"), 7u);
  std::vector<std::u16string> users;
  for (DWORD i = 0;; ++i) {
    WCHAR name[64];
    DWORD n = 64;
    // Any error ends this loop, not just the end of the list; a premature stop shows up in the
    // comparison that follows.
    if (RegEnumKeyExW(HKEY_USERS, i, name, &n, nullptr, nullptr, nullptr, nullptr)) break;
    users.emplace_back(name);
  }
  EXPECT_EQ(users, (std::vector<std::u16string>{u".DEFAULT", u"User"}));
  // HKEY_CLASSES_ROOT is Software\Classes of the machine.
  RegCloseKey(Create(HKEY_CLASSES_ROOT, u".cap"));
  HKEY cls;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.cap", 0, KEY_READ, &cls), ERROR_SUCCESS);
  RegCloseKey(cls);
}

TEST_F(RegistryTest, AnsiCallsConvertTextValues) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Ansi");
  // The size of 4 counts ANSI bytes with the terminator. The text is stored wide, so the wide
  // query returns 8 bytes, and the ANSI query below converts back to 4.
  ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 4), ERROR_SUCCESS);
  DWORD type;
  std::vector<BYTE> data;
  ASSERT_EQ(Query(key, u"Name", type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, Bytes(u"abc", 8));
  char buf[8];
  DWORD size = sizeof buf;
  ASSERT_EQ(RegQueryValueExA(key, "NAME", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_STREQ(buf, "abc");
  RegCloseKey(key);
}

TEST_F(RegistryTest, InjectedWriteFailureChangesNothing) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\Fail");
  // Armed only after the key exists, so that the failure hits the value write and not the creation
  // of the key.
  PlatRegistryFailWrites(u"HKLM\\Software\\Corvane\\Fail", ERROR_CANTWRITE);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueExW(key, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_CANTWRITE);
  // Reading through another handle shows that the refused value did not stay behind in memory
  // either.
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\Fail", u"X"), 0xFFFFFFFFu);
  PlatRegistryResetHooks();
  EXPECT_EQ(RegSetValueExW(key, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DamagedHiveFileIsReportedAndKept) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Corvane"));
  // The inner braces below destroy the stream at once, so the damaged text has reached the file
  // before the registry is asked again.
  std::string file = root_.path() + "/Registry/HKLM.hive";
  { std::ofstream(file, std::ios::trunc) << "garbage\n"; }
  HKEY key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key), ERROR_BADDB);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_BADDB);
  // The refused create must not have replaced the file with a new, empty hive.
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "garbage");
}

// ---- across processes ----

std::string ChildPath() {
  return std::string(PLAT_TEST_MODULE_DIR) + "/plat_registry_child";
}

// The argument pointers are borrowed from args, which lives until posix_spawn returns, and the
// list must end with a null pointer. The first argument is used as the program's path without a
// search. Returns -1 if the child could not be started.
pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Gives the child's exit code, or -1 if waiting failed or the child did not exit normally, for
// example when killed by a signal.
int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RegistryTest, SecondProcessSeesAndChangesTheRegistry) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Shared");
  DWORD v = 1;
  RegSetValueExW(key, u"Parent", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Shared", u"Child"), 0xFFFFFFFFu);  // cached as absent
  // Waiting for the exit guarantees that the child's write is finished before the reads below.
  ASSERT_EQ(Wait(Spawn({ChildPath(), "set", "Software\\Shared", "Child", "42"})), 0);
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Shared", u"Child"), 42u);
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Shared", u"Parent"), 1u);
  // The open handle sees the child's change too.
  DWORD got = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"Child", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 42u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, ConcurrentWritersInSeveralProcessesLoseNoValue) {
  // The final count must be 2 * 60 + 40 = 160.
  constexpr int kPerChild = 60, kOwn = 40;
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Busy"));
  // Both children are started before either is waited for, so their writes can overlap with each
  // other and with the thread. The prefixes a, b and p keep the names distinct; a shared name
  // would lower the count without any loss.
  pid_t a = Spawn({ChildPath(), "many", "Software\\Busy", "a", std::to_string(kPerChild)});
  pid_t b = Spawn({ChildPath(), "many", "Software\\Busy", "b", std::to_string(kPerChild)});
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  std::thread own([&] {
    // The thread opens and closes a handle of its own.
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Busy");
    for (int i = 0; i < kOwn; ++i) {
      DWORD v = DWORD(i);
      std::string n = "p" + std::to_string(i);
      EXPECT_EQ(RegSetValueExW(key, std::u16string(n.begin(), n.end()).c_str(), 0, REG_DWORD,
                               reinterpret_cast<BYTE*>(&v), 4),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
  });
  // Exit code 0 also means that no write in the child failed, because "many" stops at the first
  // error and then exits with 4. The children and the thread must all be finished before the
  // values are counted.
  EXPECT_EQ(Wait(a), 0);
  EXPECT_EQ(Wait(b), 0);
  own.join();
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Busy", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD count = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                   nullptr, nullptr);
  EXPECT_EQ(count, DWORD(2 * kPerChild + kOwn));
  // The count alone would miss a wrong number under a right name, so the children's values are
  // read one by one: "a7" must hold 7.
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < kPerChild; ++i) {
      std::string n = prefix + std::to_string(i);
      DWORD v = 0xFFFFFFFF, size = 4;
      EXPECT_EQ(RegQueryValueExW(key, std::u16string(n.begin(), n.end()).c_str(), nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(&v), &size),
                ERROR_SUCCESS)
          << n;
      EXPECT_EQ(v, DWORD(i)) << n;
    }
  RegCloseKey(key);
}

}  // namespace
