// Files and folders: share modes, case-insensitive look-up, wildcards, the
// handle table and last errors.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/internal/handles.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

// Each test must close the file handles it opens, including those from opens expected to fail that
// succeed after all. An ASSERT that leaves a test early can therefore bring a second failure about
// a leak.
class KernelFilesTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override { plat::ResetSystemConfig(); }
  void TearDown() override { EXPECT_EQ(plat::OpenHandleCount(plat::KindFile), 0u) << "a file handle leaked"; }

  // Writes straight to the host file, past the handle table and share modes, so setting up a test
  // cannot disturb what it checks.
  void WriteBytes(const std::u16string& winPath, const std::string& bytes) {
    std::ofstream(root_.Host(winPath), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::u16string& winPath) {
    std::ifstream in(root_.Host(winPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
    return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

TEST_F(KernelFilesTest, WriteReadSeekAndSize) {
  const char16_t* path = u"C:\\Windows\\Temp\\data.bin";
  HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A successful open of a new file also sets the last error to zero; it is not merely left alone.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &done, nullptr));
  EXPECT_EQ(done, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  // Asks for 16 bytes at offset 6 of 11 and gets the 5 that remain. The zeroed buffer terminates
  // the string.
  ASSERT_TRUE(ReadFile(h, buf, 16, &done, nullptr));
  EXPECT_EQ(done, 5u);
  EXPECT_STREQ(buf, "world");
  ASSERT_TRUE(ReadFile(h, buf, 16, &done, nullptr));
  EXPECT_EQ(done, 0u) << "end of file is success with no bytes";
  // Five back from the end at 11 is 6; seven back from there would be -1, which the next call must
  // refuse.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(SetFilePointer(h, -7, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // SetEndOfFile cuts at the current position, so this seek decides the new length of 5.
  SetFilePointer(h, 5, nullptr, FILE_BEGIN);
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5);
  FILETIME written;
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
  // The high half becomes nonzero about seven minutes after the start of 1601, so zero would mean
  // that no time was filled in.
  EXPECT_NE(written.dwHighDateTime, 0u);
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadBytes(path), "hello");
}

TEST_F(KernelFilesTest, DispositionsAndTheirErrors) {
  const char16_t* path = u"C:\\Windows\\Temp\\d.txt";
  struct Case {
    DWORD disposition;
    bool existsBefore;
    bool opens;
    DWORD error;
    std::string contentAfter;
  };
  const Case cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.existsBefore);
    // Gives each case a known start; the failure when there is no file yet does not matter.
    DeleteFileW(path);
    if (c.existsBefore) WriteBytes(path, "old");
    // A value no case expects, to show that a plain success resets the last error and does not
    // keep the old one.
    SetLastError(12345);
    HANDLE h = Open(path, GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // Where the file neither existed nor was opened, there is nothing to read back.
    if (c.opens || c.existsBefore) {
      EXPECT_EQ(ReadBytes(path), c.contentAfter);
    }
  }
  // A missing folder is told apart from a missing file: the table expects ERROR_FILE_NOT_FOUND for
  // the latter. A folder opened as a file and a wildcard in a name have their own errors as well.
  EXPECT_EQ(Open(u"C:\\NoDir\\x.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(Open(u"C:\\Windows", GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Open(u"C:\\Windows\\a*b.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST_F(KernelFilesTest, ShareModesBetweenHandles) {
  const char16_t* path = u"C:\\Windows\\Temp\\shared.txt";
  WriteBytes(path, "x");
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  };
  const Case cases[] = {
      {R, SR, R, SR, true},        // readers sharing reads
      {R, 0, R, SR | SW, false},   // exclusive first handle
      {R, SR, W, SR | SW, false},  // first does not share writing
      {R, SR | SW, W, SR, true},   // ... it does
      {W, SR, R, SR, false},       // second would not share the first's writing
      {W, SR, R, SR | SW, true},  {R | W, SR | SW, R | W, SR | SW, true},
      {R, SR, 0, 0, true},  // no data access: attributes only
  };
  // Both directions count. With W, SR first and R, SR second, the first allows the reading, but
  // the second does not allow the writing already going on, so it fails; adding SW to the second
  // makes it pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare << " then "
                                    << c.secondAccess << "/" << c.secondShare);
    HANDLE a = Open(path, c.firstAccess, c.firstShare);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    // Cleared because opening the first handle may have set an error of its own.
    SetLastError(0);
    HANDLE b = Open(path, c.secondAccess, c.secondShare);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.secondOpens);
    if (!c.secondOpens) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
    CloseHandle(a);
  }
  // Once the exclusive handle is closed, the file opens again.
  HANDLE a = Open(path, R, 0);
  // Expected to fail, so there is no handle to keep or close.
  EXPECT_EQ(Open(path, R, SR), INVALID_HANDLE_VALUE);
  CloseHandle(a);
  HANDLE b = Open(path, R, SR);
  EXPECT_NE(b, INVALID_HANDLE_VALUE);
  CloseHandle(b);
}

TEST_F(KernelFilesTest, OpenFilesResistDeleteAndMove) {
  const char16_t* path = u"C:\\Windows\\Temp\\busy.txt";
  WriteBytes(path, "x");
  HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ);
  EXPECT_FALSE(DeleteFileW(path));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileExW(path, u"C:\\Windows\\Temp\\moved.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
  // Sharing delete lets the file be deleted under an open handle. The check that the name is gone
  // comes after CloseHandle, since on Windows a deleted file can keep its name until the last
  // handle closes.
  h = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
  EXPECT_TRUE(DeleteFileW(path));
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
}

TEST_F(KernelFilesTest, LookUpIgnoresCase) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  WriteBytes(u"C:\\Data\\Model.DAT", "m");
  HANDLE h = Open(u"c:\\DATA\\model.dat", GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // Forward slashes and a different case must lead to the same file.
  EXPECT_EQ(GetFileAttributesW(u"C:/data/MODEL.dat"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(u"C:\\DATA"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\none.dat"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Here the folder is missing too, which gives the path error and not the file error of the
  // look-up before.
  EXPECT_EQ(GetFileAttributesW(u"C:\\NoDir\\none.dat"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(KernelFilesTest, FindFirstFileMatchesWildcardsWithoutCase) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Caps", nullptr));
  // Each file holds 5 bytes so that the loop below can check sizes without knowing which name it
  // got. The names include near misses: Zbx.cap.bak contains .cap but does not end in it.
  for (const char16_t* name : {u"ZB1.cap", u"zb2.CAP", u"zb3.cah", u"other.cap", u"zb", u"Zbx.cap.bak"})
    WriteBytes(std::u16string(u"C:\\Caps\\") + name, "12345");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Caps\\zbdir.cap", nullptr));
  struct Case {
    const char16_t* pattern;
    std::set<std::u16string> expected;
  };
  const Case cases[] = {
      {u"C:\\caps\\zb*.cap", {u"ZB1.cap", u"zb2.CAP", u"zbdir.cap"}},
      {u"C:\\CAPS\\zb?.ca?", {u"ZB1.cap", u"zb2.CAP", u"zb3.cah"}},
      {u"C:\\Caps\\*",
       {u"ZB1.cap", u"zb2.CAP", u"zb3.cah", u"other.cap", u"zb", u"Zbx.cap.bak", u"zbdir.cap"}},
      {u"C:\\Caps\\zb.*", {u"zb"}},
      {u"C:\\Caps\\ZB2.CAP", {u"zb2.CAP"}},
  };
  // The pattern zb.* matches the bare name zb, since .* also stands for no extension. The full
  // listing is expected without entries for the folder itself or its parent.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern " << std::string(c.pattern, c.pattern + lstrlenW(c.pattern)));
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(c.pattern, &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A set, because the order in which names are found is not part of the check.
    std::set<std::u16string> found;
    // FindFirstFileW has already filled in the first entry, so the body runs before FindNextFileW
    // is asked for another.
    do {
      found.insert(data.cFileName);
      bool dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      EXPECT_EQ(data.nFileSizeLow, dir ? 0u : 5u);
    } while (FindNextFileW(h, &data));
    // Shows that the search ended for lack of names and not through some other failure. It must be
    // read before FindClose can change the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    EXPECT_EQ(found, c.expected);
  }
  WIN32_FIND_DATAW data;
  // A folder without a match and a missing folder give different errors.
  EXPECT_EQ(FindFirstFileW(u"C:\\Caps\\*.none", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(u"C:\\Nowhere\\*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  WIN32_FIND_DATAA narrow;
  HANDLE h = FindFirstFileA("C:\\Caps\\other.*", &narrow);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(narrow.cFileName, "other.cap");
  FindClose(h);
}

TEST_F(KernelFilesTest, CopyMoveAndDelete) {
  const char16_t* a = u"C:\\Windows\\Temp\\a.txt";
  const char16_t* b = u"C:\\Windows\\Temp\\b.txt";
  WriteBytes(a, "alpha");
  // The last argument TRUE forbids overwriting: the first copy passes because b is missing, the
  // second fails because it now exists.
  ASSERT_TRUE(CopyFileW(a, b, TRUE));
  EXPECT_EQ(ReadBytes(b), "alpha");
  EXPECT_FALSE(CopyFileW(a, b, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // New contents make the overwriting copy visible; with "alpha" in both files a copy that did
  // nothing would pass.
  WriteBytes(a, "beta");
  ASSERT_TRUE(CopyFileW(a, b, FALSE));
  EXPECT_EQ(ReadBytes(b), "beta");
  EXPECT_FALSE(CopyFileW(u"C:\\Windows\\Temp\\none.txt", b, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Without MOVEFILE_REPLACE_EXISTING a move never overwrites; the same move passes below with the
  // flag.
  EXPECT_FALSE(MoveFileExW(a, b, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(MoveFileExW(a, b, MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetFileAttributesW(a), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadBytes(b), "beta");
  // Source and target look up to the same file here, so the existing name must not count as a
  // conflict, although no replace flag is given.
  ASSERT_TRUE(MoveFileExW(b, u"C:\\Windows\\Temp\\B.TXT", 0));  // a change of case only
  WIN32_FIND_DATAW data;
  // Searches in lower case and expects the stored name, which proves that the rename took effect
  // on disk.
  HANDLE h = FindFirstFileW(u"C:\\Windows\\Temp\\b.txt", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"B.TXT");
  FindClose(h);

  // A null target asks for deletion at the next restart. The request is recorded with an empty
  // second name and the file stays.
  ASSERT_TRUE(MoveFileExW(b, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  auto pending = plat::PendingRebootMoves();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].first, b);
  EXPECT_TRUE(pending[0].second.empty());
  EXPECT_NE(GetFileAttributesW(b), INVALID_FILE_ATTRIBUTES) << "nothing happens before a restart";

  ASSERT_TRUE(DeleteFileW(b));
  EXPECT_FALSE(DeleteFileW(b));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(KernelFilesTest, FoldersAndTheirErrors) {
  // Makes the whole chain of folders and returns its error directly, whereas CreateDirectoryW
  // below makes one level and reports through the last error.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\ProgramData\\Corvane\\Drv\\VRDX", nullptr), ERROR_SUCCESS);
  EXPECT_EQ(GetFileAttributesW(u"C:\\ProgramData\\Corvane\\Drv\\VRDX"),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"c:\\programdata\\corvane", nullptr), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"relative\\path", nullptr), ERROR_BAD_PATHNAME);
  EXPECT_FALSE(CreateDirectoryW(u"C:\\ProgramData\\Corvane", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\No\\Such", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Corvane still holds Drv, so it cannot be removed, while the empty innermost folder can.
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\ProgramData\\Corvane"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\ProgramData\\Corvane\\Drv\\VRDX"));
}

TEST_F(KernelFilesTest, ReadOnlyFilesRefuseWriting) {
  const char16_t* path = u"C:\\Windows\\Temp\\ro.txt";
  WriteBytes(path, "keep");
  ASSERT_TRUE(SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY));
  // The archive bit is reported along with the read-only bit, although just the latter was set.
  EXPECT_EQ(GetFileAttributesW(path), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Open(path, GENERIC_WRITE, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileW(path));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Reading stays allowed. The write below fails because of the access this handle was opened
  // with.
  HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ);
  DWORD done;
  EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr)) << "handle opened for reading only";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);
  // FILE_ATTRIBUTE_NORMAL clears the read-only bit, without which the delete would be refused as
  // before.
  ASSERT_TRUE(SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(path));
}

TEST_F(KernelFilesTest, HandlesCloseOnceAndDispatchByKind) {
  HANDLE h = Open(u"C:\\Windows\\Temp\\h.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  // Nothing is opened between the two calls, so the old value cannot have been given to a new
  // object that this call would close.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DWORD done;
  EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(ReadFile(e, &done, 1, &done, nullptr)) << "an event is no file";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Refusing the wrong kind must leave the event open, which the successful CloseHandle after it
  // shows.
  EXPECT_FALSE(FindClose(e));
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(nullptr));
}

TEST_F(KernelFilesTest, DiskFreeSpaceFromTheConfiguration) {
  // Changes a copy of the current settings, so the fields not named here keep their values.
  plat::SystemConfig c = plat::GetSystemConfig();
  c.diskFreeBytes = 3ull << 30;
  c.diskTotalBytes = 8ull << 30;
  plat::SetSystemConfig(c);
  ULARGE_INTEGER available, total, totalFree;
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\Windows", &available, &total, &totalFree));
  EXPECT_EQ(available.QuadPart, 3ull << 30);
  EXPECT_EQ(total.QuadPart, 8ull << 30);
  DWORD spc, bps, freeClusters, totalClusters;
  ASSERT_TRUE(GetDiskFreeSpaceW(nullptr, &spc, &bps, &freeClusters, &totalClusters));
  // Widening the first factor keeps the product in 64 bits. The equality also requires that 3 GiB
  // be a whole number of clusters.
  EXPECT_EQ(ULONGLONG(spc) * bps * freeClusters, 3ull << 30);
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"C:\\NoSuchFolder", &available, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // With the configured figures gone, the size comes from the host and can only be checked for
  // being more than zero.
  plat::ResetSystemConfig();
  ASSERT_TRUE(GetDiskFreeSpaceExW(nullptr, &available, &total, nullptr));
  EXPECT_GT(total.QuadPart, 0u) << "the host's figures";
}

TEST_F(KernelFilesTest, TempNamesAndFullPaths) {
  WCHAR temp[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, temp);
  EXPECT_EQ(std::u16string(temp), u"C:\\Users\\User\\AppData\\Local\\Temp\\");
  // On success the count leaves out the terminator: the path has 33 characters. A buffer that is
  // too small gets 34, the size to allocate.
  EXPECT_EQ(n, 33u);
  EXPECT_EQ(GetTempPathW(5, temp), 34u) << "size needed with the terminator";
  WCHAR name[MAX_PATH];
  // The number 0 asks for a free name and creates the file to reserve it. Just three characters of
  // the prefix are used, so vrdx becomes vrd.
  UINT unique = GetTempFileNameW(u"C:\\Users\\User\\AppData\\Local\\Temp", u"vrdx", 0, name);
  ASSERT_NE(unique, 0u);
  EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES) << "the name is taken by an empty file";
  EXPECT_EQ(std::u16string(name).rfind(u"C:\\Users\\User\\AppData\\Local\\Temp\\vrd", 0), 0u);
  // A number other than 0 is used as given, in hexadecimal, without a look at the disk, so the
  // folder C:\Temp need not exist.
  EXPECT_EQ(GetTempFileNameW(u"C:\\Temp", u"ab", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(std::u16string(name), u"C:\\Temp\\ab1A2B.TMP");
  DeleteFileW(name);

  struct Case {
    const char16_t* in;
    std::u16string out;
    std::u16string part;
  };
  // A relative name is resolved from C:\, the current folder here. A path ending in a separator
  // has no file part, so the pointer stays null and compares as an empty string; its drive letter
  // keeps its case.
  for (const Case& c : {Case{u"C:\\a\\.\\b\\..\\c.txt", u"C:\\a\\c.txt", u"c.txt"},
                        Case{u"x.ini", u"C:\\x.ini", u"x.ini"}, Case{u"c:/A/B/", u"c:\\A\\B\\", u""}}) {
    WCHAR full[MAX_PATH];
    LPWSTR part = nullptr;
    DWORD len = GetFullPathNameW(c.in, MAX_PATH, full, &part);
    EXPECT_EQ(std::u16string(full), c.out);
    EXPECT_EQ(len, c.out.size());
    EXPECT_EQ(part ? std::u16string(part) : std::u16string(), c.part);
  }
}

}  // namespace
