// The client call: request, pulled pipe, pushed reply, status.
#include <unistd.h>

#include <cstring>

#include "rpc_internal.h"

namespace {

constexpr unsigned long kPullRequest = 4096;

// Closes the socket on every way out of Call, and skips the -1 left by a failed connect.
struct Connection {
  int fd;
  ~Connection() {
    if (fd >= 0) close(fd);
  }
};

// Sends the pulled chunks and the closing empty one.
RPC_STATUS SendPipe(int fd, PLAT_RPC_CHAR_PIPE* pipe) {
  std::vector<unsigned char> frame;
  size_t total = 0;
  // With no pipe or no pull function the loop is skipped, but the closing empty chunk still goes
  // out, because ReadRequest waits for it.
  while (pipe && pipe->pull) {
    unsigned char* buf = nullptr;
    unsigned long size = 0, count = 0;
    if (pipe->alloc) pipe->alloc(pipe->state, kPullRequest, &buf, &size);
    // Both values were reset this round, so a missing alloc or one that provides nothing ends up
    // here.
    if (!buf || size == 0) return RPC_S_OUT_OF_MEMORY;
    pipe->pull(pipe->state, buf, size, &count);
    if (count == 0) break;
    // Must come before the bytes are copied: a count above size would read past the end of the
    // buffer.
    if (count > size) return RPC_X_BAD_STUB_DATA;
    total += count;
    // Applies the same total limit that ReadRequest puts on pipeIn, so an oversized pipe is
    // stopped on the client side.
    if (total > plat_rpc::kMaxBlock) return RPC_X_BAD_STUB_DATA;
    frame.clear();
    plat_rpc::PutU32(frame, uint32_t(count));
    frame.insert(frame.end(), buf, buf + count);
    if (!plat_rpc::SendAll(fd, frame.data(), frame.size())) return RPC_S_CALL_FAILED;
  }
  frame.clear();
  plat_rpc::PutU32(frame, 0);
  return plat_rpc::SendAll(fd, frame.data(), frame.size()) ? RPC_S_OK : RPC_S_CALL_FAILED;
}

// Arguments are checked before a connection is opened. The whole request, pipe included, is sent
// before the reply is read, which matches a server that runs its handler only after the last
// chunk.
RPC_STATUS Call(RPC_BINDING_HANDLE binding, const RPC_IF_ID* ifId, unsigned long procNum, const void* in,
                unsigned long inSize, PLAT_RPC_CHAR_PIPE* pipe) {
  plat_rpc::Binding* b = plat_rpc::FindBinding(binding);
  if (!b) return RPC_S_INVALID_BINDING;
  if (!ifId || (inSize && !in) || inSize > plat_rpc::kMaxBlock) return RPC_S_INVALID_ARG;
  RPC_STATUS status;
  Connection c{plat_rpc::Connect(*b, status)};
  if (c.fd < 0) return status;
  std::vector<unsigned char> head = plat_rpc::EncodeRequestHead(*ifId, uint32_t(procNum), in, uint32_t(inSize));
  if (!plat_rpc::SendAll(c.fd, head.data(), head.size())) return RPC_S_CALL_FAILED;
  if ((status = SendPipe(c.fd, pipe)) != RPC_S_OK) return status;
  plat_rpc::FdSource src(c.fd);
  return plat_rpc::ReadReply(src, pipe);
}

}  // namespace

// Returns normally only for RPC_S_OK. Local failures and a nonzero status from the server's
// handler both leave as the exception thrown by RpcRaiseException.
PLATAPI void PlatRpcCall(RPC_BINDING_HANDLE binding, const RPC_IF_ID* ifId, unsigned long procNum,
                         const void* in, unsigned long inSize, PLAT_RPC_CHAR_PIPE* pipe) {
  RPC_STATUS status = Call(binding, ifId, procNum, in, inSize, pipe);
  if (status != RPC_S_OK) RpcRaiseException(status);
}
