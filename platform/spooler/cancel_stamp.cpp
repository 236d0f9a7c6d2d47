// The cancel stamp: a 64-bit counter in a small file of the spool folder,
// mapped shared by every process of the root. Cancelling or deleting a job
// moves it, so a writer checks the job's record only after it moved.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "job_store.h"
#include "platform/files.h"
#include "platform/internal/host.h"

namespace plat_spool {

namespace {

std::mutex& StampLock() {
  static auto* m = new std::mutex();
  return *m;
}

// Mappings by host path; they stay for the life of the process (a root's
// counter is small and a process sees few roots).
std::map<std::string, ULONGLONG*>& Stamps() {
  static auto* s = new std::map<std::string, ULONGLONG*>();
  return *s;
}

ULONGLONG* MapStamp() {
  std::string folder;
  if (!plat::MapPath(kSpoolFolder, folder)) return nullptr;
  std::string path = folder + "/CANCEL.STP";
  std::lock_guard<std::mutex> guard(StampLock());
  auto it = Stamps().find(path);
  if (it != Stamps().end()) return it->second;
  CreateDirectoryW(u"C:\\Windows\\System32\\spool", nullptr);
  CreateDirectoryW(kSpoolFolder, nullptr);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  void* p = MAP_FAILED;
  if (::ftruncate(fd, sizeof(ULONGLONG)) == 0)
    p = ::mmap(nullptr, sizeof(ULONGLONG), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return nullptr;
  return Stamps()[path] = static_cast<ULONGLONG*>(p);
}

}  // namespace

const ULONGLONG* CancelStampCell() { return MapStamp(); }

void BumpCancelStamp() {
  if (ULONGLONG* s = MapStamp()) __atomic_add_fetch(s, 1, __ATOMIC_ACQ_REL);
}

}  // namespace plat_spool
