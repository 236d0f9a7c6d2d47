// Where the loader service is asked: network address, share and endpoint.
#include <cstring>

#include "sensorload_internal.h"

namespace sensorload {

namespace {

void CopyBounded(char* out, size_t size, const char* from, size_t length) {
  if (length >= size) length = size - 1;
  std::memcpy(out, from, length);
  out[length] = '\0';
}

const char* SkipBackslashes(const char* s) {
  while (*s == '\\') ++s;
  return s;
}

}  // namespace

void DeriveServiceTarget(const char* serverName, const char* shareName, const char* portName,
                         ServiceTarget* target) {
  const char* port = portName ? portName : "";
  // The server: its own name, else the port name up to its last backslash.
  if (serverName && *serverName) {
    CopyBounded(target->address, sizeof target->address, serverName, std::strlen(serverName));
  } else {
    const char* last = std::strrchr(port, '\\');
    CopyBounded(target->address, sizeof target->address, port,
                last ? size_t(last - port) : std::strlen(port));
  }
  const char* bare = SkipBackslashes(target->address);
  std::memmove(target->address, bare, std::strlen(bare) + 1);
  // The share: its own name, else what follows "\\server\" in the port name.
  if (shareName && *shareName) {
    CopyBounded(target->share, sizeof target->share, shareName, std::strlen(shareName));
  } else {
    size_t skip = 3 + std::strlen(target->address);
    size_t length = std::strlen(port);
    const char* rest = skip < length ? port + skip : "";
    CopyBounded(target->share, sizeof target->share, rest, std::strlen(rest));
  }
}

void BuildServiceEndpoint(const char* moduleFileName, char* endpoint, size_t size) {
  const char* slash = std::strrchr(moduleFileName, '\\');
  const char* base = slash ? slash + 1 : moduleFileName;
  const char* dot = std::strrchr(base, '.');
  size_t length = dot ? size_t(dot - base) : std::strlen(base);
  static const char kPrefix[] = "\\pipe\\pipe_";
  size_t prefix = sizeof kPrefix - 1;
  if (size <= prefix) {
    if (size) endpoint[0] = '\0';
    return;
  }
  std::memcpy(endpoint, kPrefix, prefix);
  CopyBounded(endpoint + prefix, size - prefix, base, length);
}

}  // namespace sensorload
