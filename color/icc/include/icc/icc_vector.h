// Value vectors: 8-bit and 16-bit integer tables behind one virtual interface.
#pragma once

#include <cstdint>
#include <cstdio>

#include "icc/icc_base.h"

// Stores a run of unsigned integers so that table code can work without knowing whether each takes
// one or two bytes. The base holds the storage pointer and the value count, and the two derived
// classes supply the element width and the typed access. A reader sizes the vector with resize,
// fills it with readFrom and then calls swapBytes, because the bytes arrive in file order.
class ICC_supUINTVector {
 public:
  ICC_supUINTVector();
  virtual ~ICC_supUINTVector();
  // The storage is a raw pointer, so a member-wise copy would leave two vectors sharing one block.
  // Contents are duplicated through copyTo of the derived classes instead.
  ICC_supUINTVector(const ICC_supUINTVector&) = delete;
  ICC_supUINTVector& operator=(const ICC_supUINTVector&) = delete;

  // Callers such as the lookup table take a nonzero result as failure.
  virtual int resize(int count) = 0;
  virtual int getCount() { return count; }
  virtual int getValue(int index) = 0;
  virtual float getFloat(int index) = 0;
  virtual void setValue(int index, int value) = 0;
  // Reads byteCount bytes from the byte source; byteCount on success, else 0.
  virtual int readFrom(const void* memory, int fd, int byteCount) = 0;
  virtual int bytesPerValue() = 0;
  virtual void swapBytes() = 0;
  virtual int writeFile(FILE* stream) = 0;
  virtual int serialize(void* buffer) = 0;
  virtual void get4(int index, int out[4]) = 0;
  virtual void get2(int index, int out[2]) = 0;
  virtual void getN(int index, int n, int* out) = 0;
  // Only the 8-bit class overrides this and only the 16-bit class overrides wordPointer, so asking
  // for the wrong width yields null.
  virtual const uint8_t* bytePointer(int index) {
    (void)index;
    return nullptr;
  }
  virtual const uint16_t* wordPointer(int index) {
    (void)index;
    return nullptr;
  }

 protected:
  void release();
  int allocate(int count, int width);

  CMS_ProfileMemoryManager* manager = nullptr;
  void* data = nullptr;
  // Counts values, not bytes: 100 entries of a 16-bit vector occupy 200 bytes.
  int count = 0;
};

class ICC_UINT8Vector : public ICC_supUINTVector {
 public:
  ICC_UINT8Vector() = default;
  ~ICC_UINT8Vector() override;

  int resize(int n) override;
  int getValue(int index) override;
  float getFloat(int index) override;
  void setValue(int index, int value) override;
  int readFrom(const void* memory, int fd, int byteCount) override;
  int bytesPerValue() override { return 1; }
  // Single bytes have no order, so readers can call this without checking the width.
  void swapBytes() override {}
  int writeFile(FILE* stream) override;
  int serialize(void* buffer) override;
  void get4(int index, int out[4]) override;
  void get2(int index, int out[2]) override;
  void getN(int index, int n, int* out) override;
  const uint8_t* bytePointer(int index) override;

  int copyTo(ICC_UINT8Vector& other);
  uint8_t* elements() { return static_cast<uint8_t*>(data); }
};

class ICC_UINT16Vector : public ICC_supUINTVector {
 public:
  ICC_UINT16Vector() = default;
  ~ICC_UINT16Vector() override;

  int resize(int n) override;
  int getValue(int index) override;
  float getFloat(int index) override;
  void setValue(int index, int value) override;
  int readFrom(const void* memory, int fd, int byteCount) override;
  int bytesPerValue() override { return 2; }
  void swapBytes() override;
  int writeFile(FILE* stream) override;
  int serialize(void* buffer) override;
  void get4(int index, int out[4]) override;
  void get2(int index, int out[2]) override;
  void getN(int index, int n, int* out) override;
  const uint16_t* wordPointer(int index) override;

  int copyTo(ICC_UINT16Vector& other);
  // The element array, native order; null when empty.
  uint16_t* elements() { return static_cast<uint16_t*>(data); }
};
