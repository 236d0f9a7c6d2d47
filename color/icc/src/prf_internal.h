// Helpers of the profile classes.
#pragma once

#include "icc/icc_profile.h"

namespace icc_internal {

// Reads directory entry index into obj; bytes taken, 0 when missing or failed.
template <typename T>
uint32_t ReadTagAt(T& obj, const ICC_IdentifyTag& d, int index, const uint8_t* afterHeader, int fd) {
  if (index < 0 || index >= d.getCount()) return 0;
  int f = -1;
  const uint8_t* mem = nullptr;
  if (IsValidDescriptor(fd)) {
    f = d.seekTag(index, fd);
    if (f == -1) return 0;
  } else {
    mem = d.getTagData(index, afterHeader);
    if (!mem) return 0;
  }
  return obj.read(mem, f, d.getTagSize(index));
}

template <typename T>
uint32_t ReadRequiredTag(T& obj, const ICC_IdentifyTag& d, int slot, const uint8_t* afterHeader, int fd) {
  return ReadTagAt(obj, d, d.getRequiredIndex(slot), afterHeader, fd);
}

}  // namespace icc_internal

template <typename Step>
void ICC_prfBase::inXYZ(uint32_t pcs, float* s, int n, Step step) {
  if (pcs == icc::kSigXYZ) {
    step(s, n);
    return;
  }
  float w[3];
  pcsWhite(w);
  LabToXYZ(s, n, w);
  step(s, n);
  XYZToLab(s, n, w);
}

// Tags collected for a tag list: each entry owns its bytes or shares an
// earlier entry's.
struct PendingTags {
  ~PendingTags();
  // Serialises obj under sig; false when it yields no bytes or the list is full.
  template <typename T>
  bool add(uint32_t sig, T& obj) {
    if (count >= icc::kMaxTagListEntries) return false;
    uint32_t n = 0;
    uint8_t* b = obj.serialize(&n);
    if (!b) return false;
    if (n == 0) {
      delete[] b;
      return false;
    }
    sigs[count] = sig;
    bytes[count] = b;
    sizes[count] = n;
    shared[count] = -1;
    ++count;
    return true;
  }
  bool share(uint32_t sig, int earlier);
  // Moves everything into the list; 0 ok, 1 failure.
  int finish(TagList& list);

  int count = 0;
  uint32_t sigs[icc::kMaxTagListEntries] = {};
  uint8_t* bytes[icc::kMaxTagListEntries] = {};
  uint32_t sizes[icc::kMaxTagListEntries] = {};
  int shared[icc::kMaxTagListEntries] = {};
};
