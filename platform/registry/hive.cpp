#include "hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "../loader/host_text.h"
#include "platform/errors.h"
#include "platform/internal/host.h"

namespace fs = std::filesystem;

namespace plat_reg {

Value* Key::FindValue(std::u16string_view n) {
  for (Value& v : values)
    if (plat::EqualsNoCase(v.name, n)) return &v;
  return nullptr;
}

Key* Key::FindSubkey(std::u16string_view n) {
  auto it = subkeys.find(plat_host::Lower(n));
  return it == subkeys.end() ? nullptr : it->second.get();
}

namespace {

// File names of user hives: lower case, anything outside [a-z0-9._-] as %XX.
std::string UserFileName(const std::u16string& user) {
  std::string u8 = plat::ToUtf8(plat_host::Lower(user));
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

// ---- file format ----
// Line 1 "VRDXREG 1"; then per key "K <volatile 0|1> <path>" (path relative
// to the hive root, components joined by '\', escaped) followed by its
// values "V <type> <hex data> <name>" (name escaped, may be empty).
// Escaping: '%' and control characters as %XX of their UTF-8 bytes.
std::string Escape(std::u16string_view s) {
  std::string u8 = plat::ToUtf8(s), out;
  for (unsigned char c : u8) {
    if (c < 0x20 || c == '%' || c == 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view s, std::u16string& out) {
  std::string u8;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      if (i + 2 >= s.size()) return false;
      int a = HexDigit(s[i + 1]), b = HexDigit(s[i + 2]);
      if (a < 0 || b < 0) return false;
      u8 += char(a * 16 + b);
      i += 2;
    } else {
      u8 += s[i];
    }
  }
  out = plat::FromUtf8(u8);
  return true;
}

void WriteKey(std::ostream& os, const Key& k, const std::u16string& path) {
  os << "K " << (k.isVolatile ? 1 : 0) << ' ' << Escape(path) << '\n';
  static const char* hex = "0123456789ABCDEF";
  for (const Value& v : k.values) {
    std::string data;
    data.reserve(v.data.size() * 2 + 1);
    for (BYTE b : v.data) {
      data += hex[b >> 4];
      data += hex[b & 15];
    }
    if (data.empty()) data = "-";
    os << "V " << v.type << ' ' << data << ' ' << Escape(v.name) << '\n';
  }
  for (const auto& [lower, sub] : k.subkeys)
    WriteKey(os, *sub, path.empty() ? sub->name : path + u"\\" + sub->name);
}

Key* KeyAtPath(Key& root, const std::u16string& path) {
  Key* k = &root;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t next = path.find(u'\\', pos);
    if (next == std::u16string::npos) next = path.size();
    std::u16string comp = path.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty()) continue;
    Key* sub = k->FindSubkey(comp);
    if (!sub) {
      auto created = std::make_unique<Key>();
      created->name = comp;
      sub = created.get();
      k->subkeys[plat_host::Lower(comp)] = std::move(created);
    }
    k = sub;
  }
  return k;
}

bool Parse(const std::string& text, Key& root) {
  std::istringstream is(text);
  std::string line;
  if (!std::getline(is, line) || line != "VRDXREG 1") return false;
  Key* cur = &root;
  while (std::getline(is, line)) {
    if (line.empty() || line[0] == 'N') continue;
    if (line.size() >= 4 && line[0] == 'K' && line[1] == ' ') {
      std::u16string path;
      if (!Unescape(std::string_view(line).substr(4), path)) return false;
      cur = KeyAtPath(root, path);
      cur->isVolatile = line[2] == '1';
    } else if (line.size() >= 2 && line[0] == 'V' && line[1] == ' ') {
      size_t a = line.find(' ', 2);
      if (a == std::string::npos) return false;
      size_t b = line.find(' ', a + 1);
      if (b == std::string::npos) return false;
      Value v;
      v.type = DWORD(std::strtoul(line.substr(2, a - 2).c_str(), nullptr, 10));
      std::string hex = line.substr(a + 1, b - a - 1);
      if (hex != "-") {
        if (hex.size() % 2) return false;
        for (size_t i = 0; i < hex.size(); i += 2) {
          int h = HexDigit(hex[i]), l = HexDigit(hex[i + 1]);
          if (h < 0 || l < 0) return false;
          v.data.push_back(BYTE(h * 16 + l));
        }
      }
      if (!Unescape(std::string_view(line).substr(b + 1), v.name)) return false;
      cur->values.push_back(std::move(v));
    } else {
      return false;
    }
  }
  return true;
}

struct Loaded {
  Key root;
  uint64_t generation = 0;  // the lock file's change counter when read
  std::u16string user;      // the user's name as first written, for user hives
  bool valid = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{};
};

// Every write raises a counter kept in the hive's lock file; a process whose
// copy carries another counter reads the file again. (File times are too
// coarse, and inode numbers are reused, to tell two quick writes apart.)
uint64_t ReadGeneration(int fd) {
  uint64_t g = 0;
  if (::pread(fd, &g, sizeof g, 0) != ssize_t(sizeof g)) g = 0;
  return g;
}

bool WriteGeneration(int fd, uint64_t g) {
  return ::pwrite(fd, &g, sizeof g, 0) == ssize_t(sizeof g);
}

std::mutex& Lock() {
  static std::mutex* m = new std::mutex();
  return *m;
}

std::map<std::string, Loaded>& Cache() {
  static auto* c = new std::map<std::string, Loaded>();
  return *c;
}

bool SameFile(const Loaded& l, const struct stat& st) {
  return l.valid && l.dev == st.st_dev && l.ino == st.st_ino && l.size == st.st_size &&
         l.mtime.tv_sec == st.st_mtim.tv_sec && l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void Remember(Loaded& l, const struct stat& st) {
  l.valid = true;
  l.dev = st.st_dev;
  l.ino = st.st_ino;
  l.size = st.st_size;
  l.mtime = st.st_mtim;
}

// Brings the cached tree up to date with the file; false when the file
// cannot be read or parsed.
bool Refresh(const std::string& file, Loaded& l) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) {
    l.root = Key();
    l.valid = true;
    l.size = -1;
    l.ino = 0;
    return errno == ENOENT;
  }
  if (SameFile(l, st)) return true;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Key root;
  if (!Parse(text, root)) return false;
  l.root = std::move(root);
  Remember(l, st);
  return true;
}

bool Save(const std::string& file, Loaded& l) {
  std::ostringstream os;
  os << "VRDXREG 1\n";
  if (!l.user.empty()) os << "N " << Escape(l.user) << '\n';
  WriteKey(os, l.root, u"");
  std::string tmp = file + ".tmp." + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::string s = os.str();
    out.write(s.data(), std::streamsize(s.size()));
    if (!out.flush()) return false;
  }
  if (std::rename(tmp.c_str(), file.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  struct stat st;
  if (::stat(file.c_str(), &st) == 0)
    Remember(l, st);
  else
    l.valid = false;
  return true;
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

LONG WithHive(const HiveId& id, bool write, const std::function<LONG(Key& root, bool& changed)>& fn) {
  std::string file = id.FilePath();
  if (file.empty()) return ERROR_CANTOPEN;
  std::lock_guard<std::mutex> guard(Lock());
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  int fd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return ERROR_CANTOPEN;
  while (::flock(fd, write ? LOCK_EX : LOCK_SH) != 0)
    if (errno != EINTR) {
      ::close(fd);
      return ERROR_CANTOPEN;
    }
  // Forget hives of earlier platform roots.
  std::string root = plat::RootDir();
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end();)
    it = it->first.compare(0, root.size() + 1, root + "/") != 0 ? cache.erase(it) : std::next(it);
  Loaded& l = cache[file];
  if (!id.machine && l.user.empty()) l.user = id.user;
  uint64_t generation = ReadGeneration(fd);
  if (l.generation != generation) l.valid = false;
  LONG result;
  if (!Refresh(file, l)) {
    l.valid = false;
    result = ERROR_BADDB;
  } else {
    l.generation = generation;
    bool changed = false;
    result = fn(l.root, changed);
    if (changed) {
      if (!Save(file, l)) {
        l.valid = false;  // re-read the file next time: the change did not land
        if (result == ERROR_SUCCESS) result = ERROR_CANTWRITE;
      } else if (!WriteGeneration(fd, generation + 1)) {
        l.valid = false;
      } else {
        l.generation = generation + 1;
      }
    }
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return result;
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
    std::ifstream in(root + "/Registry/Users/" + f + ".hive");
    std::string line;
    std::u16string name;
    if (std::getline(in, line) && std::getline(in, line) && line.size() > 2 && line[0] == 'N' &&
        Unescape(std::string_view(line).substr(2), name))
      users.push_back(name);
    else if (Unescape(f, name))
      users.push_back(name);
  }
  return users;
}

}  // namespace plat_reg
