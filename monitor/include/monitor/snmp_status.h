// The printer objects read by SNMP: device ID, printer languages, online
// state and the status-code table; the capability query and the network
// status poll built on them. Called without csMonitor held.
#pragma once

#include "platform/windows.h"

struct PortContext;

#define SNMP_SHORT_VALUE_MAX 39u  // language, online and status values
#define SNMP_STATUS_CODES_KEPT 250u
// A peer that answers every index cannot hold the walk forever.
#define SNMP_STATUS_WALK_MAX 1024u
#define SNMP_LANGUAGE_WALK_MAX 64u

// 1 to 1,023 bytes, copied into pszId (1,024 bytes) with a NUL behind.
BOOL ReadSnmpDeviceId(PortContext* pPort, LPSTR pszId, DWORD* pcbId);
// The languages of the table ORed into dwLanguages; TRUE when any was read.
BOOL ReadSnmpLanguageTable(PortContext* pPort);
// "FALSE" in any case gives 0, any other text 1; no value fails.
BOOL ReadSnmpOnlineState(PortContext* pPort, DWORD* pdwOnline);
// Codes 1, 2, ... until the first index without a value: at most 250 kept
// (ERROR_INSUFFICIENT_BUFFER then, the walk still goes on), a 0 behind
// them. FALSE when no code came.
BOOL ReadSnmpStatusTable(PortContext* pPort, DWORD* pCodes, DWORD* pcCodes);
// Languages of a network printer; TRUE when it speaks PJL.
BOOL QuerySnmpCapabilities(PortContext* pPort);
// Online state and status table made the block's status and code list.
BOOL ReadSnmpPrinterStatus(PortContext* pPort, DWORD* pdwMainCode, DWORD* pdwSubCode, DWORD* pdwOnline);
