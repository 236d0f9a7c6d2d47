// Share modes as byte-range locks: one byte per access kind held, one per
// access kind denied, one for any open, and the file's flock as the gate
// that makes check-and-record one step.
#include "share_locks.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/files.h"

namespace plat {

namespace {

enum Slot { kHasRead, kHasWrite, kHasDelete, kDenyRead, kDenyWrite, kDenyDelete, kOpen };

// Far past any data a file of the machine holds.
constexpr off_t kSlotBase = off_t(1) << 62;

struct flock SlotLock(Slot slot, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kSlotBase + slot;
  fl.l_len = 1;
  return fl;
}

// Whether another open (of this or any process) holds the slot.
bool Held(int fd, Slot slot) {
  struct flock fl = SlotLock(slot, F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool Take(int fd, Slot slot) {
  struct flock fl = SlotLock(slot, F_RDLCK);
  while (::fcntl(fd, F_OFD_SETLK, &fl) != 0)
    if (errno != EINTR) return false;
  return true;
}

void Release(int fd) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kSlotBase;
  fl.l_len = kOpen + 1;
  ::fcntl(fd, F_OFD_SETLK, &fl);
}

bool HasAccess(const ShareRequest& r) {
  return r.read || r.write || r.del;
}

// An open without data or delete access is not checked and denies nothing,
// as on the system.
bool Conflict(int fd, const ShareRequest& r) {
  if (!HasAccess(r)) return false;
  return (r.read && Held(fd, kDenyRead)) || (r.write && Held(fd, kDenyWrite)) ||
         (r.del && Held(fd, kDenyDelete)) || (!(r.share & FILE_SHARE_READ) && Held(fd, kHasRead)) ||
         (!(r.share & FILE_SHARE_WRITE) && Held(fd, kHasWrite)) ||
         (!(r.share & FILE_SHARE_DELETE) && Held(fd, kHasDelete));
}

bool Record(int fd, const ShareRequest& r) {
  bool ok = Take(fd, kOpen);
  if (HasAccess(r)) {
    if (r.read) ok = ok && Take(fd, kHasRead);
    if (r.write) ok = ok && Take(fd, kHasWrite);
    if (r.del) ok = ok && Take(fd, kHasDelete);
    if (!(r.share & FILE_SHARE_READ)) ok = ok && Take(fd, kDenyRead);
    if (!(r.share & FILE_SHARE_WRITE)) ok = ok && Take(fd, kDenyWrite);
    if (!(r.share & FILE_SHARE_DELETE)) ok = ok && Take(fd, kDenyDelete);
  }
  if (!ok) Release(fd);
  return ok;
}

}  // namespace

ShareGate::ShareGate(int fd) : fd_(fd) {
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0)
    if (errno != EINTR) {
      fd_ = -1;
      return;
    }
}

ShareGate::~ShareGate() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

bool ShareGate::Conflicts(const ShareRequest& request) const {
  return fd_ >= 0 && Conflict(fd_, request);
}

bool OpenAnywhere(int fd) {
  return fd >= 0 && Held(fd, kOpen);
}

bool RecordShare(int fd, const ShareRequest& request) {
  ShareGate gate(fd);
  if (Conflict(fd, request)) return false;
  // A host that refuses the locks leaves the open unrecorded, not refused.
  Record(fd, request);
  return true;
}

}  // namespace plat
