// Named mutexes and paging-file mappings shared between processes.
//
// Each object is a POSIX shared-memory segment: a header (kind, name, size,
// owner, the mutex's lock, the table of processes holding handles) followed
// by the mapping's bytes. 32-bit and 64-bit processes read the same header. Creation, opening and the
// last close run under a lock file of the run, so an object is removed
// exactly when no live process holds it.
#include "platform/internal/shared_objects.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "kernel_internal.h"
#include "platform/files.h"
#include "platform/internal/handles.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/mapping.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "shared_lock.h"

namespace {

// Create and open calls fold the name, take RunLock and go through OpenLocked, which either
// attaches this process to a live segment or clears a dead one so that CreateLocked can build it
// anew. The resulting Segment is wrapped in a SharedMutexObject or MappingObject and registered as
// a handle; when the last reference to that object goes, its destructor gives the hold back
// through Detach. Mutex calls reach the lock in the shared header through MutexOf, while views add
// references to the mapping object in Views(). RunLock is not recursive, so an object must not be
// destroyed while it is held.
constexpr uint32_t kMagic = 0x4A424F53;  // "SOBJ"
constexpr size_t kNameChars = 260;
constexpr size_t kOwnerChars = 64;
constexpr size_t kMaxHolders = 64;
// The mapping's bytes start at this offset in the segment, so processes sharing a segment must
// agree on it.
constexpr size_t kHeaderBytes = 8192;

// A slot is free when count is 0; otherwise count is the number of holds its process has taken
// with AddHolder.
struct Holder {
  int32_t pid;
  int32_t count;
};

struct SharedHeader {
  uint32_t magic;
  uint32_t kind;
  ULONGLONG size;
  char16_t name[kNameChars];
  char16_t owner[kOwnerChars];
  plat::SharedLock mutex;
  Holder holders[kMaxHolders];
};
// Pins the layout for both process widths: name fills 260 * 2 = 520 bytes from 16 to 536, owner
// 128 bytes to 664, the lock 16 bytes to 680, and 64 holders of 8 bytes end at 1192.
static_assert(sizeof(Holder) == 8 && sizeof(SharedHeader) == 1192 && offsetof(SharedHeader, size) == 8 &&
              offsetof(SharedHeader, name) == 16 && offsetof(SharedHeader, owner) == 536 &&
              offsetof(SharedHeader, mutex) == 664 && offsetof(SharedHeader, holders) == 680);
static_assert(sizeof(SharedHeader) <= kHeaderBytes);

// ---- Names -------------------------------------------------------------------

std::u16string FoldName(const std::u16string& name) {
  // Only one prefix is stripped, matched without regard to ASCII case: "global\Foo" and
  // "Local\Foo" both become "Foo". The rest keeps its case, so "Foo" and "foo" stay different
  // objects.
  for (std::u16string prefix : {u"Global\\", u"Local\\"}) {
    if (name.size() >= prefix.size()) {
      bool same = true;
      for (size_t i = 0; i < prefix.size() && same; ++i) {
        char16_t c = name[i];
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        char16_t p = prefix[i];
        if (p >= u'a' && p <= u'z') p = char16_t(p - 32);
        same = c == p;
      }
      if (same) return name.substr(prefix.size());
    }
  }
  return name;
}

// The segment's name: the run and a hash of the folded name (the full name
// is kept in the header and checked).
std::string SegmentName(const std::u16string& folded) {
  // Both bytes of each unit are mixed in with wrapping 64-bit arithmetic, so 32-bit and 64-bit
  // processes derive the same segment name.
  uint64_t h = 1469598103934665603ull;
  for (char16_t c : folded) {
    h = (h ^ (c & 0xFF)) * 1099511628211ull;
    h = (h ^ (c >> 8)) * 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return "/vrdx-" + plat::SharedRunId() + "-" + hex;
}

// Serialises create / open / last close of every object of the run.
class RunLock {
 public:
  RunLock() {
    std::string path = "/dev/shm/vrdx-" + plat::SharedRunId() + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Retried because a signal can interrupt the blocking wait. If the file could not be opened,
    // only the threads of this process are serialised.
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    local_.lock();
  }
  ~RunLock() {
    local_.unlock();
    if (fd_ >= 0) ::close(fd_);  // releases the flock
  }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  // flock is per open file description, so threads also need this one.
  static inline std::mutex local_;
  int fd_ = -1;
};

// Signal 0 sends nothing and only checks that the process exists; EPERM means it exists but
// belongs to someone else. The pid > 0 test matters because kill treats 0 and negative values as
// process groups.
bool Alive(int32_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Drops holders of processes that are gone; returns the handles left.
int PruneHolders(SharedHeader* h) {
  int total = 0;
  for (Holder& e : h->holders) {
    if (e.count > 0 && !Alive(e.pid)) e = Holder{0, 0};
    total += e.count;
  }
  return total;
}

// Call with the run lock held, as the table has no lock of its own. Returns false when all 64
// slots belong to other processes.
bool AddHolder(SharedHeader* h) {
  int32_t pid = int32_t(::getpid());
  // The whole table is searched for this process first. Taking the first free slot at once could
  // give one process two entries.
  for (Holder& e : h->holders)
    if (e.pid == pid && e.count > 0) return ++e.count, true;
  for (Holder& e : h->holders)
    if (e.count == 0) return e = Holder{pid, 1}, true;
  return false;
}

int RemoveHolder(SharedHeader* h) {
  int32_t pid = int32_t(::getpid());
  for (Holder& e : h->holders)
    if (e.pid == pid && e.count > 0) {
      if (--e.count == 0) e.pid = 0;
      break;
    }
  // Pruning here lets the last live process remove the segment even when others died without
  // giving up their holds.
  return PruneHolders(h);
}

// ---- Objects -------------------------------------------------------------------

// One process's attachment to a segment: the header mapped for its life.
struct Segment {
  std::string segmentName;
  int fd = -1;
  SharedHeader* header = nullptr;
  size_t totalBytes = 0;
  // Only undoes the mapping and the descriptor; the entry in the holder table is given up by
  // Detach, which needs the header still mapped.
  ~Segment() {
    if (header) ::munmap(header, totalBytes);
    if (fd >= 0) ::close(fd);
  }
};

// Releases this process's hold on the segment; the last hold removes it.
void Detach(Segment& s) {
  RunLock lock;
  // Unlinking removes just the name. The memory stays valid until the Segment unmaps it, which
  // happens after this call.
  if (RemoveHolder(s.header) == 0) ::shm_unlink(s.segmentName.c_str());
}

class SharedMutexObject : public plat::KernelObject {
 public:
  explicit SharedMutexObject(std::shared_ptr<Segment> s)
      : KernelObject(plat::KindSharedMutex), seg(std::move(s)) {}
  ~SharedMutexObject() override { Detach(*seg); }
  std::shared_ptr<Segment> seg;
};

class MappingObject : public plat::KernelObject {
 public:
  explicit MappingObject(std::shared_ptr<Segment> s)
      : KernelObject(plat::KindFileMapping), seg(std::move(s)) {}
  ~MappingObject() override {
    // CreateAnonymous adds no holder and has already unlinked its segment, so there is nothing to
    // detach.
    if (!seg->segmentName.empty()) Detach(*seg);
  }
  std::shared_ptr<Segment> seg;
  // Kept per object rather than in the header, so two handles to one mapping can differ in access.
  // MapViewOfFile checks it.
  bool writable = true;
};

// Views hold their segment, so they outlive the mapping's handles.
std::mutex& ViewLock() {
  // Allocated once and not freed, so the lock, like the map below, stays usable while static
  // objects are destroyed at exit.
  static auto* m = new std::mutex;
  return *m;
}
// A multimap, because mapping the same offset twice through one object yields the same address
// twice; each entry stands for one UnmapViewOfFile still to come.
std::multimap<const void*, std::shared_ptr<MappingObject>>& Views() {
  static auto* views = new std::multimap<const void*, std::shared_ptr<MappingObject>>;
  return *views;
}

void CopyOwner(SharedHeader* h) {
  // Keeps at most 63 units. The terminator is not written: it comes from the zero fill of a newly
  // sized segment, so call this only on a new one.
  std::u16string owner = plat::CurrentIdentityName().substr(0, kOwnerChars - 1);
  std::memcpy(h->owner, owner.data(), owner.size() * sizeof(char16_t));
}

// Takes over fd: it is closed here on failure or later by the Segment.
std::shared_ptr<Segment> MapSegment(const std::string& segName, int fd) {
  struct stat st;
  // An object shorter than the header area is refused, since touching mapped pages past the end of
  // the object raises SIGBUS.
  if (::fstat(fd, &st) != 0 || size_t(st.st_size) < kHeaderBytes) {
    ::close(fd);
    return nullptr;
  }
  auto s = std::make_shared<Segment>();
  s->segmentName = segName;
  s->fd = fd;
  s->totalBytes = size_t(st.st_size);
  void* p = ::mmap(nullptr, s->totalBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The Segment going out of scope closes fd; its header is still null, so nothing is unmapped.
  if (p == MAP_FAILED) return nullptr;
  s->header = static_cast<SharedHeader*>(p);
  return s;
}

// None means the name is free to create. OtherKind also covers a different name with the same
// hash, and Failed includes a full holder table.
enum class Found { None, Opened, OtherKind, Failed };

// Opens the live object of that name under the run lock. A segment whose
// holders are all gone is removed and reported as none.
Found OpenLocked(const std::u16string& folded, uint32_t kind, std::shared_ptr<Segment>* out) {
  std::string segName = SegmentName(folded);
  int fd = ::shm_open(segName.c_str(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return errno == ENOENT ? Found::None : Found::Failed;
  std::shared_ptr<Segment> s = MapSegment(segName, fd);
  if (!s) return Found::Failed;
  SharedHeader* h = s->header;
  // A segment without the magic was left by a creator that stopped before its last step, so it is
  // cleared like one without holders.
  if (h->magic != kMagic || PruneHolders(h) == 0) {
    ::shm_unlink(segName.c_str());
    return Found::None;
  }
  if (h->kind != kind || std::u16string(h->name) != folded) return Found::OtherKind;
  // The hold is taken before the run lock is released; otherwise another process's last close
  // could unlink the segment in between.
  if (!AddHolder(h)) return Found::Failed;
  *out = std::move(s);
  return Found::Opened;
}

// Call under the same RunLock in which OpenLocked returned None; O_EXCL makes the call fail if the
// segment exists after all.
std::shared_ptr<Segment> CreateLocked(const std::u16string& folded, uint32_t kind, uint64_t size) {
  std::string segName = SegmentName(folded);
  int fd = ::shm_open(segName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // Sizing also zero-fills, which the header's strings, its holder table and the free state of the
  // mutex rely on. A 65536-byte mapping makes a segment of 73728 bytes.
  if (::ftruncate(fd, off_t(kHeaderBytes + size)) != 0) {
    ::close(fd);
    ::shm_unlink(segName.c_str());
    return nullptr;
  }
  std::shared_ptr<Segment> s = MapSegment(segName, fd);
  if (!s) {
    ::shm_unlink(segName.c_str());
    return nullptr;
  }
  SharedHeader* h = s->header;
  h->kind = kind;
  h->size = size;
  std::memcpy(h->name, folded.data(), std::min(folded.size(), kNameChars - 1) * sizeof(char16_t));
  CopyOwner(h);
  AddHolder(h);
  // Written last, so a header that carries the magic has its kind, size, name, owner and first
  // holder in place.
  h->magic = kMagic;
  return s;
}

// A mapping without a name: private to this process, unlinked at once.
std::shared_ptr<Segment> CreateAnonymous(uint64_t size) {
  // Together with the process id, the counter keeps the short-lived names of concurrent calls
  // apart.
  static std::atomic<unsigned> counter{0};
  std::string segName = "/vrdx-" + plat::SharedRunId() + "-anon-" + std::to_string(::getpid()) + "-" +
                        std::to_string(counter.fetch_add(1));
  int fd = ::shm_open(segName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // The descriptor keeps the memory alive after the unlink, so the segment vanishes with this
  // process even if it crashes.
  if (fd < 0) return nullptr;
  ::shm_unlink(segName.c_str());
  if (::ftruncate(fd, off_t(kHeaderBytes + size)) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::shared_ptr<Segment> s = MapSegment("", fd);
  if (!s) return nullptr;
  s->header->kind = plat::KindFileMapping;
  s->header->size = size;
  CopyOwner(s->header);
  s->header->magic = kMagic;
  return s;
}

// Local objects (events, semaphores, unnamed mutexes) of the same name.
bool LocalNameTaken(const std::u16string& name) {
  // An event of that name opens; a name used by another kind of object fails with
  // ERROR_INVALID_HANDLE. Either way it is taken. The probe changes the last error, so callers set
  // their own afterwards.
  HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
  if (e) {
    CloseHandle(e);
    return true;
  }
  return GetLastError() == ERROR_INVALID_HANDLE;
}

std::u16string Wide(LPCSTR text) {
  return plat::Decode8(CP_ACP, text);
}

plat::SharedLock* MutexOf(HANDLE h) {
  auto m = plat::LookupHandleAs<SharedMutexObject>(h, plat::KindSharedMutex);
  return m ? &m->seg->header->mutex : nullptr;
}

}  // namespace

namespace plat {

std::string SharedRunId() {
  // Evaluated once per process. Letters and digits of the variable are kept, up to 40, so
  // "run-7/a" gives "run7a" and no slash reaches a segment name. With nothing usable, process 4321
  // picks "p4321" and exports it, so children that inherit the environment join the same run.
  static const std::string id = [] {
    const char* env = std::getenv("PLATFORM_RUN_ID");
    if (env && *env) {
      std::string s;
      for (const char* p = env; *p && s.size() < 40; ++p)
        if ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) s += *p;
      if (!s.empty()) return s;
    }
    std::string s = "p" + std::to_string(::getpid());
    ::setenv("PLATFORM_RUN_ID", s.c_str(), 1);
    return s;
  }();
  return id;
}

uint32_t SharedObjectKind(const std::u16string& name) {
  std::u16string folded = FoldName(name);
  RunLock lock;
  std::shared_ptr<Segment> s;
  // OpenLocked reports a segment of the other kind as OtherKind, so the loop goes on to the second
  // kind; None ends it early because no segment exists.
  for (uint32_t kind : {uint32_t(KindSharedMutex), uint32_t(KindFileMapping)}) {
    Found f = OpenLocked(folded, kind, &s);
    if (f == Found::Opened) {
      // OpenLocked took a hold that a mere query must give back. No unlink is needed, as the
      // segment had other holds before; should those processes die, the next open clears it.
      RemoveHolder(s->header);
      return kind;
    }
    if (f == Found::None) return 0;
  }
  return 0;
}

bool SharedObjectOwner(HANDLE handle, std::u16string* owner) {
  std::shared_ptr<KernelObject> o = LookupHandle(handle);
  std::shared_ptr<Segment> s;
  if (o && o->Kind() == KindSharedMutex) s = std::static_pointer_cast<SharedMutexObject>(o)->seg;
  if (o && o->Kind() == KindFileMapping) s = std::static_pointer_cast<MappingObject>(o)->seg;
  if (!s || !owner) return false;
  *owner = std::u16string(s->header->owner);
  return true;
}

// existed is written only once the name has been resolved, so callers must not read it after an
// earlier failure.
HANDLE CreateSharedMutex(const std::u16string& name, bool initialOwner, bool* existed) {
  if (LocalNameTaken(name)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::u16string folded = FoldName(name);
  std::shared_ptr<Segment> s;
  {
    RunLock lock;
    Found f = OpenLocked(folded, KindSharedMutex, &s);
    if (f == Found::OtherKind || f == Found::Failed) {
      SetLastError(f == Found::OtherKind ? ERROR_INVALID_HANDLE : ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    *existed = f == Found::Opened;
    if (!*existed) s = CreateLocked(folded, KindSharedMutex, 0);
    if (!s) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  HANDLE h = RegisterHandle(std::make_shared<SharedMutexObject>(s));
  // Ownership is asked for only by the creator; an opener gets a handle without the lock. The wait
  // is unlimited because another process may open and take the mutex once the run lock is
  // released.
  if (!*existed && initialOwner) TakeSharedLock(&s->header->mutex, kWaitForever);
  return h;
}

HANDLE OpenSharedMutex(const std::u16string& name) {
  std::shared_ptr<Segment> s;
  Found f;
  {
    RunLock lock;
    f = OpenLocked(FoldName(name), KindSharedMutex, &s);
  }
  if (f != Found::Opened) {
    // A full holder table or a failed mapping is reported with the same error as an object of
    // another kind.
    SetLastError(f == Found::None ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return RegisterHandle(std::make_shared<SharedMutexObject>(s));
}

bool IsSharedMutex(HANDLE handle) {
  return MutexOf(handle) != nullptr;
}

DWORD TryTakeSharedMutex(HANDLE handle, long long realWaitNs) {
  SharedLock* m = MutexOf(handle);
  if (!m) return WAIT_FAILED;
  // A negative wait becomes 0, so kWaitForever only tries here instead of blocking without limit.
  return TakeSharedLock(m, realWaitNs > 0 ? realWaitNs : 0);
}

BOOL ReleaseSharedMutex(HANDLE handle) {
  SharedLock* m = MutexOf(handle);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!ReleaseSharedLock(m)) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

}  // namespace plat

// ---- File mappings ------------------------------------------------------------------

HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh,
                                 DWORD sizeLow, LPCWSTR name) {
  uint64_t size = (uint64_t(sizeHigh) << 32) | sizeLow;
  // Drops the SEC_ flags in the higher bits: SEC_COMMIT | PAGE_READWRITE, 0x08000004, leaves 0x04.
  DWORD page = protect & 0xFF;
  if (hFile != INVALID_HANDLE_VALUE || size == 0 || (page != PAGE_READWRITE && page != PAGE_READONLY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<Segment> s;
  bool existed = false;
  if (!name || !*name) {
    s = CreateAnonymous(size);
  } else {
    std::u16string full(name);
    if (LocalNameTaken(full)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    std::u16string folded = FoldName(full);
    RunLock lock;
    Found f = OpenLocked(folded, plat::KindFileMapping, &s);
    if (f == Found::OtherKind) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    existed = f == Found::Opened;
    // An existing mapping keeps its own size and the requested one is ignored. After Failed, a
    // segment that still exists makes this return null, which ends in ERROR_NOT_ENOUGH_MEMORY.
    if (!existed) s = CreateLocked(folded, plat::KindFileMapping, size);
  }
  if (!s) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto object = std::make_shared<MappingObject>(s);
  object->writable = page == PAGE_READWRITE;
  HANDLE h = plat::RegisterHandle(object);
  // Set on success too, since callers tell a new mapping from an existing one only by the last
  // error.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES sa, DWORD protect, DWORD sizeHigh,
                                 DWORD sizeLow, LPCSTR name) {
  std::u16string wide = name ? Wide(name) : std::u16string();
  return CreateFileMappingW(hFile, sa, protect, sizeHigh, sizeLow, name ? wide.c_str() : nullptr);
}

HANDLE WINAPI OpenFileMappingW(DWORD access, BOOL, LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<Segment> s;
  Found f;
  {
    RunLock lock;
    f = OpenLocked(FoldName(name), plat::KindFileMapping, &s);
  }
  if (f != Found::Opened) {
    SetLastError(f == Found::None ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto object = std::make_shared<MappingObject>(s);
  object->writable = (access & FILE_MAP_WRITE) != 0;
  return plat::RegisterHandle(object);
}

HANDLE WINAPI OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name) {
  if (!name) return OpenFileMappingW(access, inherit, nullptr);
  return OpenFileMappingW(access, inherit, Wide(name).c_str());
}

LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto m = plat::LookupHandleAs<MappingObject>(mapping, plat::KindFileMapping);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint64_t offset = (uint64_t(offsetHigh) << 32) | offsetLow;
  uint64_t size = m->seg->header->size;
  if ((access & FILE_MAP_WRITE) && !m->writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The whole segment is already mapped, so bytes is only checked; 0 asks for everything from
  // offset on. Testing offset > size first keeps size - offset from wrapping: with size 100000 and
  // offset 65536, at most 34464 bytes may be asked for.
  if (offset % 65536 != 0 || offset > size || bytes > size - offset || (bytes == 0 && offset == size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* view = reinterpret_cast<BYTE*>(m->seg->header) + kHeaderBytes + offset;
  std::lock_guard<std::mutex> guard(ViewLock());
  // The reference keeps the object, and with it the hold on the segment, after its handles are
  // closed.
  Views().emplace(view, m);
  return view;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID base) {
  std::shared_ptr<MappingObject> m;
  {
    std::lock_guard<std::mutex> guard(ViewLock());
    // Only the exact address returned by MapViewOfFile is found, not one inside the view.
    auto it = Views().find(base);
    if (it == Views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    // Moved out so that the object, if this was its last reference, is destroyed after ViewLock is
    // released; its destructor may wait for the run lock.
    m = std::move(it->second);
    Views().erase(it);
  }
  return TRUE;
}
