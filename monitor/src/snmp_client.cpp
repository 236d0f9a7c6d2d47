// The SNMP client library: binding, requests, the reply callback and the
// wait for a reply.
#include "monitor/snmp_client.h"

#include <cstring>
#include <string>

#include "monitor/language_monitor.h"
#include "monitor/winsock_loader.h"

namespace {

// A reply copy larger than this is refused as if memory had run out.
constexpr size_t kMaxReplyCopy = 1u << 20;
// Checked before the bindings are walked, so a reply with an absurd count is refused without
// reading its array.
constexpr DWORD kMaxReplyBindings = 256;

// The flags are read and changed atomically because the callback tests SNMPF_CLOSING before it
// owns csMonitor, and UnloadSnmpClient sets it without entering that section itself.
DWORD LoadFlags(const PortContext* pPort) {
  return __atomic_load_n(&pPort->dwSnmpFlags, __ATOMIC_ACQUIRE);
}
void SetSnmpFlags(PortContext* pPort, DWORD dwBits) {
  __atomic_fetch_or(&pPort->dwSnmpFlags, dwBits, __ATOMIC_ACQ_REL);
}
void ClearSnmpFlags(PortContext* pPort, DWORD dwBits) {
  __atomic_fetch_and(&pPort->dwSnmpFlags, ~dwBits, __ATOMIC_ACQ_REL);
}

// Tests by opening, so a file that exists but cannot be opened for reading counts as absent.
BOOL FileExists(LPCSTR pszPath) {
  HANDLE h = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(h);
  return TRUE;
}

void ClearEntries(PortContext* pPort) {
  pPort->pfnSnmpOpen = pPort->pfnSnmpPost = pPort->pfnSnmpClose = nullptr;
}

// CopySnmpReply puts a reply into one block, so this single free also releases its bindings, names
// and values.
void FreeReplyCopy(PortContext* pPort) {
  if (pPort->pSnmpReply) GlobalFree(pPort->pSnmpReply);
  pPort->pSnmpReply = nullptr;
}

BOOL ReplyNamesOid(const SnmpRequest* pReply, LPCSTR pszOid) {
  if (!pReply) return FALSE;
  for (DWORD i = 0; i < pReply->dwBindingCount; ++i) {
    LPCSTR pszGot = pReply->pBindings[i].pszOid;
    if (pszGot && lstrcmpiA(pszGot, pszOid) == 0) return TRUE;
  }
  return FALSE;
}

// Takes csMonitor for the callback unless the client is being closed.
BOOL EnterForReply(PortContext* pPort) {
  // Waiting without a way out could lock up: the closing thread may own the section while the
  // client library waits for this callback to return. Trying in 1 ms steps lets the callback see
  // the closing flag and leave.
  while (!TryEnterCriticalSection(&pPort->pMonitor->csMonitor)) {
    if (LoadFlags(pPort) & SNMPF_CLOSING) return FALSE;
    Sleep(1);
  }
  return TRUE;
}

}  // namespace

// Zero and positive results count as success. Each negative result becomes a Win32 error, and an
// unlisted one becomes ERROR_INVALID_FUNCTION, so no failure maps to success.
DWORD MapSnmpPostResult(int iResult) {
  if (iResult >= 0) return ERROR_SUCCESS;
  switch (iResult) {
    case -1:
    case -8:
      return ERROR_NETWORK_BUSY;
    case -5:
    case -6:
    case -7:
      return ERROR_INVALID_PARAMETER;
    case -4:
      return ERROR_OPEN_FAILED;
    case -3:
      return ERROR_NOT_ENOUGH_MEMORY;
    case -2:
      return ERROR_INVALID_HANDLE;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

DWORD MapSnmpErrorStatus(DWORD dwErrorStatus) {
  switch (dwErrorStatus) {
    case 0:
      return ERROR_SUCCESS;
    case 1:
      return ERROR_INSUFFICIENT_BUFFER;
    case 2:
      return 1343;
    case 4:
      return ERROR_WRITE_FAULT;
    case 6:
      return ERROR_ACCESS_DENIED;
    case 7:
      return ERROR_INVALID_DATATYPE;
    default:
      // SNMP defines statuses 0 to 18. Status 3 and 8 to 18 share one error; what remains, 5 and
      // anything above 18, becomes ERROR_INVALID_FUNCTION.
      return dwErrorStatus == 3 || (dwErrorStatus >= 8 && dwErrorStatus <= 18) ? ERROR_INVALID_PARAMETER
                                                                               : ERROR_INVALID_FUNCTION;
  }
}

BOOL IsSnmpClientPresent(const PortContext* pPort) {
  // The handle is stored unsigned but was returned as an int, and only a positive one is open; the
  // cast makes a stored negative value fail the test.
  return pPort->hSnmpModule && pPort->pfnSnmpPost && int(pPort->dwSnmpHandle) > 0;
}

BOOL LoadSnmpClient(PortContext* pPort) {
  if (!pPort->bNetwork || !pPort->pszDriverFolder || !pPort->pszIpAddress) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (IsSnmpClientPresent(pPort)) return TRUE;
  // The module may still be loaded from an earlier UnloadSnmpClient whose close did not succeed.
  // Then only the entry points and the handle are fetched anew.
  if (!pPort->hSnmpModule) {
    const std::string path = std::string(pPort->pszDriverFolder) + SNMP_CLIENT_DLL;
    if (!FileExists(path.c_str())) return FALSE;
    pPort->hSnmpModule = LoadLibraryA(path.c_str());
    if (!pPort->hSnmpModule) return FALSE;
  }
  pPort->pfnSnmpOpen = GetProcAddress(pPort->hSnmpModule, "ZebSnmpc_OpenPort");
  pPort->pfnSnmpPost = GetProcAddress(pPort->hSnmpModule, "ZebSnmpc_PostSnmpMessage");
  pPort->pfnSnmpClose = GetProcAddress(pPort->hSnmpModule, "ZebSnmpc_ClosePort");
  int iHandle = 0;
  if (pPort->pfnSnmpOpen && pPort->pfnSnmpPost && pPort->pfnSnmpClose)
    iHandle = reinterpret_cast<PFN_ZebSnmpc_OpenPort>(pPort->pfnSnmpOpen)(1, 0);
  // A missing entry point leaves iHandle at 0, so it ends here together with a failed open, and
  // the port goes back to having no client at all.
  if (iHandle <= 0) {
    pPort->dwSnmpHandle = 0;
    ClearEntries(pPort);
    FreeLibrary(pPort->hSnmpModule);
    pPort->hSnmpModule = nullptr;
    return FALSE;
  }
  pPort->dwSnmpHandle = DWORD(iHandle);
  return TRUE;
}

void UnloadSnmpClient(PortContext* pPort) {
  if (!pPort->hSnmpModule) return;
  int iClosed = 0;
  if (pPort->pfnSnmpClose && pPort->dwSnmpHandle) {
    // Raised before the close call so that a callback stuck in EnterForReply gives up and replies
    // arriving meanwhile are dropped.
    SetSnmpFlags(pPort, SNMPF_CLOSING);
    iClosed = reinterpret_cast<PFN_ZebSnmpc_ClosePort>(pPort->pfnSnmpClose)(int(pPort->dwSnmpHandle));
    ClearSnmpFlags(pPort, SNMPF_CLOSING);
  }
  pPort->dwSnmpHandle = 0;
  // A client that did not close keeps its module for the next load.
  if (iClosed == 0 && pPort->pfnSnmpClose) return;
  // The pointers lead into the module, so they are cleared together with it; IsSnmpClientPresent
  // also relies on them.
  ClearEntries(pPort);
  FreeLibrary(pPort->hSnmpModule);
  pPort->hSnmpModule = nullptr;
}

// Lays out one block as header, binding array, then each name with its NUL followed by its value.
// The copy outlives the callback, after which the client's own reply is no longer relied on.
SnmpRequest* CopySnmpReply(const SnmpRequest* pReply) {
  const DWORD cBindings = pReply->pBindings ? pReply->dwBindingCount : 0;
  if (cBindings > kMaxReplyBindings) return nullptr;
  size_t cb = sizeof(SnmpRequest) + cBindings * sizeof(SnmpVarBind);
  for (DWORD i = 0; i < cBindings; ++i) {
    const SnmpVarBind& b = pReply->pBindings[i];
    // A 10-character name with a 4-byte value adds 10 + 1 + 4 = 15 bytes. The second loop must
    // advance pText by exactly the same amounts.
    cb += (b.pszOid ? std::strlen(b.pszOid) : 0) + 1 + (b.pValue ? b.dwLength : 0);
    if (cb > kMaxReplyCopy) return nullptr;
  }
  auto* pBlock = static_cast<BYTE*>(GlobalAlloc(GPTR, cb));
  if (!pBlock) return nullptr;
  auto* pCopy = reinterpret_cast<SnmpRequest*>(pBlock);
  *pCopy = *pReply;
  // The structure copy brought over the original's array pointer and count; both are replaced so
  // that the copy refers to its own bindings.
  pCopy->dwBindingCount = cBindings;
  pCopy->pBindings = reinterpret_cast<SnmpVarBind*>(pBlock + sizeof(SnmpRequest));
  BYTE* pText = pBlock + sizeof(SnmpRequest) + cBindings * sizeof(SnmpVarBind);
  for (DWORD i = 0; i < cBindings; ++i) {
    const SnmpVarBind& from = pReply->pBindings[i];
    SnmpVarBind& to = pCopy->pBindings[i];
    to.dwType = from.dwType;
    const size_t cchOid = from.pszOid ? std::strlen(from.pszOid) : 0;
    if (cchOid) std::memcpy(pText, from.pszOid, cchOid);
    to.pszOid = reinterpret_cast<LPSTR>(pText);
    // The extra byte is the name's NUL, already zero from the GPTR allocation. A missing name thus
    // becomes an empty string.
    pText += cchOid + 1;
    to.dwLength = from.pValue ? from.dwLength : 0;
    // A binding without data has a null pValue and length 0, even if the reply gave a length
    // without a pointer.
    to.pValue = to.dwLength ? pText : nullptr;
    if (to.dwLength) std::memcpy(pText, from.pValue, to.dwLength);
    pText += to.dwLength;
  }
  return pCopy;
}

BOOL PostSnmpRequest(PortContext* pPort, DWORD dwPduType, LPCSTR pszOid, DWORD dwType, DWORD cbValue,
                     const BYTE* pValue) {
  if (!IsSnmpClientPresent(pPort)) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (!CheckNetworkUp(pPort)) return FALSE;
  SnmpVarBind binding{const_cast<LPSTR>(pszOid), dwType, cbValue, const_cast<BYTE*>(pValue)};
  SnmpRequest request{};
  request.pszTarget = pPort->pszIpAddress;
  request.dwPduType = dwPduType;
  request.dwTime1 = 5000;
  request.dwTime2 = 3000;
  request.dwTime3 = 1000;
  request.dwBindingCount = 1;
  request.pBindings = &binding;
  request.pfnCallback = SnmpReplyCallback;
  // The port's address travels through the client as a plain number and comes back to
  // SnmpReplyCallback, so the port must outlive the request.
  request.context = reinterpret_cast<ULONG_PTR>(pPort);
  // Earlier results are cleared before posting, so that an old reply or error cannot pass for the
  // answer to this request.
  FreeReplyCopy(pPort);
  pPort->dwSnmpError = ERROR_SUCCESS;
  ClearSnmpFlags(pPort, SNMPF_POSTED | SNMPF_ARRIVED);
  const int iResult =
      reinterpret_cast<PFN_ZebSnmpc_PostSnmpMessage>(pPort->pfnSnmpPost)(int(pPort->dwSnmpHandle), &request);
  const DWORD dwError = MapSnmpPostResult(iResult);
  if (iResult < 0 && dwError != ERROR_SUCCESS) {
    SetLastError(dwError);
    return FALSE;
  }
  // Replies are accepted only with this flag. SnmpRequestAndWait holds csMonitor across the post,
  // so a quick reply on another thread waits for the section and then finds the flag set.
  SetSnmpFlags(pPort, SNMPF_POSTED);
  return TRUE;
}

void SnmpReplyCallback(ULONG_PTR context, SnmpRequest* pReply) {
  auto* pPort = reinterpret_cast<PortContext*>(context);
  if (!pPort || !EnterForReply(pPort)) return;
  // A reply whose waiter gave up (or a port being closed) is dropped.
  if ((LoadFlags(pPort) & (SNMPF_POSTED | SNMPF_CLOSING)) == SNMPF_POSTED) {
    // The callback coming without a reply is taken as the client's time-out.
    if (!pReply) {
      pPort->dwSnmpError = ERROR_TIMEOUT;
    } else {
      FreeReplyCopy(pPort);
      SnmpRequest* pCopy = CopySnmpReply(pReply);
      pPort->pSnmpReply = pCopy;
      pPort->dwSnmpError = pCopy ? MapSnmpErrorStatus(pReply->dwErrorStatus) : ERROR_INSUFFICIENT_BUFFER;
    }
    // Set once the copy and the error are in place, since the waiter reads them as soon as it sees
    // this flag.
    SetSnmpFlags(pPort, SNMPF_ARRIVED);
  }
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
}

namespace {

// Under csMonitor: TRUE when the wait is over (a reply to keep, or an error).
BOOL TakeArrivedReply(PortContext* pPort, DWORD dwPduType, LPCSTR pszOid) {
  if (!(LoadFlags(pPort) & SNMPF_ARRIVED)) return FALSE;
  // A GETNEXT answer names the following OID, not the one asked for, so its name cannot be
  // compared. An error ends the wait whichever OID it concerns.
  if (pPort->dwSnmpError != ERROR_SUCCESS || dwPduType == SNMP_PDU_GETNEXT) return TRUE;
  if (ReplyNamesOid(static_cast<const SnmpRequest*>(pPort->pSnmpReply), pszOid)) return TRUE;
  // Another request's answer: keep waiting for ours.
  FreeReplyCopy(pPort);
  // SNMPF_POSTED stays set, so the callback still accepts the next reply.
  ClearSnmpFlags(pPort, SNMPF_ARRIVED);
  return FALSE;
}

}  // namespace

BOOL SnmpRequestAndWait(PortContext* pPort, DWORD dwPduType, LPCSTR pszOid, DWORD dwType, DWORD cbValue,
                        const BYTE* pValue) {
  if (!IsSnmpClientPresent(pPort)) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  // A SET needs at least one byte of value; the other request types may pass none.
  if (!pszOid || (dwPduType == SNMP_PDU_SET && (!pValue || cbValue == 0))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!CheckNetworkUp(pPort)) return FALSE;
  CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
  EnterCriticalSection(pcs);
  if (!PostSnmpRequest(pPort, dwPduType, pszOid, dwType, cbValue, pValue)) {
    LeaveCriticalSection(pcs);
    return FALSE;
  }
  const DWORD dwStart = GetTickCount();
  // The callback needs this section to deliver, so it is free between checks. A caller that
  // already holds csMonitor would keep the callback out on its thread, and the wait would run into
  // the time-out.
  LeaveCriticalSection(pcs);
  Sleep(0);

  DWORD dwWaitError = ERROR_SUCCESS;
  for (;;) {
    EnterCriticalSection(pcs);
    const BOOL bDone = TakeArrivedReply(pPort, dwPduType, pszOid);
    LeaveCriticalSection(pcs);
    if (bDone) break;
    if (!CheckNetworkUp(pPort)) {
      dwWaitError = ERROR_NETWORK_ACCESS_DENIED;
      break;
    }
    if (GetTickCount() - dwStart > SNMP_WAIT_MS) {
      dwWaitError = ERROR_TIMEOUT;
      break;
    }
    Sleep(1);
  }

  // The outcome is read and the flags cleared in one locked step. An error found while waiting
  // wins even if a reply arrived since, and with SNMPF_POSTED cleared a later reply is dropped.
  EnterCriticalSection(pcs);
  const BOOL bArrived = (LoadFlags(pPort) & SNMPF_ARRIVED) != 0;
  const DWORD dwError = dwWaitError ? dwWaitError : pPort->dwSnmpError;
  const BOOL bOk = dwWaitError == ERROR_SUCCESS && bArrived && pPort->dwSnmpError == ERROR_SUCCESS;
  ClearSnmpFlags(pPort, SNMPF_POSTED | SNMPF_ARRIVED);
  LeaveCriticalSection(pcs);
  // On success the reply copy stays with the port until its reader or the next post frees it.
  if (!bOk) SetLastError(dwError ? dwError : ERROR_TIMEOUT);
  return bOk;
}

// TRUE says only that an answer came. The caller must look at *pcbValue, which stays 0 when the
// value is empty or larger than cbMax; nothing is copied in part.
BOOL SnmpGetValue(PortContext* pPort, LPCSTR pszOid, BYTE* pValue, DWORD cbMax, DWORD* pcbValue) {
  *pcbValue = 0;
  if (!SnmpRequestAndWait(pPort, SNMP_PDU_GET, pszOid, SNMP_TYPE_NULL, 0, nullptr)) return FALSE;
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  const auto* pReply = static_cast<const SnmpRequest*>(pPort->pSnmpReply);
  BOOL bTooLong = FALSE;
  for (DWORD i = 0; pReply && i < pReply->dwBindingCount; ++i) {
    const SnmpVarBind& b = pReply->pBindings[i];
    if (!b.pszOid || lstrcmpiA(b.pszOid, pszOid) != 0) continue;
    if (b.dwLength > cbMax)
      bTooLong = TRUE;
    else if (b.dwLength && b.pValue) {
      std::memcpy(pValue, b.pValue, b.dwLength);
      *pcbValue = b.dwLength;
    }
    break;
  }
  // Freed before the section is left, because the callback replaces this pointer under the same
  // lock.
  FreeReplyCopy(pPort);
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  if (bTooLong) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return TRUE;
}
