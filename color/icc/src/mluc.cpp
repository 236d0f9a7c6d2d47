// 'mluc' tags: multi-localised Unicode descriptions (read only).
#include <cstring>
#include <new>

#include "icc/icc_tags.h"
#include "reader.h"

using icc_internal::TagReader;

namespace {
// Reads localised names into two parallel arrays, one record and one byte buffer per entry, and
// copies or prints them. The object owns both arrays. freeAll() empties them together, while
// read() and copyTo() build new ones in locals and attach them with recordCount only once they are
// complete. Texts are kept as the bytes found in the tag, without a terminator, so the record's
// length is needed to use them.
constexpr uint32_t kMaxRecords = 100;
}

ICC_ttpMultiLocalUnicode::~ICC_ttpMultiLocalUnicode() {
  freeAll();
}

// The buffers go before the array that points to them. Pointers and count are reset, so a second
// call, such as the destructor's, finds nothing to free.
void ICC_ttpMultiLocalUnicode::freeAll() {
  if (names)
    for (uint32_t i = 0; i < recordCount; ++i) delete[] names[i];
  delete[] names;
  delete[] records;
  names = nullptr;
  records = nullptr;
  recordCount = 0;
}

uint32_t ICC_ttpMultiLocalUnicode::read(const void* memory, int fd, uint32_t tagSize) {
  freeAll();
  TagReader r(memory, fd, tagSize);
  uint32_t sig, n, recSize;
  if (!r.u32(sig) || sig != icc::kTypeMluc) return 0;
  type = sig;
  if (!r.u32(reserved) || !r.u32(n) || !r.u32(recSize)) return 0;
  recordSize = recSize;
  // A tag without records is accepted: its four header words make 16 bytes, and no arrays are
  // attached.
  if (n == 0) return 16;
  if (recSize != 12 || n > kMaxRecords) return 0;
  Record* recs = new (std::nothrow) Record[n];
  uint8_t** bufs = new (std::nothrow) uint8_t*[n]();
  if (!recs || !bufs) {
    delete[] recs;
    delete[] bufs;
    return 0;
  }
  // made is the number of buffers allocated so far. The result is 0, so callers can return it
  // directly as read()'s failure value.
  auto fail = [&](uint32_t made) {
    for (uint32_t i = 0; i < made; ++i) delete[] bufs[i];
    delete[] bufs;
    delete[] recs;
    return 0u;
  };
  for (uint32_t i = 0; i < n; ++i) {
    if (!r.u16(recs[i].language) || !r.u16(recs[i].country) || !r.u32(recs[i].length) ||
        !r.u32(recs[i].offset))
      return fail(0);
  }
  // 16 header bytes and 12 per record: two records with 10 bytes of text each come to 16 + 24 + 20
  // = 60.
  uint32_t total = 16 + 12 * n;
  for (uint32_t i = 0; i < n; ++i) {
    const Record& rec = recs[i];
    if (rec.length > icc::kMaxEntries) return fail(i);
    // Added in 64 bits, because in 32 bits an offset of 0xFFFFFFFF and a length of 2 would wrap to
    // 1 and pass the test.
    if (uint64_t(rec.offset) + rec.length > tagSize) return fail(i);
    bufs[i] = new (std::nothrow) uint8_t[rec.length ? rec.length : 1];
    if (!bufs[i]) return fail(i);
  }
  for (uint32_t i = 0; i < n; ++i) {
    // Every buffer exists by now, so a failure here has to free all n, not just the first i.
    if (!r.seek(recs[i].offset) || !r.read(bufs[i], recs[i].length)) return fail(n);
    total += recs[i].length;
  }
  records = recs;
  names = bufs;
  recordCount = n;
  size = total;
  return total;
}

int ICC_ttpMultiLocalUnicode::writeFile(const char*) {
  return 0;
}

uint8_t* ICC_ttpMultiLocalUnicode::serialize(uint32_t* byteCount) {
  if (byteCount) *byteCount = 0;
  return nullptr;
}

// Deep copy that returns 1 when memory runs out. The target is emptied first, so after a failure
// it has the header fields but no entries.
int ICC_ttpMultiLocalUnicode::copyTo(ICC_ttpMultiLocalUnicode& other) const {
  // Without this test, freeAll() below would destroy the source of the copy.
  if (&other == this) return 0;
  other.freeAll();
  other.type = type;
  other.reserved = reserved;
  other.size = size;
  other.recordSize = recordSize;
  if (recordCount == 0) return 0;
  Record* recs = new (std::nothrow) Record[recordCount];
  uint8_t** bufs = new (std::nothrow) uint8_t*[recordCount]();
  if (!recs || !bufs) {
    delete[] recs;
    delete[] bufs;
    return 1;
  }
  std::memcpy(recs, records, sizeof(Record) * recordCount);
  for (uint32_t i = 0; i < recordCount; ++i) {
    bufs[i] = new (std::nothrow) uint8_t[recs[i].length ? recs[i].length : 1];
    if (!bufs[i]) {
      for (uint32_t k = 0; k < i; ++k) delete[] bufs[k];
      delete[] bufs;
      delete[] recs;
      return 1;
    }
    if (recs[i].length) std::memcpy(bufs[i], names[i], recs[i].length);
  }
  other.records = recs;
  other.names = bufs;
  other.recordCount = recordCount;
  return 0;
}

void ICC_ttpMultiLocalUnicode::print(FILE* out) const {
  if (!out) return;
  for (uint32_t i = 0; i < recordCount; ++i) {
    std::fprintf(out, "[%d]:\nlanguageCode=%d\n", int(i), int(records[i].language));
    std::fprintf(out, "countryCode=%d\n", int(records[i].country));
    std::fprintf(out, "nameLength=%d\n", int(records[i].length));
    std::fprintf(out, "nameOffset=%d\n", int(records[i].offset));
  }
  for (uint32_t i = 0; i < recordCount; ++i) {
    std::fprintf(out, "data[%d]:\n", int(i));
    // Written byte by byte, since the buffer has no terminator and UTF-16 text can contain zero
    // bytes.
    for (uint32_t k = 0; k < records[i].length; ++k) std::fprintf(out, "%c", names[i][k]);
    std::fputs("\n", out);
  }
}
