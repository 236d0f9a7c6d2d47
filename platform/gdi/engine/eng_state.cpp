// Engine fault hooks, live-object counters, test switches and EngCheckAbort.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine.h"

namespace plat::gdi {

// Keeps the engine's process-wide state and the small services built on it. Code that creates
// engine objects asks AllocationAllowed first, so a test can make one chosen allocation fail.
// EngCheckAbort asks the test switch and then the installed hook. EngAllocMem and EngFreeMem form
// a pair around a hidden header.
std::atomic<LONG> g_liveSurfaces{0};
std::atomic<LONG> g_livePalettes{0};
std::atomic<LONG> g_liveRealizations{0};

namespace {
std::atomic<ULONG> g_failCountdown{0};
std::mutex g_abortMutex;
AbortQuery g_abortQuery = nullptr;
void* g_abortContext = nullptr;
}  // namespace

bool AllocationAllowed() {
  ULONG n = g_failCountdown.load();
  // Each successful exchange uses up one count: after FailEngineAllocation(3) two calls pass, the
  // third sees 1 and fails, and later ones pass again. A lost race reloads n and retries.
  while (n != 0) {
    if (g_failCountdown.compare_exchange_weak(n, n - 1)) return n != 1;
  }
  return true;
}

TestSwitches& Switches() {
  static TestSwitches switches;
  return switches;
}

EngineCounts LiveEngineObjects() {
  return EngineCounts{g_liveSurfaces.load(), g_livePalettes.load(), g_liveRealizations.load()};
}

void FailEngineAllocation(ULONG nth) {
  g_failCountdown.store(nth);
}
void SetTestAbort(bool abort) {
  Switches().abort = abort;
}
void SetClipShuffleAny(bool shuffle, ULONG seed) {
  Switches().shuffleAny = shuffle;
  Switches().shuffleSeed = seed;
}
void SetPathEnumBatch(ULONG points) {
  Switches().pathBatch = points;
}
void SetStrEnumBatch(ULONG glyphs) {
  Switches().strBatch = glyphs;
}
void SetGlyphFetchFailure(bool fail) {
  Switches().glyphFailure = fail;
}
// Leaves the abort hook and the live-object counters as they are.
void ResetEngineTestSwitches() {
  Switches() = TestSwitches{};
  g_failCountdown.store(0);
}

void SetAbortHook(AbortQuery query, void* context) {
  std::lock_guard<std::mutex> lock(g_abortMutex);
  g_abortQuery = query;
  g_abortContext = context;
}

}  // namespace plat::gdi

using namespace plat::gdi;

PLATAPI BOOL APIENTRY EngCheckAbort(SURFOBJ* pso) {
  if (Switches().abort) return TRUE;
  AbortQuery query;
  void* context;
  {
    // Copy the pair under the lock but call outside it, so a hook may itself call SetAbortHook
    // without deadlock.
    std::lock_guard<std::mutex> lock(g_abortMutex);
    query = g_abortQuery;
    context = g_abortContext;
  }
  return query != nullptr && query(pso, context) ? TRUE : FALSE;
}

namespace {
struct MemHeader {
  size_t size;
  size_t pad;
};
}  // namespace

PLATAPI PVOID APIENTRY EngAllocMem(ULONG fl, ULONG cj, ULONG tag) {
  (void)tag;
  if (!AllocationAllowed()) return nullptr;
  auto* h = static_cast<MemHeader*>(std::malloc(sizeof(MemHeader) + cj));
  if (h == nullptr) return nullptr;
  h->size = cj;
  if (fl & FL_ZERO_MEMORY) std::memset(h + 1, 0, cj);
  // The caller gets the address just past the header; EngFreeMem steps back one header to recover
  // the malloc block.
  return h + 1;
}

PLATAPI VOID APIENTRY EngFreeMem(PVOID pv) {
  if (pv != nullptr) std::free(static_cast<MemHeader*>(pv) - 1);
}
