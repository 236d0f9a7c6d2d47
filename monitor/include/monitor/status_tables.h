// Printer status codes: their PRINTER_STATUS bits and severity levels, and
// the choice between a status's main and sub code.
#pragma once

#include "platform/windows.h"

#define STATUS_LV_NORMAL 0x0u
#define STATUS_LV_WARNING 0x10000u
#define STATUS_LV_WARNING_LIFE 0x10001u
#define STATUS_LV_WARNING_NEARLIFE 0x10002u
#define STATUS_LV_WARNING_CHECK 0x10004u
#define STATUS_LV_WARNING_NEAR 0x10008u
#define STATUS_LV_WARNING_BG 0x10010u
#define STATUS_LV_ALARM 0x100000u
#define STATUS_LV_FATAL_ERROR 0x1000000u

// Codes the monitor makes itself.
#define STATUS_CODE_READY 10001u
#define STATUS_CODE_REQUEST_UNSENT 65537u  // job-start request not written, no status known
#define STATUS_CODE_NO_ANSWER 65538u
#define STATUS_CODE_NO_STATUS_YET 131072u

typedef struct StatusCodeEntry {
  DWORD dwCode;
  DWORD dwStatusBits;  // PRINTER_STATUS_*
  DWORD dwLevel;       // STATUS_LV_*
} StatusCodeEntry;

// Both ends inclusive. Tables end at a row whose (low) code is 0.
typedef struct StatusCodeRange {
  DWORD dwLow;
  DWORD dwHigh;
  DWORD dwStatusBits;
  DWORD dwLevel;
} StatusCodeRange;

extern const StatusCodeEntry kStatusNormalCodes[];    // table A
extern const StatusCodeRange kStatusWarningRanges[];  // table B
extern const StatusCodeEntry kStatusWarningCodes[];   // table C
extern const StatusCodeRange kStatusAlarmRanges[];    // table D
extern const StatusCodeEntry kStatusAlarmCodes[];     // table E, the monitor's own codes at its end

// The first range holding the code, else the first single row; the entry
// found carries the code itself. Either table may be NULL.
BOOL LookupStatusTable(DWORD dwCode, const StatusCodeRange* pRanges, const StatusCodeEntry* pCodes,
                       StatusCodeEntry* pEntry);

// Always fills pEntry; FALSE when no table and no rule knew the code (it
// then classifies by the online value).
BOOL ClassifyStatusCode(DWORD dwCode, DWORD dwOnline, StatusCodeEntry* pEntry);

// The code to classify: the sub code unless there is none, or the printer
// is not online and the main code is an alarm code.
DWORD SelectEffectiveStatusCode(DWORD dwMainCode, DWORD dwSubCode, DWORD dwOnline);

inline BOOL IsErrorLevel(DWORD dwLevel) {
  return dwLevel == STATUS_LV_ALARM || dwLevel == STATUS_LV_FATAL_ERROR;
}
