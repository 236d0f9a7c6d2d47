// 'XYZ ' tags and the media white point with its absolute scaling.
#include <cstring>
#include <new>

#include "icc/icc_tags.h"
#include "reader.h"
#include "tag_io.h"

using icc_internal::TagReader;

// Keeps a list of XYZ triples as floats, converts them from and to fixed-point tag data, and
// scales colour samples between the media white and the white of the connection space. The values
// array belongs to the object and holds 3 * count floats. read(), setValues() and copyTo() fill a
// new array before they delete the old one. The media white methods take the first triple as the
// white, so they return 1 until one has been loaded.
ICC_ttpXYZ::~ICC_ttpXYZ() {
  delete[] values;
}

uint32_t ICC_ttpXYZ::read(const void* memory, int fd, uint32_t tagSize) {
  if (tagSize < 8) return 0;
  uint32_t n = (tagSize - 8) / 12;
  // Accepts whole triples only: 20 bytes give n = 1 and 12 * 1 + 8 = 20, but 24 bytes also give n
  // = 1 and are refused.
  if (tagSize != 12 * n + 8 || n > icc::kMaxEntries) return 0;
  TagReader r(memory, fd, tagSize);
  uint32_t sig;
  if (!r.u32(sig) || sig != icc::kTypeXYZ) return 0;
  type = sig;
  if (!r.u32(reserved)) return 0;
  float* fresh = n ? new (std::nothrow) float[3 * n] : nullptr;
  if (n && !fresh) return 0;
  // Decodes into the new array first, so a truncated tag leaves the earlier values and count in
  // place.
  for (uint32_t i = 0; i < 3 * n; ++i) {
    if (!r.s15(fresh[i])) {
      delete[] fresh;
      return 0;
    }
  }
  delete[] values;
  values = fresh;
  count = n;
  return 12 * n + 8;
}

int ICC_ttpXYZ::setValues(uint32_t n, const float* triples) {
  if (n > icc::kMaxEntries) return 1;
  float* fresh = n ? new (std::nothrow) float[3 * n] : nullptr;
  if (n && !fresh) {
    // Running out of memory empties the object, unlike a count above the limit, which leaves the
    // old values alone.
    delete[] values;
    values = nullptr;
    count = 0;
    return 1;
  }
  if (n) std::memcpy(fresh, triples, sizeof(float) * 3 * n);
  delete[] values;
  values = fresh;
  count = n;
  type = icc::kTypeXYZ;
  return 0;
}

void ICC_ttpXYZ::getValue(uint32_t index, float out[3]) const {
  // An index past the end, including any index on an empty tag, yields the D50 white, about
  // 0.9642, 1, 0.8249, instead of an error.
  if (index >= count) {
    out[0] = 63190.0f / 65536.0f;
    out[1] = 1.0f;
    out[2] = 54061.0f / 65536.0f;
    return;
  }
  std::memcpy(out, values + 3 * index, sizeof(float) * 3);
}

uint8_t* ICC_ttpXYZ::serialize(uint32_t* byteCount) {
  if (byteCount) *byteCount = 0;
  uint32_t n = 12 * count + 8;
  uint8_t* out = new (std::nothrow) uint8_t[n]();
  if (!out) return nullptr;
  writeTypeHeader(out);
  for (uint32_t i = 0; i < 3 * count; ++i) WriteS15Fixed16(values[i], out + 8 + 4 * i);
  if (byteCount) *byteCount = n;
  return out;
}

int ICC_ttpXYZ::writeFile(const char* path) {
  int fd = icc_internal::CreateTagFile(path);
  if (fd < 0) return 1;
  icc_internal::CloseTagFile(fd);
  return 0;
}

int ICC_ttpXYZ::copyTo(ICC_ttpXYZ& other) const {
  if (&other == this) return 0;
  float* fresh = count ? new (std::nothrow) float[3 * count] : nullptr;
  if (count && !fresh) return 1;
  if (count) std::memcpy(fresh, values, sizeof(float) * 3 * count);
  delete[] other.values;
  other.values = fresh;
  other.count = count;
  other.type = type;
  other.size = size;
  return 0;
}

// Media white --------------------------------------------------------------------

ICC_ttpXYZMediaWhite::ICC_ttpXYZMediaWhite() : pcsWhite{icc::kD50X, icc::kD50Y, icc::kD50Z} {}
ICC_ttpXYZMediaWhite::~ICC_ttpXYZMediaWhite() = default;

void ICC_ttpXYZMediaWhite::setPcsWhite(const float w[3]) {
  std::memcpy(pcsWhite, w, sizeof pcsWhite);
}
void ICC_ttpXYZMediaWhite::getPcsWhite(float out[3]) const {
  std::memcpy(out, pcsWhite, sizeof pcsWhite);
}

// Samples are four floats apart and the fourth is left alone. With a media X of 0.9 and a PCS X of
// 0.9642, an X of 0.4821 becomes 0.45.
int ICC_ttpXYZMediaWhite::toAbsolute(float* s, int n) const {
  if (count == 0 || pcsWhite[0] == 0 || pcsWhite[1] == 0 || pcsWhite[2] == 0) return 1;
  const float* m = values;
  for (int i = 0; i < n; ++i, s += 4) {
    s[0] *= m[0] / pcsWhite[0];
    s[1] *= m[1] / pcsWhite[1];
    s[2] *= m[2] / pcsWhite[2];
  }
  return 0;
}

int ICC_ttpXYZMediaWhite::fromAbsolute(float* s, int n) const {
  if (count == 0) return 1;
  const float* m = values;
  // The media white is the divisor here, so its components are the ones that must not be zero;
  // toAbsolute() divides by pcsWhite and tests that instead.
  if (m[0] == 0 || m[1] == 0 || m[2] == 0) return 1;
  for (int i = 0; i < n; ++i, s += 4) {
    s[0] *= pcsWhite[0] / m[0];
    s[1] *= pcsWhite[1] / m[1];
    s[2] *= pcsWhite[2] / m[2];
  }
  return 0;
}

// Besides cutting off larger values, this lifts those within 0.0001 below the white onto it: for a
// white of 0.9642, 0.96415 becomes 0.9642. Negative values pass unchanged.
int ICC_ttpXYZMediaWhite::clipToWhite(float* s, int n) const {
  if (count == 0 || pcsWhite[0] == 0 || pcsWhite[1] == 0 || pcsWhite[2] == 0) return 1;
  for (int i = 0; i < n; ++i, s += 4)
    for (int c = 0; c < 3; ++c)
      if (s[c] > pcsWhite[c] - 0.0001f) s[c] = pcsWhite[c];
  return 0;
}

// Same snapping as clipToWhite(), but with fixed limits, so it needs no tag and cannot fail.
void ClipToD50(float* s, int n) {
  for (int i = 0; i < n; ++i, s += 4) {
    if (s[0] > 0.9641f) s[0] = 0.9642f;
    if (s[1] > 0.9999f) s[1] = 1.0f;
    if (s[2] > 0.8248f) s[2] = 0.8249f;
  }
}
