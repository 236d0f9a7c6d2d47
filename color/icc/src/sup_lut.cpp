// ICC_supLut: holds one LUT tag of either family and picks it by type.
#include <new>

#include "icc/icc_lut.h"
#include "tag_io.h"

// Owns at most one LUT object and routes evaluation and serialisation through active, an alias of
// whichever pointer is set. Loading or creating a LUT discards the previous one first, and active
// is assigned after the new object is ready. Access to single grid nodes and copying are available
// for the lut8_16 kind alone.
ICC_supLut::~ICC_supLut() {
  clear();
}

void ICC_supLut::clear() {
  delete lut8_16;
  delete lutAtoB_BtoA;
  lut8_16 = nullptr;
  lutAtoB_BtoA = nullptr;
  active = nullptr;
}

uint32_t ICC_supLut::read(const void* memory, int fd, uint32_t size) {
  clear();
  // The peek does not consume the signature, so the selected LUT reads its tag from the start.
  uint32_t sig = icc_internal::PeekTagType(memory, fd, size);
  if (sig == icc::kTypeMft1 || sig == icc::kTypeMft2) {
    lut8_16 = new (std::nothrow) ICC_ttpLut8_16();
    uint32_t n = lut8_16 ? lut8_16->read(memory, fd, size) : 0;
    // Zero bytes consumed means the tag was rejected; clearing keeps a half-read LUT from being
    // evaluated.
    if (n == 0) {
      clear();
      return 0;
    }
    active = lut8_16;
    return n;
  }
  if (sig == icc::kTypeMAB || sig == icc::kTypeMBA) {
    lutAtoB_BtoA = new (std::nothrow) ICC_ttpLutAtoB_BtoA();
    uint32_t n = lutAtoB_BtoA ? lutAtoB_BtoA->read(memory, fd, size) : 0;
    if (n == 0) {
      clear();
      return 0;
    }
    active = lutAtoB_BtoA;
    return n;
  }
  return 0;
}

// The status tells whether a LUT was present; 0 says nothing about the evaluation itself.
int ICC_supLut::evaluate(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) {
  if (!active) return 1;
  active->evaluate(inputSpace, samples, count, outputSpace);
  return 0;
}

int ICC_supLut::evaluateSnapWhite(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) {
  if (!active) return 1;
  active->evaluateSnapWhite(inputSpace, samples, count, outputSpace);
  return 0;
}

uint8_t* ICC_supLut::serialize(uint32_t* byteCount) {
  if (!active) {
    if (byteCount) *byteCount = 0;
    return nullptr;
  }
  return active->serialize(byteCount);
}

int ICC_supLut::createLut8_16(int precision, int inputs, int outputs, int gridPoints) {
  clear();
  lut8_16 = new (std::nothrow) ICC_ttpLut8_16();
  // create signals failure with a nonzero value, handled like a failed allocation.
  if (!lut8_16 || lut8_16->create(precision, inputs, outputs, gridPoints)) {
    clear();
    return 1;
  }
  active = lut8_16;
  return 0;
}

int ICC_supLut::setClutNode(const int* coordinates, const int* values) {
  // Tests lut8_16 instead of active, because a LUT of the other family can be active without
  // offering nodes here.
  return lut8_16 ? lut8_16->setClutNode(coordinates, values) : 1;
}

int ICC_supLut::getClutNode(const int* coordinates, int* values) const {
  return lut8_16 ? lut8_16->getClutNode(coordinates, values) : 1;
}

int ICC_supLut::copyTo(ICC_supLut& other) const {
  if (&other == this) return 0;
  other.clear();
  // Copying an empty holder succeeds and empties the target.
  if (!active) return 0;
  // A version-4 chain is never copied: the copy stays empty.
  if (!lut8_16) return 1;
  other.lut8_16 = new (std::nothrow) ICC_ttpLut8_16();
  if (!other.lut8_16 || lut8_16->copyTo(*other.lut8_16)) {
    other.clear();
    return 1;
  }
  other.active = other.lut8_16;
  return 0;
}
