// The DINQUIRE answer in a reply: the echo line, then one value line of
// digits, blanks, commas and dots ended by a carriage return.
#include <cstring>

#include "monitor/dcs_inquiry.h"
#include "monitor/language_monitor.h"

namespace {

bool IsValueByte(BYTE b) {
  return (b >= '0' && b <= '9') || b == ' ' || b == ',' || b == '.';
}

// The offset just behind the echo line, or cbData when the walk ended
// without one (a form feed or a line without its line feed ends it).
BOOL FindEchoLine(const BYTE* pData, DWORD cbData, DWORD* pdwValue) {
  DWORD i = 0;
  while (i < cbData) {
    if (pData[i] != '@') {
      ++i;
      continue;
    }
    DWORD end = i;
    while (end < cbData && pData[end] != '\n') {
      if (pData[end] == '\f') return FALSE;
      ++end;
    }
    if (end == cbData) return FALSE;
    const DWORD cbLine = end - i + 1;
    if (cbLine >= DCS_ECHO_BYTES && std::memcmp(pData + i, DCS_ECHO_LINE, DCS_ECHO_BYTES) == 0) {
      *pdwValue = i + DCS_ECHO_BYTES;
      return TRUE;
    }
    i = end + 1;
  }
  return FALSE;
}

}  // namespace

BOOL FindDcsInquiryAnswer(const BYTE* pData, DWORD cbData, DWORD* pdwOffset, DWORD* pcbAnswer) {
  *pdwOffset = 0;
  *pcbAnswer = 0;
  DWORD start = 0;
  if (!pData || !FindEchoLine(pData, cbData, &start)) return FALSE;
  DWORD end = start;
  while (end < cbData && IsValueByte(pData[end])) ++end;
  if (end == cbData || pData[end] != '\r' || end == start) return FALSE;
  *pdwOffset = start;
  *pcbAnswer = end - start;
  return TRUE;
}

BOOL ParseDcsInquiryReply(PortContext* pPort, const BYTE* pData, DWORD cbData, BYTE* pOut, DWORD cbOut,
                          DWORD* pcbAnswer) {
  if (pcbAnswer) *pcbAnswer = 0;
  DWORD offset = 0, cb = 0;
  if (!FindDcsInquiryAnswer(pData, cbData, &offset, &cb)) return FALSE;
  if (pOut) {
    if (cb > cbOut) return FALSE;
    std::memcpy(pOut, pData + offset, cb);
  }
  if (pcbAnswer) *pcbAnswer = cb;
  StoreSensorDensity(pPort, pPort ? pPort->pszPortName : nullptr, pData + offset, cb);
  return TRUE;
}
