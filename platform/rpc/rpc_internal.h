// Inside the RPC run time: bindings, the transport's endpoints and the
// frames both sides exchange.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rpc.h"

namespace plat_rpc {

enum class Protocol { NamedPipe, Tcp };

struct Binding {
  Protocol protocol;
  std::string address;
  std::string endpoint;
};

// A live binding handle, or nullptr.
Binding* FindBinding(RPC_BINDING_HANDLE h);

// ---- transport ----
// Connects to the endpoint; -1 with status set when nothing listens there.
int Connect(const Binding& b, RPC_STATUS& status);
// Listens on the endpoint; -1 with status set on failure. For TCP the port
// taken is published under the run so clients find it.
int Listen(Protocol p, const std::string& endpoint, std::string& published, RPC_STATUS& status);
void Unpublish(const std::string& published);
bool HostReachable(const std::string& address);
bool SendAll(int fd, const void* data, size_t size);

// ---- frames ----
// Request: "VRPC", interface UUID (16), major and minor version (2 + 2),
// procedure (4), [in] size (4), [in] bytes; then the pipe: chunks of a
// 4-byte length and the bytes, ended by an empty chunk. Reply: the pipe's
// chunks the same way, then a 4-byte status. Integers little-endian.
constexpr uint32_t kMaxBlock = 1u << 20;

struct Source {
  virtual ~Source() = default;
  virtual bool Read(void* out, size_t size) = 0;
};

struct FdSource : Source {
  int fd;
  explicit FdSource(int f) : fd(f) {}
  bool Read(void* out, size_t size) override;
};

struct Request {
  RPC_IF_ID ifId{};
  uint32_t procNum = 0;
  std::vector<unsigned char> in;
  std::vector<unsigned char> pipeIn;
};

std::vector<unsigned char> EncodeRequestHead(const RPC_IF_ID& ifId, uint32_t procNum, const void* in,
                                             uint32_t inSize);
void PutU32(std::vector<unsigned char>& out, uint32_t v);
// Reads a whole request with its pipe; RPC_S_OK or the fault.
RPC_STATUS ReadRequest(Source& src, Request& req);
// Reads the reply: each chunk goes to the pipe (NULL: dropped); the
// server's status, or the fault of the frame.
RPC_STATUS ReadReply(Source& src, PLAT_RPC_CHAR_PIPE* pipe);

}  // namespace plat_rpc
