// The hive files: locking, catching up with other processes, journal
// appends and rewrites of the base file.
#include "hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>

#include "../loader/host_text.h"
#include "hive_format.h"
#include "platform/errors.h"
#include "platform/internal/host.h"
#include "platform/internal/registry_snapshot.h"

namespace fs = std::filesystem;

namespace plat_reg {

namespace {

// A journal longer than this (and than the base file) is folded into a new
// base file.
constexpr size_t kJournalLimit = 64 * 1024;

// File names of user hives: folded, then lower case; anything outside [a-z0-9._-] as %XX.
std::string UserFileName(const std::u16string& user) {
  std::string u8 = plat::ToUtf8(plat_host::Lower(plat::FoldCase(user)));
  std::string out;
  for (unsigned char c : u8) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-') {
      out += char(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// A descriptor closed at scope end.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool ReadAll(int fd, off_t from, std::string& out) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  out.clear();
  if (st.st_size <= from) return true;
  out.resize(size_t(st.st_size - from));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd, out.data() + done, out.size() - done, from + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  out.resize(done);
  return true;
}

bool WriteAll(int fd, off_t at, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{};
  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

FileStamp StampOf(const struct stat& st) {
  return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// What this process knows of one hive.
struct Loaded {
  Key root;
  bool valid = false;
  uint64_t generation = 0;  // the lock file's change counter when caught up
  bool baseExists = false;
  uint64_t id = 0;  // of the base file
  FileStamp base;
  bool journalContinues = false;  // the journal's header names this base file
  size_t journalEnd = 0;          // bytes of the journal taken in
  std::u16string user;            // the user's name as first written, for user hives
};

// Every write raises a counter kept in the hive's lock file, before it
// touches a file; a process whose copy carries another counter catches up.
// (File times are too coarse, and inode numbers are reused, to tell two
// quick writes apart.)
uint64_t ReadGeneration(int fd) {
  uint64_t g = 0;
  if (::pread(fd, &g, sizeof g, 0) != ssize_t(sizeof g)) g = 0;
  return g;
}

bool WriteGeneration(int fd, uint64_t g) {
  return ::pwrite(fd, &g, sizeof g, 0) == ssize_t(sizeof g);
}

uint64_t NewId() {
  static std::mt19937_64* rng = new std::mt19937_64(std::random_device{}() ^ (uint64_t(::getpid()) << 32));
  uint64_t id;
  do id = (*rng)();
  while (id == 0);
  return id;
}

std::mutex& Lock() {
  static std::mutex* m = new std::mutex();
  return *m;
}

std::map<std::string, Loaded>& Cache() {
  static auto* c = new std::map<std::string, Loaded>();
  return *c;
}

struct Paths {
  std::string base, journal, lock;
};

Paths PathsOf(const std::string& file) {
  return Paths{file, file + ".log", file + ".lock"};
}

// Takes in the journal's records from l.journalEnd on; false when the
// journal is damaged.
bool TakeJournal(const std::string& bytes, size_t from, Loaded& l) {
  std::vector<Change> changes;
  size_t end;
  if (!DecodeRecords(bytes, from, changes, &end)) return false;
  for (const Change& c : changes) Apply(l.root, c);
  l.journalEnd = end;
  return true;
}

// Reads the base file and the journal that continues it.
LONG LoadAll(const Paths& p, Loaded& l) {
  l.valid = false;
  l.root = Key();
  l.baseExists = false;
  l.journalContinues = false;
  l.journalEnd = 0;
  Fd base(::open(p.base.c_str(), O_RDONLY | O_CLOEXEC));
  if (base.fd < 0) {
    if (errno != ENOENT) return ERROR_BADDB;
    l.valid = true;  // no hive yet
    return ERROR_SUCCESS;
  }
  struct stat st;
  std::string bytes;
  if (::fstat(base.fd, &st) != 0 || !ReadAll(base.fd, 0, bytes)) return ERROR_BADDB;
  if (!DecodeHive(bytes, l.root, l.id)) return ERROR_BADDB;
  l.base = StampOf(st);
  l.baseExists = true;
  Fd journal(::open(p.journal.c_str(), O_RDONLY | O_CLOEXEC));
  if (journal.fd >= 0) {
    if (!ReadAll(journal.fd, 0, bytes)) return ERROR_BADDB;
    uint64_t id = 0;
    size_t header = 0;
    JournalHeader h = DecodeJournalHeader(bytes, id, header);
    if (h == JournalHeader::kDamaged) return ERROR_BADDB;
    if (h == JournalHeader::kValid && id == l.id) {
      if (!TakeJournal(bytes, header, l)) return ERROR_BADDB;
      l.journalContinues = true;
    }
  } else if (errno != ENOENT) {
    return ERROR_BADDB;
  }
  l.valid = true;
  return ERROR_SUCCESS;
}

// Takes in only what was appended to the journal since; false when the base
// file was replaced or the journal restarted (then everything is re-read).
bool CatchUp(const Paths& p, Loaded& l) {
  if (!l.valid || !l.baseExists || !l.journalContinues) return false;
  struct stat st;
  if (::stat(p.base.c_str(), &st) != 0 || !(StampOf(st) == l.base)) return false;
  Fd journal(::open(p.journal.c_str(), O_RDONLY | O_CLOEXEC));
  std::string head(64, '\0'), tail;
  ssize_t n = journal.fd >= 0 ? ::pread(journal.fd, head.data(), head.size(), 0) : -1;
  if (n <= 0) return false;
  head.resize(size_t(n));
  uint64_t id = 0;
  size_t header = 0;
  if (DecodeJournalHeader(head, id, header) != JournalHeader::kValid || id != l.id || header > l.journalEnd ||
      ::fstat(journal.fd, &st) != 0 || size_t(st.st_size) < l.journalEnd ||
      !ReadAll(journal.fd, off_t(l.journalEnd), tail))
    return false;               // restarted or cut: read everything again
  std::vector<Change> changes;  // decoded whole before any is applied
  size_t end;
  if (!DecodeRecords(tail, 0, changes, &end)) return false;
  for (const Change& c : changes) Apply(l.root, c);
  l.journalEnd += end;
  return true;
}

// Whether the files still are as this process last saw them (they may be
// replaced from outside without the counter).
bool Unchanged(const Paths& p, const Loaded& l) {
  struct stat st;
  if (::stat(p.base.c_str(), &st) != 0) return !l.baseExists && errno == ENOENT;
  if (!l.baseExists || !(StampOf(st) == l.base)) return false;
  if (!l.journalContinues) return true;
  return ::stat(p.journal.c_str(), &st) == 0 && size_t(st.st_size) == l.journalEnd;
}

// Brings the copy up to date with the files.
LONG Refresh(const Paths& p, Loaded& l, uint64_t generation) {
  if (l.valid && l.generation == generation && Unchanged(p, l)) return ERROR_SUCCESS;
  if (!CatchUp(p, l)) {
    LONG r = LoadAll(p, l);
    if (r) return r;
  }
  l.generation = generation;
  return ERROR_SUCCESS;
}

bool SyncFolder(const std::string& file) {
  Fd dir(::open(fs::path(file).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.fd >= 0 && ::fsync(dir.fd) == 0;
}

// Starts the journal afresh for the base file with this id.
bool RestartJournal(int journal, uint64_t id, Loaded& l) {
  std::string header = EncodeJournalHeader(id);
  if (::ftruncate(journal, 0) != 0 || !WriteAll(journal, 0, header)) return false;
  l.journalContinues = true;
  l.journalEnd = header.size();
  return true;
}

// Writes the whole tree as a new base file (flushed before it replaces the
// old one) and empties the journal.
bool Rewrite(const Paths& p, int journal, Loaded& l) {
  uint64_t id = NewId();
  std::string bytes = EncodeHive(l.root, l.user, id);
  std::string tmp = p.base + ".tmp." + std::to_string(::getpid());
  {
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.fd < 0) return false;
    if (!WriteAll(out.fd, 0, bytes) || ::fsync(out.fd) != 0) {
      ::unlink(tmp.c_str());
      return false;
    }
  }
  if (::rename(tmp.c_str(), p.base.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  SyncFolder(p.base);
  l.id = id;
  l.baseExists = true;
  struct stat st;
  if (::stat(p.base.c_str(), &st) != 0) return false;
  l.base = StampOf(st);
  // A crash before this leaves a journal naming the old base: it is ignored.
  return RestartJournal(journal, id, l);
}

// Appends the changes to the journal, first cutting off a tail left by a
// write that did not finish.
bool Append(const std::vector<Change>& changes, int journal, Loaded& l) {
  if (!l.journalContinues && !RestartJournal(journal, l.id, l)) return false;
  struct stat st;
  if (::fstat(journal, &st) != 0) return false;
  if (size_t(st.st_size) != l.journalEnd && ::ftruncate(journal, off_t(l.journalEnd)) != 0) return false;
  std::string records;
  for (const Change& c : changes) records += EncodeRecord(c);
  if (!WriteAll(journal, off_t(l.journalEnd), records)) return false;
  l.journalEnd += records.size();
  return true;
}

// Stores what the edit changed; false when it did not land.
bool Store(const Paths& p, int lock, uint64_t generation, const Edit& edit, Loaded& l) {
  Fd journal(::open(p.journal.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (journal.fd < 0 || !WriteGeneration(lock, generation + 1)) return false;
  l.generation = generation + 1;
  bool rewrite = !l.baseExists || edit.writeFile() ||
                 (l.journalEnd > kJournalLimit && l.journalEnd > size_t(std::max<off_t>(l.base.size, 0)));
  return rewrite ? Rewrite(p, journal.fd, l) : Append(edit.changes(), journal.fd, l);
}

int OpenLocked(const std::string& lockFile, bool write) {
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  while (::flock(fd, write ? LOCK_EX : LOCK_SH) != 0)
    if (errno != EINTR) {
      ::close(fd);
      return -1;
    }
  return fd;
}

// The cached copy of a hive file; forgets hives of earlier platform roots.
Loaded& CachedHive(const std::string& file, const HiveId& id) {
  std::string root = plat::RootDir();
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end();)
    it = it->first.compare(0, root.size() + 1, root + "/") != 0 ? cache.erase(it) : std::next(it);
  Loaded& l = cache[file];
  if (!id.machine && l.user.empty()) l.user = id.user;
  return l;
}

}  // namespace

std::string HiveId::FilePath() const {
  std::string root = plat::RootDir();
  if (root.empty()) return {};
  if (machine) return root + "/Registry/HKLM.hive";
  return root + "/Registry/Users/" + UserFileName(user) + ".hive";
}

std::u16string HiveId::Display() const {
  return machine ? u"HKLM" : u"HKU\\" + user;
}

namespace {

// The hives a thread's read snapshot has brought up to date.
struct SnapshotState {
  int depth = 0;
  std::set<std::string> fresh;
};

SnapshotState& Snapshot() {
  thread_local SnapshotState state;
  return state;
}

// The cached copy a snapshot may read without the files; called locked.
Loaded* SnapshotCopy(const std::string& file) {
  SnapshotState& s = Snapshot();
  if (s.depth == 0 || s.fresh.count(file) == 0) return nullptr;
  auto it = Cache().find(file);
  return it != Cache().end() && it->second.valid ? &it->second : nullptr;
}

void NoteFresh(const std::string& file, bool fresh) {
  SnapshotState& s = Snapshot();
  if (s.depth == 0) return;
  if (fresh)
    s.fresh.insert(file);
  else
    s.fresh.erase(file);
}

}  // namespace

ReadSnapshot::ReadSnapshot() {
  ++Snapshot().depth;
}

ReadSnapshot::~ReadSnapshot() {
  SnapshotState& s = Snapshot();
  if (--s.depth == 0) s.fresh.clear();
}

LONG WithHive(const HiveId& id, bool write, const std::function<LONG(Edit& edit)>& fn) {
  std::string file = id.FilePath();
  if (file.empty()) return ERROR_CANTOPEN;
  std::lock_guard<std::mutex> guard(Lock());
  if (Loaded* copy = write ? nullptr : SnapshotCopy(file)) {
    Edit edit(copy->root);
    return fn(edit);
  }
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  Paths p = PathsOf(file);
  Fd lock(OpenLocked(p.lock, write));
  if (lock.fd < 0) return ERROR_CANTOPEN;
  Loaded& l = CachedHive(file, id);
  uint64_t generation = ReadGeneration(lock.fd);
  if (LONG r = Refresh(p, l, generation)) {
    l.valid = false;
    NoteFresh(file, false);
    return r;  // a damaged hive is left as it is
  }
  Edit edit(l.root);
  LONG result = fn(edit);
  if (write && (!edit.changes().empty() || edit.writeFile()) && !Store(p, lock.fd, generation, edit, l)) {
    l.valid = false;  // re-read the files next time: the change did not land
    if (result == ERROR_SUCCESS) result = ERROR_CANTWRITE;
  }
  NoteFresh(file, l.valid);
  return result;
}

LONG FlushHive(const HiveId& id) {
  std::string file = id.FilePath();
  if (file.empty()) return ERROR_CANTOPEN;
  std::lock_guard<std::mutex> guard(Lock());
  Paths p = PathsOf(file);
  Fd lock(OpenLocked(p.lock, false));
  if (lock.fd < 0) return ERROR_CANTOPEN;
  for (const std::string& f : {p.journal, p.base}) {
    Fd fd(::open(f.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd >= 0 && ::fsync(fd.fd) != 0) return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

bool HiveExists(const HiveId& id) {
  std::string file = id.FilePath();
  std::error_code ec;
  return !file.empty() && fs::exists(file, ec);
}

std::vector<std::u16string> ExistingUsers() {
  std::vector<std::u16string> users;
  std::string root = plat::RootDir();
  if (root.empty()) return users;
  std::error_code ec;
  std::vector<std::string> files;
  for (fs::directory_iterator it(root + "/Registry/Users", ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (n.size() > 5 && n.compare(n.size() - 5, 5, ".hive") == 0) files.push_back(n.substr(0, n.size() - 5));
  }
  std::sort(files.begin(), files.end());
  // The name as first written sits on the file's second line.
  for (const std::string& f : files) {
    Fd fd(::open((root + "/Registry/Users/" + f + ".hive").c_str(), O_RDONLY | O_CLOEXEC));
    std::string head(1024, '\0');
    ssize_t n = fd.fd >= 0 ? ::pread(fd.fd, head.data(), head.size(), 0) : -1;
    head.resize(n > 0 ? size_t(n) : 0);
    std::u16string name;
    if (DecodeHiveUser(head, name)) {
      users.push_back(name);
    } else {
      // Fall back to the file name, %XX decoded.
      std::string u8;
      for (size_t i = 0; i < f.size(); ++i) {
        unsigned v;
        if (f[i] == '%' && i + 2 < f.size() && std::sscanf(f.c_str() + i + 1, "%2x", &v) == 1) {
          u8 += char(v);
          i += 2;
        } else {
          u8 += f[i];
        }
      }
      users.push_back(plat::FromUtf8(u8));
    }
  }
  return users;
}

}  // namespace plat_reg
