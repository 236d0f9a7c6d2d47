// Share modes between processes: an open in one process refuses or admits
// an open in another as the system does, and a process that dies lets go.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "kernel_child_process.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

using plat_kernel_test::ChildProcess;

// The same file twice: the narrow form goes to the child on its command line, the wide form to
// calls in this process. The two must stay equal, or the processes would not compete for one file.
constexpr char kPath8[] = "C:\\Windows\\Temp\\shared.dat";
constexpr char16_t kPath[] = u"C:\\Windows\\Temp\\shared.dat";

// Adds up access rights from letters, so "rw" is GENERIC_READ | GENERIC_WRITE. Other characters
// add nothing, which makes "-" an open without data access.
DWORD Access(const std::string& s) {
  DWORD a = 0;
  for (char c : s) a |= c == 'r' ? GENERIC_READ : c == 'w' ? GENERIC_WRITE : c == 'd' ? DELETE : 0;
  return a;
}

// Uses the same letters for share modes; here "-" gives 0, which shares nothing.
DWORD Share(const std::string& s) {
  DWORD a = 0;
  for (char c : s)
    a |= c == 'r' ? FILE_SHARE_READ : c == 'w' ? FILE_SHARE_WRITE : c == 'd' ? FILE_SHARE_DELETE : 0;
  return a;
}

class KernelFilesShareTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override { std::ofstream(root_.Host(kPath), std::ios::binary) << "cache bytes"; }

  std::string Contents() {
    std::ifstream in(root_.Host(kPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static HANDLE Open(const std::string& access, const std::string& share, DWORD disposition = OPEN_EXISTING) {
    return CreateFileW(kPath, Access(access), Share(share), nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  // Starts a child that opens the file and keeps it open.
  static void Hold(ChildProcess& child, long expected = ERROR_SUCCESS) {
    ASSERT_TRUE(child.started());
    // The read blocks until the child has reported the result of its open, so the test goes on
    // with the file really held and needs no sleep.
    ASSERT_EQ(child.ReadNumber(), expected);
  }
  // What a child that opens the file once reports.
  static long ChildOpen(const char* cmd, const std::string& access, const std::string& share) {
    // The child gets its error across as a number on stdout; its exit code tells separately that
    // it ended normally.
    ChildProcess child({cmd, kPath8, access, share});
    long error = child.ReadNumber();
    EXPECT_EQ(child.Wait(), 0);
    return error;
  }
};

// The held pair belongs to the process that opens first, the other pair to the second. The error
// is what the second open must report.
struct ShareCase {
  const char* name;
  const char* heldAccess;
  const char* heldShare;
  const char* access;
  const char* share;
  DWORD error;
};

const ShareCase kShareCases[] = {
    {"ReadDeniedToOthers", "r", "-", "r", "rwd", ERROR_SHARING_VIOLATION},
    {"ReadersSharingRead", "r", "r", "r", "r", ERROR_SUCCESS},
    {"WriterWhereOnlyReadIsShared", "r", "r", "w", "rw", ERROR_SHARING_VIOLATION},
    {"ReaderThatWouldDenyTheWriter", "w", "rw", "r", "r", ERROR_SHARING_VIOLATION},
    {"ReaderSharingWithTheWriter", "w", "rw", "r", "rw", ERROR_SUCCESS},
    {"DeleteAccessWithoutShareDelete", "r", "rw", "d", "rwd", ERROR_SHARING_VIOLATION},
    {"DeleteAccessWithShareDelete", "r", "rwd", "rd", "rwd", ERROR_SUCCESS},
    {"OpenWithoutDataAccessDeniesNothing", "-", "-", "rw", "rw", ERROR_SUCCESS},
};

TEST_F(KernelFilesShareTest, AnOpenInAnotherProcessDecides) {
  // An open succeeds if each side's access is covered by the other's share mode. In
  // ReaderThatWouldDenyTheWriter the holder shares reading, but the newcomer's "r" does not cover
  // the holder's writing, so it is refused.
  for (const ShareCase& c : kShareCases) {
    SCOPED_TRACE(c.name);
    {
      // Lives in its own block and is waited for, so that its open is gone before this process
      // takes the holder's part.
      ChildProcess child({"hold", kPath8, c.heldAccess, c.heldShare});
      Hold(child);
      HANDLE h = Open(c.access, c.share);
      EXPECT_EQ(h == INVALID_HANDLE_VALUE ? GetLastError() : DWORD(ERROR_SUCCESS), c.error);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      child.Release();
      EXPECT_EQ(child.Wait(), 0);
    }
    // The same request the other way round: this process holds.
    HANDLE held = Open(c.heldAccess, c.heldShare);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ChildOpen("open", c.access, c.share), long(c.error));
    CloseHandle(held);
  }
}

TEST_F(KernelFilesShareTest, TheHolderClosingLetsTheNextOpenIn) {
  ChildProcess child({"hold", kPath8, "rw", "-"});
  Hold(child);
  EXPECT_EQ(Open("r", "rw"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  // Closing the pipe makes the child let go, and waiting for its exit ensures that the file is
  // closed before the next open.
  child.Release();
  EXPECT_EQ(child.Wait(), 0);
  HANDLE h = Open("r", "rw");
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(KernelFilesShareTest, AProcessThatDiesHoldingTheFileLetsGo) {
  ChildProcess child({"hold", kPath8, "rw", "-"});
  Hold(child);
  EXPECT_EQ(Open("r", "rw"), INVALID_HANDLE_VALUE);
  child.Kill();
  // Wait gives -1 for a child ended by a signal. It also reaps the process, so the open below
  // cannot run ahead of its death.
  EXPECT_EQ(child.Wait(), -1);
  // Asks for sharing with nobody, so it succeeds only if no trace of the dead holder's open is
  // left.
  HANDLE h = Open("rw", "-");
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(KernelFilesShareTest, ARefusedReplaceLeavesTheDataAlone) {
  HANDLE held = Open("r", "r");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The holder shares reading only, so the child's write access is refused. That has to be decided
  // before the file is emptied, or the contents would be lost despite the error.
  EXPECT_EQ(ChildOpen("replace", "w", "rw"), long(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(Contents(), "cache bytes");
  CloseHandle(held);
  EXPECT_EQ(ChildOpen("replace", "w", "rw"), long(ERROR_SUCCESS));
  EXPECT_EQ(Contents(), "");
}

TEST_F(KernelFilesShareTest, DeleteAndRenameRespectAnotherProcessesOpen) {
  {
    ChildProcess child({"hold", kPath8, "r", "rw"});
    Hold(child);
    // The holder shares reading and writing but not deleting, and both delete and rename need the
    // latter.
    EXPECT_FALSE(DeleteFileW(kPath));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileExW(kPath, u"C:\\Windows\\Temp\\moved.dat", 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    // Copying over a file another process has open is refused too.
    std::ofstream(root_.Host(u"C:\\Windows\\Temp\\other.dat")) << "other";
    EXPECT_FALSE(CopyFileW(u"C:\\Windows\\Temp\\other.dat", kPath, FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Contents(), "cache bytes");
  }
  ChildProcess child({"hold", kPath8, "r", "rwd"});
  Hold(child);
  // Sharing delete is enough, even though the child still has the file open. The child's
  // destructor ends it afterwards.
  EXPECT_TRUE(DeleteFileW(kPath));
}

}  // namespace
