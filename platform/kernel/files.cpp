// Files and folders on the platform root, with share modes enforced between
// all handles of all processes.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "kernel_internal.h"
#include "share_locks.h"
#include "platform/errors.h"
#include "platform/internal/handles.h"
#include "platform/internal/host.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/sync.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace plat {

namespace {

// The distance between the two time origins, 1601 for FILETIME and 1970 for the host, in units of
// 100 ns.
constexpr ULONGLONG kEpochDelta = 116444736000000000ull;

// parentMissing matters for ENOENT alone: the host uses one code for a missing file and a missing
// folder, while Windows callers expect two.
DWORD ErrorFromErrno(int e, bool parentMissing = false) {
  switch (e) {
    case ENOENT:
      return parentMissing ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EXDEV:
      return 17;  // ERROR_NOT_SAME_DEVICE
    default:
      return ERROR_GEN_FAILURE;
  }
}

// One second and 500 ns after 1970 becomes kEpochDelta + 10000000 + 5. Anything finer than 100 ns
// is dropped.
FILETIME FileTimeOf(const struct timespec& ts) {
  ULONGLONG v = kEpochDelta + ULONGLONG(ts.tv_sec) * 10000000ull + ULONGLONG(ts.tv_nsec) / 100;
  FILETIME ft;
  ft.dwLowDateTime = DWORD(v);
  ft.dwHighDateTime = DWORD(v >> 32);
  return ft;
}

struct timespec TimespecOf(const FILETIME& ft) {
  ULONGLONG v = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  struct timespec ts;
  // Times before 1970 are clamped to 1970. A value of kEpochDelta + 15000000 gives 1 s and 5000000
  // * 100 = 500000000 ns.
  ULONGLONG unix100 = v > kEpochDelta ? v - kEpochDelta : 0;
  ts.tv_sec = time_t(unix100 / 10000000ull);
  ts.tv_nsec = long(unix100 % 10000000ull) * 100;
  return ts;
}

// Slashes and colons are let through because the argument is a whole path and not a single name.
bool HasBadNameChars(std::u16string_view path) {
  for (char16_t c : path)
    if (c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*' || (c > 0 && c < 0x20))
      return true;
  return false;
}

// A Windows path mapped to the host, with what the last-error choice needs.
struct Mapped {
  // A snapshot taken by MapForUse. The file can appear or vanish afterwards, so the host call that
  // follows must still check its own result.
  std::string host;
  bool exists = false;
  bool isDir = false;
  bool parentExists = false;
  struct stat st {};
};

// The common first step of the path functions. On failure it sets the last error and returns
// false. A file that does not exist is no failure here: callers look at exists and choose the
// error themselves.
bool MapForUse(LPCWSTR path, Mapped& m, bool allowWildcards = false) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::u16string_view p(path);
  if (p.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (!allowWildcards && HasBadNameChars(p.size() > 4 && p.substr(0, 4) == u"\\\\?\\" ? p.substr(4) : p)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  DWORD error = 0;
  if (!MapPath(p, m.host, error)) {
    SetLastError(error);
    return false;
  }
  m.exists = ::stat(m.host.c_str(), &m.st) == 0;
  // st is filled only when stat succeeded, so exists must be tested before st is used.
  m.isDir = m.exists && S_ISDIR(m.st.st_mode);
  std::string parent = fs::path(m.host).parent_path().string();
  struct stat pst;
  m.parentExists = ::stat(parent.c_str(), &pst) == 0 && S_ISDIR(pst.st_mode);
  return true;
}

// Windows distinguishes a missing file in an existing folder from a missing folder.
DWORD NotFound(const Mapped& m) {
  return m.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The owner's write bit is the sole source of the read-only attribute, and SetFileAttributesW
// changes the same bit.
DWORD AttributesOf(const struct stat& st) {
  DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

// ---- Share modes ------------------------------------------------------------------

std::mutex& FilesLock() {
  // Guards the list of RebootMoves. It is never destroyed, so it can still be locked while the
  // process exits.
  static auto* m = new std::mutex;
  return *m;
}

// GENERIC_ALL counts as reading, writing and deleting alike, so an open with it meets conflicts in
// all three.
bool WantsRead(DWORD a) {
  return a & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
}
bool WantsWrite(DWORD a) {
  return a & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
}
bool WantsDelete(DWORD a) {
  return a & (DELETE | GENERIC_ALL);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An open of a file kept only to ask about and gate its share modes.
struct Probe {
  // O_NONBLOCK keeps the open from hanging on something like a named pipe. On failure fd stays -1,
  // and users of the probe pass that on.
  explicit Probe(const std::string& host) : fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~Probe() {
    if (fd >= 0) ::close(fd);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  int fd;
};

// ---- File objects ---------------------------------------------------------------

class FileObject : public KernelObject {
 public:
  FileObject() : KernelObject(KindFile) {}
  ~FileObject() override {
    if (fd >= 0) ::close(fd);  // drops its share record
    // CreateFileW sets this flag only once the open has fully succeeded, so a failed attempt does
    // not delete the file.
    if (deleteOnClose) ::unlink(host.c_str());
  }

  // Loops until count bytes have arrived or the file ends. Reaching the end is a success with a
  // smaller count, possibly 0.
  BOOL Read(void* buffer, DWORD count, DWORD* done, const TransferPosition* at) override {
    if (done) *done = 0;
    if (!read) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (!buffer && count) {
      SetLastError(ERROR_INVALID_USER_BUFFER);
      return FALSE;
    }
    // Held over the seek and the transfer together, or another thread using the same handle could
    // move the position between them.
    std::lock_guard<std::mutex> guard(lock);
    // A given offset moves the handle's own position, so a later read without an offset continues
    // after this transfer.
    if (at && ::lseek(fd, off_t(at->offset), SEEK_SET) < 0) {
      SetLastError(ERROR_SEEK);
      return FALSE;
    }
    DWORD total = 0;
    while (total < count) {
      ssize_t n = ::read(fd, static_cast<char*>(buffer) + total, count - total);
      if (n < 0) {
        if (errno == EINTR) continue;
        SetLastError(ERROR_READ_FAULT);
        // Bytes already transferred are reported even though the call fails.
        if (done) *done = total;
        return FALSE;
      }
      if (n == 0) break;
      total += DWORD(n);
    }
    if (done) *done = total;
    return TRUE;
  }

  // Works like Read, going on after a short host write until count bytes are written, and telling
  // a full disk from other failures.
  BOOL Write(const void* buffer, DWORD count, DWORD* done, const TransferPosition* at) override {
    if (done) *done = 0;
    if (!write) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (!buffer && count) {
      SetLastError(ERROR_INVALID_USER_BUFFER);
      return FALSE;
    }
    std::lock_guard<std::mutex> guard(lock);
    if (at && ::lseek(fd, off_t(at->offset), SEEK_SET) < 0) {
      SetLastError(ERROR_SEEK);
      return FALSE;
    }
    DWORD total = 0;
    while (total < count) {
      ssize_t n = ::write(fd, static_cast<const char*>(buffer) + total, count - total);
      if (n < 0) {
        if (errno == EINTR) continue;
        SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
        if (done) *done = total;
        return FALSE;
      }
      total += DWORD(n);
    }
    if (done) *done = total;
    return TRUE;
  }

  // Guards the position of fd, which Read, Write and the pointer functions move.
  std::mutex lock;
  int fd = -1;
  std::string host;
  // The access the caller asked for. fd itself may allow more, because CreateFileW opens it
  // readable in each case.
  bool read = false;
  bool write = false;
  bool deleteOnClose = false;
};

// The shared pointer keeps the object, and so its descriptor, alive for the call even if another
// thread closes the handle meanwhile.
std::shared_ptr<FileObject> LookupFile(HANDLE h) {
  auto f = LookupHandleAs<FileObject>(h, KindFile);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// ---- Find objects -------------------------------------------------------------------

struct FoundEntry {
  std::string name;
  // Taken when the search starts, so later changes to the file do not show in the results.
  struct stat st;
};

class FindObject : public KernelObject {
 public:
  FindObject() : KernelObject(KindFind) {}
  // Guards next. The entries are complete before the handle is registered and do not change after
  // that.
  std::mutex lock;
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

// Matches * and ? without regard to case. On a mismatch it returns to the latest star and lets it
// take one more character. For "a*c" and "abcc" the star takes "b", then "bc", and the last "c"
// matches. Only the latest star is remembered, so no recursion is needed.
bool Match(std::u16string_view pat, std::u16string_view name) {
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == u'?' || FoldCase(pat[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == u'*') ++p;
  // The name is used up. The pattern matches if nothing but stars was left of it.
  return p == pat.size();
}

bool MatchWindows(std::u16string_view pat, std::u16string_view name) {
  if (pat == u"*.*" || pat == u"*") return true;
  if (Match(pat, name)) return true;
  // A trailing ".*" also matches names without an extension ("a*.*" finds "ab").
  if (pat.size() >= 2 && pat.substr(pat.size() - 2) == u".*" && name.find(u'.') == std::u16string_view::npos)
    return Match(pat.substr(0, pat.size() - 2), name);
  return false;
}

// wide must agree with Data, because the name field is cast to the character type that wide
// selects.
template <class Data>
void FillFindData(const FoundEntry& e, Data* data, bool wide) {
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = AttributesOf(e.st);
  // The modification time serves as creation time here and in the other time queries, so the two
  // are equal for callers.
  data->ftCreationTime = FileTimeOf(e.st.st_mtim);
  data->ftLastAccessTime = FileTimeOf(e.st.st_atim);
  data->ftLastWriteTime = FileTimeOf(e.st.st_mtim);
  ULONGLONG size = S_ISDIR(e.st.st_mode) ? 0 : ULONGLONG(e.st.st_size);
  data->nFileSizeHigh = DWORD(size >> 32);
  data->nFileSizeLow = DWORD(size);
  std::u16string name = FromUtf8(e.name);
  if (wide) {
    auto* out = reinterpret_cast<WCHAR*>(data->cFileName);
    // Longer names are cut to 259 characters to leave room for the terminator.
    size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::char_traits<char16_t>::copy(out, name.data(), n);
    out[n] = 0;
  } else {
    std::string bytes = Encode8(CP_ACP, name);
    auto* out = reinterpret_cast<char*>(data->cFileName);
    size_t n = std::min<size_t>(bytes.size(), MAX_PATH - 1);
    std::memcpy(out, bytes.data(), n);
    out[n] = 0;
  }
}

// Callers must hold FilesLock. Each pair holds the source and the target of one delayed move.
std::vector<std::pair<std::u16string, std::u16string>>& RebootMoves() {
  static auto* v = new std::vector<std::pair<std::u16string, std::u16string>>;
  return *v;
}

std::u16string Widen(LPCSTR s) {
  return Decode8(CP_ACP, s);
}

}  // namespace

// Returns a copy, so the caller can walk it without the lock.
std::vector<std::pair<std::u16string, std::u16string>> PendingRebootMoves() {
  std::lock_guard<std::mutex> guard(FilesLock());
  return RebootMoves();
}

void ClearPendingRebootMoves() {
  std::lock_guard<std::mutex> guard(FilesLock());
  RebootMoves().clear();
}

}  // namespace plat

using namespace plat;

// ---- Handles and data ------------------------------------------------------------

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES,
                          DWORD disposition, DWORD flags, HANDLE) {
  // The checks run in a fixed order that decides which error is seen when several apply: a bad
  // path comes first, then bad arguments, then folders, existence and the read-only bit.
  Mapped m;
  if (!MapForUse(lpFileName, m)) return INVALID_HANDLE_VALUE;
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  bool wantRead = WantsRead(access), wantWrite = WantsWrite(access), wantDelete = WantsDelete(access);
  // TRUNCATE_EXISTING demands write access from the caller, while CREATE_ALWAYS may empty a file
  // without it.
  if (disposition == TRUNCATE_EXISTING && !wantWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (m.isDir) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (!m.exists && !m.parentExists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (m.exists && disposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  if (!m.exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // A new file has nothing to truncate. For an existing one truncation counts as writing, so the
  // read-only test and the share record below include it.
  bool truncate = m.exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
  if (m.exists && (wantWrite || truncate) && !(m.st.st_mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }

  auto file = std::make_shared<FileObject>();
  // Always readable on the host, so the open can carry its share record;
  // ReadFile still goes by the access asked for. Truncation waits for the
  // share check.
  int oflags = O_CLOEXEC | (wantWrite || truncate ? O_RDWR : O_RDONLY);
  // O_EXCL makes the open fail if the file has appeared since MapForUse looked, instead of
  // silently taking it over.
  if (!m.exists) oflags |= O_CREAT | O_EXCL;
  // Append access without general write access makes the host put each write at the end, whatever
  // offset WriteFile is given.
  if ((access & FILE_APPEND_DATA) && !(access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)))
    oflags |= O_APPEND;
  // The mode governs later opens. This descriptor can still write to a file it has just created as
  // read-only.
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = ::open(m.host.c_str(), oflags, mode);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno, !m.parentExists));
    return INVALID_HANDLE_VALUE;
  }
  // Handed over before the remaining checks, so each early return below closes the descriptor
  // through the destructor.
  file->fd = fd;  // closed with the object
  // Must come before the truncation: a conflict with another holder has to leave the contents as
  // they were.
  if (!RecordShare(fd, ShareRequest{wantRead, wantWrite || truncate, wantDelete, share})) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  if (truncate && ::ftruncate(fd, 0) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  file->host = m.host;
  file->read = wantRead;
  file->write = wantWrite;
  file->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  // Registered last, so no handle exists for an open that failed halfway.
  HANDLE h = RegisterHandle(file);
  // Opening an existing file with a creating disposition reports it.
  SetLastError(m.exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                        : ERROR_SUCCESS);
  return h;
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                          DWORD disposition, DWORD flags, HANDLE tmpl) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(Widen(lpFileName).c_str(), access, share, sa, disposition, flags, tmpl);
}

namespace {

// ReadFile and WriteFile: one transfer through the handle's object, with the
// overlapped record's offset, result and event.
template <typename Transfer>
BOOL TransferFile(HANDLE hFile, LPDWORD lpDone, LPOVERLAPPED ov, Transfer transfer) {
  // The object can be of any kind that implements Read and Write, not just a file.
  std::shared_ptr<KernelObject> object = LookupHandle(hFile);
  if (!object) {
    if (lpDone) *lpDone = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The two halves form one 64-bit offset: OffsetHigh 1 with Offset 0 is 4294967296.
  TransferPosition at{ov ? (ULONGLONG(ov->OffsetHigh) << 32) | ov->Offset : 0};
  DWORD done = 0;
  // The transfer is finished when this returns, even with an overlapped record, so callers never
  // get a pending result from here.
  BOOL ok = transfer(*object, &done, ov ? &at : nullptr);
  if (lpDone) *lpDone = done;
  if (ov) {
    // The error is read straight after the transfer, before SetEvent has a chance to change it.
    ov->Internal = ok ? 0 : GetLastError();
    ov->InternalHigh = done;
    // Signalled after a failure as well, so a thread waiting for the transfer is not left hanging.
    if (ov->hEvent) SetEvent(ov->hEvent);
  }
  return ok;
}

}  // namespace

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD count, LPDWORD lpRead, LPOVERLAPPED ov) {
  return TransferFile(hFile, lpRead, ov, [&](KernelObject& object, DWORD* done, TransferPosition* at) {
    return object.Read(lpBuffer, count, done, at);
  });
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD count, LPDWORD lpWritten, LPOVERLAPPED ov) {
  return TransferFile(hFile, lpWritten, ov, [&](KernelObject& object, DWORD* done, TransferPosition* at) {
    return object.Write(lpBuffer, count, done, at);
  });
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD method) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  // FILE_END is the highest of the three methods, so one comparison rejects the rest.
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A relative move reads the position and then sets it, which must not be mixed with a transfer
  // on the same handle.
  std::lock_guard<std::mutex> guard(f->lock);
  off_t base = 0;
  if (method == FILE_CURRENT) base = ::lseek(f->fd, 0, SEEK_CUR);
  if (method == FILE_END) {
    struct stat st;
    ::fstat(f->fd, &st);
    base = st.st_size;
  }
  long long target = (long long)base + distance.QuadPart;
  // The position is still unchanged here. A target beyond the end is allowed and does not enlarge
  // the file by itself.
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  if (::lseek(f->fd, off_t(target), SEEK_SET) < 0) {
    SetLastError(ERROR_SEEK);
    return FALSE;
  }
  if (newPointer) newPointer->QuadPart = target;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG distance, PLONG distanceHigh, DWORD method) {
  LARGE_INTEGER d, result;
  // With a high part, distance is only the low half and must not carry its sign upwards: high 0
  // and low -1 mean 4294967295 forward. Without one, -1 means one byte back.
  if (distanceHigh)
    d.QuadPart = (LONGLONG(*distanceHigh) << 32) | DWORD(distance);
  else
    d.QuadPart = distance;
  if (!SetFilePointerEx(hFile, d, &result, method)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = result.HighPart;
  SetLastError(NO_ERROR);  // lets callers tell a real 0xFFFFFFFF from a failure
  return result.LowPart;
}

// Cuts or extends the file to the current position, so callers move the pointer first. An
// extension reads as zeros.
BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (!f->write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(f->lock);
  off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd, pos) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER size) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  size->QuadPart = st.st_size;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  if (high) *high = DWORD(size.HighPart);
  // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE, and the cleared error tells
  // the two apart.
  SetLastError(NO_ERROR);
  return size.LowPart;
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  if (creation) *creation = FileTimeOf(st.st_mtim);
  if (lastAccess) *lastAccess = FileTimeOf(st.st_atim);
  if (lastWrite) *lastWrite = FileTimeOf(st.st_mtim);
  return TRUE;
}

// The creation time is accepted but not stored, as GetFileTime derives it from the last write.
BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lastAccess,
                        const FILETIME* lastWrite) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (!f->write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct timespec times[2];
  // UTIME_OMIT leaves a time as it is, so a null argument changes nothing.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (lastAccess) times[0] = TimespecOf(*lastAccess);
  if (lastWrite) times[1] = TimespecOf(*lastWrite);
  if (::futimens(f->fd, times) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
  // Looks the handle up directly, without LookupFile, since the kind is all that is needed here.
  if (LookupHandleAs<FileObject>(hFile, KindFile)) return FILE_TYPE_DISK;
  SetLastError(ERROR_INVALID_HANDLE);
  return FILE_TYPE_UNKNOWN;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (!f->write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ::fsync(f->fd);
  return TRUE;
}

// ---- Whole files ----------------------------------------------------------------

namespace {

// Copies through two opens that hold share records like CopyFile's own: the
// source read and shared for reading and writing, the target written and
// shared with nobody.
BOOL CopyHostFile(const Mapped& src, const Mapped& dst) {
  // The source is opened and recorded before the target is touched, so a source that cannot be
  // read leaves no new or changed target behind.
  int in = ::open(src.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  if (!RecordShare(in, ShareRequest{true, false, false, FILE_SHARE_READ | FILE_SHARE_WRITE})) {
    ::close(in);
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // Opened without O_TRUNC, because the old contents must survive if the share record is refused.
  int out = ::open(dst.host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (out < 0) {
    SetLastError(ErrorFromErrno(errno, !dst.parentExists));
    ::close(in);
    return FALSE;
  }
  bool shared = RecordShare(out, ShareRequest{false, true, false, 0});
  if (!shared || ::ftruncate(out, 0) != 0) {
    // Worked out before the close calls, which may overwrite errno.
    DWORD error = shared ? ErrorFromErrno(errno) : DWORD(ERROR_SHARING_VIOLATION);
    ::close(in);
    ::close(out);
    // Removes only a file that this call created. An existing target stays.
    if (!dst.exists) ::unlink(dst.host.c_str());
    SetLastError(error);
    return FALSE;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    // 0 is the regular end of the file and a negative count is a failed read.
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // The host may accept part of a block, so the remainder is written from off onwards.
    for (ssize_t off = 0; off < n;) {
      ssize_t w = ::write(out, buf + off, size_t(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      off += w;
    }
    if (!ok) break;
  }
  // The copy keeps the source's last-write time, as the system's does.
  struct timespec times[2] = {src.st.st_atim, src.st.st_mtim};
  ::futimens(out, times);
  ::close(in);
  ::close(out);
  if (!ok) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) {
  Mapped src, dst;
  // The source is mapped first, so its error wins when both paths are bad.
  if (!MapForUse(existing, src) || !MapForUse(target, dst)) return FALSE;
  if (!src.exists || src.isDir) {
    SetLastError(src.isDir ? ERROR_ACCESS_DENIED : NotFound(src));
    return FALSE;
  }
  if (dst.exists) {
    if (failIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    if (dst.isDir || !(dst.st.st_mode & S_IWUSR)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  } else if (!dst.parentExists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Two spellings or two hard links can name one file. Device and inode numbers show this where
  // comparing paths would not.
  if (dst.exists && src.st.st_dev == dst.st.st_dev && src.st.st_ino == dst.st.st_ino) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  return CopyHostFile(src, dst);
}

BOOL WINAPI CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists) {
  if (!existing || !target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return CopyFileW(Widen(existing).c_str(), Widen(target).c_str(), failIfExists);
}

BOOL WINAPI DeleteFileW(LPCWSTR name) {
  Mapped m;
  if (!MapForUse(name, m)) return FALSE;
  if (!m.exists) {
    SetLastError(NotFound(m));
    return FALSE;
  }
  if (m.isDir || !(m.st.st_mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Declared before the gate, so the descriptor outlives it: locals are destroyed in reverse
  // order.
  Probe probe(m.host);
  ShareGate gate(probe.fd);
  // Asks for deletion while sharing everything, so the request itself objects to nobody; what
  // remains is whether a present holder refuses to share deletion. The gate stays alive until the
  // return, and so past the unlink.
  if (gate.Conflicts(ShareRequest{false, false, true, kShareAll})) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (::unlink(m.host.c_str()) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DeleteFileW(Widen(name).c_str());
}

BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  // A missing target makes sense only for a delayed request.
  if (!existing || (!target && !(flags & MOVEFILE_DELAY_UNTIL_REBOOT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    // The simulated machine never restarts; keep the request for tests.
    std::lock_guard<std::mutex> guard(FilesLock());
    // Neither path is mapped or checked, so a request for a missing file succeeds too. A null
    // target is kept as an empty string.
    RebootMoves().emplace_back(existing, target ? std::u16string(target) : std::u16string());
    return TRUE;
  }
  Mapped src, dst;
  if (!MapForUse(existing, src) || !MapForUse(target, dst)) return FALSE;
  if (!src.exists) {
    SetLastError(NotFound(src));
    return FALSE;
  }
  // Compares the files and not the names, so a different spelling of the same file is recognised
  // and not refused as an existing target.
  bool sameFile = dst.exists && src.st.st_dev == dst.st.st_dev && src.st.st_ino == dst.st.st_ino;
  std::string to = dst.host;
  if (sameFile) {
    // A change of case only: take the new spelling of the last component.
    std::u16string t(target);
    size_t cut = t.find_last_of(u"\\/");
    // The folder is taken from the source's host path, and the last component comes from the
    // caller's text with its new case.
    to = fs::path(src.host).parent_path().string() + "/" +
         ToUtf8(cut == std::u16string::npos ? t : t.substr(cut + 1));
  } else if (dst.exists) {
    // Replacing needs the flag and works between files only. A folder as target is reported as
    // access denied if replacing was asked for.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) || dst.isDir || src.isDir) {
      SetLastError(dst.isDir && (flags & MOVEFILE_REPLACE_EXISTING) ? ERROR_ACCESS_DENIED
                                                                    : ERROR_ALREADY_EXISTS);
      return FALSE;
    }
  } else if (!dst.parentExists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // A folder gets an empty path, whose open fails, so the gate receives -1 and no descriptor.
  Probe srcProbe(src.isDir ? std::string() : src.host);
  ShareGate gate(srcProbe.fd);
  bool targetOpen = false;
  // The probe of the target lives in this block alone and is closed before the rename. No share
  // request is weighed for the target, unlike for the source.
  if (dst.exists && !sameFile && !dst.isDir) {
    Probe dstProbe(dst.host);
    targetOpen = OpenAnywhere(dstProbe.fd);
  }
  if (gate.Conflicts(ShareRequest{false, false, true, kShareAll}) || targetOpen) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (::rename(src.host.c_str(), to.c_str()) != 0) {
    // The host cannot rename between file systems. Files are then copied, if the caller allows it,
    // and the source is removed only after the copy has succeeded.
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !src.isDir) {
      if (!CopyHostFile(src, dst)) return FALSE;
      ::unlink(src.host.c_str());
      return TRUE;
    }
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI MoveFileW(LPCWSTR existing, LPCWSTR target) {
  // Without MOVEFILE_REPLACE_EXISTING, so an existing target makes the move fail unless it is the
  // same file.
  return MoveFileExW(existing, target, MOVEFILE_COPY_ALLOWED);
}

// ---- Folders ----------------------------------------------------------------------

BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  Mapped m;
  if (!MapForUse(path, m)) return FALSE;
  if (m.exists) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (!m.parentExists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (::mkdir(m.host.c_str(), 0777) != 0) {
    // A folder created by someone else since the check gives the same error as one found by it,
    // where ErrorFromErrno would report ERROR_FILE_EXISTS.
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno, true));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES sa) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return CreateDirectoryW(Widen(path).c_str(), sa);
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR path) {
  Mapped m;
  if (!MapForUse(path, m)) return FALSE;
  if (!m.exists) {
    SetLastError(NotFound(m));
    return FALSE;
  }
  if (!m.isDir) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // The host removes only empty folders; others come back as ERROR_DIR_NOT_EMPTY.
  if (::rmdir(m.host.c_str()) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

int WINAPI SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
  // The function returns its error code and also sets it as the last error.
  auto fail = [](DWORD e) {
    SetLastError(e);
    return int(e);
  };
  if (!path) return fail(ERROR_BAD_PATHNAME);
  std::u16string p(path);
  // A full path starts with a drive and a slash or with two backslashes. "C:dir" is refused
  // because it depends on a current folder.
  bool full = (p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/')) || p.rfind(u"\\\\", 0) == 0;
  if (!full) return fail(ERROR_BAD_PATHNAME);
  if (p.size() >= MAX_PATH) return fail(ERROR_FILENAME_EXCED_RANGE);
  if (HasBadNameChars(p)) return fail(ERROR_BAD_PATHNAME);
  Mapped m;
  if (!MapForUse(path, m)) return fail(ERROR_BAD_PATHNAME);
  // An existing folder is reported as an error code too, so callers who only need the folder must
  // accept ERROR_ALREADY_EXISTS.
  if (m.exists) return fail(m.isDir ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS);
  std::error_code ec;
  // Creates the missing parents as well, unlike CreateDirectoryW.
  fs::create_directories(m.host, ec);
  if (ec) return fail(ERROR_PATH_NOT_FOUND);
  SetLastError(ERROR_SUCCESS);
  return ERROR_SUCCESS;
}

int WINAPI SHCreateDirectoryExA(HWND hwnd, LPCSTR path, const SECURITY_ATTRIBUTES* sa) {
  if (!path) return int(ERROR_BAD_PATHNAME);
  return SHCreateDirectoryExW(hwnd, Widen(path).c_str(), sa);
}

DWORD WINAPI GetFileAttributesW(LPCWSTR name) {
  Mapped m;
  if (!MapForUse(name, m)) return INVALID_FILE_ATTRIBUTES;
  if (!m.exists) {
    SetLastError(NotFound(m));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(m.st);
}

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(Widen(name).c_str());
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  // Only the standard level is supported, and it is checked before the path.
  if (level != GetFileExInfoStandard || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Mapped m;
  if (!MapForUse(name, m)) return FALSE;
  if (!m.exists) {
    SetLastError(NotFound(m));
    return FALSE;
  }
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  data->dwFileAttributes = AttributesOf(m.st);
  data->ftCreationTime = FileTimeOf(m.st.st_mtim);
  data->ftLastAccessTime = FileTimeOf(m.st.st_atim);
  data->ftLastWriteTime = FileTimeOf(m.st.st_mtim);
  // Folders report size 0, as in FillFindData, whatever the host says.
  ULONGLONG size = m.isDir ? 0 : ULONGLONG(m.st.st_size);
  data->nFileSizeHigh = DWORD(size >> 32);
  data->nFileSizeLow = DWORD(size);
  return TRUE;
}

BOOL WINAPI SetFileAttributesW(LPCWSTR name, DWORD attributes) {
  Mapped m;
  if (!MapForUse(name, m)) return FALSE;
  if (!m.exists) {
    SetLastError(NotFound(m));
    return FALSE;
  }
  mode_t mode = m.st.st_mode & 07777;
  // Only the read-only attribute has an effect. Setting it turns 0644 into 0444; clearing it gives
  // write permission back to the owner alone, so 0666 returns as 0644.
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  if (::chmod(m.host.c_str(), mode) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// ---- Finding files -----------------------------------------------------------------

namespace {

// Reads the whole folder at once, and FindNext then hands out the stored entries one by one. out
// is set only on success.
HANDLE FindFirst(LPCWSTR pattern, std::shared_ptr<FindObject>& out) {
  if (!pattern || !*pattern) {
    SetLastError(pattern ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string p(pattern);
  size_t cut = p.find_last_of(u"\\/");
  // A pattern without a folder part searches C:\, the folder that GetCurrentDirectoryW reports.
  std::u16string dir = cut == std::u16string::npos ? u"C:\\" : p.substr(0, cut + 1);
  std::u16string spec = cut == std::u16string::npos ? p : p.substr(cut + 1);
  if (dir.size() == 2 && dir[1] == u':') dir += u"\\";
  // A pattern ending in a slash names no entry to look for.
  if (spec.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  Mapped m;
  if (!MapForUse(dir.c_str(), m)) return INVALID_HANDLE_VALUE;
  if (!m.isDir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>();
  std::error_code ec;
  // The iterator reports errors through ec instead of throwing, and does not deliver the "." and
  // ".." entries.
  for (fs::directory_iterator it(m.host, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!MatchWindows(spec, FromUtf8(name))) continue;
    FoundEntry e;
    e.name = name;
    // An entry that has vanished, or a link that leads nowhere, is left out.
    if (::stat(it->path().c_str(), &e.st) != 0) continue;
    find->entries.push_back(e);
  }
  // No handle is created for an empty result, so the first FindNext on a new handle finds an
  // entry.
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The host lists a folder in no particular order; sorting without regard to case makes the
  // results repeatable.
  std::sort(find->entries.begin(), find->entries.end(), [](const FoundEntry& a, const FoundEntry& b) {
    return CompareNoCase(FromUtf8(a.name), FromUtf8(b.name)) < 0;
  });
  out = find;
  return RegisterHandle(find);
}

template <class Data>
BOOL FindNext(HANDLE h, Data* data, bool wide) {
  auto find = LookupHandleAs<FindObject>(h, KindFind);
  if (!find || !data) {
    SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(find->lock);
  // Once the end is reached, further calls keep failing in the same way until the handle is
  // closed.
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  FillFindData(find->entries[find->next++], data, wide);
  return TRUE;
}

}  // namespace

HANDLE WINAPI FindFirstFileW(LPCWSTR name, LPWIN32_FIND_DATAW data) {
  // Checked before the search, since a handle registered without a place for its first result
  // would be of no use to the caller.
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<FindObject> find;
  HANDLE h = FindFirst(name, find);
  if (h != INVALID_HANDLE_VALUE) FindNext(h, data, true);
  return h;
}

BOOL WINAPI FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
  return FindNext(h, data, true);
}

HANDLE WINAPI FindFirstFileA(LPCSTR name, LPWIN32_FIND_DATAA data) {
  if (!data || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<FindObject> find;
  HANDLE h = FindFirst(Widen(name).c_str(), find);
  if (h != INVALID_HANDLE_VALUE) FindNext(h, data, false);
  return h;
}

BOOL WINAPI FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
  return FindNext(h, data, false);
}

BOOL WINAPI FindClose(HANDLE h) {
  // The kind is tested first, so a file handle passed here by mistake is refused and stays open.
  if (!LookupHandleAs<FindObject>(h, KindFind)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  UnregisterHandle(h);
  return TRUE;
}

// ---- Paths ----------------------------------------------------------------------

DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer) {
  EnsureMachineFolders();
  return CopyOutPath(TempDirectory() + u"\\", buffer, size);
}

DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
  EnsureMachineFolders();
  return CopyOutPathA(TempDirectory() + u"\\", buffer, size);
}

// out must hold MAX_PATH characters. With unique 0 the function creates an empty file to claim the
// name; otherwise it only composes the name.
UINT WINAPI GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR out) {
  if (!path || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string base(path);
  if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
  if (prefix) base += std::u16string(prefix).substr(0, 3);
  // The number and ".TMP" add at most 4 + 4 characters. A base of up to 250 passes, so the name is
  // at most 258 long and fits with its terminator.
  if (base.size() + 9 > MAX_PATH - 1) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  auto nameFor = [&](UINT n) {
    WCHAR hex[8];
    // The number is written in hexadecimal without leading zeros: prefix "abc" and 26 give
    // abc1A.TMP.
    wnsprintfW(hex, 8, u"%X", n & 0xFFFF);
    return base + hex + u".TMP";
  };
  if (unique) {
    std::u16string name = nameFor(unique);
    CopyOutPath(name, out, MAX_PATH);
    return unique & 0xFFFF;
  }
  Mapped dir;
  if (!MapForUse(path, dir)) return 0;
  if (!dir.isDir) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  static std::atomic<UINT> counter{0};
  // The counter separates calls made within the same clock tick, so they start at different
  // numbers.
  UINT start = (GetTickCount() + counter.fetch_add(1)) & 0xFFFF;
  for (UINT i = 0; i < 0x10000; ++i) {
    UINT n = (start + i) & 0xFFFF;
    // 0 is the failure result and cannot be used as a number.
    if (!n) continue;
    std::u16string name = nameFor(n);
    // CREATE_NEW tests and claims the name in one step, so two callers cannot get the same file.
    HANDLE h =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      CopyOutPath(name, out, MAX_PATH);
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    // Only a taken name is worth another try. For other errors the search stops and CreateFileW's
    // last error is left for the caller.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

// Works on the text alone; the path need not exist. "C:/a/./b/../c" becomes "C:\a\c".
DWORD WINAPI GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string p(name);
  for (char16_t& c : p)
    if (c == u'/') c = u'\\';
  std::u16string prefix;
  std::u16string rest;
  if (p.rfind(u"\\\\", 0) == 0) {
    prefix = u"\\\\";
    rest = p.substr(2);
  } else if (p.size() >= 2 && p[1] == u':') {
    // No current folder is kept for each drive, so "C:x" is read as "C:\x".
    prefix = p.substr(0, 2) + u"\\";
    rest = p.substr(2);
  } else if (!p.empty() && p[0] == u'\\') {
    prefix = u"C:\\";
    rest = p.substr(1);
  } else {
    prefix = u"C:\\";  // the current folder
    rest = p;
  }
  // Remembered here because the splitting below drops empty components, and the final backslash
  // with them.
  bool trailing = !rest.empty() && rest.back() == u'\\';
  std::vector<std::u16string> parts;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t next = rest.find(u'\\', pos);
    if (next == std::u16string::npos) next = rest.size();
    std::u16string comp = rest.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty() || comp == u".") continue;
    if (comp == u"..") {
      // Going above the root has no effect, so "C:\..\x" is "C:\x".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(comp);
  }
  std::u16string full = prefix;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) full += u'\\';
    full += parts[i];
  }
  if (trailing && !parts.empty()) full += u'\\';
  DWORD r = CopyOutPath(full, buffer, size);
  // Set only when the path fitted. A path ending in a backslash has no file part and gives null;
  // with a short buffer the pointer is left untouched.
  if (filePart && buffer && r < size) {
    size_t cut = full.find_last_of(u'\\');
    *filePart = (cut == std::u16string::npos || cut + 1 >= full.size()) ? nullptr : buffer + cut + 1;
  }
  return r;
}

BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR dir, PULARGE_INTEGER availableToCaller, PULARGE_INTEGER total,
                                PULARGE_INTEGER totalFree) {
  Mapped m;
  if (!MapForUse(dir ? dir : u"C:\\", m)) return FALSE;
  if (!m.isDir) {
    SetLastError(m.exists ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  SystemConfig c = GetSystemConfig();
  ULONGLONG freeBytes = c.diskFreeBytes, totalBytes = c.diskTotalBytes;
  // A configured value of 0 means not set. Each of the two is then taken from the host separately,
  // so a test can fix just one.
  if (!freeBytes || !totalBytes) {
    std::error_code ec;
    fs::space_info info = fs::space(m.host, ec);
    if (ec) {
      SetLastError(ERROR_GEN_FAILURE);
      return FALSE;
    }
    if (!freeBytes) freeBytes = info.available;
    if (!totalBytes) totalBytes = info.capacity;
  }
  if (availableToCaller) availableToCaller->QuadPart = freeBytes;
  if (total) total->QuadPart = totalBytes;
  // No per-user quota is modelled, so both free counts are the same.
  if (totalFree) totalFree->QuadPart = freeBytes;
  return TRUE;
}

BOOL WINAPI GetDiskFreeSpaceW(LPCWSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                              LPDWORD freeClusters, LPDWORD totalClusters) {
  ULARGE_INTEGER freeBytes, totalBytes;
  if (!GetDiskFreeSpaceExW(root, &freeBytes, &totalBytes, nullptr)) return FALSE;
  // Uses fixed clusters of 8 * 512 = 4096 bytes: 1 GiB is 262144 clusters. Counts beyond 32 bits
  // are capped instead of wrapping to a small number.
  auto clusters = [](ULONGLONG bytes) {
    ULONGLONG n = bytes / 4096;
    return n > 0xFFFFFFFFull ? DWORD(0xFFFFFFFF) : DWORD(n);
  };
  if (sectorsPerCluster) *sectorsPerCluster = 8;
  if (bytesPerSector) *bytesPerSector = 512;
  if (freeClusters) *freeClusters = clusters(freeBytes.QuadPart);
  if (totalClusters) *totalClusters = clusters(totalBytes.QuadPart);
  return TRUE;
}

// The current folder is fixed, and GetFullPathNameW resolves relative names against the same one.
DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  return CopyOutPath(u"C:\\", buffer, size);
}
