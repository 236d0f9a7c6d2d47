// The server side: one listening thread running the calls in turn.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "rpc_internal.h"

// Owns the listening socket and the thread. Once the thread runs, the other fields are only read
// until PlatRpcServerStop has joined it.
struct _PLAT_RPC_SERVER {
  int fd = -1;
  std::string published;
  RPC_IF_ID ifId{};
  PLAT_RPC_HANDLER handler = nullptr;
  void* context = nullptr;
  // Atomic because PlatRpcServerStop sets it from another thread while Run tests it.
  std::atomic<bool> stop{false};
  std::thread thread;
};

// Lives on the stack of Serve, so a handler must not keep the pointer after it returns.
struct _PLAT_RPC_SERVER_CALL {
  int fd;
  bool broken = false;
};

namespace {

// The empty chunk ends the pipe data, even when nothing was pushed, and the status follows. A
// failed send is ignored because the connection is closed next in either case.
void Reply(int fd, RPC_STATUS status) {
  std::vector<unsigned char> tail;
  plat_rpc::PutU32(tail, 0);
  plat_rpc::PutU32(tail, uint32_t(status));
  plat_rpc::SendAll(fd, tail.data(), tail.size());
}

void Serve(PLAT_RPC_SERVER* s, int fd) {
  plat_rpc::FdSource src(fd);
  plat_rpc::Request req;
  RPC_STATUS status = plat_rpc::ReadRequest(src, req);
  if (status != RPC_S_OK) return;  // a broken request gets no answer
  // The UUID and major version must match; the minor version is not compared, so a client of 1.3
  // is served by 1.0.
  if (std::memcmp(&req.ifId.Uuid, &s->ifId.Uuid, sizeof(GUID)) != 0 || req.ifId.VersMajor != s->ifId.VersMajor) {
    Reply(fd, RPC_S_UNKNOWN_IF);
    return;
  }
  PLAT_RPC_SERVER_CALL call{fd};
  status = s->handler(s->context, &call, req.procNum, req.in.data(), (unsigned long)req.in.size(),
                      req.pipeIn.data(), (unsigned long)req.pipeIn.size());
  // A failed push may have stopped in the middle of a chunk, where the client would take a status
  // for chunk data, so nothing more is sent.
  if (!call.broken) Reply(fd, status);
}

void Run(PLAT_RPC_SERVER* s) {
  while (!s->stop) {
    pollfd p{s->fd, POLLIN, 0};
    // The 20 ms limit lets an idle thread notice stop; a wait without limit would leave
    // PlatRpcServerStop hanging in join.
    if (poll(&p, 1, 20) <= 0) continue;
    int c = accept4(s->fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    timeval t{5, 0};  // a stalled client does not hold the server
    // The limit applies to each recv, not to the whole request. FdSource::Read reports the timeout
    // as a failure, so Serve gives up and the connection is closed.
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    Serve(s, c);
    close(c);
  }
}

}  // namespace

// Size zero is refused because an empty chunk would end the pipe, and the upper limit is the one
// ReadReply enforces. After one failed send every later push returns FALSE.
PLATAPI BOOL PlatRpcServerPush(PLAT_RPC_SERVER_CALL* call, const void* data, unsigned long size) {
  if (!call || call->broken || size == 0 || size > plat_rpc::kMaxBlock) return FALSE;
  std::vector<unsigned char> frame;
  plat_rpc::PutU32(frame, uint32_t(size));
  const unsigned char* p = static_cast<const unsigned char*>(data);
  frame.insert(frame.end(), p, p + size);
  if (!plat_rpc::SendAll(call->fd, frame.data(), frame.size())) call->broken = true;
  return !call->broken;
}

PLATAPI RPC_STATUS PlatRpcServerStart(const char* protSeq, const char* endpoint, const RPC_IF_ID* ifId,
                                      PLAT_RPC_HANDLER handler, void* context, PLAT_RPC_SERVER** server) {
  if (!server || !ifId || !handler || !protSeq || !endpoint) return RPC_S_INVALID_ARG;
  *server = nullptr;
  plat_rpc::Protocol p;
  if (std::strcmp(protSeq, "ncacn_np") == 0)
    p = plat_rpc::Protocol::NamedPipe;
  else if (std::strcmp(protSeq, "ncacn_ip_tcp") == 0)
    p = plat_rpc::Protocol::Tcp;
  else
    return RPC_S_PROTSEQ_NOT_SUPPORTED;
  auto* s = new PLAT_RPC_SERVER();
  RPC_STATUS status;
  s->fd = plat_rpc::Listen(p, endpoint, s->published, status);
  if (s->fd < 0) {
    delete s;
    return status;
  }
  s->ifId = *ifId;
  s->handler = handler;
  s->context = context;
  // Started last, since Run uses the fields above without a lock.
  s->thread = std::thread(Run, s);
  *server = s;
  return RPC_S_OK;
}

// The join waits for a call in progress and must precede the close and the delete, as Run still
// uses both the socket and the server. A handler must not call this, because it would be joining
// its own thread.
PLATAPI void PlatRpcServerStop(PLAT_RPC_SERVER* server) {
  if (!server) return;
  server->stop = true;
  server->thread.join();
  close(server->fd);
  plat_rpc::Unpublish(server->published);
  delete server;
}
