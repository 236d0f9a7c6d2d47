// 'text' tags.
#include <cstring>
#include <new>

#include "icc/icc_tags.h"
#include "reader.h"
#include "tag_io.h"

using icc_internal::TagReader;

// Holds a single text whose length is not stored in the tag but follows from the tag's size: text
// bytes plus 8 of header. read() and setText() establish that relation, and serialize() returns
// null when it does not hold. copyTo() carries text and size over together, so the copy keeps it
// as well.
ICC_ttpText::~ICC_ttpText() = default;

uint32_t ICC_ttpText::read(const void* memory, int fd, uint32_t tagSize) {
  // The first test also keeps tagSize - 8 from wrapping around. A tag of exactly 8 bytes passes
  // with n = 0.
  if (tagSize < 8 || tagSize - 8 > icc::kMaxEntries) return 0;
  TagReader r(memory, fd, tagSize);
  uint32_t sig;
  if (!r.u32(sig) || sig != icc::kTypeText) return 0;
  type = sig;
  if (!r.u32(reserved)) return 0;
  uint32_t n = tagSize - 8;
  if (text.resize(n) || !r.read(text.bytes(), n)) return 0;
  size = tagSize;
  return tagSize;
}

int ICC_ttpText::setText(const char* t) {
  if (!t) t = "";
  size_t n = std::strlen(t);
  if (n + 1 > icc::kMaxEntries) return 1;
  if (text.assign(t) || text.resize(uint32_t(n + 1))) return 1;
  type = icc::kTypeText;
  reserved = 0;
  // Terminator and header both count: "abc" gives 3 + 1 + 8 = 12.
  size = uint32_t(n + 1 + 8);
  return 0;
}

// The caller frees the result with delete[].
uint8_t* ICC_ttpText::serialize(uint32_t* byteCount) {
  if (byteCount) *byteCount = 0;
  if (size == 0 || size != text.getLength() + 8) return nullptr;
  uint8_t* out = new (std::nothrow) uint8_t[size];
  if (!out) return nullptr;
  writeTypeHeader(out);
  if (text.getLength()) std::memcpy(out + 8, text.bytes(), text.getLength());
  if (byteCount) *byteCount = size;
  return out;
}

int ICC_ttpText::writeFile(const char* path) {
  int fd = icc_internal::CreateTagFile(path);
  if (fd < 0) return 1;
  uint8_t w[8];
  writeTypeHeader(w);
  icc_internal::WriteTagFile(fd, w, 8);
  if (text.getLength()) {
    icc_internal::WriteTagFile(fd, text.bytes(), text.getLength() - 1);
    uint8_t zero = 0;
    icc_internal::WriteTagFile(fd, &zero, 1);
  }
  icc_internal::CloseTagFile(fd);
  return 0;
}

int ICC_ttpText::copyTo(ICC_ttpText& other) const {
  if (&other == this) return 0;
  if (text.copyTo(other.text)) return 1;
  other.reserved = reserved;
  other.size = size;
  other.type = type;
  return 0;
}

void ICC_ttpText::print(FILE* out) const {
  if (out) std::fprintf(out, "%s\n", text.getText() ? text.getText() : "");
}
