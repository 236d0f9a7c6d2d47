// Tag lists: the serialised tags of a profile, and their layout as a profile.
#include <cstring>
#include <new>

#include "icc/icc_profile.h"
#include "prf_internal.h"

// Gathers serialised tags and lays them out as one profile block. PendingTags collects bytes or
// references to earlier tags, finish copies them into a TagList, and LayoutProfile turns that list
// into header, tag table and data. A tag that shares data stores the index of the entry owning the
// bytes, and both table records then point at the same offset.
TagList::~TagList() {
  clear();
}

void TagList::clear() {
  if (blobs)
    for (uint32_t i = 0; i < count; ++i) delete[] blobs[i];
  delete[] blobs;
  delete[] entries;
  delete[] sharedFrom;
  blobs = nullptr;
  entries = nullptr;
  sharedFrom = nullptr;
  count = 0;
}

int TagList::create(uint32_t n) {
  clear();
  if (n == 0) return 0;
  entries = new (std::nothrow) ICC_TagEntry[n]();
  blobs = new (std::nothrow) uint8_t*[n]();
  sharedFrom = new (std::nothrow) int32_t[n];
  if (!entries || !blobs || !sharedFrom) {
    delete[] entries;
    delete[] blobs;
    delete[] sharedFrom;
    entries = nullptr;
    blobs = nullptr;
    sharedFrom = nullptr;
    return 1;
  }
  // A value of -1 marks an entry that does not borrow data.
  for (uint32_t i = 0; i < n; ++i) sharedFrom[i] = -1;
  count = n;
  return 0;
}

int TagList::setSignature(uint32_t index, uint32_t signature) {
  if (!entries || index >= count) return 1;
  entries[index].signature = signature;
  return 0;
}

// Works in two modes. Non-null bytes are copied; with null bytes, size is the index of an earlier
// entry to share, so setData(2, nullptr, 0) makes entry 2 reuse entry 0.
int TagList::setData(uint32_t index, const uint8_t* bytes, uint32_t size) {
  if (!entries || index >= count) return 1;
  delete[] blobs[index];
  blobs[index] = nullptr;
  entries[index].size = 0;
  sharedFrom[index] = -1;
  if (bytes) {
    // Empty data still gets a one-byte block, because a null blob means no data was set.
    uint8_t* copy = new (std::nothrow) uint8_t[size ? size : 1];
    if (!copy) return 1;
    if (size) std::memcpy(copy, bytes, size);
    blobs[index] = copy;
    entries[index].size = size;
    return 0;
  }
  uint32_t j = size;
  // The source must come earlier and own its bytes. This rules out chains and lets the layout
  // resolve offsets in one forward pass.
  if (j >= index || !blobs[j]) return 1;
  sharedFrom[index] = int32_t(j);
  entries[index].size = entries[j].size;
  return 0;
}

uint8_t* LayoutProfile(const void* header, const TagList& tags, uint32_t* size) {
  if (size) *size = 0;
  if (!header || !tags.entries || tags.count == 0) return nullptr;
  // Header, tag count and 12 bytes per tag precede the data; two tags put the first at offset 156.
  uint64_t total = 128 + 4 + 12ull * tags.count;
  uint32_t* offsets = new (std::nothrow) uint32_t[tags.count];
  if (!offsets) return nullptr;
  for (uint32_t i = 0; i < tags.count; ++i) {
    if (tags.sharedFrom[i] >= 0) {
      offsets[i] = offsets[tags.sharedFrom[i]];
      continue;
    }
    if (!tags.blobs[i]) {
      delete[] offsets;
      return nullptr;
    }
    offsets[i] = uint32_t(total);
    // Rounds up to four bytes: a 10-byte tag at 156 moves total to 168, while its table entry
    // still says 10.
    total += (uint64_t(tags.entries[i].size) + 3) & ~3ull;
    if (total > 0x7fffffff) {
      delete[] offsets;
      return nullptr;
    }
  }
  // Zero-filling provides the padding bytes. The caller releases the block with delete[].
  uint8_t* out = new (std::nothrow) uint8_t[total]();
  if (!out) {
    delete[] offsets;
    return nullptr;
  }
  ICC_Header h;
  std::memcpy(&h, header, sizeof h);
  h.size = uint32_t(total);
  SwapHeader(&h);
  std::memcpy(out, &h, sizeof h);
  WriteBigEndian32(out + 128, tags.count);
  for (uint32_t i = 0; i < tags.count; ++i) {
    uint8_t* e = out + 132 + 12 * i;
    WriteBigEndian32(e, tags.entries[i].signature);
    WriteBigEndian32(e + 4, offsets[i]);
    WriteBigEndian32(e + 8, tags.entries[i].size);
    if (tags.sharedFrom[i] < 0 && tags.entries[i].size)
      std::memcpy(out + offsets[i], tags.blobs[i], tags.entries[i].size);
  }
  delete[] offsets;
  if (size) *size = uint32_t(total);
  return out;
}

// Collecting ------------------------------------------------------------------------

PendingTags::~PendingTags() {
  for (int i = 0; i < count; ++i) delete[] bytes[i];
}

bool PendingTags::share(uint32_t sig, int earlier) {
  if (count >= icc::kMaxTagListEntries || earlier < 0 || earlier >= count) return false;
  sigs[count] = sig;
  bytes[count] = nullptr;
  sizes[count] = 0;
  shared[count] = earlier;
  ++count;
  return true;
}

// The list gets its own copies, so the pending bytes stay here until the destructor frees them. A
// failure empties the list.
int PendingTags::finish(TagList& list) {
  if (list.create(uint32_t(count))) return 1;
  for (int i = 0; i < count; ++i) {
    int failed = list.setSignature(uint32_t(i), sigs[i]);
    if (!failed)
      failed = shared[i] < 0 ? list.setData(uint32_t(i), bytes[i], sizes[i])
                             : list.setData(uint32_t(i), nullptr, uint32_t(shared[i]));
    if (failed) {
      list.clear();
      return 1;
    }
  }
  return 0;
}

bool ICC_prfBase::collectLuts(PendingTags& pending, bool atob) {
  ICC_supLut* t[3] = {atob ? a2b0 : b2a0, atob ? a2b1 : b2a1, atob ? a2b2 : b2a2};
  const uint32_t sigs[3] = {atob ? icc::Sig('A', '2', 'B', '0') : icc::Sig('B', '2', 'A', '0'),
                            atob ? icc::Sig('A', '2', 'B', '1') : icc::Sig('B', '2', 'A', '1'),
                            atob ? icc::Sig('A', '2', 'B', '2') : icc::Sig('B', '2', 'A', '2')};
  // Without the first table nothing is collected, even if the others exist, and that counts as
  // success.
  if (!t[0]) return true;
  int at[3] = {-1, -1, -1};
  at[0] = pending.count;
  if (!pending.add(sigs[0], *t[0])) return false;
  for (int k = 1; k < 3; ++k) {
    if (!t[k]) continue;
    int same = -1;
    // Tables held by the same object are written once. If pending starts at 5 and the first and
    // third pointers match, the third shares entry 5. Searching from the front finds the entry
    // that owns the bytes, as share needs.
    for (int j = 0; j < k; ++j)
      if (t[j] == t[k] && at[j] >= 0) {
        same = at[j];
        break;
      }
    at[k] = pending.count;
    if (same >= 0 ? !pending.share(sigs[k], same) : !pending.add(sigs[k], *t[k])) return false;
  }
  return true;
}
