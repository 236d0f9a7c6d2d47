// The sensor-density loader service stand-in: the RPC server a computer that
// shares a printer runs for its clients' loaders. It listens on the named
// pipe "\pipe\pipe_VRDXLDCS", on TCP endpoint "101", on both or on neither,
// answers DensityService_Query with scripted chunks pushed down the pipe of
// char, and notes the share names it was asked for and DensityService_Done.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rpc.h"

namespace dcsservice {

// Interface of the service: 704d3ef4-f563-4eb1-bd99-5bd8835679f4, 1.0.
extern const RPC_IF_ID kInterface;
constexpr const char* kPipeEndpoint = "\\pipe\\pipe_VRDXLDCS";
constexpr const char* kTcpEndpoint = "101";

// A chunk as the service pushes it: the result word (little-endian) and the
// density text.
std::string Chunk(uint32_t resultWord, const std::string& text);

struct Script {
  bool namedPipe = true;
  bool tcp = false;
  // Pushed in order by every query; each is sent as it stands (any size,
  // none empty).
  std::vector<std::string> chunks;
  // A status the query raises at the client after its chunks (0: none).
  RPC_STATUS queryFault = 0;
};

class Service {
 public:
  explicit Service(Script script);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Listens where the script says; false when an endpoint cannot be taken.
  bool Start();
  void Stop();

  // What the service saw.
  std::vector<std::string> Shares();      // share name of each query, up to its NUL
  std::vector<int32_t> QueryArguments();  // the [in] long of each query
  int DoneCalls();

 private:
  static RPC_STATUS Handle(void* context, PLAT_RPC_SERVER_CALL* call, unsigned long procNum,
                           const unsigned char* in, unsigned long inSize, const unsigned char* pipeIn,
                           unsigned long pipeInSize);

  Script script_;
  PLAT_RPC_SERVER* pipeServer_ = nullptr;
  PLAT_RPC_SERVER* tcpServer_ = nullptr;
  std::mutex lock_;
  std::vector<std::string> shares_;
  std::vector<int32_t> arguments_;
  int done_ = 0;
};

}  // namespace dcsservice
