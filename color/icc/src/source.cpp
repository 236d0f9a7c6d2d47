// The profile byte source: a memory block or an open profile file.
#include <cstring>

#include "icc/icc_base.h"
#include "platform/windows.h"
#include "reader.h"

// Gives tag parsers one way to read bytes from memory or from an open descriptor, with the
// descriptor taking precedence. TagReader adds a size limit and a position relative to where the
// source stood at construction, so a file must be positioned at the tag before its reader is
// built.
int OpenProfileFile(const char* path) {
  if (!path) return -1;
  return _open(path, _O_RDONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}

void CloseProfileFile(int fd) {
  if (fd > 0) _close(fd);
}

long SeekProfileFile(int fd, long offset) {
  if (fd < 0) return 0;
  return _lseek(fd, offset, SEEK_SET);
}

long SeekProfileFileBy(int fd, long distance) {
  if (fd < 0) return 0;
  return _lseek(fd, distance, SEEK_CUR);
}

int SeekProfileFileChecked(int fd, long offset) {
  return SeekProfileFile(fd, offset) == offset ? 0 : -1;
}

int TellProfileFile(int fd, long* position) {
  if (fd <= 0 || !position) return -1;
  long p = _lseek(fd, 0, SEEK_CUR);
  if (p < 0) return -1;
  *position = p;
  return 0;
}

long ProfileFileLength(int fd) {
  if (!IsValidDescriptor(fd)) return -1;
  // Measuring moves the file position to the end, so the old one is saved and restored.
  long here = _lseek(fd, 0, SEEK_CUR);
  if (here < 0) return -1;
  long end = _lseek(fd, 0, SEEK_END);
  _lseek(fd, here, SEEK_SET);
  return end;
}

// Returns the bytes obtained, which can be fewer than n for a file. The memory block's length is
// unknown here, so the caller must bound n.
int ReadSource(const void* memory, int fd, void* destination, uint32_t n) {
  if (IsValidDescriptor(fd)) {
    if (n == 0) return 0;
    int got = _read(fd, destination, n);
    return got;
  }
  if (!memory) return -1;
  if (n) std::memcpy(destination, memory, n);
  return static_cast<int>(n);
}

uint32_t PeekSignature(int fd) {
  uint8_t b[4];
  if (ReadSource(nullptr, fd, b, 4) != 4) return 0;
  SeekProfileFileBy(fd, -4);
  return ReadBigEndian32(b);
}

float ReadS15Fixed16FromFile(int fd) {
  uint8_t b[4] = {0, 0, 0, 0};
  if (ReadSource(nullptr, fd, b, 4) != 4) return 0;
  return ReadS15Fixed16(b);
}

// TagReader ------------------------------------------------------------------------

namespace icc_internal {

TagReader::TagReader(const void* memory, int fd, uint32_t size)
    : mem_(static_cast<const uint8_t*>(memory)), fd_(IsValidDescriptor(fd) ? fd : -1), size_(size) {
  // Remembering the start makes later seeks relative: with fileStart_ 300, seek(8) goes to file
  // offset 308.
  if (fd_ != -1) {
    if (TellProfileFile(fd_, &fileStart_) != 0) ok_ = false;
  } else if (!mem_) {
    ok_ = false;
  }
}

bool TagReader::read(void* dst, uint32_t n) {
  // Since pos_ stays at or below size_, the subtraction cannot wrap as pos_ + n could. With size_
  // 12 and pos_ 8, n = 4 passes and n = 5 fails.
  if (!ok_ || n > size_ - pos_) return false;
  if (n == 0) return true;
  if (fd_ != -1) {
    if (ReadSource(nullptr, fd_, dst, n) != static_cast<int>(n)) return false;
  } else {
    std::memcpy(dst, mem_ + pos_, n);
  }
  pos_ += n;
  return true;
}

bool TagReader::seek(uint32_t pos) {
  // A position equal to size_ is valid and leaves nothing to read.
  if (!ok_ || pos > size_) return false;
  if (fd_ != -1 && SeekProfileFile(fd_, fileStart_ + long(pos)) != fileStart_ + long(pos)) return false;
  pos_ = pos;
  return true;
}

bool TagReader::u32(uint32_t& v) {
  uint8_t b[4];
  if (!read(b, 4)) return false;
  v = ReadBigEndian32(b);
  return true;
}

bool TagReader::u16(uint16_t& v) {
  uint8_t b[2];
  if (!read(b, 2)) return false;
  v = ReadBigEndian16(b);
  return true;
}

bool TagReader::u8(uint8_t& v) {
  return read(&v, 1);
}

bool TagReader::s15(float& v) {
  uint8_t b[4];
  if (!read(b, 4)) return false;
  v = ReadS15Fixed16(b);
  return true;
}

}  // namespace icc_internal
