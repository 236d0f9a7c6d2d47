// Encoding and reading of the call frames.
#include <cstring>

#include "rpc_internal.h"

namespace plat_rpc {
namespace {

// The lowest byte comes first: 01 02 00 00 reads as 1 + 2 * 256 = 513. On failure v keeps its old
// value.
bool ReadU32(Source& src, uint32_t& v) {
  unsigned char b[4];
  if (!src.Read(b, 4)) return false;
  v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

// Appends to out, which is how successive pipe chunks join up. The vector grows before the read,
// so callers must limit size first, and after a failure the tail holds bytes that were not
// received.
bool ReadBlock(Source& src, uint32_t size, std::vector<unsigned char>& out) {
  size_t at = out.size();
  out.resize(at + size);
  return size == 0 || src.Read(out.data() + at, size);
}

}  // namespace

void PutU32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::vector<unsigned char> EncodeRequestHead(const RPC_IF_ID& ifId, uint32_t procNum, const void* in,
                                             uint32_t inSize) {
  std::vector<unsigned char> out = {'V', 'R', 'P', 'C'};
  // The UUID travels as its 16 bytes in memory order, and ReadRequest copies them back unchanged.
  const unsigned char* g = reinterpret_cast<const unsigned char*>(&ifId.Uuid);
  out.insert(out.end(), g, g + 16);
  // The major version takes the low half and goes out first: version 1.2 becomes 0x00020001, sent
  // as 01 00 02 00.
  PutU32(out, uint32_t(ifId.VersMajor) | uint32_t(ifId.VersMinor) << 16);
  PutU32(out, procNum);
  PutU32(out, inSize);
  const unsigned char* p = static_cast<const unsigned char*>(in);
  if (inSize) out.insert(out.end(), p, p + inSize);
  return out;
}

RPC_STATUS ReadRequest(Source& src, Request& req) {
  unsigned char head[20];
  uint32_t versions, inSize;
  if (!src.Read(head, sizeof head) || std::memcmp(head, "VRPC", 4) != 0) return RPC_S_PROTOCOL_ERROR;
  std::memcpy(&req.ifId.Uuid, head + 4, 16);
  if (!ReadU32(src, versions) || !ReadU32(src, req.procNum) || !ReadU32(src, inSize))
    return RPC_S_PROTOCOL_ERROR;
  req.ifId.VersMajor = USHORT(versions);
  req.ifId.VersMinor = USHORT(versions >> 16);
  // Checked before ReadBlock, which would otherwise allocate whatever size the peer announced.
  if (inSize > kMaxBlock) return RPC_X_BAD_STUB_DATA;
  req.in.clear();
  if (!ReadBlock(src, inSize, req.in)) return RPC_S_PROTOCOL_ERROR;
  req.pipeIn.clear();
  for (;;) {
    uint32_t n;
    if (!ReadU32(src, n)) return RPC_S_PROTOCOL_ERROR;
    if (n == 0) return RPC_S_OK;
    // The chunk is tested alone first so the sum cannot wrap where size_t has 32 bits. With
    // 600,000 bytes held, a chunk of 500,000 is refused because 1,100,000 exceeds 1,048,576.
    if (n > kMaxBlock || req.pipeIn.size() + n > kMaxBlock) return RPC_X_BAD_STUB_DATA;
    if (!ReadBlock(src, n, req.pipeIn)) return RPC_S_PROTOCOL_ERROR;
  }
}

RPC_STATUS ReadReply(Source& src, PLAT_RPC_CHAR_PIPE* pipe) {
  std::vector<unsigned char> own;
  for (;;) {
    uint32_t n;
    if (!ReadU32(src, n)) return RPC_S_CALL_FAILED;
    if (n > kMaxBlock) return RPC_S_PROTOCOL_ERROR;
    if (n == 0) {
      // A push of size zero tells the pipe that the data has ended. It is given a real address
      // instead of null, and it comes before the status is read, so the pipe can see the end of a
      // call that still fails.
      if (pipe) {
        unsigned char none = 0;
        pipe->push(pipe->state, &none, 0);
      }
      break;
    }
    // The caller's buffer when it holds the chunk; a chunk longer than the
    // buffer offered is delivered whole from the run time's own.
    unsigned char* buf = nullptr;
    unsigned long offered = 0;
    if (pipe && pipe->alloc) pipe->alloc(pipe->state, n, &buf, &offered);
    unsigned char* target = buf;
    // Also taken when there is no pipe: the bytes must still be read off the socket to reach the
    // next length and the status.
    if (!buf || offered < n) {
      own.resize(n);
      target = own.data();
    }
    // The chunk is read completely before it is pushed, so the pipe does not receive part of one.
    if (!src.Read(target, n)) return RPC_S_CALL_FAILED;
    if (pipe) pipe->push(pipe->state, target, n);
  }
  uint32_t status;
  if (!ReadU32(src, status)) return RPC_S_CALL_FAILED;
  return RPC_STATUS(status);
}

}  // namespace plat_rpc
