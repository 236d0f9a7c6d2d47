// Named mutexes and file mappings shared with another process of the run.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "kernel_child_process.h"
#include "platform/internal/shared_objects.h"
#include "platform/windows.h"

namespace {

using plat_kernel_test::ChildProcess;

// Shares named objects between this process and a helper child, and checks the Win32 results the
// two get. A test creates an object, starts the child with a command and the object's name, then
// reads the numbers the child reports; each read also tells the parent how far the child has come.
// The child is then released or killed, and the parent looks at what is left of the object. View
// lifetime, refused requests and the recorded owner are checked without a child. The object names
// differ from test to test, so that none opens another's object.
constexpr DWORD kBlockSize = 4596;

// The caller owns the result; the tests put it in a unique_ptr at once, because a failed ASSERT
// returns early from the test.
ChildProcess* StartChild(std::vector<std::string> args) {
  return new ChildProcess(args, "plat_shared_child");
}

TEST(KernelSharedObjectsTest, TwoProcessesShareABlockThroughPrefixedNames) {
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize,
                                "Global\\VRDX_T_SHARED_BLOCK");
  ASSERT_NE(h, nullptr);
  // Creating and opening both give a handle, so only the last error tells a new block from an
  // existing one; it is read before another call can change it.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "a new block";
  auto* block = static_cast<BYTE*>(MapViewOfFile(h, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(block, nullptr);
  // The loop covers 4596 bytes, 500 more than a 4096-byte page, so the start of a second page is
  // checked too.
  for (DWORD i = 0; i < kBlockSize; ++i) ASSERT_EQ(block[i], 0) << "zero-filled at " << i;
  DWORD first = 4596;
  std::memcpy(block, &first, 4);

  // The child names it without a prefix and with "Local\": one namespace.
  std::unique_ptr<ChildProcess> child(StartChild({"map", "Local\\VRDX_T_SHARED_BLOCK", "77"}));
  ASSERT_TRUE(child->started());
  // The reads must follow the order of the child's reports. Once the third has come, the child's
  // 77 is in the block and the parent may look at it.
  EXPECT_EQ(child->ReadNumber(), long(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(child->ReadNumber(), 4596) << "the child sees the parent's write";
  EXPECT_EQ(child->ReadNumber(), 0);
  DWORD now;
  std::memcpy(&now, block, 4);
  EXPECT_EQ(now, 77u) << "the parent sees the child's write";
  child->Release();
  EXPECT_EQ(child->Wait(), 0);
  EXPECT_TRUE(UnmapViewOfFile(block));
  EXPECT_TRUE(CloseHandle(h));
}

TEST(KernelSharedObjectsTest, HolderKilledWhileHoldingGivesAbandoned) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "VRDX_T_PORT_MUTEX");
  ASSERT_NE(m, nullptr);
  std::unique_ptr<ChildProcess> child(StartChild({"mutex", "Global\\VRDX_T_PORT_MUTEX"}));
  ASSERT_TRUE(child->started());
  ASSERT_EQ(child->ReadNumber(), long(WAIT_OBJECT_0));

  // The child has reported its successful wait, so it owns the mutex by now. A zero timeout asks
  // for the state without blocking.
  EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_TIMEOUT)) << "held by the child";
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));

  child->Kill();
  // Waiting for the killed child first means that it is dead before the mutex is tried; the 5000
  // ms below are only a bound.
  child->Wait();
  EXPECT_EQ(WaitForSingleObject(m, 5000), DWORD(WAIT_ABANDONED)) << "never a hang";
  // WAIT_ABANDONED already gave ownership, so this wait raises the count to 2: two releases
  // succeed and the third fails.
  EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0)) << "now owned, recursively";
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_TRUE(CloseHandle(m));
}

TEST(KernelSharedObjectsTest, WaitForAnyReportsTheIndexOfAnAbandonedMutex) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "VRDX_T_ANY_MUTEX");
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::unique_ptr<ChildProcess> child(StartChild({"mutex", "VRDX_T_ANY_MUTEX"}));
  ASSERT_EQ(child->ReadNumber(), long(WAIT_OBJECT_0));
  HANDLE both[2] = {e, m};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), DWORD(WAIT_TIMEOUT));
  child->Kill();
  child->Wait();
  // The mutex is at index 1 of the array, and the result carries that index on top of
  // WAIT_ABANDONED_0. The wait also takes the mutex.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), DWORD(WAIT_ABANDONED_0 + 1));
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), DWORD(WAIT_TIMEOUT)) << "the event is not set";
  SetEvent(e);
  // The failed wait for all took nothing, so the count was still 1; this one makes it 2, hence the
  // two releases.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(e);
  CloseHandle(m);
}

TEST(KernelSharedObjectsTest, ObjectLivesWhileAnyProcessHoldsAHandle) {
  const char* name = "Global\\VRDX_T_LIFETIME";
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
  ASSERT_NE(h, nullptr);
  std::unique_ptr<ChildProcess> child(StartChild({"map", name, "5"}));
  ASSERT_EQ(child->ReadNumber(), long(ERROR_ALREADY_EXISTS));
  ASSERT_EQ(child->ReadNumber(), 0);
  // After this third number the child has written its 5, and it keeps its handle while the parent
  // closes its own.
  ASSERT_EQ(child->ReadNumber(), 0);
  EXPECT_TRUE(CloseHandle(h));

  // The child still holds it: the name gives the existing block.
  h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  auto* view = static_cast<DWORD*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[0], 5u);
  UnmapViewOfFile(view);
  // The parent lets go again, so that the child is the last holder when it is killed.
  EXPECT_TRUE(CloseHandle(h));

  // A killed process closes nothing itself; its handles die with it.
  child->Kill();
  child->Wait();
  h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "a fresh block";
  view = static_cast<DWORD*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[0], 0u);
  UnmapViewOfFile(view);
  CloseHandle(h);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, name), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(KernelSharedObjectsTest, ViewOutlivesItsHandle) {
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, "VRDX_T_VIEW");
  auto* view = static_cast<BYTE*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 100));
  ASSERT_NE(view, nullptr);
  CloseHandle(h);
  // Byte 99 is the last of the 100; reading it back through a second view shows that both views
  // reach the same memory.
  view[99] = 1;
  HANDLE again = OpenFileMappingA(FILE_MAP_READ, FALSE, "VRDX_T_VIEW");
  ASSERT_NE(again, nullptr) << "the view still holds the object";
  auto* other = static_cast<BYTE*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 0));
  EXPECT_EQ(other[99], 1);
  EXPECT_TRUE(UnmapViewOfFile(other));
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The first unmap ended the view, so its address no longer names one.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
  CloseHandle(again);
}

TEST(KernelSharedObjectsTest, RefusedRequests) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "VRDX_T_KIND");
  HANDLE ro = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 64, "VRDX_T_RO");
  ASSERT_NE(ro, nullptr);
  // HANDLE and view addresses both convert to void*, so one table can hold creating, opening and
  // mapping calls, each expected to return null.
  struct Case {
    const char* what;
    std::function<void*()> call;
    DWORD error;
  };
  const Case cases[] = {
      {"a mapping under a mutex's name",
       [] {
         return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64,
                                   "Global\\VRDX_T_KIND");
       },
       ERROR_INVALID_HANDLE},
      {"an event under a mutex's name", [] { return CreateEventA(nullptr, FALSE, FALSE, "VRDX_T_KIND"); },
       ERROR_INVALID_HANDLE},
      {"opening a mutex as a mapping", [] { return OpenFileMappingA(FILE_MAP_READ, FALSE, "VRDX_T_KIND"); },
       ERROR_INVALID_HANDLE},
      {"a name nobody made", [] { return OpenMutexA(SYNCHRONIZE, FALSE, "VRDX_T_NOBODY"); },
       ERROR_FILE_NOT_FOUND},
      {"a zero size",
       [] { return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"a view past the end", [&] { return MapViewOfFile(ro, FILE_MAP_READ, 0, 0, 65); },
       ERROR_INVALID_PARAMETER},
      {"a writable view of a read-only mapping", [&] { return MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0); },
       ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    // Clears the error of the case before, which could otherwise pass for this one's.
    SetLastError(0);
    EXPECT_EQ(c.call(), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  CloseHandle(ro);
  CloseHandle(m);
}

TEST(KernelSharedObjectsTest, CreatorIsRecordedAsOwner) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "VRDX_T_OWNER");
  std::u16string owner;
  ASSERT_TRUE(plat::SharedObjectOwner(m, &owner));
  EXPECT_EQ(owner, plat::CurrentIdentityName());
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // The same query must fail for an unnamed event.
  EXPECT_FALSE(plat::SharedObjectOwner(e, &owner));
  CloseHandle(e);
  CloseHandle(m);
}

}  // namespace
