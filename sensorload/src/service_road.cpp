// Remote road: the loader service of the computer that shares the printer,
// over RPC, first on its named pipe, then on TCP.
#include <cstdio>
#include <cstring>

#include "platform/rpc.h"
#include "sensorload_internal.h"

namespace sensorload {

namespace {

// The road derives address, share and endpoint, binds, and runs the query, whose pipe callbacks
// send the share name and fill the result word and the caller's text. If the named pipe call
// raises, the same query is repeated over TCP. A result beyond the bare remote bit is followed by
// a second call, and the text is checked before it goes back. Binding and pipe state are shared by
// the whole process and hold one query at a time.
constexpr int kNoAnswer = DCS_RESULT_REMOTE;
constexpr char kNamedPipe[] = "ncacn_np";
constexpr char kTcp[] = "ncacn_ip_tcp";
constexpr char kTcpEndpoint[] = "101";
constexpr long kQueryArgument = 1;
constexpr unsigned long kProcQuery = 0;
constexpr unsigned long kProcDone = 1;

// Interface 704d3ef4-f563-4eb1-bd99-5bd8835679f4, version 1.0.
const RPC_IF_ID kDensityService = {
    {0x704d3ef4, 0xf563, 0x4eb1, {0xbd, 0x99, 0x5b, 0xd8, 0x83, 0x56, 0x79, 0xf4}}, 1, 0};

// The process-wide binding and its string form.
struct Binding {
  RPC_CSTR text = nullptr;
  RPC_BINDING_HANDLE handle = nullptr;
};
Binding& Bound() {
  static Binding binding;
  return binding;
}

void Unbind() {
  Binding& b = Bound();
  // Each part is tested on its own, so this also cleans up after a Bind that failed halfway, and a
  // repeated call does nothing.
  if (b.handle) RpcBindingFree(&b.handle);
  if (b.text) RpcStringFreeA(&b.text);
  b.handle = nullptr;
  b.text = nullptr;
}

// On failure the string form may remain allocated; the caller has to call Unbind in either case.
bool Bind(const char* protSeq, const char* address, const char* endpoint) {
  Binding& b = Bound();
  RPC_STATUS status =
      RpcStringBindingComposeA(nullptr, reinterpret_cast<RPC_CSTR>(const_cast<char*>(protSeq)),
                               reinterpret_cast<RPC_CSTR>(const_cast<char*>(address)),
                               reinterpret_cast<RPC_CSTR>(const_cast<char*>(endpoint)), nullptr, &b.text);
  if (status != RPC_S_OK) {
    std::printf("%s returned with error: %d\n", "RpcStringBindingCompose", int(status));
    std::fflush(stdout);
    return false;
  }
  status = RpcBindingFromStringBindingA(b.text, &b.handle);
  if (status != RPC_S_OK) {
    std::printf("%s returned with error: %d\n", "RpcBindingFromStringBinding", int(status));
    std::fflush(stdout);
    return false;
  }
  return true;
}

// DensityService_Query (1, pipe); false when the call raised.
bool Query() {
  std::memset(PipeBuffer(), 0, kPipeBufferBytes);
  // A failed first attempt may already have sent the share, and with the flag still set PipePull
  // would send nothing on the second.
  Pipe().shareSent = false;
  Pipe().resultWord = 0;
  PLAT_RPC_CHAR_PIPE pipe = {PipePull, PipePush, PipeAlloc, reinterpret_cast<char*>(&Pipe())};
  unsigned char argument[4];
  DWORD value = DWORD(kQueryArgument);
  std::memcpy(argument, &value, sizeof argument);
  bool answered = true;
  RpcTryExcept {
    PlatRpcCall(Bound().handle, &kDensityService, kProcQuery, argument, sizeof argument, &pipe);
  }
  RpcExcept(EXCEPTION_EXECUTE_HANDLER) {
    answered = false;
  }
  RpcEndExcept;
  return answered;
}

void Done() {
  RpcTryExcept {
    PlatRpcCall(Bound().handle, &kDensityService, kProcDone, nullptr, 0, nullptr);
  }
  // An exception here is dropped, because the query's result is already in hand.
  RpcExcept(EXCEPTION_EXECUTE_HANDLER) {}
  RpcEndExcept;
}

// A peer's text is used only when it looks like a printer's value line.
int CheckAnswer(int result, char* text) {
  // Text may have been pushed without the delivered bit, so it is cleared.
  if (!(result & DCS_RESULT_DELIVERED)) {
    text[0] = '\0';
    return result;
  }
  if (IsDensityText(text, std::strlen(text))) return result;
  text[0] = '\0';
  // A refused text counts as no answer, which lets ReadRemote turn to the stored one.
  return kNoAnswer;
}

}  // namespace

int ReadDensityViaService(const PRINTER_INFO_2A* info, char* text) {
  char module[MAX_PATH] = {}, endpoint[MAX_PATH];
  GetModuleFileNameA(Process().module, module, sizeof module);
  BuildServiceEndpoint(module, endpoint, sizeof endpoint);
  ServiceTarget target;
  DeriveServiceTarget(info->pServerName, info->pShareName, info->pPortName, &target);
  // The pipe state keeps these pointers, so target and text must outlive both queries.
  ResetPipe(target.share, text);

  int result = kNoAnswer;
  if (!Bind(kNamedPipe, target.address, endpoint)) {
    Unbind();
    return kNoAnswer;
  }
  if (Query()) {
    result = int(Pipe().resultWord | DCS_RESULT_REMOTE);
  } else {
    // The first binding is released before Bind overwrites its string and handle.
    Unbind();
    if (!Bind(kTcp, target.address, kTcpEndpoint)) {
      Unbind();
      return kNoAnswer;
    }
    result = Query() ? int(Pipe().resultWord | DCS_RESULT_REMOTE) : kNoAnswer;
  }
  // A result word of 0 leaves just the remote bit, equal to kNoAnswer, and skips this call. It
  // needs the binding, so it comes before Unbind.
  if (result != kNoAnswer) Done();
  Unbind();
  return CheckAnswer(result, text);
}

}  // namespace sensorload
