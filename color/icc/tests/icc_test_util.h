// Test helpers: a big-endian byte writer for hand-made tags and profiles,
// real profile files, and small conversions for comparing with Little CMS.
#pragma once

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "icc/icc.h"

namespace icc_test {

// Grows a byte buffer through appenders that return the object, so a tag can be written as one
// chain. Wider numbers are split by shifts with the high byte first, which gives the same bytes on
// any host. Nothing checks the content, so tests can build broken tags on purpose.
class Bytes {
 public:
  Bytes& u8(uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
  Bytes& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
  Bytes& sig(const char* s) { return u8(s[0]).u8(s[1]).u8(s[2]).u8(s[3]); }
  // Signed 15.16 fixed point, rounded to nearest: 1.0 becomes 0x00010000 and -1.0 becomes
  // 0xFFFF0000.
  Bytes& s15(double v) { return u32(uint32_t(int32_t(std::lround(v * 65536.0)))); }
  Bytes& zeros(size_t n) {
    b_.insert(b_.end(), n, 0);
    return *this;
  }
  // The source must not lie in this buffer itself, since the insert may move the storage while
  // copying.
  Bytes& raw(const void* p, size_t n) {
    const uint8_t* c = static_cast<const uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
    return *this;
  }
  Bytes& text(const char* s) { return raw(s, std::strlen(s)); }
  Bytes& append(const Bytes& o) { return raw(o.data(), o.size()); }
  Bytes& pad4() {
    while (b_.size() % 4) b_.push_back(0);
    return *this;
  }
  // Overwrites four bytes that must already exist; it is used to fill in offsets and sizes known
  // only later.
  void put32(size_t at, uint32_t v) {
    b_[at] = uint8_t(v >> 24);
    b_[at + 1] = uint8_t(v >> 16);
    b_[at + 2] = uint8_t(v >> 8);
    b_[at + 3] = uint8_t(v);
  }
  const uint8_t* data() const { return b_.data(); }
  uint8_t* data() { return b_.data(); }
  uint32_t size() const { return uint32_t(b_.size()); }
  std::vector<uint8_t>& vec() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// A 'curv' tag.
inline Bytes Curv(const std::vector<uint16_t>& entries) {
  Bytes b;
  b.sig("curv").u32(0).u32(uint32_t(entries.size()));
  for (uint16_t e : entries) b.u16(e);
  return b;
}

// A 'para' tag.
inline Bytes Para(uint16_t type, const std::vector<double>& params) {
  Bytes b;
  b.sig("para").u32(0).u16(type).u16(0);
  for (double p : params) b.s15(p);
  return b;
}

// A 'desc' tag.
inline Bytes Desc(const char* ascii) {
  Bytes b;
  uint32_t a = uint32_t(std::strlen(ascii)) + 1;
  // The ASCII count includes the closing zero. The zeros after the text stand for empty Unicode
  // and script parts, whose 67-byte field is always present.
  b.sig("desc").u32(0).u32(a).raw(ascii, a).u32(0).u32(0).u16(0).u8(0).zeros(67);
  return b;
}

inline Bytes XYZTag(std::initializer_list<double> v) {
  Bytes b;
  b.sig("XYZ ").u32(0);
  for (double x : v) b.s15(x);
  return b;
}

inline Bytes TextTag(const char* t) {
  Bytes b;
  b.sig("text").u32(0).raw(t, std::strlen(t) + 1);
  return b;
}

struct TagSpec {
  const char* sig;
  Bytes bytes;
  int sameAs = -1;  // index of an earlier tag whose data this one shares
};

// A whole profile: header fields, then the tags laid out on 4-byte boundaries.
inline Bytes Profile(const char* deviceClass, const char* space, const char* pcs, std::vector<TagSpec> tags,
                     uint32_t intent = 0) {
  Bytes b;
  b.u32(0).u32(0).u8(2).u8(0x10).u16(0).sig(deviceClass).sig(space).sig(pcs).zeros(12).sig("acsp");
  b.zeros(24).u32(intent).s15(0.9642).s15(1.0).s15(0.8249).zeros(48);
  b.u32(uint32_t(tags.size()));
  // The header above takes 128 bytes and the tag count 4, so the directory starts at 132, with 12
  // bytes a tag reserved until the offsets are known.
  size_t dir = b.size();
  b.zeros(12 * tags.size());
  std::vector<uint32_t> offsets(tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    b.pad4();
    // The tag named by sameAs must come earlier, or its offset is still 0, and must hold bytes of
    // its own, because the size below is taken from them.
    if (tags[i].sameAs >= 0) {
      offsets[i] = offsets[tags[i].sameAs];
    } else {
      offsets[i] = b.size();
      b.append(tags[i].bytes);
    }
  }
  b.pad4();
  for (size_t i = 0; i < tags.size(); ++i) {
    const TagSpec& t = tags[i];
    uint32_t size = t.sameAs >= 0 ? tags[t.sameAs].bytes.size() : t.bytes.size();
    b.put32(dir + 12 * i, icc::Sig(t.sig[0], t.sig[1], t.sig[2], t.sig[3]));
    b.put32(dir + 12 * i + 4, offsets[i]);
    b.put32(dir + 12 * i + 8, size);
  }
  b.put32(0, b.size());
  return b;
}

inline std::string ProfilePath(const std::string& name) {
  return "/usr/share/color/icc/" + name;
}

// An empty file still counts as read; false means that it could not be opened.
inline bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Declares the vector in the caller's scope, so it is not wrapped in a block and must stand as a
// statement of its own. The skip returns from the function, which therefore has to be void.
#define ICC_READ_OR_SKIP(path, bytes) \
  std::vector<uint8_t> bytes;         \
  if (!icc_test::ReadFile(path, bytes)) GTEST_SKIP() << "missing " << (path);

// The data of one tag of a real profile, found through its directory.
inline bool FindTag(const std::vector<uint8_t>& p, const char* sig, std::vector<uint8_t>& out) {
  if (p.size() < 132) return false;
  uint32_t n = ReadBigEndian32(p.data() + 128);
  uint32_t want = icc::Sig(sig[0], sig[1], sig[2], sig[3]);
  // The second condition stops at the end of the data, whatever count the profile claims.
  for (uint32_t i = 0; i < n && 132 + 12 * (i + 1) <= p.size(); ++i) {
    const uint8_t* e = p.data() + 132 + 12 * i;
    if (ReadBigEndian32(e) != want) continue;
    uint32_t off = ReadBigEndian32(e + 4), size = ReadBigEndian32(e + 8);
    // Added in 64 bits: in 32 bits an offset of 0xFFFFFFF0 and a size of 0x20 would wrap to 0x10
    // and pass.
    if (uint64_t(off) + size > p.size()) return false;
    out.assign(p.begin() + off, p.begin() + off + size);
    return true;
  }
  return false;
}

inline double DeltaE(const float* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Owns the handle and closes it once, which is why copying is ruled out. Opening from memory may
// leave h null, so tests check it before use.
struct LcmsProfile {
  explicit LcmsProfile(cmsHPROFILE h) : h(h) {}
  LcmsProfile(const void* p, size_t n) : h(cmsOpenProfileFromMem(p, cmsUInt32Number(n))) {}
  ~LcmsProfile() {
    if (h) cmsCloseProfile(h);
  }
  LcmsProfile(const LcmsProfile&) = delete;
  LcmsProfile& operator=(const LcmsProfile&) = delete;
  cmsHPROFILE h;
};

struct LcmsTransform {
  LcmsTransform(cmsHTRANSFORM t) : t(t) {}
  ~LcmsTransform() {
    if (t) cmsDeleteTransform(t);
  }
  LcmsTransform(const LcmsTransform&) = delete;
  LcmsTransform& operator=(const LcmsTransform&) = delete;
  cmsHTRANSFORM t;
};

}  // namespace icc_test
