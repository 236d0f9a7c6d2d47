// ICC_String: an owned, NUL-terminated byte string that may hold NULs.
#include <cstring>
#include <new>

#include "icc/icc_base.h"

// Owns a heap buffer one byte longer than length, so stored text stays terminated; a length of 0
// may go with a null buffer.
ICC_String::~ICC_String() {
  delete[] data;
}

int ICC_String::assign(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  char* fresh = new (std::nothrow) char[n + 1];
  delete[] data;
  data = nullptr;
  length = 0;
  if (!fresh) return 1;
  std::memcpy(fresh, text, n + 1);
  data = fresh;
  length = static_cast<uint32_t>(n);
  return 0;
}

int ICC_String::resize(uint32_t n) {
  if (n == 0) {
    delete[] data;
    data = nullptr;
    length = 0;
    return 0;
  }
  char* fresh = new (std::nothrow) char[size_t(n) + 1];
  if (!fresh) return 1;
  std::memset(fresh, 0, size_t(n) + 1);
  if (data) {
    // Growing "abc" to 5 keeps four bytes, terminator included; shrinking it to 2 keeps "ab", and
    // the zeroed third byte terminates it.
    size_t keep = size_t(length) + 1;
    if (keep > n) keep = n;
    std::memcpy(fresh, data, keep);
  }
  delete[] data;
  data = fresh;
  length = n;
  return 0;
}

int ICC_String::copyTo(ICC_String& other) const {
  if (&other == this) return 0;
  if (other.resize(length)) return 1;
  if (length) std::memcpy(other.data, data, length);
  return 0;
}
