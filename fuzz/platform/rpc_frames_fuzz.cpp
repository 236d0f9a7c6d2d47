// RPC frames come from the peer: whatever their bytes, reading a request
// or a reply either fails with a status or hands the pipe chunks that stay
// within what was read.
#include <cstdint>
#include <cstring>

#include "rpc_internal.h"

namespace {

struct MemorySource : plat_rpc::Source {
  const uint8_t* data;
  size_t left;
  bool Read(void* out, size_t size) override {
    if (size > left) return false;
    std::memcpy(out, data, size);
    data += size;
    left -= size;
    return true;
  }
};

unsigned char g_buffer[500];
size_t g_pushed;

void Alloc(char*, unsigned long size, unsigned char** buf, unsigned long* count) {
  *buf = g_buffer;
  *count = size < 500 ? size : 500;
}
void Pull(char*, unsigned char*, unsigned long, unsigned long* count) { *count = 0; }
void Push(char*, unsigned char* buf, unsigned long count) {
  volatile unsigned char sink = 0;
  for (unsigned long i = 0; i < count; ++i) sink ^= buf[i];
  g_pushed += count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource a;
  a.data = data;
  a.left = size;
  plat_rpc::Request req;
  if (plat_rpc::ReadRequest(a, req) == RPC_S_OK && req.pipeIn.size() > size) __builtin_trap();
  MemorySource b;
  b.data = data;
  b.left = size;
  PLAT_RPC_CHAR_PIPE pipe = {&Pull, &Push, &Alloc, nullptr};
  g_pushed = 0;
  plat_rpc::ReadReply(b, &pipe);
  if (g_pushed > size) __builtin_trap();
  return 0;
}
