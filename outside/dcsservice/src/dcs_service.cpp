// The loader service stand-in over the platform's RPC server.
#include "dcsservice/dcs_service.h"

#include <cstring>

namespace dcsservice {

// Offers one RPC interface over a named pipe, over TCP or over both, and answers its calls from a
// script given at construction. Start registers Handle with the Service itself as the context,
// which is how the static handler gets back to its object. Handle notes what each query asked for,
// then streams the scripted chunks and ends with the scripted status. The recorded calls are
// shared between the handler and the getters, so both sides take lock_, and the getters return
// copies.
const RPC_IF_ID kInterface = {
    {0x704d3ef4, 0xf563, 0x4eb1, {0xbd, 0x99, 0x5b, 0xd8, 0x83, 0x56, 0x79, 0xf4}}, 1, 0};

namespace {
constexpr unsigned long kProcQuery = 0;
constexpr unsigned long kProcDone = 1;
}  // namespace

// Puts the word in front of the text with its lowest byte first, whatever the host's byte order:
// 0x00000102 becomes 02 01 00 00.
std::string Chunk(uint32_t resultWord, const std::string& text) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = char((resultWord >> (8 * i)) & 0xFF);
  return out + text;
}

Service::Service(Script script) : script_(std::move(script)) {}

Service::~Service() {
  Stop();
}

// When the pipe starts and TCP then fails, the pipe endpoint keeps running after the false return
// until Stop or the destructor ends it.
bool Service::Start() {
  if (script_.namedPipe &&
      PlatRpcServerStart("ncacn_np", kPipeEndpoint, &kInterface, Handle, this, &pipeServer_) != RPC_S_OK)
    return false;
  if (script_.tcp &&
      PlatRpcServerStart("ncacn_ip_tcp", kTcpEndpoint, &kInterface, Handle, this, &tcpServer_) != RPC_S_OK)
    return false;
  return true;
}

void Service::Stop() {
  PlatRpcServerStop(pipeServer_);
  PlatRpcServerStop(tcpServer_);
  // Cleared because the destructor calls Stop again after an explicit Stop, and the old handles
  // must not be stopped twice.
  pipeServer_ = tcpServer_ = nullptr;
}

std::vector<std::string> Service::Shares() {
  std::lock_guard<std::mutex> g(lock_);
  return shares_;
}

std::vector<int32_t> Service::QueryArguments() {
  std::lock_guard<std::mutex> g(lock_);
  return arguments_;
}

int Service::DoneCalls() {
  std::lock_guard<std::mutex> g(lock_);
  return done_;
}

RPC_STATUS Service::Handle(void* context, PLAT_RPC_SERVER_CALL* call, unsigned long procNum,
                           const unsigned char* in, unsigned long inSize, const unsigned char* pipeIn,
                           unsigned long pipeInSize) {
  auto* self = static_cast<Service*>(context);
  if (procNum == kProcDone) {
    std::lock_guard<std::mutex> g(self->lock_);
    ++self->done_;
    return RPC_S_OK;
  }
  if (procNum != kProcQuery) return RPC_S_PROCNUM_OUT_OF_RANGE;
  if (inSize != 4) return RPC_X_BAD_STUB_DATA;
  int32_t argument;
  std::memcpy(&argument, in, 4);
  const char* share = reinterpret_cast<const char*>(pipeIn);
  // The scan is bounded by pipeInSize, since the text need not end in a zero: the four bytes 'a'
  // 'b' 0 0 give length 2.
  size_t length = pipeInSize ? strnlen(share, pipeInSize) : 0;
  {
    // One lock spans both appends, so the same index in arguments_ and shares_ belongs to the same
    // call. It is released before the pushes, so the getters need not wait for them.
    std::lock_guard<std::mutex> g(self->lock_);
    self->arguments_.push_back(argument);
    self->shares_.emplace_back(share ? share : "", length);
  }
  for (const std::string& chunk : self->script_.chunks)
    if (!PlatRpcServerPush(call, chunk.data(), static_cast<unsigned long>(chunk.size())))
      return RPC_S_CALL_FAILED;
  return self->script_.queryFault;
}

}  // namespace dcsservice
