// ICC_supDescription: holds a 'desc' or an 'mluc' description.
#include <new>

#include "icc/icc_tags.h"
#include "tag_io.h"

// Owns at most one description, in textDesc or multiLocal, and which pointer is set decides where
// calls go. Reading peeks at the signature to choose the type, while setTexts builds a textDesc.
// Printing, copying and type queries cover both kinds, but the serialising methods produce output
// for textDesc alone.
ICC_supDescription::~ICC_supDescription() {
  clear();
}

void ICC_supDescription::clear() {
  delete textDesc;
  delete multiLocal;
  textDesc = nullptr;
  multiLocal = nullptr;
}

uint32_t ICC_supDescription::read(const void* memory, int fd, uint32_t size) {
  // Clearing comes before the signature is known, so an unsupported type also leaves the holder
  // empty.
  clear();
  uint32_t sig = icc_internal::PeekTagType(memory, fd, size);
  if (sig == icc::kTypeDesc) {
    textDesc = new (std::nothrow) ICC_ttpTextDesc();
    uint32_t n = textDesc ? textDesc->read(memory, fd, size) : 0;
    // A return of 0 from the inner read means failure; the partly filled object is discarded so
    // the type reads as 0.
    if (n == 0) clear();
    return n;
  }
  if (sig == icc::kTypeMluc) {
    multiLocal = new (std::nothrow) ICC_ttpMultiLocalUnicode();
    uint32_t n = multiLocal ? multiLocal->read(memory, fd, size) : 0;
    if (n == 0) clear();
    return n;
  }
  return 0;
}

int ICC_supDescription::setTexts(const char* ascii, const char* unicode, const char* script,
                                 uint32_t language, uint16_t code) {
  clear();
  textDesc = new (std::nothrow) ICC_ttpTextDesc();
  if (!textDesc) return 1;
  textDesc->setTexts(ascii, unicode, script, language, code);
  return 0;
}

int ICC_supDescription::copyTo(ICC_supDescription& other) const {
  if (&other == this) return 0;
  other.clear();
  if (textDesc) {
    other.textDesc = new (std::nothrow) ICC_ttpTextDesc();
    if (!other.textDesc) return 1;
    textDesc->copyTo(*other.textDesc);
    return 0;
  }
  if (multiLocal) {
    other.multiLocal = new (std::nothrow) ICC_ttpMultiLocalUnicode();
    if (!other.multiLocal) return 1;
    multiLocal->copyTo(*other.multiLocal);
    return 0;
  }
  // An empty source counts as failure, and other has already been emptied by then.
  return 1;
}

uint32_t ICC_supDescription::getType() const {
  if (textDesc) return textDesc->getType();
  if (multiLocal) return multiLocal->getType();
  return 0;
}

// A held multiLocal gives nullptr and a byte count of 0, just like an empty holder.
uint8_t* ICC_supDescription::serialize(uint32_t* byteCount) {
  if (textDesc) return textDesc->serialize(byteCount);
  if (byteCount) *byteCount = 0;
  return nullptr;
}

uint32_t ICC_supDescription::serializeInto(uint8_t* buffer) const {
  return textDesc ? textDesc->serializeInto(buffer) : 0;
}

// Matches serializeInto: both yield 0 when no textDesc is held, so a caller can size its buffer
// from this value first.
uint32_t ICC_supDescription::getSerializedSize() const {
  return textDesc ? textDesc->getSize() : 0;
}

void ICC_supDescription::print(FILE* out) const {
  if (textDesc)
    textDesc->print(out);
  else if (multiLocal)
    multiLocal->print(out);
}
