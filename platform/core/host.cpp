// Platform root and Windows path mapping.
#include "platform/internal/host.h"

#include <limits.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/errors.h"

namespace fs = std::filesystem;

namespace plat {

namespace {

// Finds an entry of dir whose name equals name without regard to case.
bool FindEntryNoCase(const std::string& dir, const std::string& name, std::string& found, bool& isLink) {
  std::error_code ec;
  // The exact spelling is tried first. It saves the directory scan, and it wins when two entries
  // differ just in case. symlink_status looks at the link itself, so a dangling link still counts
  // as found and reaches the caller's link check.
  std::string direct = dir + "/" + name;
  fs::file_status st = fs::symlink_status(direct, ec);
  if (fs::exists(st)) {
    found = name;
    isLink = fs::is_symlink(st);
    return true;
  }
  // A directory that can't be opened or read counts as having no match. Among several entries that
  // fold alike, the first in directory order is taken.
  fs::directory_iterator it(dir, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    std::string entry = it->path().filename().string();
    if (EqualsNoCase8(entry, name)) {
      found = entry;
      isLink = it->is_symlink(ec);
      return true;
    }
  }
  return false;
}

// Returns an empty string when the path doesn't resolve, which LinkStaysInRoot treats as a
// refusal.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Whether a symbolic link resolves to a place inside the root; a dangling
// or looping link counts as outside.
bool LinkStaysInRoot(const std::string& link, const std::string& root) {
  std::string target = RealPath(link), realRoot = RealPath(root);
  if (target.empty() || realRoot.empty()) return false;
  // The slash is part of the comparison so that a sibling sharing the prefix doesn't pass: with
  // root /srv/r, /srv/r/C matches and /srv/r2/C doesn't.
  return target == realRoot || target.compare(0, realRoot.size() + 1, realRoot + "/") == 0;
}

}  // namespace

// Reads the environment on each call; an unset or empty variable gives an empty string, which
// makes MapPath fail. Trailing slashes go because callers append their own.
std::string RootDir() {
  const char* root = std::getenv("PLATFORM_ROOT");
  if (!root || !*root) return {};
  std::string r(root);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A valid surrogate pair joins into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, written as four bytes. A lone half becomes U+FFFD, so such a name doesn't
    // survive the round trip.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A byte that can't start a sequence, or a sequence cut short, yields one U+FFFD and advances a
// single byte, so what follows is read afresh. C3 41 gives U+FFFD and 'A'; E2 82 at the end gives
// two U+FFFD.
std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    uint32_t c;
    size_t extra;
    if (b < 0x80) { c = b; extra = 0; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
    else { out += u'\xFFFD'; ++i; continue; }
    bool bad = false;
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) { bad = true; break; }
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (bad) { out += u'\xFFFD'; ++i; continue; }
    i += extra + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

bool MapPath(std::u16string_view winPath, std::string& hostPath) {
  DWORD error = 0;
  return MapPath(winPath, hostPath, error);
}

bool MapPath(std::u16string_view winPath, std::string& hostPath, DWORD& error) {
  // Preset so that the early returns report it; a link leading out of the root replaces it with
  // access denied. hostPath is written on success alone.
  error = ERROR_PATH_NOT_FOUND;
  std::string root = RootDir();
  if (root.empty() || winPath.empty()) return false;
  std::string p = ToUtf8(winPath);
  for (char& c : p)
    if (c == '/') c = '\\';
  // This prefix has to go before the next test, since it starts with two backslashes itself and
  // would be refused as a share.
  if (p.rfind("\\\\?\\", 0) == 0) p = p.substr(4);
  if (p.rfind("\\\\", 0) == 0) return false;  // UNC shares and devices live nowhere here

  char drive = 'C';
  std::string rest;
  if (p.size() >= 2 && p[1] == ':') {
    char d = p[0];
    // Drive folders are named by the capital letter, so c: and C: reach the same one.
    if (d >= 'a' && d <= 'z') d = char(d - 'a' + 'A');
    if (d < 'A' || d > 'Z') return false;
    drive = d;
    rest = p.substr(2);
  } else if (!p.empty() && p[0] == '\\') {
    rest = p;
  } else {
    // Relative names resolve against the root of drive C.
    rest = "\\" + p;
  }

  // Components are resolved as text, before the disk is looked at. ".." at the drive's top is
  // dropped, so C:\a\..\..\b ends as b under C and can't climb above the drive folder.
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t next = rest.find('\\', pos);
    if (next == std::string::npos) next = rest.size();
    std::string comp = rest.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty() || comp == ".") continue;
    // Tested before the trimming below, which would turn ".." into an empty name and lose the step
    // up.
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Windows drops trailing dots and blanks of a component.
    while (!comp.empty() && (comp.back() == '.' || comp.back() == ' ')) comp.pop_back();
    if (comp.empty()) continue;
    if (comp.find(':') != std::string::npos) return false;  // streams and devices
    parts.push_back(comp);
  }

  std::string cur = root + "/" + std::string(1, drive);
  // Once a component is missing, the rest is appended as given without further lookups. Success
  // therefore doesn't mean the file exists, which lets callers map names they are about to create.
  // If Temp is stored as TEMP, C:\Temp\New.txt maps to C/TEMP/New.txt under the root.
  bool exists = true;
  for (const std::string& comp : parts) {
    std::string found;
    bool isLink = false;
    if (exists && FindEntryNoCase(cur, comp, found, isLink)) {
      cur += "/" + found;
      // A link may lead anywhere inside the root, never out of it.
      if (isLink && !LinkStaysInRoot(cur, root)) {
        error = ERROR_ACCESS_DENIED;
        return false;
      }
    } else {
      exists = false;
      cur += "/" + comp;
    }
  }
  hostPath = cur;
  error = ERROR_SUCCESS;
  return true;
}

// The reverse of MapPath: with root /r, /r/C/Temp/a becomes C:\Temp\a and /r/C becomes C:\. A path
// outside the root comes back converted to UTF-16 but otherwise unchanged, slashes included.
std::u16string WindowsPathOf(const std::string& hostPath) {
  std::string root = RootDir();
  if (root.empty() || hostPath.compare(0, root.size() + 1, root + "/") != 0) return FromUtf8(hostPath);
  std::string rest = hostPath.substr(root.size() + 1);
  if (rest.empty()) return {};
  std::string out(1, rest[0]);
  out += ":";
  std::string tail = rest.substr(1);
  for (char& c : tail)
    if (c == '/') c = '\\';
  out += tail.empty() ? "\\" : tail;
  return FromUtf8(out);
}

}  // namespace plat
