// RPC run time: string bindings, binding handles, exceptions and one call
// form (an [in] block and an [in, out] pipe of char) over the project's own
// transport. "ncacn_np" endpoints are local sockets under the run's
// platform root, "ncacn_ip_tcp" endpoints loopback ports; network addresses
// resolve only through the test table (PlatRpcSetHostReachable).
#pragma once

#include "platform/types.h"

typedef long RPC_STATUS;
typedef unsigned char* RPC_CSTR;
typedef void* RPC_BINDING_HANDLE;
typedef RPC_BINDING_HANDLE handle_t;

#define RPC_S_OK 0
#define RPC_S_OUT_OF_MEMORY 14
#define RPC_S_INVALID_ARG 87
#define RPC_S_INVALID_STRING_BINDING 1700
#define RPC_S_WRONG_KIND_OF_BINDING 1701
#define RPC_S_INVALID_BINDING 1702
#define RPC_S_PROTSEQ_NOT_SUPPORTED 1703
#define RPC_S_INVALID_ENDPOINT_FORMAT 1706
#define RPC_S_INVALID_NET_ADDR 1707
#define RPC_S_ALREADY_LISTENING 1713
#define RPC_S_UNKNOWN_IF 1717
#define RPC_S_SERVER_UNAVAILABLE 1722
#define RPC_S_CALL_FAILED 1726
#define RPC_S_PROTOCOL_ERROR 1728
#define RPC_S_PROCNUM_OUT_OF_RANGE 1745
#define RPC_X_BAD_STUB_DATA 1783

typedef struct _RPC_IF_ID {
  GUID Uuid;
  USHORT VersMajor;
  USHORT VersMinor;
} RPC_IF_ID;

// The [in, out] pipe of char as the caller hands it to a call.
typedef struct _PLAT_RPC_CHAR_PIPE {
  void (*pull)(char* state, unsigned char* buf, unsigned long esize, unsigned long* ecount);
  void (*push)(char* state, unsigned char* buf, unsigned long ecount);
  void (*alloc)(char* state, unsigned long bsize, unsigned char** buf, unsigned long* bcount);
  char* state;
} PLAT_RPC_CHAR_PIPE;

PLATAPI RPC_STATUS RpcStringBindingComposeA(RPC_CSTR ObjUuid, RPC_CSTR ProtSeq, RPC_CSTR NetworkAddr,
                                            RPC_CSTR Endpoint, RPC_CSTR Options,
                                            RPC_CSTR* StringBinding);
PLATAPI RPC_STATUS RpcBindingFromStringBindingA(RPC_CSTR StringBinding, RPC_BINDING_HANDLE* Binding);
PLATAPI RPC_STATUS RpcBindingFree(RPC_BINDING_HANDLE* Binding);
PLATAPI RPC_STATUS RpcStringFreeA(RPC_CSTR* String);
PLATAPI void RpcRaiseException(RPC_STATUS exception);

// Calls procedure procNum of the interface: sends the [in] block, pulls the
// pipe to its end, then pushes every chunk the server sends back and its
// closing empty chunk. pipe may be NULL for a call without one. Raises the
// RPC exception on any failure (unreachable endpoint, broken frame, a
// status returned by the server).
PLATAPI void PlatRpcCall(RPC_BINDING_HANDLE binding, const RPC_IF_ID* ifId, unsigned long procNum,
                         const void* in, unsigned long inSize, PLAT_RPC_CHAR_PIPE* pipe);

// Exceptions: a C++ exception carrying the status, caught by the usual
// RpcTryExcept / RpcExcept(filter) / RpcEndExcept frame.
struct PlatRpcException {
  RPC_STATUS code;
};
PLATAPI RPC_STATUS PlatRpcExceptionCodeSlot(const RPC_STATUS* set);

#define RpcTryExcept try {
#define RpcExcept(filter)                             \
  }                                                   \
  catch (const PlatRpcException& plat_rpc_exception_) { \
    PlatRpcExceptionCodeSlot(&plat_rpc_exception_.code); \
    if (!(filter)) throw;
#define RpcEndExcept }
#define RpcExceptionCode() PlatRpcExceptionCodeSlot(NULL)
#define EXCEPTION_EXECUTE_HANDLER 1

// ---- server side (tests and the loader-service stand-in) ----
typedef struct _PLAT_RPC_SERVER PLAT_RPC_SERVER;
typedef struct _PLAT_RPC_SERVER_CALL PLAT_RPC_SERVER_CALL;
// Runs one call: in/inSize the [in] block, pipeIn the pulled pipe data
// (all chunks joined). Sends the pipe's chunks with PlatRpcServerPush;
// returns RPC_S_OK or a status the client raises.
typedef RPC_STATUS (*PLAT_RPC_HANDLER)(void* context, PLAT_RPC_SERVER_CALL* call, unsigned long procNum,
                                       const unsigned char* in, unsigned long inSize,
                                       const unsigned char* pipeIn, unsigned long pipeInSize);
PLATAPI BOOL PlatRpcServerPush(PLAT_RPC_SERVER_CALL* call, const void* data, unsigned long size);
// Listens on "ncacn_np" or "ncacn_ip_tcp" with the endpoint given; calls
// for another interface fail with RPC_S_UNKNOWN_IF.
PLATAPI RPC_STATUS PlatRpcServerStart(const char* protSeq, const char* endpoint, const RPC_IF_ID* ifId,
                                      PLAT_RPC_HANDLER handler, void* context, PLAT_RPC_SERVER** server);
// Stops listening and waits for the call in progress.
PLATAPI void PlatRpcServerStop(PLAT_RPC_SERVER* server);
// Network addresses that reach this machine (an empty address always does).
PLATAPI void PlatRpcSetHostReachable(const char* host, BOOL reachable);
PLATAPI void PlatRpcResetHosts(void);
