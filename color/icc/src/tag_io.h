// Helpers shared by the tag types: file output and type peeking.
#pragma once

#include <cstdint>

namespace icc_internal {

// A new file for binary writing under the platform's path mapping; -1 on failure.
int CreateTagFile(const char* path);
bool WriteTagFile(int fd, const void* bytes, uint32_t n);
void CloseTagFile(int fd);
// The type signature at the tag start without consuming it; 0 when unreadable.
uint32_t PeekTagType(const void* memory, int fd, uint32_t size);

}  // namespace icc_internal
