// ICC_supCurve: holds a tone curve of either type.
#include <new>

#include "icc/icc_tags.h"
#include "tag_io.h"

// Owns at most one curve object, table-based or parametric, and forwards evaluation and
// serialisation to it through active. That pointer is an alias of curv or para, so it is never
// deleted itself and has to change together with them. With no curve loaded, evaluation returns 1
// and the type is 0.
ICC_supCurve::~ICC_supCurve() {
  clear();
}

void ICC_supCurve::clear() {
  delete curv;
  delete para;
  curv = nullptr;
  para = nullptr;
  active = nullptr;
}

uint32_t ICC_supCurve::read(const void* memory, int fd, uint32_t size) {
  // Peeking leaves the source at the signature, which the chosen curve's own read needs. An
  // unrecognised signature returns 0 and keeps the current curve.
  uint32_t sig = icc_internal::PeekTagType(memory, fd, size);
  if (sig == icc::kTypeCurv) {
    clear();  // one curve at a time, so a copy never picks a stale one
    curv = new (std::nothrow) ICC_ttpCurve();
    uint32_t n = curv ? curv->read(memory, fd, size) : 0;
    if (n == 0) {
      delete curv;
      curv = nullptr;
    }
    // After a failed read curv is already null, so active becomes null too.
    active = curv;
    return n;
  }
  if (sig == icc::kTypePara) {
    clear();
    para = new (std::nothrow) ICC_ttpParaCurve();
    uint32_t n = para ? para->read(memory, fd, size) : 0;
    if (n == 0) {
      delete para;
      para = nullptr;
    }
    active = para;
    return n;
  }
  return 0;
}

int ICC_supCurve::setFromTable(ICC_UINT16Vector& table) {
  clear();
  curv = new (std::nothrow) ICC_ttpCurve();
  if (!curv) return 1;
  // A nonzero result means failure, and the half-built curve is dropped.
  if (curv->setFromVector(table)) {
    clear();
    return 1;
  }
  active = curv;
  return 0;
}

int ICC_supCurve::copyTo(ICC_supCurve& other) const {
  if (&other == this) return 0;
  // The target is emptied first, so a failed copy leaves it empty instead of holding its old
  // curve. Copying an empty holder succeeds.
  other.clear();
  if (curv) {
    other.curv = new (std::nothrow) ICC_ttpCurve();
    if (!other.curv || curv->copyTo(*other.curv)) {
      other.clear();
      return 1;
    }
    other.active = other.curv;
  } else if (para) {
    other.para = new (std::nothrow) ICC_ttpParaCurve();
    if (!other.para || para->copyTo(*other.para)) {
      other.clear();
      return 1;
    }
    other.active = other.para;
  }
  return 0;
}

int ICC_supCurve::evaluate(float* samples, int count, int stride) {
  return active ? active->evaluate(samples, count, stride) : 1;
}

int ICC_supCurve::evaluateInverse(float* samples, int count, int stride) {
  return active ? active->evaluateInverse(samples, count, stride) : 1;
}

uint32_t ICC_supCurve::getType() const {
  return active ? active->getType() : 0;
}

uint8_t* ICC_supCurve::serialize(uint32_t* byteCount) {
  if (!active) {
    if (byteCount) *byteCount = 0;
    return nullptr;
  }
  return active->serialize(byteCount);
}
