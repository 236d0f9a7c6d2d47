// The SNMP client library in the driver's folder ("VRDCWNXS.DLL"): the
// request and reply records exchanged with it, and one request at a time
// per port, waited for with csMonitor released between checks.
#pragma once

#include <stddef.h>

#include "platform/windows.h"

struct PortContext;

#define SNMP_CLIENT_DLL "VRDCWNXS.DLL"

#define SNMP_PDU_GET 160u
#define SNMP_PDU_GETNEXT 161u
#define SNMP_PDU_SET 163u
#define SNMP_TYPE_NULL 5u

// dwSnmpFlags: a request is out; its reply (or time-out) has come.
#define SNMPF_POSTED 0x10000000u
#define SNMPF_ARRIVED 0x20000000u
// The client is being closed: a reply still coming is dropped, so closing
// (which waits for the client's thread) never waits on csMonitor.
#define SNMPF_CLOSING 0x40000000u

#define SNMP_WAIT_MS 15000u
#define SNMP_OID_DEVICE_ID "1.3.6.1.4.1.11.2.3.9.1.1.7.0"
#define SNMP_OID_LANGUAGE_FMT "1.3.6.1.4.1.32473.1.1.1.1.1.3500.1.2.%lu"
#define SNMP_OID_ONLINE "1.3.6.1.4.1.32473.1.1.1.1.2.30.0"
#define SNMP_OID_STATUS_FMT "1.3.6.1.4.1.32473.1.3.1.1.8.3.1.2.%lu"

typedef struct SnmpVarBind {
  LPSTR pszOid;
  DWORD dwType;
  DWORD dwLength;
  BYTE* pValue;
} SnmpVarBind;

struct SnmpRequest;
typedef void (*PFN_SnmpReplyCallback)(ULONG_PTR context, struct SnmpRequest* pReply);

typedef struct SnmpRequest {
  LPSTR pszTarget;
  WORD wField;
  WORD wReserved;
  DWORD dwPduType;
  DWORD dwZero16;
  DWORD dwReserved20;
  void* pZero24;
  DWORD dwTime1;
  DWORD dwTime2;
  DWORD dwTime3;
  DWORD dwZero44;
  DWORD dwErrorStatus;
  DWORD dwZero52;
  DWORD dwZero56;
  DWORD dwBindingCount;
  SnmpVarBind* pBindings;
  PFN_SnmpReplyCallback pfnCallback;
  ULONG_PTR context;
} SnmpRequest;

static_assert(sizeof(SnmpVarBind) == PlatLayout(16, 24) &&
                  offsetof(SnmpVarBind, dwType) == PlatLayout(4, 8) &&
                  offsetof(SnmpVarBind, dwLength) == PlatLayout(8, 12) &&
                  offsetof(SnmpVarBind, pValue) == PlatLayout(12, 16),
              "SnmpVarBind layout");
static_assert(sizeof(SnmpRequest) == PlatLayout(68, 88) &&
                  offsetof(SnmpRequest, wField) == PlatLayout(4, 8) &&
                  offsetof(SnmpRequest, dwPduType) == PlatLayout(8, 12) &&
                  offsetof(SnmpRequest, pZero24) == PlatLayout(20, 24) &&
                  offsetof(SnmpRequest, dwTime1) == PlatLayout(24, 32) &&
                  offsetof(SnmpRequest, dwTime3) == PlatLayout(32, 40) &&
                  offsetof(SnmpRequest, dwErrorStatus) == PlatLayout(40, 48) &&
                  offsetof(SnmpRequest, dwBindingCount) == PlatLayout(52, 60) &&
                  offsetof(SnmpRequest, pBindings) == PlatLayout(56, 64) &&
                  offsetof(SnmpRequest, pfnCallback) == PlatLayout(60, 72) &&
                  offsetof(SnmpRequest, context) == PlatLayout(64, 80),
              "SnmpRequest layout");

typedef int (*PFN_ZebSnmpc_OpenPort)(int, int);
typedef int (*PFN_ZebSnmpc_PostSnmpMessage)(int, SnmpRequest*);
typedef int (*PFN_ZebSnmpc_ClosePort)(int);

// Win32 errors of a post result (0: posted) and of a reply's error status.
DWORD MapSnmpPostResult(int iResult);
DWORD MapSnmpErrorStatus(DWORD dwErrorStatus);

// The client for a network printer with folder and address known; FALSE
// (ERROR_INVALID_FUNCTION for other printers) when it cannot be had.
BOOL LoadSnmpClient(PortContext* pPort);
void UnloadSnmpClient(PortContext* pPort);
BOOL IsSnmpClientPresent(const PortContext* pPort);

// One zeroed global block: the reply record, its bindings, then each
// binding's OID with NUL and value bytes. NULL when it cannot be allocated.
SnmpRequest* CopySnmpReply(const SnmpRequest* pReply);

// Fills and posts a request; the caller holds csMonitor.
BOOL PostSnmpRequest(PortContext* pPort, DWORD dwPduType, LPCSTR pszOid, DWORD dwType, DWORD cbValue,
                     const BYTE* pValue);
// The client's reply callback; context is the PortContext.
void SnmpReplyCallback(ULONG_PTR context, SnmpRequest* pReply);
// Posts and waits up to 15 s for the reply naming the OID asked. Call
// without csMonitor held; the reply copy stays in pSnmpReply. FALSE with
// the last error set.
BOOL SnmpRequestAndWait(PortContext* pPort, DWORD dwPduType, LPCSTR pszOid, DWORD dwType, DWORD cbValue,
                        const BYTE* pValue);
// A Get of one OID: copies its value (at most cbMax bytes are accepted) and
// frees the reply copy. FALSE when no reply came; *pcbValue 0 when the
// reply held no usable value, ERROR_INSUFFICIENT_BUFFER when it was longer.
BOOL SnmpGetValue(PortContext* pPort, LPCSTR pszOid, BYTE* pValue, DWORD cbMax, DWORD* pcbValue);
