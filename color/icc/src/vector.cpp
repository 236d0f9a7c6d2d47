// 8-bit and 16-bit value vectors.
#include <cstring>

#include "icc/icc_vector.h"

// Stores 8-bit or 16-bit values in one block that comes from a memory manager created for each
// vector. The base class owns the block and the manager, and the derived classes supply the
// element width and the typed access. A vector must be sized with resize() before values are set
// or read in, because readFrom() and setValue() work only within the current count. The 16-bit
// class keeps its elements in host order and turns them big-endian when it writes them out.
ICC_supUINTVector::ICC_supUINTVector() : manager(CMS_ProfileMemoryManager::create()) {}

ICC_supUINTVector::~ICC_supUINTVector() {
  CMS_ProfileMemoryManager::destroy(manager);
}

// Sets data and count together, so a null block goes with a count of 0; loops bounded by count
// then need no null test. Calling it twice is harmless.
void ICC_supUINTVector::release() {
  if (data && manager) manager->deallocate(data);
  data = nullptr;
  count = 0;
}

// Frees the old block before anything can fail, so resizing never keeps the contents, and a failed
// call leaves the vector empty. A count of 0 succeeds without a block, whereas a negative one
// returns 1.
int ICC_supUINTVector::allocate(int n, int width) {
  release();
  if (!manager || n < 0) return 1;
  if (n == 0) return 0;
  data = manager->allocate(size_t(n) * size_t(width));
  if (!data) return 1;
  count = n;
  return 0;
}

// 8-bit ----------------------------------------------------------------------------

ICC_UINT8Vector::~ICC_UINT8Vector() {
  // The block has to go back here, while the manager still exists: the base destructor, which runs
  // after this one, destroys the manager.
  release();
}

int ICC_UINT8Vector::resize(int n) {
  return allocate(n, 1);
}

int ICC_UINT8Vector::getValue(int index) {
  if (!data || index < 0 || index >= count) return 0;
  return elements()[index];
}

float ICC_UINT8Vector::getFloat(int index) {
  return static_cast<float>(getValue(index));
}

void ICC_UINT8Vector::setValue(int index, int value) {
  if (!data || index < 0 || index >= count) return;
  // Saturates instead of wrapping: 300 is stored as 255 and -5 as 0.
  elements()[index] = static_cast<uint8_t>(value >= 256 ? 255 : value < 0 ? 0 : value);
}

// Fills from the start of the existing block and does not grow it. A short read returns 0, the
// same as a refused request.
int ICC_UINT8Vector::readFrom(const void* memory, int fd, int byteCount) {
  if (!data || byteCount < 0 || byteCount > count) return 0;
  return ReadSource(memory, fd, data, uint32_t(byteCount)) == byteCount ? byteCount : 0;
}

int ICC_UINT8Vector::writeFile(FILE* stream) {
  if (!data || count == 0 || !stream) return 0;
  std::fwrite(data, 1, size_t(count), stream);
  return count;
}

int ICC_UINT8Vector::serialize(void* buffer) {
  if (!data || count == 0) return 0;
  std::memcpy(buffer, data, size_t(count));
  return count;
}

void ICC_UINT8Vector::get4(int index, int out[4]) {
  getN(index, 4, out);
}
void ICC_UINT8Vector::get2(int index, int out[2]) {
  getN(index, 2, out);
}
// Does no range check, unlike getValue(): the caller must make sure that index to index + n - 1
// lies inside the vector.
void ICC_UINT8Vector::getN(int index, int n, int* out) {
  const uint8_t* p = elements() + index;
  for (int i = 0; i < n; ++i) out[i] = p[i];
}

const uint8_t* ICC_UINT8Vector::bytePointer(int index) {
  if (!data || index < 0 || index >= count) return nullptr;
  return elements() + index;
}

// An empty source counts as failure, and this is tested before the self-copy case, so copying an
// empty vector onto itself also returns 1.
int ICC_UINT8Vector::copyTo(ICC_UINT8Vector& other) {
  if (!data || count == 0 || !other.manager) return 1;
  if (&other == this) return 0;
  if (other.resize(count)) return 1;
  std::memcpy(other.data, data, size_t(count));
  return 0;
}

// 16-bit ---------------------------------------------------------------------------

ICC_UINT16Vector::~ICC_UINT16Vector() {
  release();
}

int ICC_UINT16Vector::resize(int n) {
  return allocate(n, 2);
}

int ICC_UINT16Vector::getValue(int index) {
  if (!data || index < 0 || index >= count) return 0;
  return elements()[index];
}

float ICC_UINT16Vector::getFloat(int index) {
  return static_cast<float>(getValue(index));
}

void ICC_UINT16Vector::setValue(int index, int value) {
  if (!data || index < 0 || index >= count) return;
  elements()[index] = static_cast<uint16_t>(value >= 65536 ? 65535 : value < 0 ? 0 : value);
}

int ICC_UINT16Vector::readFrom(const void* memory, int fd, int byteCount) {
  // byteCount is in bytes and count in elements; the product is formed in 64 bits so that a large
  // count cannot overflow int.
  if (!data || byteCount < 0 || (long long)byteCount > 2LL * count) return 0;
  return ReadSource(memory, fd, data, uint32_t(byteCount)) == byteCount ? byteCount : 0;
}

// readFrom() stores bytes as they come, so big-endian input needs this call on a little-endian
// host before the values are used: 0x3412 becomes 0x1234.
void ICC_UINT16Vector::swapBytes() {
  uint16_t* e = elements();
  for (int i = 0; i < count; ++i) e[i] = uint16_t((e[i] >> 8) | (e[i] << 8));
}

int ICC_UINT16Vector::writeFile(FILE* stream) {
  if (!data || count == 0 || !stream) return 0;
  for (int i = 0; i < count; ++i) {
    uint8_t b[2];
    WriteBigEndian16(b, elements()[i]);
    std::fwrite(b, 1, 2, stream);
  }
  return count;
}

// Returns bytes, whereas writeFile() returns elements: 3 values give 6 here and 3 there. The
// buffer stays untouched if the temporary block cannot be allocated.
int ICC_UINT16Vector::serialize(void* buffer) {
  if (!data || count == 0) return 0;
  uint8_t* tmp = static_cast<uint8_t*>(manager->allocate(size_t(count) * 2));
  if (!tmp) return 0;
  for (int i = 0; i < count; ++i) WriteBigEndian16(tmp + 2 * i, elements()[i]);
  std::memcpy(buffer, tmp, size_t(count) * 2);
  manager->deallocate(tmp);
  return count * 2;
}

void ICC_UINT16Vector::get4(int index, int out[4]) {
  getN(index, 4, out);
}
void ICC_UINT16Vector::get2(int index, int out[2]) {
  getN(index, 2, out);
}
void ICC_UINT16Vector::getN(int index, int n, int* out) {
  const uint16_t* p = elements() + index;
  for (int i = 0; i < n; ++i) out[i] = p[i];
}

const uint16_t* ICC_UINT16Vector::wordPointer(int index) {
  if (!data || index < 0 || index >= count) return nullptr;
  return elements() + index;
}

int ICC_UINT16Vector::copyTo(ICC_UINT16Vector& other) {
  if (!data || count == 0 || !other.manager) return 1;
  if (&other == this) return 0;
  if (other.resize(count)) return 1;
  std::memcpy(other.data, data, size_t(count) * 2);
  return 0;
}
