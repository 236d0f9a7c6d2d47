/*
 * Turns a hive's tree into the text of a base file and a change into one journal line, and reads
 * both back. Writing walks the tree depth first and closes with a checksum line; reading checks
 * that line first and then rebuilds the tree through Apply, the function that also carries out
 * journal changes. A journal is read in two steps, as its header yields the offset at which the
 * records start. Nothing here opens a file or takes a lock: callers pass whole buffers.
 */
#include "hive_format.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/internal/host.h"

namespace plat_reg {

namespace {

constexpr std::string_view kHiveMagic = "VRDXREG 2 ";
constexpr std::string_view kJournalMagic = "VRDXLOG 2 ";
constexpr const char* kHex = "0123456789ABCDEF";

uint32_t Crc(std::string_view s) {
  return uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

std::string Hex32(uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

std::string Hex64(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(v));
  return buf;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Exactly `digits` hex digits (digits <= 16).
bool ParseHex(std::string_view s, size_t digits, uint64_t& v) {
  if (s.size() != digits) return false;
  v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = v << 4 | uint64_t(d);
  }
  return true;
}

// Takes digits alone, without sign or blanks; leading zeros pass. For a value type the limit is
// 0xFFFFFFFF, so "4294967295" is read and "4294967296" fails at its last digit. After a failure v
// may hold a partial number.
bool ParseDecimal(std::string_view s, uint64_t max, uint64_t& v) {
  if (s.empty() || s.size() > 20) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    uint64_t next = v * 10 + uint64_t(c - '0');
    if (next > max || next < v) return false;
    v = next;
  }
  return true;
}

// Works on UTF-8 bytes: a tab becomes "%09" and '%' becomes "%25", while spaces, backslashes and
// bytes from 0x80 up pass unchanged. A name may therefore contain spaces, which is why it stands
// last in a "V" line.
std::string Escape(std::u16string_view s) {
  std::string u8 = plat::ToUtf8(s), out;
  for (unsigned char c : u8) {
    if (c < 0x20 || c == '%' || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

// Collects all bytes before converting them, since one character can span several UTF-8 bytes. A
// raw control character is refused, as Escape never writes one.
bool Unescape(std::string_view s, std::u16string& out) {
  std::string u8;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == '%') {
      // Two digits must follow: "%41" (size 3, i = 0) gives 'A', while "%4" (size 2) fails here
      // instead of reading past the end.
      if (i + 2 >= s.size()) return false;
      int a = HexDigit(s[i + 1]), b = HexDigit(s[i + 2]);
      if (a < 0 || b < 0) return false;
      u8 += char(a * 16 + b);
      i += 2;
    } else {
      u8 += char(c);
    }
  }
  out = plat::FromUtf8(u8);
  return true;
}

std::string HexData(const std::vector<BYTE>& data) {
  if (data.empty()) return "-";
  std::string out;
  out.reserve(data.size() * 2);
  for (BYTE b : data) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool ParseHexData(std::string_view s, std::vector<BYTE>& out) {
  out.clear();
  if (s == "-") return true;
  if (s.empty() || s.size() % 2) return false;
  out.reserve(s.size() / 2);
  for (size_t i = 0; i < s.size(); i += 2) {
    int h = HexDigit(s[i]), l = HexDigit(s[i + 1]);
    if (h < 0 || l < 0) return false;
    out.push_back(BYTE(h * 16 + l));
  }
  return true;
}

std::string JoinPath(const KeyPath& path) {
  std::u16string s;
  for (const std::u16string& c : path) s += (s.empty() ? u"" : u"\\") + c;
  return Escape(s);
}

bool SplitPath(std::string_view s, KeyPath& out) {
  std::u16string text;
  // Unescaped before the split, so an escaped backslash separates components too. "a\b" gives two
  // components and one trailing backslash is tolerated, but a leading or doubled one is refused
  // below.
  if (!Unescape(s, text)) return false;
  out.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = text.find(u'\\', pos);
    if (next == std::u16string::npos) next = text.size();
    if (next == pos) return false;  // empty component
    out.push_back(text.substr(pos, next - pos));
    pos = next + 1;
  }
  return true;
}

// Splits at a separator into exactly n fields.
bool Fields(std::string_view line, char sep, size_t n, std::vector<std::string_view>& out) {
  // The last field takes the rest of the line, further separators included: "1 - My Name" with n =
  // 3 gives "1", "-" and "My Name". The views point into the buffer behind line and must not
  // outlive it.
  out.clear();
  size_t pos = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    size_t next = line.find(sep, pos);
    if (next == std::string_view::npos) return false;
    out.push_back(line.substr(pos, next - pos));
    pos = next + 1;
  }
  out.push_back(line.substr(pos));
  return true;
}

// Writes a key before its subkeys, so that on reading a parent already exists with its own
// volatile flag when a child's path is created.
void EncodeKey(std::string& os, const Key& k, const KeyPath& path) {
  os += "K ";
  os += k.isVolatile ? '1' : '0';
  os += ' ';
  os += JoinPath(path);
  os += '\n';
  for (const Value& v : k.values) {
    os += "V " + std::to_string(v.type) + ' ' + HexData(v.data) + ' ' + Escape(v.name) + '\n';
  }
  for (const auto& [folded, sub] : k.subkeys) {
    KeyPath p = path;
    p.push_back(sub->name);
    EncodeKey(os, *sub, p);
  }
}

// One "K" or "V" line of a base file.
bool DecodeHiveLine(std::string_view line, Key& root, Key*& cur) {
  std::vector<std::string_view> f;
  if (line.size() >= 4 && line.substr(0, 2) == "K " && (line[2] == '0' || line[2] == '1') && line[3] == ' ') {
    KeyPath path;
    if (!SplitPath(line.substr(4), path)) return false;
    Change c;
    c.op = Change::kCreateKey;
    c.path = path;
    c.isVolatile = line[2] == '1';
    Apply(root, c);
    cur = Walk(root, path);
    return cur != nullptr;
  }
  if (line.size() >= 2 && line.substr(0, 2) == "V " && Fields(line.substr(2), ' ', 3, f)) {
    uint64_t type;
    Value v;
    if (!ParseDecimal(f[0], 0xFFFFFFFFu, type) || !ParseHexData(f[1], v.data) || !Unescape(f[2], v.name))
      return false;
    v.type = DWORD(type);
    // Values are unique by name regardless of case, and a lookup would find just the first, so a
    // duplicate makes the file invalid. cur must not be null here; DecodeHive sees to that.
    if (cur->FindValue(v.name)) return false;
    cur->values.push_back(std::move(v));
    return true;
  }
  return false;
}

}  // namespace

std::string EncodeHive(const Key& root, const std::u16string& user, uint64_t id) {
  std::string os;
  os += kHiveMagic;
  os += Hex64(id) + '\n';
  if (!user.empty()) os += "N " + Escape(user) + '\n';
  EncodeKey(os, root, {});
  uint32_t crc = Crc(os);
  os += "E " + std::to_string(os.size()) + ' ' + Hex32(crc) + '\n';
  return os;
}

bool DecodeHive(std::string_view bytes, Key& root, uint64_t& id) {
  // The end line first: a file cut short or altered fails here.
  if (bytes.empty() || bytes.back() != '\n') return false;
  // Skips the final line end to find the one before the last line. For a lone line end the
  // position wraps to npos; the end line then comes out empty and is refused.
  size_t endStart = bytes.rfind('\n', bytes.size() - 2);
  if (endStart == std::string_view::npos) return false;
  ++endStart;
  std::string_view endLine = bytes.substr(endStart, bytes.size() - 1 - endStart);
  std::vector<std::string_view> f;
  uint64_t length, crc;
  if (!Fields(endLine, ' ', 3, f) || f[0] != "E" || !ParseDecimal(f[1], bytes.size(), length) ||
      length != endStart || !ParseHex(f[2], 8, crc) || Crc(bytes.substr(0, endStart)) != crc)
    return false;
  std::string_view body = bytes.substr(0, endStart);
  size_t eol = body.find('\n');
  std::string_view first = body.substr(0, eol);
  if (first.substr(0, kHiveMagic.size()) != kHiveMagic || !ParseHex(first.substr(kHiveMagic.size()), 16, id))
    return false;
  // The tree is emptied only once checksum and header hold. A bad line further down still leaves
  // it half filled, so a caller must not use root after false.
  root = Key();
  Key* cur = nullptr;
  for (size_t pos = eol + 1; pos < body.size();) {
    size_t next = body.find('\n', pos);
    std::string_view line = body.substr(pos, next - pos);
    pos = next + 1;
    if (line.substr(0, 2) == "N ") continue;
    // A value belongs to the latest "K" line, so one must have come before.
    if (line.substr(0, 2) == "V " && !cur) return false;
    if (!DecodeHiveLine(line, root, cur)) return false;
  }
  return true;
}

// Looks at the second line alone and checks neither magic nor checksum, so the start of a file is
// enough.
bool DecodeHiveUser(std::string_view bytes, std::u16string& user) {
  size_t eol = bytes.find('\n');
  if (eol == std::string_view::npos) return false;
  std::string_view second = bytes.substr(eol + 1);
  second = second.substr(0, second.find('\n'));
  return second.size() > 2 && second.substr(0, 2) == "N " && Unescape(second.substr(2), user) &&
         !user.empty();
}

std::string EncodeJournalHeader(uint64_t id) {
  return std::string(kJournalMagic) + Hex64(id) + '\n';
}

// Every operation writes all six fields, unused ones with their defaults, so the reader can demand
// a fixed count. Deleting value "A" of key "K" gives D, 0, 0, -, K, A and then the checksum.
std::string EncodeRecord(const Change& c) {
  std::string line;
  line += char(c.op);
  line += '\t';
  line += c.isVolatile ? '1' : '0';
  line += '\t' + std::to_string(c.type) + '\t' + HexData(c.data) + '\t' + JoinPath(c.path) + '\t' +
          Escape(c.name);
  uint32_t crc = Crc(line);
  return line + '\t' + Hex32(crc) + '\n';
}

JournalHeader DecodeJournalHeader(std::string_view bytes, uint64_t& id, size_t& length) {
  size_t eol = bytes.find('\n');
  if (eol == std::string_view::npos) return JournalHeader::kAbsent;
  std::string_view first = bytes.substr(0, eol);
  if (first.substr(0, kJournalMagic.size()) != kJournalMagic ||
      !ParseHex(first.substr(kJournalMagic.size()), 16, id))
    return JournalHeader::kDamaged;
  length = eol + 1;
  return JournalHeader::kValid;
}

namespace {

bool DecodeRecord(std::string_view line, Change& c) {
  size_t tab = line.rfind('\t');
  uint64_t crc;
  if (tab == std::string_view::npos || !ParseHex(line.substr(tab + 1), 8, crc) ||
      Crc(line.substr(0, tab)) != crc)
    return false;
  std::vector<std::string_view> f;
  // An extra tab would end up in the sixth field, where Unescape refuses it.
  if (!Fields(line.substr(0, tab), '\t', 6, f)) return false;
  if (f[0].size() != 1 || f[1].size() != 1 || (f[1][0] != '0' && f[1][0] != '1')) return false;
  switch (f[0][0]) {
    case Change::kCreateKey:
    case Change::kSetValue:
    case Change::kDeleteValue:
    case Change::kDeleteKey:
    case Change::kClearKey:
      break;
    default:
      return false;
  }
  uint64_t type;
  c = Change();
  c.op = Change::Op(f[0][0]);
  c.isVolatile = f[1][0] == '1';
  if (!ParseDecimal(f[2], 0xFFFFFFFFu, type) || !ParseHexData(f[3], c.data) || !SplitPath(f[4], c.path) ||
      !Unescape(f[5], c.name))
    return false;
  c.type = DWORD(type);
  return true;
}

}  // namespace

bool DecodeRecords(std::string_view bytes, size_t from, std::vector<Change>& out, size_t* validEnd) {
  size_t pos = from;
  *validEnd = from;
  bool damaged = false;
  while (pos < bytes.size()) {
    size_t eol = bytes.find('\n', pos);
    if (eol == std::string_view::npos) break;  // a tail cut short
    Change c;
    if (DecodeRecord(bytes.substr(pos, eol - pos), c)) {
      if (damaged) return false;  // an intact record after a damaged one
      out.push_back(std::move(c));
      *validEnd = eol + 1;
    } else {
      // Not yet an error: whether this is a cut tail or damage in the middle shows when a later
      // line decodes. Good, bad, end returns true with the first record; good, bad, good returns
      // false with that record still in out.
      damaged = true;
    }
    pos = eol + 1;
  }
  return true;
}

}  // namespace plat_reg
