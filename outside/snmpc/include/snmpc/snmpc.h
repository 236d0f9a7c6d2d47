// The SNMP client module ("VRDCWNXS.DLL"): request and reply records, its
// three entries, and the configuration hook tests use.
#pragma once

#include <stddef.h>

#include "platform/types.h"

typedef struct _SnmpVarBind {
  char* pszOid;     // dotted text
  DWORD dwType;     // ASN.1 tag; 5 (NULL) in a Get request
  DWORD dwLength;   // value bytes
  BYTE* pValue;     // NULL when dwLength is 0
} SnmpVarBind;

struct _SnmpRequest;
typedef void (*SnmpReplyCallback)(ULONG_PTR context, struct _SnmpRequest* reply);

typedef struct _SnmpRequest {
  char* pszTarget;  // the agent's address as text
  WORD wField;
  WORD wReserved;
  DWORD dwPduType;  // 160 Get, 161 GetNext, 163 Set; 162 in a reply
  DWORD dwZero16;
  DWORD dwReserved20;
  void* pZero24;
  DWORD dwTime1;  // 5000 ms
  DWORD dwTime2;  // 3000 ms
  DWORD dwTime3;  // 1000 ms
  DWORD dwZero44;
  DWORD dwErrorStatus;
  DWORD dwZero52;
  DWORD dwZero56;
  DWORD dwBindingCount;
  SnmpVarBind* pBindings;
  SnmpReplyCallback pfnCallback;
  ULONG_PTR context;
} SnmpRequest;

static_assert(sizeof(SnmpVarBind) == PlatLayout(16, 24), "SnmpVarBind layout");
static_assert(offsetof(SnmpVarBind, pValue) == PlatLayout(12, 16), "SnmpVarBind layout");
static_assert(sizeof(SnmpRequest) == PlatLayout(68, 88), "SnmpRequest layout");
static_assert(offsetof(SnmpRequest, dwPduType) == PlatLayout(8, 12), "SnmpRequest layout");
static_assert(offsetof(SnmpRequest, dwTime1) == PlatLayout(24, 32), "SnmpRequest layout");
static_assert(offsetof(SnmpRequest, dwErrorStatus) == PlatLayout(40, 48), "SnmpRequest layout");
static_assert(offsetof(SnmpRequest, dwBindingCount) == PlatLayout(52, 60), "SnmpRequest layout");
static_assert(offsetof(SnmpRequest, pBindings) == PlatLayout(56, 64), "SnmpRequest layout");
static_assert(offsetof(SnmpRequest, pfnCallback) == PlatLayout(60, 72), "SnmpRequest layout");
static_assert(offsetof(SnmpRequest, context) == PlatLayout(64, 80), "SnmpRequest layout");

#define SNMPC_PDU_GET 160
#define SNMPC_PDU_GETNEXT 161
#define SNMPC_PDU_RESPONSE 162
#define SNMPC_PDU_SET 163

// Results of ZebSnmpc_PostSnmpMessage (0 or more: posted).
#define SNMPC_E_BUSY (-1)
#define SNMPC_E_HANDLE (-2)
#define SNMPC_E_MEMORY (-3)
#define SNMPC_E_OPEN (-4)
#define SNMPC_E_RECORD (-5)
#define SNMPC_E_OID (-6)
#define SNMPC_E_PDU (-7)

typedef int (*PFN_ZebSnmpc_OpenPort)(int, int);
typedef int (*PFN_ZebSnmpc_PostSnmpMessage)(int, SnmpRequest*);
typedef int (*PFN_ZebSnmpc_ClosePort)(int);

// ---- scripted mode ----
// What the scripted agent answers to one request. bNoReply: the callback
// gets no record (a time-out); dwDelayMs: the answer comes that late.
typedef struct _SnmpcScriptReply {
  DWORD dwDelayMs;
  BOOL bNoReply;
  DWORD dwErrorStatus;
  const char* pszOid;  // the binding's OID in the reply (NULL: the one asked)
  DWORD dwType;
  const void* pValue;
  DWORD dwLength;
} SnmpcScriptReply;

// Fills the reply for a request; runs on the client's thread.
typedef void (*SnmpcScriptFn)(void* context, DWORD pduType, const char* oid, SnmpcScriptReply* reply);

typedef struct _SnmpcConfig {
  WORD wAgentPort;          // 0: 161
  const char* pszCommunity; // NULL: "public"
  SnmpcScriptFn pfnScript;  // not NULL: the scripted agent instead of the network
  void* pScriptContext;
} SnmpcConfig;

// Test hook exported beside the three entries: applies to later requests.
typedef void (*PFN_ZebSnmpcTest_Configure)(const SnmpcConfig*);
