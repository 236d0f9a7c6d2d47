// Reading the printer's objects by SNMP.
#include "monitor/snmp_status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "monitor/device_id.h"
#include "monitor/language_monitor.h"
#include "monitor/snmp_client.h"
#include "monitor/status_publish.h"
#include "monitor/status_tables.h"

namespace {

// The value of a short object as text; FALSE when there is none or it is
// 40 bytes or longer.
BOOL ReadShortText(PortContext* pPort, LPCSTR pszOid, CHAR (&szText)[SNMP_SHORT_VALUE_MAX + 1]) {
  // The request is limited to SNMP_SHORT_VALUE_MAX bytes because szText has one byte more, which
  // takes the terminator written below. An empty value counts as no value, so it also ends the
  // table walks that call this.
  DWORD cb = 0;
  if (!SnmpGetValue(pPort, pszOid, reinterpret_cast<BYTE*>(szText), SNMP_SHORT_VALUE_MAX, &cb) || cb == 0)
    return FALSE;
  szText[cb] = '\0';
  return TRUE;
}

// The format must hold exactly one unsigned long conversion, since n is cast to that type. A
// result longer than 63 characters is cut off and still terminated.
void IndexedOid(LPCSTR pszFormat, DWORD n, CHAR (&szOid)[64]) {
  std::snprintf(szOid, sizeof szOid, pszFormat, static_cast<unsigned long>(n));
}

// With bOr the new bits join those already there, otherwise they replace them. The read and the
// write happen under one csMonitor hold, so a concurrent update cannot be lost between them.
void SetLanguages(PortContext* pPort, DWORD dwLanguages, BOOL bOr) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  pPort->dwLanguages = bOr ? (pPort->dwLanguages | dwLanguages) : dwLanguages;
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
}

DWORD Languages(PortContext* pPort) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  const DWORD dw = pPort->dwLanguages;
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  return dw;
}

// Only membership in kStatusNormalCodes matters here; the entry that the lookup wants is thrown
// away.
BOOL IsNormalCode(DWORD dwCode) {
  StatusCodeEntry entry;
  return LookupStatusTable(dwCode, nullptr, kStatusNormalCodes, &entry);
}

// Main and sub code of a table, swapped when online with a sub code.
void PickMainAndSub(const DWORD* pCodes, DWORD cCodes, DWORD dwOnline, DWORD* pdwMain, DWORD* pdwSub) {
  // The first code is read without looking at cCodes, so an empty table must not get here.
  // ReadSnmpStatusTable returns FALSE for one, and ReadSnmpPrinterStatus then stops.
  DWORD dwMain = pCodes[0], dwSub = 0;
  for (DWORD i = 1; i < cCodes; ++i) {
    if (IsNormalCode(pCodes[i])) {
      dwSub = pCodes[i];
      break;
    }
  }
  // For codes {A, B, C} where only C is normal, the search gives main A and sub C. Online, they
  // swap to main C and sub A; offline, or with no normal code after the first, A stays main.
  if (dwOnline && dwSub) {
    const DWORD t = dwMain;
    dwMain = dwSub;
    dwSub = t;
  }
  *pdwMain = dwMain;
  *pdwSub = dwSub;
}

// Main code, sub code and a 0 (or one 0), the table, two zeros.
DWORD BuildSnmpCodeList(const DWORD* pCodes, DWORD cCodes, DWORD dwMain, DWORD dwSub, DWORD* pList) {
  // With main 5, sub 7 and table {5, 7} the list is 5, 7, 0, 5, 7, 0, 0 and the count is 7.
  // Without a sub code, table {5} gives 5, 0, 5, 0, 0.
  DWORD n = 0;
  pList[n++] = dwMain;
  if (dwSub) pList[n++] = dwSub;
  pList[n++] = 0;
  // Stopping two slots early keeps room for the closing zeros, so a long table is cut and pList
  // never takes more than SHARED_CODE_SLOTS entries.
  for (DWORD i = 0; i < cCodes && n < SHARED_CODE_SLOTS - 2; ++i) pList[n++] = pCodes[i];
  pList[n++] = 0;
  pList[n++] = 0;
  return n;
}

}  // namespace

// pszId must have room for DEVICE_ID_MAX_BYTES, of which the last is kept for the terminator. On
// failure *pcbId is 0.
BOOL ReadSnmpDeviceId(PortContext* pPort, LPSTR pszId, DWORD* pcbId) {
  *pcbId = 0;
  pszId[0] = '\0';
  DWORD cb = 0;
  if (!SnmpGetValue(pPort, SNMP_OID_DEVICE_ID, reinterpret_cast<BYTE*>(pszId), DEVICE_ID_MAX_BYTES - 1,
                    &cb) ||
      cb == 0)
    return FALSE;
  pszId[cb] = '\0';
  *pcbId = cb;
  return TRUE;
}

// Rows are numbered from 1 and the first one without a usable value ends the walk. The languages
// are added to those already on the port, so the caller clears them first when it wants a fresh
// set.
BOOL ReadSnmpLanguageTable(PortContext* pPort) {
  BOOL bAny = FALSE;
  for (DWORD n = 1; n <= SNMP_LANGUAGE_WALK_MAX; ++n) {
    CHAR szOid[64], szText[SNMP_SHORT_VALUE_MAX + 1];
    IndexedOid(SNMP_OID_LANGUAGE_FMT, n, szOid);
    if (!ReadShortText(pPort, szOid, szText)) break;
    SetLanguages(pPort, MapLanguageToken(szText), TRUE);
    bAny = TRUE;
  }
  return bAny;
}

// Only the text "FALSE", in any letter case, means offline; every other non-empty value means
// online. On failure *pdwOnline is left as it was.
BOOL ReadSnmpOnlineState(PortContext* pPort, DWORD* pdwOnline) {
  CHAR szText[SNMP_SHORT_VALUE_MAX + 1];
  if (!ReadShortText(pPort, SNMP_OID_ONLINE, szText)) return FALSE;
  *pdwOnline = lstrcmpiA(szText, "FALSE") == 0 ? 0 : 1;
  return TRUE;
}

// pCodes needs SNMP_STATUS_CODES_KEPT + 1 entries, because a 0 is stored after the last code kept.
// Text that does not start with a number is stored as code 0.
BOOL ReadSnmpStatusTable(PortContext* pPort, DWORD* pCodes, DWORD* pcCodes) {
  DWORD cKept = 0;
  BOOL bOverflow = FALSE;
  for (DWORD n = 1; n <= SNMP_STATUS_WALK_MAX; ++n) {
    CHAR szOid[64], szText[SNMP_SHORT_VALUE_MAX + 1];
    IndexedOid(SNMP_OID_STATUS_FMT, n, szOid);
    if (!ReadShortText(pPort, szOid, szText)) break;
    // Once the array is full the walk goes on, but the further rows only set bOverflow.
    if (cKept < SNMP_STATUS_CODES_KEPT)
      pCodes[cKept++] = DWORD(std::strtoul(szText, nullptr, 10));
    else
      bOverflow = TRUE;
  }
  pCodes[cKept] = 0;
  *pcCodes = cKept;
  // Overflow is reported through the last error alone; the result is still TRUE and the kept codes
  // are valid.
  if (bOverflow) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return cKept != 0;
}

BOOL QuerySnmpCapabilities(PortContext* pPort) {
  // Clearing first means that a failure below leaves no languages from an earlier query.
  SetLanguages(pPort, 0, FALSE);
  // A client that was already present belongs to someone else, so only one loaded here is unloaded
  // at the end.
  const BOOL bLoadedHere = !IsSnmpClientPresent(pPort);
  if (bLoadedHere && !LoadSnmpClient(pPort)) return FALSE;

  CHAR szId[DEVICE_ID_MAX_BYTES];
  DWORD cbId = 0;
  BOOL bFromId = FALSE;
  if (ReadSnmpDeviceId(pPort, szId, &cbId)) {
    PublishDeviceId(pPort, reinterpret_cast<const BYTE*>(szId), cbId);
    const DWORD dwFromId = LanguagesFromDeviceId(reinterpret_cast<const BYTE*>(szId), cbId);
    SetLanguages(pPort, dwFromId, FALSE);
    // An ID naming only unknown commands gives no language.
    bFromId = (dwFromId & ~LANG_UNKNOWN) != 0;
  }
  // The table is walked only when the ID gave no known language. Its bits are added, so
  // LANG_UNKNOWN from the ID can remain set beside them.
  if (!bFromId) ReadSnmpLanguageTable(pPort);

  const DWORD dwLanguages = Languages(pPort);
  // A printer that names one of these languages is treated as speaking PJL even if it did not list
  // PJL, and that bit decides the result.
  if (dwLanguages & (LANG_PCL | LANG_PCLXL | LANG_KALTOC | LANG_ZQT | LANG_POSTSCRIPT))
    SetLanguages(pPort, LANG_PJL, TRUE);
  if (bLoadedHere) UnloadSnmpClient(pPort);
  return (Languages(pPort) & LANG_PJL) ? TRUE : FALSE;
}

// Both the online state and at least one status code are needed; otherwise nothing is published
// and the outputs stay untouched.
BOOL ReadSnmpPrinterStatus(PortContext* pPort, DWORD* pdwMainCode, DWORD* pdwSubCode, DWORD* pdwOnline) {
  DWORD dwOnline = 0, cCodes = 0;
  DWORD adwCodes[SNMP_STATUS_CODES_KEPT + 1];
  if (!ReadSnmpOnlineState(pPort, &dwOnline) || !ReadSnmpStatusTable(pPort, adwCodes, &cCodes)) return FALSE;
  DWORD dwMain = 0, dwSub = 0;
  PickMainAndSub(adwCodes, cCodes, dwOnline, &dwMain, &dwSub);
  DWORD adwList[SHARED_CODE_SLOTS];
  // The builder fills adwList while the arguments are evaluated, so the list is complete before
  // PublishCodeList starts to copy it.
  PublishCodeList(pPort, adwList, BuildSnmpCodeList(adwCodes, cCodes, dwMain, dwSub, adwList));
  PublishStatusWords(pPort, dwMain, dwSub, dwOnline);
  *pdwMainCode = dwMain;
  *pdwSubCode = dwSub;
  *pdwOnline = dwOnline;
  return TRUE;
}
