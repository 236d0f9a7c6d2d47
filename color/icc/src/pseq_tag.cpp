// 'pseq' tags: profile sequence descriptions.
#include <new>

#include "icc/icc_tags.h"
#include "reader.h"

using icc_internal::TagReader;

namespace {
// Upper bound on the entries of one sequence. It limits the allocation that a count read from a
// tag can cause, and both setCount and read enforce it.
constexpr uint32_t kMaxDescriptions = 50;
}

ICC_subProfDesc::~ICC_subProfDesc() = default;

ICC_ttpProfSeqDesc::~ICC_ttpProfSeqDesc() {
  delete[] descriptions;
}

// Allocates before deleting, so a failure keeps the old entries. A count of 0 is valid and leaves
// a null array with the type set.
int ICC_ttpProfSeqDesc::setCount(uint32_t n) {
  if (n > kMaxDescriptions) return 1;
  ICC_subProfDesc* fresh = n ? new (std::nothrow) ICC_subProfDesc[n] : nullptr;
  if (n && !fresh) return 1;
  delete[] descriptions;
  descriptions = fresh;
  count = n;
  type = icc::kTypePseq;
  return 0;
}

uint32_t ICC_ttpProfSeqDesc::read(const void* memory, int fd, uint32_t tagSize) {
  TagReader r(memory, fd, tagSize);
  uint32_t sig, n;
  if (!r.u32(sig) || sig != icc::kTypePseq) return 0;
  type = sig;
  if (!r.u32(reserved) || !r.u32(n)) return 0;
  if (n > kMaxDescriptions) return 0;
  if (setCount(n)) return 0;
  // Type, reserved field and count take 4 bytes each.
  uint32_t total = 12;
  for (uint32_t i = 0; i < n; ++i) {
    ICC_subProfDesc& d = descriptions[i];
    uint32_t start = r.pos();
    if (!r.u32(d.manufacturer) || !r.u32(d.model) || !r.u16(d.attributes[0]) || !r.u16(d.attributes[1]) ||
        !r.u16(d.attributes[2]) || !r.u16(d.attributes[3]) || !r.u32(d.technology)) {
      // Out of bytes: the remaining descriptions stay empty.
      r.seek(start);
      continue;
    }
    uint32_t a = d.mfgDesc.read(r.memoryHere(), r.fd(), r.remaining());
    // The fixed fields take 4 + 4 + 8 + 4 = 20 bytes, and each text starts where the previous one
    // ended. With a = 90 and b = 90 the next entry begins at start + 200, and a single such entry
    // gives a total of 212.
    if (!r.seek(start + 20 + a)) continue;
    uint32_t b = d.modelDesc.read(r.memoryHere(), r.fd(), r.remaining());
    if (!r.seek(start + 20 + a + b)) continue;
    total += 20 + a + b;
  }
  size = total;
  return total;
}

int ICC_ttpProfSeqDesc::writeFile(const char*) {
  return 0;
}

// Works in two passes, first adding up sizes and then writing. Both must count the same parts, or
// the writes would not match the buffer. The caller owns the returned array and frees it with
// delete[].
uint8_t* ICC_ttpProfSeqDesc::serialize(uint32_t* byteCount) {
  if (byteCount) *byteCount = 0;
  if (type == 0) return nullptr;
  // An 'mluc' description has no bytes to give, so neither has the sequence.
  uint32_t n = 12;
  for (uint32_t i = 0; i < count; ++i) {
    const ICC_subProfDesc& d = descriptions[i];
    if (d.mfgDesc.getMultiLocal() || d.modelDesc.getMultiLocal()) return nullptr;
    n += 20 + d.mfgDesc.getSerializedSize() + d.modelDesc.getSerializedSize();
  }
  uint8_t* out = new (std::nothrow) uint8_t[n]();
  if (!out) return nullptr;
  writeTypeHeader(out);
  WriteBigEndian32(out + 8, count);
  uint8_t* p = out + 12;
  for (uint32_t i = 0; i < count; ++i) {
    const ICC_subProfDesc& d = descriptions[i];
    WriteBigEndian32(p, d.manufacturer);
    WriteBigEndian32(p + 4, d.model);
    for (int k = 0; k < 4; ++k) WriteBigEndian16(p + 8 + 2 * k, d.attributes[k]);
    WriteBigEndian32(p + 16, d.technology);
    p += 20;
    p += d.mfgDesc.serializeInto(p);
    p += d.modelDesc.serializeInto(p);
  }
  size = n;
  if (byteCount) *byteCount = n;
  return out;
}

// setCount gives the target fresh entries, so descriptions that are untyped in the source stay
// empty there. Copying onto itself returns early, as setCount would otherwise delete the source
// entries.
int ICC_ttpProfSeqDesc::copyTo(ICC_ttpProfSeqDesc& other) const {
  if (&other == this) return 0;
  if (other.setCount(count)) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    const ICC_subProfDesc& s = descriptions[i];
    ICC_subProfDesc& d = other.descriptions[i];
    d.manufacturer = s.manufacturer;
    d.model = s.model;
    for (int k = 0; k < 4; ++k) d.attributes[k] = s.attributes[k];
    d.technology = s.technology;
    if (s.mfgDesc.getType()) s.mfgDesc.copyTo(d.mfgDesc);
    if (s.modelDesc.getType()) s.modelDesc.copyTo(d.modelDesc);
  }
  other.type = type;
  other.reserved = reserved;
  other.size = size;
  return 0;
}
