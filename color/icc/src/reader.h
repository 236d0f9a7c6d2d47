// Bounded reader over the profile byte source: every read stays inside the
// bytes a tag was given, whether they come from memory or from a file.
#pragma once

#include <cstdint>

namespace icc_internal {

class TagReader {
 public:
  TagReader(const void* memory, int fd, uint32_t size);

  bool ok() const { return ok_; }
  bool read(void* dst, uint32_t n);
  bool skip(uint32_t n) { return n <= remaining() && seek(pos_ + n); }
  // Moves to a position relative to the start (seeks the file too).
  bool seek(uint32_t pos);
  uint32_t pos() const { return pos_; }
  uint32_t size() const { return size_; }
  uint32_t remaining() const { return size_ - pos_; }
  // Source for a nested reader at the current position.
  const uint8_t* memoryHere() const { return mem_ ? mem_ + pos_ : nullptr; }
  int fd() const { return fd_; }
  bool fromFile() const { return fd_ != -1; }

  bool u32(uint32_t& v);
  bool u16(uint16_t& v);
  bool u8(uint8_t& v);
  bool s15(float& v);

  // Takes n bytes consumed by a nested reader at the current position.
  bool advance(uint32_t n) { return skip(n); }

 private:
  const uint8_t* mem_;
  int fd_;
  uint32_t size_;
  uint32_t pos_ = 0;
  long fileStart_ = 0;
  bool ok_ = true;
};

}  // namespace icc_internal
