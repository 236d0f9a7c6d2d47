// Global, local and heap memory with movable blocks, lock counts and fault
// injection.
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/errors.h"
#include "platform/internal/kernel_hooks.h"

namespace {

// Handles of movable blocks and heaps are addresses in a range reserved
// without access, in 32-bit processes as in 64-bit ones: no block, no other
// object and no other kind of handle can have them, and dereferencing one
// faults at once.
constexpr uintptr_t kHandleStep = 0x10;
// Upper limits on movable blocks and heaps alive at once, 262144 and 4096. At 16 bytes a slot the
// two ranges together take a little over 4 MB of address space, and no memory since they are never
// accessible.
constexpr size_t kMovableHandles = size_t(1) << 18;
constexpr size_t kHeapHandles = size_t(1) << 12;

// One kind's slots: new ones first, then freed ones, oldest first, so that a
// stale handle is not soon valid again.
class HandleRange {
 public:
  // A range that was never given a base keeps base_ at 0, and Take then fails on each call; this
  // is how a failed reservation shows up as running out of handles.
  void Reserve(uintptr_t base, size_t slots) {
    base_ = base;
    slots_ = slots;
  }
  // 0 when every slot is in use.
  uintptr_t Take() {
    if (base_ == 0) return 0;
    // Slots are handed out in address order: with base 0x10000000 the third handle is 0x10000020.
    if (next_ < slots_) return base_ + kHandleStep * next_++;
    if (freed_.empty()) return 0;
    uintptr_t h = freed_.front();
    freed_.pop_front();
    return h;
  }
  // Takes the handle unchecked, so the caller must give back a handle from this range once only; a
  // second time would let two owners get the same one.
  void Give(uintptr_t h) { freed_.push_back(h); }

 private:
  uintptr_t base_ = 0;
  size_t slots_ = 0;
  // Count of slots ever handed out. It only grows; after it reaches slots_ all handles come from
  // freed_.
  size_t next_ = 0;
  std::deque<uintptr_t> freed_;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kWholePages = false;  // the sanitizer watches heap blocks only
#else
constexpr bool kWholePages = true;
#endif

// Large blocks are demand-zero pages of their own, as the system's virtual
// memory gives them: nothing is written before use, pages never touched
// cost nothing, and they go back whole when freed. They start on a 2 MB
// boundary so that large pages can serve them.
constexpr size_t kLargeBlock = size_t(1) << 20;
constexpr size_t kLargePage = size_t(2) << 20;

// Rounds up to whole large pages: 1 MB gives 2 MB, and one byte over 2 MB gives 4 MB. MapLarge and
// RawFree must both use it, so that the unmapped length equals the mapped one.
size_t LargeLength(size_t bytes) {
  return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}

// mmap promises only ordinary page alignment, so this maps 2 MB too much and trims both ends. With
// len 2 MB and a start 1 MB past a boundary, 1 MB is cut off in front and 1 MB behind. Returns
// null on failure.
void* MapLarge(size_t bytes) {
  const size_t len = LargeLength(bytes);
  void* raw = mmap(nullptr, len + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + len, end = start + len + kLargePage;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  // Only a hint: the result is ignored, and the block works with small pages too.
  madvise(reinterpret_cast<void*>(aligned), len, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

// The predefined registry keys are handles of their own (0x80000000 on),
// which a 32-bit process could otherwise map.
constexpr uintptr_t kPredefinedKeys = 0x80000000u;
constexpr uintptr_t kPredefinedKeysEnd = 0x80000100u;

// Reserves address space without access rights. The caller must compare with MAP_FAILED, which
// comes back if the first or the second attempt fails.
void* ReserveHandleRange(size_t bytes) {
  auto reserve = [bytes] {
    return mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  };
  void* range = reserve();
  const uintptr_t start = reinterpret_cast<uintptr_t>(range);
  // Overlap test for two half-open ranges: each must start before the other ends.
  if (range != MAP_FAILED && start < kPredefinedKeysEnd && start + bytes > kPredefinedKeys) {
    void* other = reserve();  // the first stays reserved, so this lies elsewhere
    munmap(range, bytes);
    range = other;
  }
  return range;
}

// Bookkeeping for one block of the Global and Local functions. data is owned by the entry, and
// size is both the size reported to callers and the length that frees whole pages.
struct Block {
  void* data = nullptr;
  size_t size = 0;
  bool movable = false;
  // Stays 0 for fixed blocks and stops at GMEM_LOCKCOUNT, so that Flags can return it in the low
  // bits.
  unsigned locks = 0;
  // As passed to Alloc; ReAlloc does not change them.
  UINT flags = 0;
  bool pages = false;  // whole pages of its own
};

// Bookkeeping for one HeapAlloc block, found by its address. Heaps have no memory areas of their
// own; heap is just the owner's handle, checked on each access.
struct HeapBlock {
  uintptr_t heap;
  size_t size;
  size_t allocated;  // as allocated: an in-place shrink keeps it
  bool pages;        // whole pages of its own
};

// All state of the module behind one lock. blocks and byData describe the same Global and Local
// blocks from both sides and must change together; heapBlocks is separate, so a heap pointer is
// not a valid HGLOBAL. The mutex is not recursive: helpers that take a Pool& expect it held and
// must not lock it again.
struct Pool {
  std::mutex lock;
  std::unordered_map<uintptr_t, Block> blocks;        // by handle
  std::unordered_map<const void*, uintptr_t> byData;  // address -> handle
  std::unordered_map<const void*, HeapBlock> heapBlocks;
  std::unordered_set<uintptr_t> heaps;
  HandleRange movables;
  HandleRange heapHandles;
  uintptr_t processHeap = 0;
  int failCountdown = 0;
  size_t failAbove = 0;
  // Counts lookups with handles or addresses that were not live; tests read it through
  // BadMemoryHandleCount.
  size_t badHandles = 0;
  bool wholePages = kWholePages;
};

// Built on first use, with thread-safe initialisation by the static. The pool is never deleted, so
// code that frees memory during static destruction still finds it.
Pool& ThePool() {
  static Pool* pool = [] {
    auto* p = new Pool;
    void* range = ReserveHandleRange((kMovableHandles + kHeapHandles) * kHandleStep);
    // Without the range, fixed blocks still work, since their handle is their address; movable
    // blocks and heaps then fail for lack of handles.
    if (range != MAP_FAILED) {
      const uintptr_t base = reinterpret_cast<uintptr_t>(range);
      p->movables.Reserve(base, kMovableHandles);
      // Heap handles follow directly after the movable ones, so the two kinds can never be equal.
      p->heapHandles.Reserve(base + kMovableHandles * kHandleStep, kHeapHandles);
    }
    p->processHeap = p->heapHandles.Take();
    if (p->processHeap) p->heaps.insert(p->processHeap);
    return p;
  }();
  return *pool;
}

// Fault injection; called with the pool locked.
bool AllocationAllowed(Pool& p, size_t bytes) {
  // Tested first, so an allocation refused for its size does not use up the countdown.
  if (p.failAbove && bytes > p.failAbove) return false;
  // With a countdown of 3, two allocations pass and the third fails; the count then rests at 0 and
  // later ones pass again.
  if (p.failCountdown > 0 && --p.failCountdown == 0) return false;
  return true;
}

// A block for the pool; *pages tells how it must be freed.
void* RawAlloc(const Pool& p, size_t bytes, bool zero, bool* pages) {
  *pages = p.wholePages && bytes >= kLargeBlock;
  // zero needs no work here, since fresh anonymous pages read as zero.
  if (*pages) return MapLarge(bytes);
  // malloc(0) may return null, which would look like a failure; one byte gives even an empty block
  // an address of its own to serve as a key.
  void* data = std::malloc(bytes ? bytes : 1);
  if (data && zero) std::memset(data, 0, bytes ? bytes : 1);
  return data;
}

// bytes must be the size given to RawAlloc and pages its answer. A wrong size would unmap too
// little or too much; a wrong flag would hand mapped pages to free.
void RawFree(void* data, size_t bytes, bool pages) {
  if (data == nullptr) return;
  if (pages)
    munmap(data, LargeLength(bytes));
  else
    std::free(data);
}

// Needs the lock. The pointer survives other insertions into the map but not the erasure of its
// own entry, so callers copy the block before they erase it.
Block* FindBlock(Pool& p, HGLOBAL h) {
  auto it = p.blocks.find(reinterpret_cast<uintptr_t>(h));
  if (it == p.blocks.end()) {
    ++p.badHandles;
    return nullptr;
  }
  return &it->second;
}

HGLOBAL Alloc(UINT flags, SIZE_T bytes) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  if (!AllocationAllowed(p, bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bool pages = false;
  void* data = RawAlloc(p, bytes, flags & GMEM_ZEROINIT, &pages);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Block b;
  b.data = data;
  b.pages = pages;
  b.size = bytes;
  b.movable = (flags & GMEM_MOVEABLE) != 0;
  b.flags = flags;
  // A fixed block's handle is its data address, so callers may use it as a pointer. A movable
  // block gets a reserved address that must go through Lock first.
  uintptr_t handle = b.movable ? p.movables.Take() : reinterpret_cast<uintptr_t>(data);
  if (handle == 0) {
    // No entry exists yet, so the memory has to be released here.
    RawFree(data, bytes, pages);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  p.blocks.emplace(handle, b);
  p.byData.emplace(data, handle);
  return reinterpret_cast<HGLOBAL>(handle);
}

// Resizes a block, or with GMEM_MODIFY only changes its kind and ignores bytes. A fixed block
// comes back under a new handle, a movable one keeps its handle and lock count. On failure the old
// block stays intact and owned by the caller.
HGLOBAL ReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  Block* b = FindBlock(p, h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) {
    // Only turning a fixed block into a movable one changes anything here.
    if ((flags & GMEM_MOVEABLE) && !b->movable) {
      uintptr_t handle = p.movables.Take();
      if (handle == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      // Only the handle changes: data stays where it is, so pointers remain usable, while the old
      // handle is no longer known.
      Block moved = *b;
      moved.movable = true;
      p.blocks.erase(reinterpret_cast<uintptr_t>(h));
      p.blocks.emplace(handle, moved);
      p.byData[moved.data] = handle;
      return reinterpret_cast<HGLOBAL>(handle);
    }
    return h;
  }
  if (!AllocationAllowed(p, bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Always a new address, so that anyone holding the old one is caught.
  bool pages = false;
  // The new block is obtained while the old one still exists, which is what guarantees a different
  // address. Zeroing is left for later, as only the grown part needs it.
  void* data = RawAlloc(p, bytes, false, &pages);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Growing 10 bytes to 16 copies 10 and, with GMEM_ZEROINIT, clears the last 6; shrinking to 4
  // copies 4.
  size_t keep = b->size < bytes ? b->size : bytes;
  if (keep) std::memcpy(data, b->data, keep);
  if (bytes > keep && (flags & GMEM_ZEROINIT)) std::memset(static_cast<char*>(data) + keep, 0, bytes - keep);
  p.byData.erase(b->data);
  // Must come before the fields below are overwritten, since it needs the old size and page flag.
  RawFree(b->data, b->size, b->pages);
  b->data = data;
  b->size = bytes;
  b->pages = pages;
  uintptr_t handle = reinterpret_cast<uintptr_t>(h);
  // The map key of a fixed block is its address, so the entry has to move to the new one. It is
  // copied first because erasing destroys what b points to.
  if (!b->movable) {
    Block moved = *b;
    p.blocks.erase(handle);
    handle = reinterpret_cast<uintptr_t>(data);
    p.blocks.emplace(handle, moved);
  }
  p.byData.emplace(data, handle);
  return reinterpret_cast<HGLOBAL>(handle);
}

// Each successful call on a movable block must be matched by an Unlock. Fixed blocks just return
// their address without counting.
LPVOID Lock(HGLOBAL h) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  Block* b = FindBlock(p, h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // At the ceiling the count stays put rather than spilling into the flag bits that Flags returns
  // beside it.
  if (b->movable && b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return b->data;
}

// A fixed block has no lock count: GlobalUnlock reports it as still locked,
// LocalUnlock as not locked.
BOOL Unlock(HGLOBAL h, bool global) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  Block* b = FindBlock(p, h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->movable) {
    if (global) return TRUE;
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  // TRUE means still locked. The last unlock returns FALSE with NO_ERROR, so callers have to read
  // the last error to tell it from a failure.
  if (--b->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

// Returns null on success and the handle itself on failure. Null is accepted and does nothing. The
// lock count is not consulted, so a locked block is freed too.
HGLOBAL Free(HGLOBAL h) {
  if (!h) return nullptr;
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  Block* b = FindBlock(p, h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return h;
  }
  p.byData.erase(b->data);
  RawFree(b->data, b->size, b->pages);
  // Fixed handles are real addresses and must not enter the range. The entry goes last, because b
  // points into it.
  if (b->movable) p.movables.Give(reinterpret_cast<uintptr_t>(h));
  p.blocks.erase(reinterpret_cast<uintptr_t>(h));
  return nullptr;
}

// The size as requested, not rounded up. 0 can mean an empty block or a bad handle; only the
// latter sets the last error.
SIZE_T Size(HGLOBAL h) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  Block* b = FindBlock(p, h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

// Matches only the exact start of a block; a pointer into its middle is not found. A miss is not
// added to badHandles.
HGLOBAL HandleOf(LPCVOID mem) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  auto it = p.byData.find(mem);
  if (it == p.byData.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reinterpret_cast<HGLOBAL>(it->second);
}

UINT Flags(HGLOBAL h) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  Block* b = FindBlock(p, h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  // Flag bits and lock count share one value: only the discardable and DDE bits are reported from
  // the stored flags, combined with the count in the low bits.
  return (b->flags & (GMEM_DISCARDABLE | GMEM_DDESHARE)) | (b->locks & GMEM_LOCKCOUNT);
}

// Needs the lock. An unknown heap is counted as a bad handle here, so callers need not do it.
bool KnownHeap(Pool& p, HANDLE heap) {
  if (p.heaps.count(reinterpret_cast<uintptr_t>(heap))) return true;
  ++p.badHandles;
  return false;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  return Alloc(uFlags, dwBytes);
}
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  return ReAlloc(hMem, dwBytes, uFlags);
}
LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  return Lock(hMem);
}
BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  return Unlock(hMem, true);
}
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  return Free(hMem);
}
SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  return Size(hMem);
}
HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
  return HandleOf(pMem);
}
UINT WINAPI GlobalFlags(HGLOBAL hMem) {
  return Flags(hMem);
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  // The bits are removed before Alloc stores the flags, so they cannot show up in LocalFlags
  // later.
  return Alloc(uFlags & ~LMEM_DISCARDABLE, uBytes);
}
HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
  return ReAlloc(hMem, uBytes, uFlags);
}
LPVOID WINAPI LocalLock(HLOCAL hMem) {
  return Lock(hMem);
}
BOOL WINAPI LocalUnlock(HLOCAL hMem) {
  return Unlock(hMem, false);
}
HLOCAL WINAPI LocalFree(HLOCAL hMem) {
  return Free(hMem);
}
SIZE_T WINAPI LocalSize(HLOCAL hMem) {
  return Size(hMem);
}
HLOCAL WINAPI LocalHandle(LPCVOID pMem) {
  return HandleOf(pMem);
}
UINT WINAPI LocalFlags(HLOCAL hMem) {
  return Flags(hMem);
}

// Read without the lock: the value is set while the pool is built and never changes after. It is
// null if the handle range could not be reserved.
HANDLE WINAPI GetProcessHeap(void) {
  return reinterpret_cast<HANDLE>(ThePool().processHeap);
}

// The options and sizes are ignored: a heap is only a handle that groups blocks, and each can grow
// as far as memory allows.
HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  uintptr_t heap = p.heapHandles.Take();
  if (heap == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  p.heaps.insert(heap);
  return reinterpret_cast<HANDLE>(heap);
}

BOOL WINAPI HeapDestroy(HANDLE hHeap) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  uintptr_t heap = reinterpret_cast<uintptr_t>(hHeap);
  // The process heap is tested first, so an attempt to destroy it fails without being counted as a
  // bad handle.
  if (heap == p.processHeap || !KnownHeap(p, hHeap)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Blocks of all heaps share one map, so this walks every one of them. erase returns the next
  // entry, which keeps the loop valid while it removes.
  for (auto it = p.heapBlocks.begin(); it != p.heapBlocks.end();) {
    if (it->second.heap == heap) {
      RawFree(const_cast<void*>(it->first), it->second.allocated, it->second.pages);
      it = p.heapBlocks.erase(it);
    } else {
      ++it;
    }
  }
  p.heaps.erase(heap);
  // Given back only after the blocks are gone, or a new heap with the same handle would inherit
  // them.
  p.heapHandles.Give(heap);
  return TRUE;
}

LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  if (!KnownHeap(p, hHeap)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!AllocationAllowed(p, dwBytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bool pages = false;
  void* data = RawAlloc(p, dwBytes, dwFlags & HEAP_ZERO_MEMORY, &pages);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Requested and allocated size start out equal; only an in-place shrink makes them differ.
  p.heapBlocks.emplace(data, HeapBlock{reinterpret_cast<uintptr_t>(hHeap), dwBytes, dwBytes, pages});
  return data;
}

// On failure the old block remains valid. On success without the in-place flag the data has moved,
// even when shrinking, and lpMem is gone.
LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  auto it = p.heapBlocks.find(lpMem);
  // Besides being known, the block must belong to the heap named by the caller; a block of another
  // heap is refused.
  if (!KnownHeap(p, hHeap) || it == p.heapBlocks.end() ||
      it->second.heap != reinterpret_cast<uintptr_t>(hHeap)) {
    if (it == p.heapBlocks.end()) ++p.badHandles;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t old = it->second.size, allocated = it->second.allocated;
  const bool oldPages = it->second.pages;
  // Works on the bookkeeping alone, so no fault is injected. After a shrink from 100 to 40 bytes,
  // size is 40 while allocated stays 100 for RawFree.
  if (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) {
    if (dwBytes > old) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    it->second.size = dwBytes;
    return lpMem;
  }
  if (!AllocationAllowed(p, dwBytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bool pages = false;
  void* data = RawAlloc(p, dwBytes, false, &pages);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t keep = old < dwBytes ? old : dwBytes;
  if (keep) std::memcpy(data, lpMem, keep);
  if (dwBytes > keep && (dwFlags & HEAP_ZERO_MEMORY))
    std::memset(static_cast<char*>(data) + keep, 0, dwBytes - keep);
  // The owner is read from the entry before it is erased.
  HeapBlock hb{it->second.heap, dwBytes, dwBytes, pages};
  p.heapBlocks.erase(it);
  RawFree(lpMem, allocated, oldPages);
  p.heapBlocks.emplace(data, hb);
  return data;
}

BOOL WINAPI HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
  // Null succeeds before the heap is even checked.
  if (!lpMem) return TRUE;
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  auto it = p.heapBlocks.find(lpMem);
  if (!KnownHeap(p, hHeap) || it == p.heapBlocks.end() ||
      it->second.heap != reinterpret_cast<uintptr_t>(hHeap)) {
    if (it == p.heapBlocks.end()) ++p.badHandles;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const size_t allocated = it->second.allocated;
  const bool pages = it->second.pages;
  // erase ends the iterator's life, which is why the two values were copied out above.
  p.heapBlocks.erase(it);
  RawFree(lpMem, allocated, pages);
  return TRUE;
}

// Fails with -1 because 0 is a valid size for an empty block.
SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD, LPCVOID lpMem) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  auto it = p.heapBlocks.find(lpMem);
  if (!KnownHeap(p, hHeap) || it == p.heapBlocks.end() ||
      it->second.heap != reinterpret_cast<uintptr_t>(hHeap)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return it->second.size;
}

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
  if (!lpBuffer) return;
  plat::SystemConfig c = plat::GetSystemConfig();
  lpBuffer->dwLength = sizeof(MEMORYSTATUS);
  // Percentage in use: with 400 units in total and 100 available it is 100 - 25 = 75. The test
  // avoids a division by zero when no memory is configured.
  lpBuffer->dwMemoryLoad = c.totalPhys ? DWORD(100 - c.availPhys * 100 / c.totalPhys) : 0;
  lpBuffer->dwTotalPhys = c.totalPhys;
  lpBuffer->dwAvailPhys = c.availPhys;
  lpBuffer->dwTotalPageFile = c.totalPageFile;
  lpBuffer->dwAvailPageFile = c.availPageFile;
  lpBuffer->dwTotalVirtual = 128ull << 40;
  lpBuffer->dwAvailVirtual = 127ull << 40;
}

// Callers must set dwLength beforehand. The figures come from GlobalMemoryStatus, so both
// functions agree.
BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
  if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MEMORYSTATUS s;
  GlobalMemoryStatus(&s);
  lpBuffer->dwMemoryLoad = s.dwMemoryLoad;
  lpBuffer->ullTotalPhys = s.dwTotalPhys;
  lpBuffer->ullAvailPhys = s.dwAvailPhys;
  lpBuffer->ullTotalPageFile = s.dwTotalPageFile;
  lpBuffer->ullAvailPageFile = s.dwAvailPageFile;
  lpBuffer->ullTotalVirtual = s.dwTotalVirtual;
  lpBuffer->ullAvailVirtual = s.dwAvailVirtual;
  lpBuffer->ullAvailExtendedVirtual = 0;
  return TRUE;
}

namespace plat {

// Blocks of both families, fixed, movable and heap; comparing two readings shows what was not
// freed between them.
size_t LiveMemoryBlocks() {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  return p.blocks.size() + p.heapBlocks.size();
}

// n counts from the next allocation, so 1 fails that one. Reallocations that need new memory count
// too; 0 or less switches the fault off.
void FailNthAllocation(int n) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  p.failCountdown = n > 0 ? n : 0;
}

// A request of exactly this size still passes. 0 means no limit.
void FailAllocationsAbove(size_t bytes) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  p.failAbove = bytes;
}

size_t BadMemoryHandleCount() {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  return p.badHandles;
}

// Can be switched while blocks are alive, since each block remembers how it was allocated and is
// freed that way.
void UseWholePageBlocks(bool on) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  p.wholePages = on;
}

// Restores the settings and the bad handle count only; live blocks and heaps stay as they are.
void ResetMemoryHooks() {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  p.wholePages = kWholePages;
  p.failCountdown = 0;
  p.failAbove = 0;
  p.badHandles = 0;
}

}  // namespace plat
