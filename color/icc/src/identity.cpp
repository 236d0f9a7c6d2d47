// Object identity, id counters and the allocator object.
#include <cstdlib>
#include <new>

#include "icc/icc_base.h"

namespace {
// Hands out object ids and provides the allocator object used for table storage. Profiles and
// tables draw from separate counters that share one stepping rule. The allocator takes its mode
// from the default when constructed, and both allocating and freeing follow that mode.
uint32_t g_profileCounter = 0;
uint32_t g_tableCounter = 0;
int32_t g_defaultMode = 0;

uint32_t Advance(uint32_t& counter) {
  ++counter;
  // Skips 0 when the counter wraps, so 0xffffffff is followed by 1 and no issued id equals the 0
  // that the base class reports.
  if (counter == 0) counter = 1;
  return counter;
}
}  // namespace

CMS_Unification::~CMS_Unification() = default;
int32_t CMS_Unification::getObjectType() {
  return 0;
}
int32_t CMS_Unification::getObjectSubtype() {
  return 0;
}
uint32_t CMS_Unification::getObjectId() {
  return 0;
}

CMS_CounterColorProfile::~CMS_CounterColorProfile() = default;
uint32_t CMS_CounterColorProfile::nextId() {
  return Advance(g_profileCounter);
}
// The next id is one above this value, so setting 0xffffffff makes it 1.
void CMS_CounterColorProfile::setCounterForTesting(uint32_t value) {
  g_profileCounter = value;
}

CMS_CounterASICTable::~CMS_CounterASICTable() = default;
uint32_t CMS_CounterASICTable::nextId() {
  return Advance(g_tableCounter);
}
void CMS_CounterASICTable::setCounterForTesting(uint32_t value) {
  g_tableCounter = value;
}

CMS_ProfileMemoryManager::CMS_ProfileMemoryManager() : mode(g_defaultMode) {}
CMS_ProfileMemoryManager::~CMS_ProfileMemoryManager() = default;

CMS_ProfileMemoryManager* CMS_ProfileMemoryManager::create() {
  // Yields null instead of throwing when memory runs out.
  return new (std::nothrow) CMS_ProfileMemoryManager();
}

void CMS_ProfileMemoryManager::destroy(CMS_ProfileMemoryManager* manager) {
  delete manager;
}

void* CMS_ProfileMemoryManager::allocate(size_t bytes) {
  void* p = mode == 0 ? ::operator new(bytes, std::nothrow) : std::malloc(bytes);
  // Records the failure on the owner if there is one; otherwise the null result is the only sign.
  if (!p && owner) owner->errorFlag = 1;
  return p;
}

void CMS_ProfileMemoryManager::deallocate(void* p) {
  // A block must be freed under the mode it was allocated with, or operator new and free would be
  // mixed.
  if (mode == 0)
    ::operator delete(p);
  else
    std::free(p);
}
