// RPC run time: string bindings, calls with a pipe of char over both
// endpoint kinds, and the exception of an unreachable endpoint.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/rpc.h"
#include "platform_testing/root.h"

namespace {

// Runs the RPC client against a server started in the same process, over string bindings and a
// char pipe. A test starts the server with Service::Handle as its handler, gets a handle from
// Bind, and calls through CallRaising, which turns a raised exception into a status that can be
// compared. During a call PipeState supplies the input text and collects the chunks the handler
// pushes back. The handler records its calls, so a test can also tell that a failed call did not
// reach it.
const RPC_IF_ID kIf = {{0x704d3ef4, 0xf563, 0x4eb1, {0xbd, 0x99, 0x5b, 0xd8, 0x83, 0x56, 0x79, 0xf4}}, 1, 0};

// A pipe state as a caller keeps it: a 500-byte buffer handed out by alloc,
// the text pulled once, the chunks pushed.
struct PipeState {
  std::string toSend;
  bool sent = false;
  unsigned char buffer[500];
  std::vector<std::string> pushed;
  bool ended = false;
  unsigned long lastOffered = 0;

  // The state pointer is the PipeState itself, as set by Pipe. The offer is capped at the buffer's
  // length: a request for 200 bytes gets 200, one for 4096 gets 500. Each offer is the same
  // memory, so Push has to copy what it wants to keep.
  static void Alloc(char* s, unsigned long size, unsigned char** buf, unsigned long* count) {
    PipeState* p = reinterpret_cast<PipeState*>(s);
    *buf = p->buffer;
    *count = size < 500 ? size : 500;
    p->lastOffered = *count;
  }
  // The first call delivers the text with its terminating NUL, so "Share1" counts as 7 bytes.
  // Later calls report 0 bytes, which is how a pipe signals the end of its data.
  static void Pull(char* s, unsigned char* buf, unsigned long, unsigned long* count) {
    PipeState* p = reinterpret_cast<PipeState*>(s);
    if (p->sent) {
      *count = 0;
      return;
    }
    std::memcpy(buf, p->toSend.c_str(), p->toSend.size() + 1);
    *count = (unsigned long)p->toSend.size() + 1;
    p->sent = true;
  }
  // A count of 0 marks the end of the output and is not stored as an empty chunk. Other chunks are
  // copied by length, so zero bytes inside them survive.
  static void Push(char* s, unsigned char* buf, unsigned long count) {
    PipeState* p = reinterpret_cast<PipeState*>(s);
    if (count == 0)
      p->ended = true;
    else
      p->pushed.emplace_back(reinterpret_cast<char*>(buf), count);
  }
  // The result points back at this object, which must stay in place and alive until the call using
  // the pipe returns.
  PLAT_RPC_CHAR_PIPE Pipe() { return {&Pull, &Push, &Alloc, reinterpret_cast<char*>(this)}; }
};

// Server: procedure 0 answers "<in long>:<pulled text>" in chunks of the
// sizes asked; procedure 1 returns a status.
struct Service {
  // One push per entry, in this order.
  std::vector<size_t> chunkSizes = {9};
  std::vector<std::string> calls;
  static RPC_STATUS Handle(void* ctx, PLAT_RPC_SERVER_CALL* call, unsigned long proc, const unsigned char* in,
                           unsigned long inSize, const unsigned char* pipeIn, unsigned long pipeInSize) {
    // The context is the pointer given to PlatRpcServerStart, so the Service must outlive the
    // server.
    Service* s = static_cast<Service*>(ctx);
    std::string pulled(reinterpret_cast<const char*>(pipeIn), pipeInSize);
    // Recorded before the procedure is looked at, so calls that end in an error status count too.
    s->calls.push_back(std::to_string(proc) + "/" + std::to_string(inSize) + "/" + pulled);
    if (proc == 1) return 1764;
    for (size_t n : s->chunkSizes) {
      std::string chunk(n, 'x');
      // The input overwrites the start of the filler, limited to the chunk's length: 4 input bytes
      // in a chunk of 6 leave "xx" at the end, while a chunk of 3 holds just the first 3 input
      // bytes.
      std::memcpy(chunk.data(), in, std::min<size_t>(inSize, n));
      PlatRpcServerPush(call, chunk.data(), (unsigned long)chunk.size());
    }
    return RPC_S_OK;
  }
};

// The text is freed before the handle is returned, so later calls work without it. The caller
// frees the handle with RpcBindingFree.
RPC_BINDING_HANDLE Bind(const char* protseq, const char* address, const char* endpoint) {
  RPC_CSTR text = nullptr;
  EXPECT_EQ(RpcStringBindingComposeA(nullptr, (RPC_CSTR)protseq, (RPC_CSTR)address, (RPC_CSTR)endpoint, nullptr,
                                     &text),
            RPC_S_OK);
  RPC_BINDING_HANDLE h = nullptr;
  EXPECT_EQ(RpcBindingFromStringBindingA(text, &h), RPC_S_OK);
  RpcStringFreeA(&text);
  EXPECT_EQ(text, nullptr);
  return h;
}

// The status the call raised, or 0.
RPC_STATUS CallRaising(RPC_BINDING_HANDLE h, unsigned long proc, PLAT_RPC_CHAR_PIPE* pipe) {
  RPC_STATUS raised = 0;
  LONG one = 1;  // 32 bits, as the IDL long
  RpcTryExcept { PlatRpcCall(h, &kIf, proc, &one, sizeof one, pipe); }
  // Takes any exception, so an unexpected status shows up as a failed comparison in the test and
  // does not end the program.
  RpcExcept(EXCEPTION_EXECUTE_HANDLER) { raised = RpcExceptionCode(); }
  RpcEndExcept;
  return raised;
}

class RpcCall : public plat_testing::PlatformTest {
 protected:
  // Calls to "printhost" need this entry. The reset in TearDown keeps it from reaching other
  // tests.
  void SetUp() override { PlatRpcSetHostReachable("printhost", TRUE); }
  void TearDown() override { PlatRpcResetHosts(); }
};

// Composing and parsing touch no server, so the plain TEST form without the host table is enough.
// Each composed text is also parsed back, including the one without an endpoint, which has no
// brackets.
TEST(RpcStringBinding, ComposesTheWindowsForm) {
  struct Case {
    const char *uuid, *protseq, *address, *endpoint, *options, *expected;
  } cases[] = {
      {nullptr, "ncacn_np", "server", "\\pipe\\pipe_VRDXLDCS", nullptr, "ncacn_np:server[\\pipe\\pipe_VRDXLDCS]"},
      {nullptr, "ncacn_ip_tcp", "server", "101", nullptr, "ncacn_ip_tcp:server[101]"},
      {nullptr, "ncacn_np", "", nullptr, nullptr, "ncacn_np:"},
      {"12345678-1234-1234-1234-123456789abc", "ncacn_ip_tcp", "h", "7", "Security=x",
       "12345678-1234-1234-1234-123456789abc@ncacn_ip_tcp:h[7,Security=x]"},
  };
  for (const Case& c : cases) {
    RPC_CSTR text = nullptr;
    ASSERT_EQ(RpcStringBindingComposeA((RPC_CSTR)c.uuid, (RPC_CSTR)c.protseq, (RPC_CSTR)c.address,
                                       (RPC_CSTR)c.endpoint, (RPC_CSTR)c.options, &text),
              RPC_S_OK);
    EXPECT_STREQ(reinterpret_cast<char*>(text), c.expected);
    RPC_BINDING_HANDLE h = nullptr;
    EXPECT_EQ(RpcBindingFromStringBindingA(text, &h), RPC_S_OK) << c.expected;
    EXPECT_EQ(RpcBindingFree(&h), RPC_S_OK);
    EXPECT_EQ(h, nullptr);
    RpcStringFreeA(&text);
  }
}

TEST(RpcStringBinding, RefusesWhatCannotBeBound) {
  struct Case {
    const char* text;
    RPC_STATUS status;
  } cases[] = {
      {"no colon", RPC_S_INVALID_STRING_BINDING},
      {"ncadg_ip_udp:h[1]", RPC_S_PROTSEQ_NOT_SUPPORTED},
      {"ncacn_ip_tcp:h[pipe]", RPC_S_INVALID_ENDPOINT_FORMAT},
      {"ncacn_ip_tcp:h[70000]", RPC_S_INVALID_ENDPOINT_FORMAT},
      {"ncacn_np:h[\\pipe\\x", RPC_S_INVALID_STRING_BINDING},
      {"ncacn_np:bad[host[\\pipe\\x]", RPC_S_INVALID_STRING_BINDING},
  };
  for (const Case& c : cases) {
    // Starts as a non-null value so that the null check below proves the failing call cleared it.
    RPC_BINDING_HANDLE h = reinterpret_cast<RPC_BINDING_HANDLE>(1);
    EXPECT_EQ(RpcBindingFromStringBindingA((RPC_CSTR)c.text, &h), c.status) << c.text;
    EXPECT_EQ(h, nullptr);
  }
  // A value that was never handed out as a handle must be answered with a status.
  RPC_BINDING_HANDLE bogus = reinterpret_cast<RPC_BINDING_HANDLE>(0x1234);
  EXPECT_EQ(RpcBindingFree(&bogus), RPC_S_INVALID_BINDING);
}

TEST_F(RpcCall, RoundTripOverBothEndpointKinds) {
  struct Case {
    const char *protseq, *endpoint;
  } cases[] = {{"ncacn_np", "\\pipe\\pipe_VRDXLDCS"}, {"ncacn_ip_tcp", "101"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protseq);
    // A new Service for each endpoint kind, so that the count of one call below holds in both
    // rounds.
    Service service;
    service.chunkSizes = {6, 6};
    PLAT_RPC_SERVER* server = nullptr;
    ASSERT_EQ(PlatRpcServerStart(c.protseq, c.endpoint, &kIf, &Service::Handle, &service, &server), RPC_S_OK);
    RPC_BINDING_HANDLE h = Bind(c.protseq, "printhost", c.endpoint);
    PipeState state;
    state.toSend = "Share1";
    PLAT_RPC_CHAR_PIPE pipe = state.Pipe();
    EXPECT_EQ(CallRaising(h, 0, &pipe), 0);
    ASSERT_EQ(service.calls.size(), 1u);
    // The 4 is the size of the LONG argument. The NUL that Pull sends is appended separately,
    // because converting a literal to std::string stops at the first NUL.
    EXPECT_EQ(service.calls[0], std::string("0/4/Share1") + '\0');
    // Each chunk starts with the long 1 the client sent, little-endian.
    std::string expected("\x01\x00\x00\x00xx", 6);
    EXPECT_EQ(state.pushed, (std::vector<std::string>{expected, expected}));
    EXPECT_TRUE(state.ended);
    // A status returned by the server procedure is raised.
    EXPECT_EQ(CallRaising(h, 1, nullptr), 1764);
    RpcBindingFree(&h);
    // Another test expects port 101 to have no listener, so the server must not outlive this
    // round.
    PlatRpcServerStop(server);
  }
}

TEST_F(RpcCall, ChunkLongerThanTheOfferedBufferArrivesWhole) {
  Service service;
  // The first chunk exceeds the 500 bytes Alloc can offer and must still arrive in a single Push.
  // The second shows that the following chunk keeps its own boundary.
  service.chunkSizes = {700, 3};
  PLAT_RPC_SERVER* server = nullptr;
  ASSERT_EQ(PlatRpcServerStart("ncacn_np", "\\pipe\\big", &kIf, &Service::Handle, &service, &server), RPC_S_OK);
  RPC_BINDING_HANDLE h = Bind("ncacn_np", "printhost", "\\pipe\\big");
  PipeState state;
  state.toSend = "S";
  PLAT_RPC_CHAR_PIPE pipe = state.Pipe();
  EXPECT_EQ(CallRaising(h, 0, &pipe), 0);
  ASSERT_EQ(state.pushed.size(), 2u);
  EXPECT_EQ(state.pushed[0].size(), 700u);
  // Skips the 4 bytes copied from the input, leaving 700 - 4 = 696 filler bytes.
  EXPECT_EQ(state.pushed[0].substr(4), std::string(696, 'x'));
  EXPECT_EQ(state.pushed[1].size(), 3u);
  RpcBindingFree(&h);
  PlatRpcServerStop(server);
}

TEST_F(RpcCall, UnreachableEndpointsRaiseServerUnavailable) {
  Service service;
  PLAT_RPC_SERVER* server = nullptr;
  // One live server throughout, so each case below fails because of its own pipe, port, host or
  // missing endpoint. Bind itself succeeds in all of them; the error appears at the call.
  ASSERT_EQ(PlatRpcServerStart("ncacn_np", "\\pipe\\only_np", &kIf, &Service::Handle, &service, &server),
            RPC_S_OK);
  struct Case {
    const char *name, *protseq, *address, *endpoint;
  } cases[] = {
      {"nothing listens on the pipe", "ncacn_np", "printhost", "\\pipe\\other"},
      {"nothing listens on the port", "ncacn_ip_tcp", "printhost", "101"},
      {"host not in the table", "ncacn_np", "elsewhere", "\\pipe\\only_np"},
      {"no endpoint", "ncacn_np", "printhost", ""},
  };
  for (const Case& c : cases) {
    RPC_BINDING_HANDLE h = Bind(c.protseq, c.address, c.endpoint);
    PipeState state;
    PLAT_RPC_CHAR_PIPE pipe = state.Pipe();
    EXPECT_EQ(CallRaising(h, 0, &pipe), RPC_S_SERVER_UNAVAILABLE) << c.name;
    EXPECT_TRUE(service.calls.empty()) << c.name;
    RpcBindingFree(&h);
  }
  // After the server stops, its pipe is unreachable too.
  PlatRpcServerStop(server);
  RPC_BINDING_HANDLE h = Bind("ncacn_np", "", "\\pipe\\only_np");
  EXPECT_EQ(CallRaising(h, 0, nullptr), RPC_S_SERVER_UNAVAILABLE);
  RpcBindingFree(&h);
}

TEST_F(RpcCall, OtherInterfaceAndFreedBindingRaise) {
  Service service;
  PLAT_RPC_SERVER* server = nullptr;
  RPC_IF_ID other = kIf;
  // Changing one bit makes a different interface UUID on an endpoint that can be reached, so the
  // error comes from the interface and not from the connection.
  other.Uuid.Data1 ^= 1;
  ASSERT_EQ(PlatRpcServerStart("ncacn_ip_tcp", "4711", &other, &Service::Handle, &service, &server), RPC_S_OK);
  RPC_BINDING_HANDLE h = Bind("ncacn_ip_tcp", "printhost", "4711");
  EXPECT_EQ(CallRaising(h, 0, nullptr), RPC_S_UNKNOWN_IF);
  EXPECT_TRUE(service.calls.empty());
  // RpcBindingFree sets h to null, so the old value is kept here to call through a freed handle.
  RPC_BINDING_HANDLE stale = h;
  RpcBindingFree(&h);
  EXPECT_EQ(CallRaising(stale, 0, nullptr), RPC_S_INVALID_BINDING);
  PlatRpcServerStop(server);
}

}  // namespace
