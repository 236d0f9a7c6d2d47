// Tag type base and the file writer the tags share.
#include "icc/icc_tags.h"
#include "platform/windows.h"
#include "tag_io.h"

// Shared groundwork for tag types: the eight-byte header in front of their data, creation and
// writing of tag files, and a signature peek that lets holders choose a type.
ICC_ttpBase::~ICC_ttpBase() = default;

int ICC_ttpBase::writeTypeHeader(uint8_t out[8]) const {
  WriteBigEndian32(out, type);
  WriteBigEndian32(out + 4, reserved);
  return 8;
}

namespace icc_internal {

int CreateTagFile(const char* path) {
  if (!path || !*path) return -1;
  int fd = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  return fd > 0 ? fd : -1;
}

bool WriteTagFile(int fd, const void* bytes, uint32_t n) {
  if (n == 0) return true;
  // A partial write counts as failure.
  return _write(fd, bytes, n) == static_cast<int>(n);
}

void CloseTagFile(int fd) {
  _close(fd);
}

uint32_t PeekTagType(const void* memory, int fd, uint32_t size) {
  // A valid descriptor wins over memory, the same precedence TagReader uses.
  if (IsValidDescriptor(fd)) return size >= 4 ? PeekSignature(fd) : 0;
  if (!memory || size < 4) return 0;
  return ReadBigEndian32(memory);
}

}  // namespace icc_internal
