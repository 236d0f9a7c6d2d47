// Descriptor I/O over the host's files, with its own descriptor table so
// that no descriptor is ever 0.
#include "platform/crtio.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "platform/errors.h"
#include "platform/internal/host.h"

namespace {

// Guards the table and is held through each transfer, so _close cannot free a stream another
// thread is using.
std::mutex g_lock;
std::map<int, FILE*> g_files;
// Starts past the customary 0, 1 and 2, and only grows. A closed number is not handed out again,
// so a stale descriptor fails its lookup.
int g_next = 3;

// Callers must hold g_lock, both for the search and while they use the stream.
FILE* Lookup(int fd) {
  auto it = g_files.find(fd);
  return it == g_files.end() ? nullptr : it->second;
}

// Turns the open flags into an fopen mode. Each failure sets the last error and returns -1 before
// a table entry is made.
int OpenHost(const std::u16string& winPath, int oflag) {
  std::string host;
  DWORD error = 0;
  if (!plat::MapPath(winPath, host, error)) {
    SetLastError(error);
    return -1;
  }
  int access = oflag & 3;
  FILE* f = nullptr;
  bool exists = false;
  // Existence is tested by opening for reading, because the flag checks and the choice of mode
  // below depend on it.
  if (FILE* probe = std::fopen(host.c_str(), "rb")) {
    exists = true;
    std::fclose(probe);
  }
  if ((oflag & _O_EXCL) && (oflag & _O_CREAT) && exists) {
    SetLastError(ERROR_FILE_EXISTS);
    return -1;
  }
  if (!exists && !(oflag & _O_CREAT)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return -1;
  }
  if (access == _O_RDONLY) {
    f = std::fopen(host.c_str(), "rb");
  } else if (!exists || (oflag & _O_TRUNC)) {
    // The "w" modes create or empty the file, so they are kept for a missing file or _O_TRUNC. Any
    // other writable open uses "r+b", which keeps the contents.
    f = std::fopen(host.c_str(), access == _O_WRONLY ? "wb" : "w+b");
  } else {
    f = std::fopen(host.c_str(), "r+b");
    if (f && (oflag & _O_APPEND)) std::fseek(f, 0, SEEK_END);
  }
  if (!f) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  int fd = g_next++;
  g_files[fd] = f;
  return fd;
}

}  // namespace

int _open(const char* path, int oflag, int) {
  if (!path) return -1;
  return OpenHost(plat::FromUtf8(path), oflag);
}

int _wopen(const WCHAR* path, int oflag, int) {
  if (!path) return -1;
  return OpenHost(std::u16string(path), oflag);
}

int _read(int fd, void* buffer, unsigned int count) {
  std::lock_guard<std::mutex> guard(g_lock);
  FILE* f = Lookup(fd);
  if (!f || (!buffer && count)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // The byte count is returned as an int, so larger requests are cut to what it can hold.
  if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
  size_t n = std::fread(buffer, 1, count, f);
  if (n < count && std::ferror(f)) {
    std::clearerr(f);
    return -1;
  }
  // Clears the end-of-file mark, so a later read can see data appended since.
  std::clearerr(f);
  return static_cast<int>(n);
}

int _write(int fd, const void* buffer, unsigned int count) {
  std::lock_guard<std::mutex> guard(g_lock);
  FILE* f = Lookup(fd);
  if (!f || (!buffer && count)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
  size_t n = std::fwrite(buffer, 1, count, f);
  // Hands the bytes to the host at once, and C requires a flush or a seek before this stream may
  // be read after a write.
  std::fflush(f);
  return n == count ? static_cast<int>(n) : -1;
}

long _lseek(int fd, long offset, int origin) {
  std::lock_guard<std::mutex> guard(g_lock);
  FILE* f = Lookup(fd);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return -1;
  long base = 0;
  if (origin == SEEK_CUR) base = std::ftell(f);
  if (origin == SEEK_END) {
    // The end is found by seeking there. The old position is restored so that a rejected negative
    // target leaves the descriptor where it was.
    long cur = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    base = std::ftell(f);
    std::fseek(f, cur, SEEK_SET);
  }
  if (base + offset < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return -1;
  }
  if (std::fseek(f, base + offset, SEEK_SET) != 0) return -1;
  return std::ftell(f);
}

int _close(int fd) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_files.find(fd);
  if (it == g_files.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  std::fclose(it->second);
  g_files.erase(it);
  return 0;
}

// Counts the descriptors opened and not yet closed.
int PlatCrtOpenCount(void) {
  std::lock_guard<std::mutex> guard(g_lock);
  return static_cast<int>(g_files.size());
}
