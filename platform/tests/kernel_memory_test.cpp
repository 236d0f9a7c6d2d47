// Global, local and heap memory: movable blocks, lock counts, moving
// reallocation, fault injection and bad handles.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"

namespace {

// Exercises global, local and heap allocation together with hooks that make allocations fail,
// count live blocks and bad handles, and switch how large blocks are made. Setup resets the hooks
// and then records the live block count; teardown resets them again and expects the same count, so
// a test has to release everything it allocated. The tests go from handle identity and lock counts
// through reallocation, failures and separate heaps to large blocks, which a derived fixture runs
// once in each allocation mode.
class KernelMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetMemoryHooks();
    liveBefore_ = plat::LiveMemoryBlocks();
  }
  void TearDown() override {
    plat::ResetMemoryHooks();
    EXPECT_EQ(plat::LiveMemoryBlocks(), liveBefore_) << "a block leaked";
  }
  size_t liveBefore_ = 0;
};

TEST_F(KernelMemoryTest, MovableHandleIsNotThePointerAndLocksCount) {
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0) << "GMEM_ZEROINIT at " << i;
  EXPECT_EQ(GlobalSize(h), 64u);
  EXPECT_EQ(GlobalHandle(p), h);
  // The low byte of the flags holds the lock count, so the mask leaves the number of outstanding
  // locks.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);

  EXPECT_EQ(GlobalLock(h), p);  // the block does not move while locked
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  // GlobalUnlock returns FALSE both when the count reaches zero and when it fails, so only the
  // last error tells the two apart. The planted 1234 shows that the successful call itself writes
  // NO_ERROR.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(KernelMemoryTest, FixedBlockHandleIsItsAddress) {
  HGLOBAL h = GlobalAlloc(GPTR, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalHandle(h), h);
  EXPECT_EQ(static_cast<BYTE*>(h)[15], 0);
  // Locking a fixed block is not counted, so the free needs no matching unlock.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(KernelMemoryTest, ReAllocAlwaysMovesAndKeepsContents) {
  struct Case {
    UINT flags;
    SIZE_T from, to;
  };
  // Growing and shrinking a movable block, growing a fixed one, and keeping the same size, which
  // must still give a new address.
  for (const Case& c : {Case{GMEM_MOVEABLE, 32, 64}, Case{GMEM_MOVEABLE, 64, 8}, Case{GMEM_FIXED, 32, 64},
                        Case{GMEM_FIXED, 32, 32}}) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " " << c.from << "->" << c.to);
    HGLOBAL h = GlobalAlloc(c.flags, c.from);
    ASSERT_NE(h, nullptr);
    auto* before = static_cast<BYTE*>(GlobalLock(h));
    for (SIZE_T i = 0; i < c.from; ++i) before[i] = BYTE(i + 1);
    GlobalUnlock(h);
    // A fixed block's handle is its address, so the move makes h stale and only h2 may be used
    // from here on.
    HGLOBAL h2 = GlobalReAlloc(h, c.to, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(h2, nullptr);
    if (c.flags & GMEM_MOVEABLE) {
      EXPECT_EQ(h2, h) << "a movable block keeps its handle";
    }
    auto* after = static_cast<BYTE*>(GlobalLock(h2));
    EXPECT_NE(after, before) << "the block must move";
    // For 32->64 this expects 1 to 32 and then 32 zeros; for 64->8 it stops at c.to and expects
    // just 1 to 8.
    for (SIZE_T i = 0; i < c.to; ++i) EXPECT_EQ(after[i], i < c.from ? BYTE(i + 1) : 0) << i;
    EXPECT_EQ(GlobalSize(h2), c.to);
    GlobalUnlock(h2);
    EXPECT_EQ(GlobalFree(h2), nullptr);
  }
}

TEST_F(KernelMemoryTest, ReAllocOfLockedBlockKeepsLockCount) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  GlobalLock(h);
  HGLOBAL h2 = GlobalReAlloc(h, 128, GMEM_MOVEABLE);
  ASSERT_EQ(h2, h);
  // The lock taken before the move carries over to the new memory, so the single unlock below
  // balances it.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST_F(KernelMemoryTest, BadAndFreedHandlesFailWithoutCrashing) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_EQ(GlobalFree(h), nullptr);
  // Read after the valid free, so that only the bad calls below raise it.
  size_t bad = plat::BadMemoryHandleCount();

  SetLastError(0);
  EXPECT_EQ(GlobalFree(h), h) << "double free reports failure";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
  // A stack address is a non-null pointer that no allocator handed out. LocalFree reports failure
  // by returning it, HeapFree by returning FALSE.
  int local = 0;
  EXPECT_EQ(LocalFree(&local), static_cast<HLOCAL>(&local));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, &local));
  EXPECT_GE(plat::BadMemoryHandleCount(), bad + 6);
  EXPECT_EQ(GlobalFree(nullptr), nullptr) << "freeing NULL is no error";
}

TEST_F(KernelMemoryTest, FailNthAllocationFailsExactlyThatOne) {
  // One count runs across all three families: the global block is first and succeeds, the local
  // one is second and fails, the heap one is third and succeeds again.
  plat::FailNthAllocation(2);
  HGLOBAL a = GlobalAlloc(GMEM_FIXED, 4);
  SetLastError(0);
  HLOCAL b = LocalAlloc(LPTR, 4);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  void* c = HeapAlloc(GetProcessHeap(), 0, 4);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  GlobalFree(a);
  HeapFree(GetProcessHeap(), 0, c);
}

TEST_F(KernelMemoryTest, FailedReAllocLeavesTheBlockIntact) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  // Four bytes include the terminator, which the string comparison below relies on.
  std::memcpy(GlobalLock(h), "abc", 4);
  GlobalUnlock(h);
  plat::FailAllocationsAbove(1000);
  // A failed reallocation returns null but does not consume h, which keeps its size and bytes and
  // must still be freed. Storing the result over h would lose the block.
  EXPECT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(h), 4u);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "abc");
  GlobalUnlock(h);
  EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, 1001), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 1001), nullptr);
  GlobalFree(h);
}

TEST_F(KernelMemoryTest, LiveBlockCountFollowsEveryPool) {
  HGLOBAL g = GlobalAlloc(GHND, 1);
  HLOCAL l = LocalAlloc(LHND, 1);
  void* p = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 1);
  EXPECT_EQ(plat::LiveMemoryBlocks(), liveBefore_ + 3);
  GlobalFree(g);
  LocalFree(l);
  HeapFree(GetProcessHeap(), 0, p);
}

TEST_F(KernelMemoryTest, HeapReAllocMovesAndZeroesTheTail) {
  auto* p = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, 4));
  std::memcpy(p, "\x01\x02\x03\x04", 4);
  // The zeroing flag covers just the added bytes, 4 to 7; the first four are carried over.
  auto* q = static_cast<BYTE*>(HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, p, 8));
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  const BYTE expected[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(q, expected, 8), 0);
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, q), 8u);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, q));
}

TEST_F(KernelMemoryTest, HeapDestroyFreesItsBlocks) {
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  void* a = HeapAlloc(heap, 0, 10);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, a)) << "a block of another heap";
  // Nothing frees a by itself: destroying its heap has to release it, or the count in teardown
  // would be one too high.
  EXPECT_TRUE(HeapDestroy(heap));
  EXPECT_EQ(HeapAlloc(heap, 0, 10), nullptr);
}

// Heaps, movable blocks, fixed blocks and kernel objects each have handles
// of their own, in 32-bit processes as in 64-bit ones.
TEST_F(KernelMemoryTest, HandlesOfEveryKindAreDistinct) {
  ASSERT_NE(GetProcessHeap(), nullptr);
  std::vector<std::pair<const char*, HANDLE>> handles{{"the process heap", GetProcessHeap()}};
  // Four rounds of five kinds plus the process heap make 21 handles, and the loop below compares
  // each pair once.
  for (int i = 0; i < 4; ++i) {
    handles.push_back({"a heap", HeapCreate(0, 0, 0)});
    handles.push_back({"a movable global block", GlobalAlloc(GMEM_MOVEABLE, 16)});
    handles.push_back({"a movable local block", LocalAlloc(LMEM_MOVEABLE, 16)});
    handles.push_back({"a fixed block", GlobalAlloc(GMEM_FIXED, 16)});
    handles.push_back({"an event", CreateEventA(nullptr, FALSE, FALSE, nullptr)});
  }
  for (size_t i = 0; i < handles.size(); ++i) {
    EXPECT_NE(handles[i].second, nullptr) << handles[i].first;
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(handles[i].second, handles[j].second) << handles[i].first << " and " << handles[j].first;
  }
  // Starts at 1 because entry 0 is the process heap, which must not be destroyed.
  for (size_t i = 1; i < handles.size(); ++i) {
    // A std::string makes the comparisons below go by text, not by pointer. Local blocks take the
    // last branch too, so GlobalFree has to accept them.
    const std::string what = handles[i].first;
    if (what == "a heap")
      EXPECT_TRUE(HeapDestroy(handles[i].second));
    else if (what == "an event")
      EXPECT_TRUE(CloseHandle(handles[i].second));
    else
      EXPECT_EQ(GlobalFree(handles[i].second), nullptr) << what;
  }
}

TEST_F(KernelMemoryTest, NullIsNoHeap) {
  EXPECT_EQ(HeapAlloc(nullptr, 0, 8), nullptr);
  int local = 0;
  EXPECT_FALSE(HeapFree(nullptr, 0, &local));
  EXPECT_FALSE(HeapDestroy(GetProcessHeap())) << "the process heap stays";
  void* p = HeapAlloc(GetProcessHeap(), 0, 8);
  EXPECT_NE(p, nullptr);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, p));
}

// Blocks of a megabyte and more, from the C heap and as pages of their own:
// zeroed when asked, usable to the last byte, moved with their bytes, and
// freed the way they were made even after a shrink in place or a change of
// mode.
class LargeBlockTest : public KernelMemoryTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // The base setup comes first so that its reset of the hooks cannot undo the mode chosen here.
    KernelMemoryTest::SetUp();
    plat::UseWholePageBlocks(GetParam());
  }
  static bool AllZero(const BYTE* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (p[i] != 0) return false;
    return true;
  }
};

TEST_P(LargeBlockTest, ZeroedWritableAndMovedWithItsBytes) {
  // 3145733 bytes, an odd size, so the block ends inside a page and its last byte tests the partly
  // used one.
  const size_t big = (3u << 20) + 5;
  HGLOBAL h = GlobalAlloc(GPTR, big);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<BYTE*>(h);
  EXPECT_TRUE(AllZero(p, big));
  EXPECT_EQ(GlobalSize(h), big);
  if (GetParam()) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (2u << 20), 0u) << "starts on a large page";
  }
  // A step just under 4096 puts the marks at shifting page offsets. The values wrap at 256, but
  // the shrink to 12288 bytes keeps only the marks 0 to 3.
  for (size_t i = 0; i < big; i += 4093) p[i] = BYTE(i / 4093);
  p[big - 1] = 0xA5;

  // Shrunk below the large size and grown again, with zeros behind the bytes.
  h = GlobalReAlloc(h, 4096 * 3, GMEM_ZEROINIT);
  ASSERT_NE(h, nullptr);
  p = static_cast<BYTE*>(h);
  EXPECT_EQ(p[4093], 1);
  EXPECT_EQ(p[2 * 4093], 2);
  h = GlobalReAlloc(h, big, GMEM_ZEROINIT);
  ASSERT_NE(h, nullptr);
  p = static_cast<BYTE*>(h);
  EXPECT_EQ(p[2 * 4093], 2);
  // The old block had marks and the 0xA5 in this range; what the shrink cut off must not come
  // back.
  EXPECT_TRUE(AllZero(p + 4096 * 3, big - 4096 * 3));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_P(LargeBlockTest, FreedAsMadeAfterAShrinkInPlaceOrAChangeOfMode) {
  const size_t big = 2u << 20;
  auto* a = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, big));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(AllZero(a, big));
  // The address stays while the size drops to 100, so the size no longer tells how the block was
  // made, yet the free must still match that.
  ASSERT_EQ(HeapReAlloc(GetProcessHeap(), HEAP_REALLOC_IN_PLACE_ONLY, a, 100), a);
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, a), 100u);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, a));

  HGLOBAL g = GlobalAlloc(GMEM_FIXED, big);
  HANDLE heap = HeapCreate(0, 0, 0);
  void* b = HeapAlloc(heap, 0, big);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(b, nullptr);
  // g and b were made in one mode and are freed or moved in the other, so the way to free has to
  // follow the block and not the current setting.
  plat::UseWholePageBlocks(!GetParam());
  static_cast<BYTE*>(b)[big - 1] = 1;
  b = HeapReAlloc(heap, 0, b, big + 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(static_cast<BYTE*>(b)[big - 1], 1);
  EXPECT_EQ(GlobalFree(g), nullptr);
  EXPECT_TRUE(HeapDestroy(heap));
}

INSTANTIATE_TEST_SUITE_P(Modes, LargeBlockTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Pages" : "CHeap"; });

TEST(KernelMemoryMacros, ZeroCopyMoveFill) {
  char buf[8] = "abcdefg";
  // The ranges overlap: bytes 0 to 2 go to 1 to 3. A plain forward copy would spread the first
  // letter and give "aaaaefg".
  MoveMemory(buf + 1, buf, 3);
  EXPECT_STREQ(buf, "aabcefg");
  FillMemory(buf, 2, 'x');
  EXPECT_STREQ(buf, "xxbcefg");
  ZeroMemory(buf + 3, 5);
  EXPECT_STREQ(buf, "xxb");
}

}  // namespace
