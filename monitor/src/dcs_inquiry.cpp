// The DINQUIRE exchange with the printer.
#include "monitor/dcs_inquiry.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "monitor/job_path.h"
#include "monitor/language_monitor.h"
#include "monitor/pjl_port_read.h"
#include "monitor/pjl_reply.h"
#include "monitor/pjl_status.h"

const BYTE kDcsInquiryRequest[DCS_INQUIRY_BYTES] = {
    0x1B, '%', '-', '1', '2', '3', '4', '5', 'X',  // UEL
    '@',  'P', 'J', 'L', ' ', 'D', 'I', 'N', 'Q', 'U', 'I', 'R', 'E', ' ', 'Z',  'E',
    'B',  'X', 'F', 'E', 'R', 'A', 'D', 'J', 'U', 'S', 'T', 'D', 'C', 'S', '\r', '\n',  //
    0x1B, '%', '-', '1', '2', '3', '4', '5', 'X',                                       // UEL
};

namespace {

// A channel document owns the port; only one that carried the request
// itself is answered. Outside a document nothing is refused.
BOOL IsRefusedForChannel(const PortContext* pPort) {
  return PortHasFlags(pPort, LMF_DOC_STARTED) && pPort->dwJobMode == 1 &&
         !PortHasFlags(pPort, LMF_DCS_REQUEST);
}

BOOL WriteInquiry(PortContext* pPort) {
  auto pfnWrite = pPort->LowerMonitor.pfnWritePort;
  DWORD cbWritten = 0;
  BYTE abRequest[DCS_INQUIRY_BYTES];
  std::memcpy(abRequest, kDcsInquiryRequest, sizeof abRequest);
  if (!pfnWrite || !pfnWrite(pPort->hPort, abRequest, DCS_INQUIRY_BYTES, &cbWritten) ||
      cbWritten < DCS_INQUIRY_BYTES) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  return TRUE;
}

// What one pass of the reply loop found.
struct InquiryPass {
  BOOL bReadFailed = FALSE;
  BOOL bAnswer = FALSE;
  std::vector<BYTE> answer;
};

// One read and both parses, under the port's I/O lock; the status records
// are kept for applying once the lock is released.
InquiryPass ReadAndParse(PortContext* pPort, DWORD cbOut, PjlReply* pStatus) {
  InquiryPass pass;
  DWORD cbRead = 0;
  if (!ReadReplyWithTimeout(pPort, pPort->abReadBuffer, LM_READ_BUFFER_SIZE, &cbRead, DCS_REPLY_WAIT_MS)) {
    pass.bReadFailed = TRUE;
    return pass;
  }
  if (cbRead == 0) return pass;
  PjlReply* pParsed = new (std::nothrow) PjlReply;
  if (pParsed) {
    if (ParsePjlStatusReply(pPort->abReadBuffer, cbRead, pParsed, nullptr, nullptr)) *pStatus = *pParsed;
    delete pParsed;
  }
  DWORD offset = 0, cb = 0;
  if (FindDcsInquiryAnswer(pPort->abReadBuffer, cbRead, &offset, &cb) && cb <= cbOut) {
    pass.bAnswer = TRUE;
    pass.answer.assign(pPort->abReadBuffer + offset, pPort->abReadBuffer + offset + cb);
  }
  return pass;
}

// The write and the reply loop as one exchange under csPortIo.
BOOL ExchangeInquiry(PortContext* pPort, DWORD cbOut, PjlReply* pStatus, std::vector<BYTE>* pAnswer) {
  EnterCriticalSection(&pPort->csPortIo);
  BOOL bFound = FALSE;
  // The request's reset sequences would end a document whose data has begun.
  if (pPort->abReadBuffer && !IsDocumentDataStarted(pPort) && WriteInquiry(pPort)) {
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < DCS_REPLY_WAIT_MS) {
      Sleep(DCS_READ_STEP_MS);
      InquiryPass pass = ReadAndParse(pPort, cbOut, pStatus);
      if (pass.bReadFailed) break;
      if (pass.bAnswer) {
        pAnswer->swap(pass.answer);
        bFound = TRUE;
        break;
      }
    }
  }
  LeaveCriticalSection(&pPort->csPortIo);
  return bFound;
}

}  // namespace

BOOL InquireSensorDensity(PortContext* pPort, BYTE* pOut, DWORD cbOut, DWORD* pcbAnswer) {
  if (pcbAnswer) *pcbAnswer = 0;
  if (!pPort || IsRefusedForChannel(pPort)) return FALSE;
  auto pStatus = std::unique_ptr<PjlReply>(new (std::nothrow) PjlReply);
  if (!pStatus) return FALSE;
  pStatus->cRecords = 0;
  std::vector<BYTE> answer;
  const BOOL bFound = ExchangeInquiry(pPort, pOut ? cbOut : 0xFFFFFFFFu, pStatus.get(), &answer);
  // Replies read while asking are status replies too.
  if (pStatus->cRecords) UpdateStatusFromRecords(pPort, pStatus.get());
  if (!bFound) return FALSE;
  if (pOut) std::memcpy(pOut, answer.data(), answer.size());
  if (pcbAnswer) *pcbAnswer = DWORD(answer.size());
  StoreSensorDensity(pPort, pPort->pszPortName, answer.data(), DWORD(answer.size()));
  return TRUE;
}
