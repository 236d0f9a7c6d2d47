// INI profiles: parsing, look-up, edits written straight to disk, and a
// cache of parsed files checked against the file on every call.
#include "platform/ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "kernel_internal.h"
#include "platform/errors.h"
#include "platform/internal/host.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/text.h"

namespace plat {

namespace {

// Reads and edits INI files by keeping each one as a list of lines, so that comments, blank lines
// and spelling survive an edit. Reads go from the exported calls through Query, which loads the
// profile, picks out a value or list and hands it to the copy helpers. Writes go through Edit,
// which loads the current text, lets a callback change a private copy and stores the whole file
// again. Both share one mutex-guarded cache keyed by host path, and Load and Store must run with
// that mutex held. The A calls convert their text and then use the same paths as the W calls.
enum class Encoding { Ansi, Utf16, Utf8 };

// Decided once by ParseLine. Look-ups and edits test the kind and do not look at the raw text
// again.
enum class LineKind { Blank, Comment, Section, Entry };

// Serialize writes only text; kind, name and value are derived from it. To change a line, build a
// new one with ParseLine so that the two cannot disagree.
struct Line {
  std::u16string text;  // as it stands in the file
  LineKind kind = LineKind::Blank;
  std::u16string name;   // section or key name, trimmed
  std::u16string value;  // entry value, trimmed, quotes kept
};

// Holds every line of the file in order, and the encoding it was read in, which an edit writes
// back.
struct Profile {
  std::vector<Line> lines;
  Encoding encoding = Encoding::Ansi;
};

// What one stat tells of a file's contents.
struct Stamp {
  struct timespec mtime {};
  struct timespec ctime {};
  off_t size = 0;
  ino_t ino = 0;
  dev_t dev = 0;
};

// One parsed file with what is needed to tell whether it is still current. raw is kept so that a
// doubtful stamp can be settled by comparing bytes instead of parsing again.
struct CacheEntry {
  std::string raw;
  Stamp stamp;
  // The clock, taken before the bytes were last read or written.
  struct timespec readAt {};
  // The code page the bytes were decoded with. An ANSI file means other text under another page,
  // so a change of page makes the entry unusable.
  UINT acp = 0;
  Profile profile;
};

// lock guards the cache and both counters. It is not recursive, so code that holds it must not
// call FlushIniCache or the count functions.
struct IniState {
  std::mutex lock;
  std::map<std::string, CacheEntry> cache;
  size_t parses = 0;
  size_t byteReads = 0;
};

// Allocated once and never freed, so profile calls made while static objects are being destroyed
// still find it.
IniState& State() {
  static auto* s = new IniState;
  return *s;
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

Line ParseLine(std::u16string text) {
  // Drops the CR of a CRLF ending; Serialize puts CRLF after each line, so a file with bare LF
  // endings is converted by its first edit.
  if (!text.empty() && text.back() == u'\r') text.pop_back();
  Line line;
  std::u16string t = Trim(text);
  line.text = std::move(text);
  if (t.empty()) return line;
  if (t[0] == u';') {
    line.kind = LineKind::Comment;
    return line;
  }
  if (t[0] == u'[') {
    line.kind = LineKind::Section;
    // For "[ab]" the bracket is at 3 and the name is the 2 characters from index 1. Without a
    // closing bracket the rest of the line is the name; anything after the bracket stays in text
    // but is ignored.
    size_t close = t.find(u']');
    line.name =
        Trim(std::u16string_view(t).substr(1, close == std::u16string::npos ? t.size() - 1 : close - 1));
    return line;
  }
  line.kind = LineKind::Entry;
  size_t eq = t.find(u'=');
  // A line without '=' is still an entry: the whole line is its name and its value is empty.
  if (eq == std::u16string::npos) {
    line.name = t;
  } else {
    // Only the first '=' separates, so "a=b=c" has the name "a" and the value "b=c".
    line.name = Trim(std::u16string_view(t).substr(0, eq));
    line.value = Trim(std::u16string_view(t).substr(eq + 1));
  }
  return line;
}

// A byte order mark chooses UTF-16 or UTF-8; without one the bytes are taken as text in the given
// code page. The mark is not part of the text, and Serialize adds it again.
Profile Parse(const std::string& raw, UINT acp) {
  Profile p;
  std::u16string text;
  if (raw.size() >= 2 && (unsigned char)raw[0] == 0xFF && (unsigned char)raw[1] == 0xFE) {
    p.encoding = Encoding::Utf16;
    // Joins little-endian byte pairs, low byte first: 41 00 gives 0x0041. An odd last byte is
    // dropped.
    for (size_t i = 2; i + 1 < raw.size(); i += 2)
      text += char16_t((unsigned char)raw[i] | ((unsigned char)raw[i + 1] << 8));
  } else if (raw.size() >= 3 && (unsigned char)raw[0] == 0xEF && (unsigned char)raw[1] == 0xBB &&
             (unsigned char)raw[2] == 0xBF) {
    p.encoding = Encoding::Utf8;
    text = Decode8(CP_UTF8, std::string_view(raw).substr(3));
  } else {
    p.encoding = Encoding::Ansi;
    text = Decode8(acp, raw);
  }
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find(u'\n', pos);
    // The last line may lack a line break. When the text does end in one, pos reaches the size and
    // no extra empty line is made: "a\nb\n" gives two lines.
    if (nl == std::u16string::npos) nl = text.size();
    p.lines.push_back(ParseLine(text.substr(pos, nl - pos)));
    pos = nl + 1;
  }
  return p;
}

// Reverse of Parse. Each line gets a CRLF, including a last one that had none in the file.
std::string Serialize(const Profile& p, UINT acp) {
  std::u16string text;
  for (const Line& l : p.lines) {
    text += l.text;
    text += u"\r\n";
  }
  std::string raw;
  switch (p.encoding) {
    case Encoding::Utf16:
      raw = "\xFF\xFE";
      for (char16_t c : text) {
        raw += char(c & 0xFF);
        raw += char(c >> 8);
      }
      break;
    case Encoding::Utf8:
      raw = "\xEF\xBB\xBF" + Encode8(CP_UTF8, text);
      break;
    case Encoding::Ansi:
      raw = Encode8(acp, text);
      break;
  }
  return raw;
}

bool ReadAll(const std::string& host, std::string& raw) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  raw.clear();
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof(buf));
    // A signal can interrupt the read before data arrives; that is neither an error nor the end of
    // the file.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    raw.append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

Stamp StampOf(const struct stat& st) {
  Stamp s;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  s.size = st.st_size;
  s.ino = st.st_ino;
  s.dev = st.st_dev;
  return s;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The change time catches edits that put the modification time back, and the inode catches a file
// replaced through a rename, as Store does it.
bool SameStamp(const Stamp& a, const Stamp& b) {
  return SameTime(a.mtime, b.mtime) && SameTime(a.ctime, b.ctime) && a.size == b.size && a.ino == b.ino &&
         a.dev == b.dev;
}

// The clock file times are taken from.
struct timespec FileClockNow() {
  // A finer clock would run ahead of the coarse tick: a write made just after the read could then
  // bear an earlier time than readAt and pass unnoticed.
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  return ts;
}

// Whether an unchanged stamp proves unchanged contents: any write after
// readAt gets a later change time, unless the file system keeps whole
// seconds (or two), where the stamp must be older by that much.
bool StampDecides(const CacheEntry& e) {
  const Stamp& s = e.stamp;
  // Both nanosecond parts being zero suggests whole-second times. A change at 100 s then counts as
  // settled only for reads after 102 s: not for one at 101.5 s, but for one at 102.5 s.
  bool coarse = s.ctime.tv_nsec == 0 && s.mtime.tv_nsec == 0;
  long long changed = (long long)s.ctime.tv_sec * 1000000000ll + s.ctime.tv_nsec;
  long long read = (long long)e.readAt.tv_sec * 1000000000ll + e.readAt.tv_nsec;
  // Strictly less, because a write in the same tick as the read would carry the same time.
  return changed + (coarse ? 2000000000ll : 0) < read;
}

// The parsed profile of a file, or nullopt when it does not exist. Called
// with the state locked.
const Profile* Load(IniState& s, const std::string& host) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    // Drops the entry so that a file created later under this name is parsed afresh.
    s.cache.erase(host);
    return nullptr;
  }
  UINT acp = ProcessCodePage();
  // The stamp is taken before the bytes are read. If the file changes in between, the stored stamp
  // is the older one, and the next call sees a difference and reads again.
  Stamp stamp = StampOf(st);
  auto it = s.cache.find(host);
  bool known = it != s.cache.end() && it->second.acp == acp;
  // One stat settles it unless the file changed within the clock's last
  // tick before the cached read; only then are the bytes compared.
  if (known && SameStamp(stamp, it->second.stamp) && StampDecides(it->second)) return &it->second.profile;
  struct timespec readAt = FileClockNow();
  std::string raw;
  // Counted before the attempt, so a read that fails to open the file counts too.
  ++s.byteReads;
  if (!ReadAll(host, raw)) {
    s.cache.erase(host);
    return nullptr;
  }
  // Same bytes under a new or undecided stamp: the parsed profile stays good. Refreshing the stamp
  // and the clock lets later calls get by with the stat alone.
  if (known && it->second.raw == raw) {
    it->second.stamp = stamp;
    it->second.readAt = readAt;
    return &it->second.profile;
  }
  CacheEntry e;
  e.profile = Parse(raw, acp);
  ++s.parses;
  e.raw = std::move(raw);
  e.stamp = stamp;
  e.readAt = readAt;
  e.acp = acp;
  // The returned pointer leads into the cache, so it holds only while the lock is held and this
  // entry is neither replaced nor erased.
  CacheEntry& stored = s.cache[host] = std::move(e);
  return &stored.profile;
}

// Writes the whole file through a temporary and a rename, so that readers
// in other processes see either the old or the new text.
bool Store(IniState& s, const std::string& host, const Profile& p) {
  UINT acp = ProcessCodePage();
  // Taken before the write, so the new file's change time is not earlier than this and
  // StampDecides says no at first. The next Load compares the bytes once and then sets a later
  // clock.
  struct timespec writtenAt = FileClockNow();
  std::string raw = Serialize(p, acp);
  struct stat old;
  bool existed = ::stat(host.c_str(), &old) == 0;
  // A rename needs write permission on the folder only, so without this test a read-only file
  // would be replaced.
  if (existed && !(old.st_mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // The temporary lies beside the target because a rename cannot cross file systems. The process
  // id keeps processes apart; the state lock keeps threads apart.
  std::string tmp = host + ".~" + std::to_string(::getpid());
  int fd =
      ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, existed ? (old.st_mode & 0777) : 0666);
  if (fd < 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return false;
  }
  size_t off = 0;
  bool ok = true;
  // A write may take only part of the data, so go on from the offset reached.
  while (off < raw.size()) {
    ssize_t n = ::write(fd, raw.data() + off, raw.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    off += size_t(n);
  }
  // Some file systems report a failed write only at close, so its result decides too whether the
  // old file may be replaced.
  if (::close(fd) != 0) ok = false;
  if (!ok || ::rename(tmp.c_str(), host.c_str()) != 0) {
    ::unlink(tmp.c_str());
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  // The stamp must be read after the rename, which is when the path names the new file and its
  // inode.
  struct stat st;
  if (::stat(host.c_str(), &st) == 0) {
    CacheEntry e;
    e.profile = p;
    e.raw = std::move(raw);
    e.stamp = StampOf(st);
    e.readAt = writtenAt;
    e.acp = acp;
    s.cache[host] = std::move(e);
  }
  return true;
}

// A bare or relative name lives in the Windows directory.
bool ResolveFile(LPCWSTR file, std::string& host) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::u16string f(file);
  // "C:\\app.ini" and names that begin with a slash are used as they are; "app.ini" and
  // "sub\\app.ini" get the Windows directory in front.
  bool absolute = (f.size() >= 2 && f[1] == u':') || f[0] == u'\\' || f[0] == u'/';
  if (!absolute) {
    EnsureMachineFolders();
    f = WindowsDirectory() + u"\\" + f;
  }
  DWORD error = 0;
  if (!MapPath(f, host, error)) {
    SetLastError(error);
    return false;
  }
  return true;
}

// Index of the first section header of that name, or -1.
long FindSection(const Profile& p, std::u16string_view name) {
  for (size_t i = 0; i < p.lines.size(); ++i)
    if (p.lines[i].kind == LineKind::Section && EqualsNoCase(p.lines[i].name, name)) return long(i);
  return -1;
}

// One past the last line of the section that starts at header.
size_t SectionEnd(const Profile& p, size_t header) {
  size_t i = header + 1;
  while (i < p.lines.size() && p.lines[i].kind != LineKind::Section) ++i;
  return i;
}

// Searches only within the section that starts at header, which must be the index of a section
// line. The first of several equal keys wins, case ignored.
long FindKey(const Profile& p, size_t header, std::u16string_view key) {
  size_t end = SectionEnd(p, header);
  for (size_t i = header + 1; i < end; ++i)
    if (p.lines[i].kind == LineKind::Entry && EqualsNoCase(p.lines[i].name, key)) return long(i);
  return -1;
}

// Strips one pair of matching quotes. A lone quote or an unmatched pair is left alone, and two
// quotes with nothing between them give an empty value.
std::u16string Unquote(const std::u16string& v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// ---- Queries -------------------------------------------------------------------

enum class QueryKind { Value, Keys, Sections, SectionLines };

// list tells which of value and items holds the answer. It is set before the file is looked up, so
// a list query on a missing file gives an empty list, not the default.
struct QueryResult {
  bool list = false;
  std::u16string value;
  std::vector<std::u16string> items;
  bool fileFound = true;
};

QueryResult Query(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPCWSTR file, QueryKind kind) {
  QueryResult r;
  r.list = kind != QueryKind::Value;
  // Names are trimmed as the writers trim them.
  std::u16string sectionName = section ? Trim(section) : std::u16string();
  std::u16string keyName = key ? Trim(key) : std::u16string();
  // The default loses its trailing blanks but keeps leading ones and its quotes.
  std::u16string def = defaultValue ? defaultValue : u"";
  while (!def.empty() && IsBlank(def.back())) def.pop_back();
  std::string host;
  if (!ResolveFile(file, host)) {
    r.fileFound = false;
    r.value = def;
    return r;
  }
  IniState& s = State();
  // Held until the result is filled. Names and values are copied into it because the profile may
  // be replaced once the lock is gone.
  std::lock_guard<std::mutex> guard(s.lock);
  const Profile* p = Load(s, host);
  if (!p) {
    r.fileFound = false;
    r.value = def;
    return r;
  }
  switch (kind) {
    case QueryKind::Sections: {
      // Folded names filter out repeats, while the list shows the spelling of the first
      // occurrence.
      std::unordered_set<std::u16string> seen;
      for (const Line& l : p->lines)
        if (l.kind == LineKind::Section && seen.insert(FoldCase(l.name)).second) r.items.push_back(l.name);
      break;
    }
    case QueryKind::Keys:
    case QueryKind::SectionLines: {
      long h = FindSection(*p, sectionName);
      if (h < 0) break;
      size_t end = SectionEnd(*p, size_t(h));
      std::unordered_set<std::u16string> seen;
      for (size_t i = size_t(h) + 1; i < end; ++i) {
        const Line& l = p->lines[i];
        // Comments and blank lines are left out of both the key list and the section lines.
        if (l.kind != LineKind::Entry) continue;
        if (kind == QueryKind::SectionLines) {
          r.items.push_back(Trim(l.text));
          continue;
        }
        if (seen.insert(FoldCase(l.name)).second) r.items.push_back(l.name);
      }
      break;
    }
    case QueryKind::Value: {
      long h = FindSection(*p, sectionName);
      long k = h < 0 ? -1 : FindKey(*p, size_t(h), keyName);
      // The default applies only when the key is missing: a line "key=" yields an empty value.
      r.value = k < 0 ? def : Unquote(p->lines[size_t(k)].value);
      break;
    }
  }
  return r;
}

// Returns the characters copied without the closing zero. "abc" fits a size of 4 and returns 3;
// with size 3 the buffer gets "ab", the result is 2 and the last error is ERROR_MORE_DATA.
template <class C>
DWORD CopyValue(const std::basic_string<C>& v, C* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (v.size() < size) {
    std::char_traits<C>::copy(buffer, v.data(), v.size());
    buffer[v.size()] = 0;
    return DWORD(v.size());
  }
  std::char_traits<C>::copy(buffer, v.data(), size - 1);
  buffer[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 1;
}

// Writes each item with its zero and one more zero to end the list. "ab" and "c" take 5 characters
// plus the final zero and return 5; with size 5 the first 3 are kept, two zeros follow and the
// result is 3.
template <class C>
DWORD CopyList(const std::vector<std::basic_string<C>>& items, C* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::basic_string<C> all;
  for (const auto& item : items) {
    all += item;
    all += C(0);
  }
  // There is no room for a double zero, and size - 2 below would wrap round.
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  if (all.size() + 1 <= size) {
    std::char_traits<C>::copy(buffer, all.data(), all.size());
    buffer[all.size()] = 0;
    // An empty list still ends in two zeros, so a caller walking the items stops at once.
    if (all.empty()) buffer[1] = 0;
    return DWORD(all.size());
  }
  std::char_traits<C>::copy(buffer, all.data(), size - 2);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

// ---- Edits -------------------------------------------------------------------------

// Serialises edits of the files of one folder across processes: held from
// the re-read to the rename, so no process writes over another's change.
class FolderLock {
 public:
  explicit FolderLock(const std::string& host) {
    std::string parent = std::filesystem::path(host).parent_path().string();
    // The folder is locked rather than the file, because Store replaces the file and a lock on the
    // old inode would not hold off a process that opens the new one.
    fd_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;  // no folder: the edit fails on its own
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Runs change on a copy of the profile and stores the result. change returns false when nothing
// needs writing, which counts as success and leaves the disk untouched. It runs with the state
// locked, so it must not call back into the profile functions.
BOOL Edit(LPCWSTR file, Encoding newFileEncoding, const std::function<bool(Profile&)>& change) {
  std::string host;
  if (!ResolveFile(file, host)) return FALSE;
  IniState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // Must come before Load, so that the text being edited includes what another process wrote while
  // this one waited.
  FolderLock folder(host);
  const Profile* current = Load(s, host);
  Profile p;
  if (current) {
    // A copy, since the cached profile must still match the disk if the store fails.
    p = *current;
  } else {
    p.encoding = newFileEncoding;
  }
  if (!change(p)) return TRUE;  // nothing to change
  if (!current) {
    // For a new file, checks the folder first so that a missing one is reported as such.
    std::string parent = std::filesystem::path(host).parent_path().string();
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
  }
  return Store(s, host, p) ? TRUE : FALSE;
}

// Text that would change the file's structure: a line break anywhere, '='
// in a key, ']' in a section name.
bool BreaksStructure(LPCWSTR text, std::u16string_view also) {
  if (!text) return false;
  for (const WCHAR* p = text; *p; ++p)
    if (*p == u'\r' || *p == u'\n' || also.find(*p) != std::u16string_view::npos) return true;
  return false;
}

BOOL WriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file, Encoding enc) {
  // Returns before Edit takes the state lock, which FlushIniCache needs for itself.
  if (!section && !key && !value) {
    // Flushing the cache: every write is on disk already.
    FlushIniCache();
    return FALSE;
  }
  std::u16string trimmedKey = key ? Trim(key) : std::u16string();
  // Such a key would be read back as a section header or a comment, and no look-up would find it
  // again.
  bool keyLooksLikeMarkup = !trimmedKey.empty() && (trimmedKey[0] == u'[' || trimmedKey[0] == u';');
  if (!section || BreaksStructure(section, u"]") || BreaksStructure(key, u"=") ||
      BreaksStructure(value, u"") || keyLooksLikeMarkup) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string sec = Trim(section);
  return Edit(file, enc, [&](Profile& p) {
    long h = FindSection(p, sec);
    // No key means delete the section: its header and everything up to the next header, comments
    // included.
    if (!key) {
      if (h < 0) return false;
      p.lines.erase(p.lines.begin() + h, p.lines.begin() + long(SectionEnd(p, size_t(h))));
      return true;
    }
    std::u16string k = Trim(key);
    if (h < 0) {
      // Deleting a key from a section that does not exist must not create the section.
      if (!value) return false;
      p.lines.push_back(ParseLine(u"[" + sec + u"]"));
      p.lines.push_back(ParseLine(k + u"=" + value));
      return true;
    }
    long at = FindKey(p, size_t(h), k);
    if (!value) {
      if (at < 0) return false;
      p.lines.erase(p.lines.begin() + at);
      return true;
    }
    if (at >= 0) {
      // Keeps the key's spelling from the file: writing "port" over "Port = 1" gives "Port=2".
      // Blanks around the '=' are not kept.
      p.lines[size_t(at)] = ParseLine(p.lines[size_t(at)].name + u"=" + value);
      return true;
    }
    // New keys go after the section's last non-blank line.
    size_t end = SectionEnd(p, size_t(h));
    // With the header at 3, an entry at 4, a blank at 5 and the next header at 6, this goes from 6
    // to 5, so the blank line still separates the sections. It never goes above the line after the
    // header.
    size_t insert = end;
    while (insert > size_t(h) + 1 && p.lines[insert - 1].kind == LineKind::Blank) --insert;
    p.lines.insert(p.lines.begin() + long(insert), ParseLine(k + u"=" + value));
    return true;
  });
}

// Replaces the whole body of a section, or removes the section with its header when entries is
// null. An empty list leaves just the header.
BOOL WriteSection(LPCWSTR section, const std::vector<std::u16string>* entries, LPCWSTR file, Encoding enc) {
  bool bad = !section || BreaksStructure(section, u"]");
  if (entries)
    for (const auto& e : *entries)
      bad = bad || BreaksStructure(e.c_str(), u"") || Trim(e).rfind(u"[", 0) == 0;
  if (bad) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string sec = Trim(section);
  return Edit(file, enc, [&](Profile& p) {
    long h = FindSection(p, sec);
    if (!entries) {
      if (h < 0) return false;
      p.lines.erase(p.lines.begin() + h, p.lines.begin() + long(SectionEnd(p, size_t(h))));
      return true;
    }
    std::vector<Line> body;
    for (const auto& e : *entries) body.push_back(ParseLine(e));
    if (h < 0) {
      p.lines.push_back(ParseLine(u"[" + sec + u"]"));
      p.lines.insert(p.lines.end(), body.begin(), body.end());
      return true;
    }
    size_t end = SectionEnd(p, size_t(h));
    // Keep the blank lines that separate it from the next section.
    size_t keepFrom = end;
    while (keepFrom > size_t(h) + 1 && p.lines[keepFrom - 1].kind == LineKind::Blank) --keepFrom;
    // The header line stays as it is, while the old entries and comments go. The erase comes
    // first, so the new body lands right after the header and before the kept blanks.
    p.lines.erase(p.lines.begin() + h + 1, p.lines.begin() + long(keepFrom));
    p.lines.insert(p.lines.begin() + h + 1, body.begin(), body.end());
    return true;
  });
}

// Splits a run of zero-terminated strings that ends with an empty one: "a=1", "b=2", "" gives two
// items. The list must not be null.
std::vector<std::u16string> SplitList(LPCWSTR list) {
  std::vector<std::u16string> items;
  for (const WCHAR* p = list; *p; p += std::char_traits<char16_t>::length(p) + 1) items.emplace_back(p);
  return items;
}

// An empty value gives the default, but text without leading digits gives 0. Reading stops at the
// first non-digit, so "12ab" is 12.
UINT ParseInt(const std::u16string& v, INT def) {
  if (v.empty()) return UINT(def);
  size_t i = 0;
  bool neg = false;
  if (v[i] == u'-' || v[i] == u'+') neg = v[i++] == u'-';
  // Unsigned, so large numbers wrap modulo 2^32 without undefined behaviour: "4294967297" gives 1,
  // and "-5" gives 4294967291.
  UINT n = 0;
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) n = n * 10 + UINT(v[i] - u'0');
  return neg ? 0u - n : n;
}

// 8-bit arguments of the A calls, in the process code page.
struct Arg {
  explicit Arg(LPCSTR s) : present(s != nullptr), text(s ? Decode8(CP_ACP, s) : std::u16string()) {}
  // Keeps null apart from an empty string, since a null section, key or value selects another
  // operation. The pointer is good only as long as this Arg lives.
  LPCWSTR get() const { return present ? text.c_str() : nullptr; }
  bool present;
  std::u16string text;
};

// Encoding comes before the copy so that buffer sizes and results of the A calls count bytes.
std::vector<std::string> EncodeItems(const std::vector<std::u16string>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(Encode8(CP_ACP, i));
  return out;
}

}  // namespace

// Counts parses made by Load. Saving an edit adds none, as Store caches the profile it already
// has, and flushing does not reset the count.
size_t IniParseCount() {
  IniState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.parses;
}

size_t IniByteReadCount() {
  IniState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.byteReads;
}

// The next call for any file reads and parses it again; no edits are lost, as none wait in memory.
void FlushIniCache() {
  IniState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.cache.clear();
}

}  // namespace plat

using namespace plat;

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size,
                                      LPCWSTR file) {
  // A null section lists the section names whatever the key is; a section with a null key lists
  // its keys.
  QueryKind kind = !section ? QueryKind::Sections : !key ? QueryKind::Keys : QueryKind::Value;
  QueryResult r = Query(section, key, def, file, kind);
  DWORD n = r.list ? CopyList(r.items, out, size) : CopyValue(r.value, out, size);
  // A default cut short by the buffer keeps ERROR_MORE_DATA, so the caller can still learn that
  // the text is incomplete.
  if (!r.fileFound && GetLastError() != ERROR_MORE_DATA) SetLastError(ERROR_FILE_NOT_FOUND);
  return n;
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size,
                                      LPCSTR file) {
  Arg s(section), k(key), d(def), f(file);
  QueryKind kind = !section ? QueryKind::Sections : !key ? QueryKind::Keys : QueryKind::Value;
  QueryResult r = Query(s.get(), k.get(), d.get(), f.get(), kind);
  DWORD n =
      r.list ? CopyList(EncodeItems(r.items), out, size) : CopyValue(Encode8(CP_ACP, r.value), out, size);
  if (!r.fileFound && GetLastError() != ERROR_MORE_DATA) SetLastError(ERROR_FILE_NOT_FOUND);
  return n;
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT def, LPCWSTR file) {
  if (!section || !key) return UINT(def);
  // With an empty default, a missing file, a missing key and an empty value all reach ParseInt as
  // empty text and give def.
  QueryResult r = Query(section, key, u"", file, QueryKind::Value);
  return ParseInt(r.value, def);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file) {
  Arg s(section), k(key), f(file);
  return GetPrivateProfileIntW(s.get(), k.get(), def, f.get());
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  // The encoding matters only when the file does not exist yet; an existing one keeps its own.
  // UTF-16 lets a new file hold characters outside the code page.
  return WriteString(section, key, value, file, Encoding::Utf16);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  Arg s(section), k(key), v(value), f(file);
  return WriteString(s.get(), k.get(), v.get(), f.get(), Encoding::Ansi);
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR file) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Returns whole entry lines, trimmed and with quotes kept; unlike the key list, repeated keys
  // all appear.
  QueryResult r = Query(section, nullptr, nullptr, file, QueryKind::SectionLines);
  DWORD n = CopyList(r.items, out, size);
  if (!r.fileFound) SetLastError(ERROR_FILE_NOT_FOUND);
  return n;
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR file) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Arg s(section), f(file);
  QueryResult r = Query(s.get(), nullptr, nullptr, f.get(), QueryKind::SectionLines);
  DWORD n = CopyList(EncodeItems(r.items), out, size);
  if (!r.fileFound) SetLastError(ERROR_FILE_NOT_FOUND);
  return n;
}

BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR file) {
  // Null lines delete the section, while an empty list empties it.
  if (!lines) return WriteSection(section, nullptr, file, Encoding::Utf16);
  std::vector<std::u16string> items = SplitList(lines);
  return WriteSection(section, &items, file, Encoding::Utf16);
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR file) {
  Arg s(section), f(file);
  if (!lines) return WriteSection(s.get(), nullptr, f.get(), Encoding::Ansi);
  std::vector<std::u16string> items;
  // Steps by the byte length of each string before decoding, because the decoded length can
  // differ.
  for (const char* p = lines; *p; p += std::strlen(p) + 1) items.push_back(Decode8(CP_ACP, p));
  return WriteSection(s.get(), &items, f.get(), Encoding::Ansi);
}

DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR file) {
  QueryResult r = Query(nullptr, nullptr, nullptr, file, QueryKind::Sections);
  return CopyList(r.items, out, size);
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR file) {
  Arg f(file);
  QueryResult r = Query(nullptr, nullptr, nullptr, f.get(), QueryKind::Sections);
  return CopyList(EncodeItems(r.items), out, size);
}

DWORD WINAPI GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size) {
  // The bare name resolves to win.ini in the Windows directory.
  return GetPrivateProfileStringW(section, key, def, out, size, u"win.ini");
}

UINT WINAPI GetProfileIntW(LPCWSTR section, LPCWSTR key, INT def) {
  return GetPrivateProfileIntW(section, key, def, u"win.ini");
}

BOOL WINAPI WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  return WritePrivateProfileStringW(section, key, value, u"win.ini");
}
