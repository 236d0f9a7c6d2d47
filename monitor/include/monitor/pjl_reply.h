// The printer's PJL status replies: blocks headed by a status header, their
// CODE, DISPLAY and ONLINE lines and the extra codes after ONLINE.
#pragma once

#include "platform/windows.h"

#define PJL_RECORD_INFO_STATUS 1u        // "@PJL INFO STATUS"
#define PJL_RECORD_USTATUS_DEVICE 2u     // "@PJL USTATUS DEVICE"
#define PJL_RECORD_USTATUS_TIMED 3u      // "@PJL USTATUS TIMED"
#define PJL_RECORD_INFO_ZEBSTATUS 4u     // "@PJL INFO ZEBSTATUS"
#define PJL_RECORD_USTATUS_ZEBDEVICE 5u  // "@PJL USTATUS ZEBDEVICE"

// Codes kept per record: the shared code list has no room for more.
#define PJL_MAX_CODES 256u
// Replies are parsed within the reply buffer's size.
#define PJL_REPLY_MAX 65536u

typedef struct PjlCodeEntry {
  DWORD dwIndex;
  DWORD dwCode;
  DWORD offDisplay;  // display text: offset into the reply, without the quotes
  DWORD cchDisplay;  // 0: none
} PjlCodeEntry;

typedef struct PjlStatusRecord {
  DWORD dwType;    // PJL_RECORD_*
  DWORD dwOnline;  // 1 "TRUE", 0 "FALSE" or no ONLINE line
  DWORD cCodes;    // aCodes[0] is the main code, the rest the further codes
  PjlCodeEntry aCodes[PJL_MAX_CODES];
} PjlStatusRecord;

// What applying a reply needs: the last record whole, the main and sub code
// of the record before it.
typedef struct PjlReply {
  DWORD cRecords;
  PjlStatusRecord last;
  DWORD dwPrevMainCode;
  DWORD dwPrevSubCode;
} PjlReply;

// Called with each record in reply order (may be NULL).
typedef void (*PjlRecordSink)(void* pContext, const PjlStatusRecord* pRecord);

// TRUE when at least one record was made.
BOOL ParsePjlStatusReply(const BYTE* pReply, DWORD cbReply, PjlReply* pResult, PjlRecordSink pfnSink,
                         void* pSinkContext);

inline DWORD PjlMainCode(const PjlStatusRecord* pRecord) {
  return pRecord->cCodes ? pRecord->aCodes[0].dwCode : 0;
}
// The code of the first further entry when its index is 2, else 0.
inline DWORD PjlSubCode(const PjlStatusRecord* pRecord) {
  return pRecord->cCodes > 1 && pRecord->aCodes[1].dwIndex == 2 ? pRecord->aCodes[1].dwCode : 0;
}

// The shared code list of a record with extra codes (the further entries
// after the sub code): main code; sub code and a 0, or one 0; the extra
// codes up to slot cMax - 3; two zeros. Returns the entries written, 0 when
// the record has no extra codes.
DWORD BuildPjlCodeList(const PjlStatusRecord* pRecord, DWORD* pCodes, DWORD cMax);
