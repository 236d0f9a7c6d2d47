// 'curv' tags: sampled tone curves.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "icc/icc_tags.h"
#include "reader.h"
#include "tag_io.h"

using icc_internal::TagReader;

ICC_ttpCurve::~ICC_ttpCurve() {
  delete[] values;
}

uint32_t ICC_ttpCurve::read(const void* memory, int fd, uint32_t tagSize) {
  TagReader r(memory, fd, tagSize);
  uint32_t sig, n;
  if (!r.u32(sig) || sig != icc::kTypeCurv) return 0;
  type = sig;
  if (!r.u32(reserved) || !r.u32(n)) return 0;
  if (n > icc::kMaxEntries || n * 2 > r.remaining()) return 0;
  delete[] values;
  values = nullptr;
  count = 0;
  if (n) {
    values = new (std::nothrow) uint16_t[n];
    if (!values) return 0;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (!r.u16(values[i])) {
      delete[] values;
      values = nullptr;
      return 0;
    }
  }
  count = n;
  if (count == 1) gamma = values[0] / 256.0f;
  return 12 + 2 * count;
}

int ICC_ttpCurve::writeFile(const char* path) {
  int fd = icc_internal::CreateTagFile(path);
  if (fd < 0) return 1;
  uint8_t head[12];
  WriteBigEndian32(head, type);
  std::memcpy(head + 4, &reserved, 4);  // the reserved word goes out as held
  WriteBigEndian32(head + 8, count);
  bool ok = icc_internal::WriteTagFile(fd, head, 12);
  for (uint32_t i = 0; ok && i < count; ++i) {
    uint8_t b[2];
    WriteBigEndian16(b, values[i]);
    ok = icc_internal::WriteTagFile(fd, b, 2);
  }
  icc_internal::CloseTagFile(fd);
  return 0;
}

uint8_t* ICC_ttpCurve::serialize(uint32_t* byteCount) {
  uint32_t n = 12 + 2 * count;
  uint8_t* out = new (std::nothrow) uint8_t[n];
  if (!out) {
    if (byteCount) *byteCount = 0;
    return nullptr;
  }
  writeTypeHeader(out);
  WriteBigEndian32(out + 8, count);
  for (uint32_t i = 0; i < count; ++i) WriteBigEndian16(out + 12 + 2 * i, values[i]);
  if (byteCount) *byteCount = n;
  return out;
}

int ICC_ttpCurve::setFromVector(ICC_UINT16Vector& vector) {
  int n = vector.getCount();
  uint16_t* fresh = nullptr;
  if (n > 0) {
    fresh = new (std::nothrow) uint16_t[n];
    if (!fresh) {
      count = 0;
      gamma = 0;
      return 1;
    }
    std::memcpy(fresh, vector.elements(), size_t(n) * 2);
  }
  delete[] values;
  values = fresh;
  count = uint32_t(n > 0 ? n : 0);
  gamma = count == 1 ? values[0] / 256.0f : 0.0f;
  type = icc::kTypeCurv;
  return 0;
}

int ICC_ttpCurve::copyTo(ICC_ttpCurve& other) const {
  if (&other == this) return 0;
  uint16_t* fresh = nullptr;
  if (count) {
    fresh = new (std::nothrow) uint16_t[count];
    if (!fresh) {
      other.count = 0;
      other.gamma = 0;
      other.type = 0;
      return 1;
    }
    std::memcpy(fresh, values, size_t(count) * 2);
  }
  delete[] other.values;
  other.values = fresh;
  other.count = count;
  other.gamma = gamma;
  other.type = type;
  other.size = size;
  return 0;
}

int ICC_ttpCurve::evaluate(float* samples, int n, int /*stride*/) {
  // Forward evaluation always walks one channel of four-float samples.
  if (count == 0) return 0;
  if (count == 1) {
    // A negative value has no real power: it is held at 0.
    for (int s = 0; s < n; ++s) samples[4 * s] = std::pow(std::max(samples[4 * s], 0.0f), gamma);
    return 0;
  }
  const int last = int(count) - 1;
  for (int s = 0; s < n; ++s) {
    float x = samples[4 * s];
    float p = x * float(last);
    int i;
    float f;
    if (!(p < float(last))) {
      i = last - 1;
      f = 1.0f;
    } else if (p < 0) {
      i = 0;
      f = 0;
    } else {
      i = int(p);
      f = p - float(i);
    }
    float a = values[i];
    float b = values[i + 1];
    samples[4 * s] = (a + (b - a) * f) / 65535.0f;
  }
  return 0;
}

namespace {

// Distance of v to an entry, as the nearest-entry search measures it.
inline float Distance(float v, uint16_t entry) {
  return std::fabs(v - float(entry));
}

// The first entry among 1..last-1 nearest to v, by looking at each.
int ScanNearest(const uint16_t* values, int last, float v) {
  int j = 1;
  float best = Distance(v, values[1]);
  for (int t = 2; t <= last - 1; ++t) {
    const float d = Distance(v, values[t]);
    if (d < best) {
      best = d;
      j = t;
    }
  }
  return j;
}

// +1 when entries 1..last-1 never fall, -1 when they never rise, 0 otherwise.
int EntryOrder(const uint16_t* values, int last) {
  bool rises = false, falls = false;
  for (int t = 2; t <= last - 1; ++t) {
    rises = rises || values[t] > values[t - 1];
    falls = falls || values[t] < values[t - 1];
  }
  if (rises && falls) return 0;
  return falls ? -1 : 1;
}

// The same entry as ScanNearest for monotone entries (order +1 or -1).
// Entries before p lie on the far side of v from the direction of travel,
// so their distances never grow towards p; from p on they never shrink
// (rounding keeps both orders). The first nearest entry is p itself, or
// the first entry before p as near as p - 1.
int SearchNearest(const uint16_t* values, int last, float v, int order) {
  const auto before = [&](int t) { return order > 0 ? float(values[t]) < v : float(values[t]) > v; };
  int lo = 1, hi = last;  // p in [lo, hi]; hi = last: every entry lies before v
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (before(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  const int p = lo;
  if (p == 1) return 1;
  const float nearBefore = Distance(v, values[p - 1]);
  if (p <= last - 1 && Distance(v, values[p]) < nearBefore) return p;
  lo = 1;
  hi = p - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (Distance(v, values[mid]) <= nearBefore)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

}  // namespace

int ICC_ttpCurve::evaluateInverse(float* samples, int n, int stride) {
  if (count == 0) return 0;
  if (count == 1) {
    float e = static_cast<float>(1.0 / double(gamma));
    for (int s = 0; s < n; ++s) samples[s * stride] = std::pow(std::max(samples[s * stride], 0.0f), e);
    return 0;
  }
  const int last = int(count) - 1;
  // Checking the order costs one pass over the entries: worth it from two samples on.
  const int order = count > 2 && n > 1 ? EntryOrder(values, last) : 0;
  for (int s = 0; s < n; ++s) {
    float& y = samples[s * stride];
    float v = y * 65535.0f;
    if (!(v > 0)) v = 0;
    if (v > 65535.0f) v = 65535.0f;
    int k = 0;
    if (count > 2) {
      const int j = order != 0 ? SearchNearest(values, last, v, order) : ScanNearest(values, last, v);
      k = Distance(v, values[j - 1]) <= Distance(v, values[j + 1]) ? j - 1 : j;
    }
    float d = float(values[k + 1]) - float(values[k]);
    float x;
    if (std::fabs(d) >= 0.00001f)
      x = (v - float(values[k])) / d + float(k);
    else
      x = (v - float(values[k])) + float(k);
    y = x / float(last);
  }
  return 0;
}

void ICC_ttpCurve::dump(FILE* out) {
  if (!out) return;
  char sig[5];
  SignatureToText(type, sig);
  std::fputs("--------------------\n", out);
  std::fputs("-- TTP_Curve Dump --\n", out);
  std::fputs("--------------------\n", out);
  std::fprintf(out, "signature  = %s:%X\n", sig, type);
  std::fprintf(out, "cntCurve   = %d\n", int(count));
  std::fputs("Curve Data = \n", out);
  for (uint32_t i = 0; i < count; ++i) std::fprintf(out, "[%d]=%d ", int(i), int(values[i]));
  std::fprintf(out, "\ngamma=%f\n", double(gamma));
}
