// Device controls through the port monitor's GetPrinterDataFromPort.
#include "monitor/port_controls.h"

#include <cstring>

#include "monitor/device_id.h"
#include "monitor/language_monitor.h"
#include "monitor/status_publish.h"

namespace {

BOOL IsLpt(const PortContext* pPort) {
  return pPort->dwPortKind == LM_PORT_LPT;
}

void SetLanguages(PortContext* pPort, DWORD dwLanguages) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  pPort->dwLanguages = dwLanguages;
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
}

// An answer shorter than two words counts as failure and leaves both outputs as they were.
// RecordIeee1284Mode relies on this to keep its default masks.
BOOL GetModeMasks(PortContext* pPort, WORD* pwRead, WORD* pwWrite) {
  WORD awModes[2] = {0, 0};
  DWORD cb = 0;
  if (!SendPortControl(pPort, IOCTL_IEEE1284_GET_MODE, nullptr, 0, awModes, sizeof awModes, &cb) ||
      cb < sizeof awModes)
    return FALSE;
  *pwRead = awModes[0];
  *pwWrite = awModes[1];
  return TRUE;
}

// Success is the port monitor's result alone; the masks it hands back are not compared with those
// asked for.
BOOL NegotiateMasks(PortContext* pPort, WORD wRead, WORD wWrite) {
  WORD awAsk[2] = {wRead, wWrite};
  WORD awGot[2] = {0, 0};
  DWORD cb = 0;
  return SendPortControl(pPort, IOCTL_IEEE1284_NEGOTIATE, awAsk, sizeof awAsk, awGot, sizeof awGot, &cb);
}

}  // namespace

// *pcbReturned is cut to cbOut, so callers may take it as the length of valid data in pOut.
// csPortIo is entered here for one control; a caller that needs several without a gap enters it
// first, and this entry then nests.
BOOL SendPortControl(PortContext* pPort, DWORD dwControl, const void* pIn, DWORD cbIn, void* pOut,
                     DWORD cbOut, DWORD* pcbReturned) {
  *pcbReturned = 0;
  auto pfn = pPort->LowerMonitor.pfnGetPrinterDataFromPort;
  if (!pfn) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  DWORD cbReturned = 0;
  EnterCriticalSection(&pPort->csPortIo);
  // The entry types its buffers as wide text, but the controls carry raw bytes, hence the casts
  // and the sizes in bytes.
  const BOOL bOk = pfn(pPort->hPort, dwControl, nullptr, static_cast<LPWSTR>(const_cast<void*>(pIn)), cbIn,
                       static_cast<LPWSTR>(pOut), cbOut, &cbReturned);
  LeaveCriticalSection(&pPort->csPortIo);
  *pcbReturned = cbReturned > cbOut ? cbOut : cbReturned;
  return bOk;
}

// The languages are set to 0 first, so a failed query does not leave those of an earlier printer.
// The device id is published even when it names no PJL, though the result is TRUE only with PJL.
BOOL QueryLocalDeviceId(PortContext* pPort) {
  SetLanguages(pPort, 0);
  if (!PortHasFlags(pPort, LMF_PORT_OPEN)) return FALSE;
  BYTE abId[DEVICE_ID_MAX_BYTES];
  DWORD cb = 0;
  if (!SendPortControl(pPort, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, 0, abId, sizeof abId, &cb) || cb == 0)
    return FALSE;
  PublishDeviceId(pPort, abId, cb);
  const DWORD dwLanguages = LanguagesFromDeviceId(abId, cb);
  SetLanguages(pPort, dwLanguages);
  return (dwLanguages & LANG_PJL) ? TRUE : FALSE;
}

// On an LPT port the mode is put back, given 100 ms, and negotiated again before the id is asked
// for. Neither result is checked: with no negotiated mode or no ECP support those calls do
// nothing, and the query still goes out.
BOOL QueryLocalDeviceIdFresh(PortContext* pPort) {
  if (IsLpt(pPort)) {
    RestoreIeee1284Mode(pPort);
    Sleep(100);
    NegotiateIeee1284Mode(pPort);
  }
  return QueryLocalDeviceId(pPort);
}

// The flag is cleared as well as set, so a port that stops answering loses its capability. A port
// with bNoStatus set is not asked at all.
void UpdateStatusCapability(PortContext* pPort) {
  BOOL bCapable = FALSE;
  if (!pPort->bNoStatus) {
    if (pPort->dwPortKind == LM_PORT_NETWORK)
      bCapable = QuerySnmpCapabilities(pPort);
    else
      bCapable = QueryLocalDeviceId(pPort);
  }
  if (bCapable)
    PortSetFlags(pPort, LMF_STATUS_CAPABLE);
  else
    PortClearFlags(pPort, LMF_STATUS_CAPABLE);
}

// TRUE also stands for "cannot tell": other port subtypes and most failed queries give it, so the
// caller goes on to read. FALSE with *pdwError 0 means nothing is waiting; only a lost device sets
// an error.
BOOL IsUsbDataAvailable(PortContext* pPort, DWORD* pdwError) {
  *pdwError = 0;
  if (pPort->dwPortSubtype != LM_SUBTYPE_USB) return TRUE;
  static const BYTE kQuestion[7] = {0, 0, 0, 0, 0, 0, 1};
  BYTE abAnswer[4] = {0, 0, 0, 0};
  DWORD cb = 0;
  if (!SendPortControl(pPort, IOCTL_USBPRINT_VENDOR_GET_COMMAND, kQuestion, sizeof kQuestion, abAnswer,
                       sizeof abAnswer, &cb)) {
    // ERROR_CRC is the one failure taken as a disconnected device.
    if (GetLastError() != ERROR_CRC) return TRUE;
    *pdwError = ERROR_DEVICE_NOT_CONNECTED;
    return FALSE;
  }
  if (cb == 0) return FALSE;
  DWORD dwWaiting;
  // Copied rather than cast, since a byte array need not be aligned for a DWORD. The array starts
  // as zeros, so an answer of fewer than four bytes still gives a defined value.
  std::memcpy(&dwWaiting, abAnswer, sizeof dwWaiting);
  return dwWaiting != 0;
}

BOOL ClearUsbBuffer(PortContext* pPort) {
  static const BYTE kClear[4] = {1, 0, 0, 0};
  DWORD cb = 0;
  return SendPortControl(pPort, IOCTL_USBPRINT_VENDOR_SET_COMMAND, kClear, sizeof kClear, nullptr, 0, &cb);
}

// Any doubt counts as present: another kind of port, a failed query or an empty answer gives TRUE.
BOOL IsLptPrinterPresent(PortContext* pPort) {
  if (!IsLpt(pPort)) return TRUE;
  BYTE bStatus = 0;
  DWORD cb = 0;
  if (!SendPortControl(pPort, IOCTL_PAR_QUERY_INFORMATION, nullptr, 0, &bStatus, 1, &cb) || cb == 0)
    return TRUE;
  const BYTE kPowerOff = 0x10, kNotConnected = 0x20;
  // Either bit is enough for absence: 0x90 & 0x30 is 0x10, so FALSE; 0x80 & 0x30 is 0, so TRUE.
  return (bStatus & (kPowerOff | kNotConnected)) == 0;
}

BOOL SetPortTimeouts(PortContext* pPort) {
  if (IsLpt(pPort)) {
    COMMTIMEOUTS current;
    DWORD cb = 0;
    // The current values are not used afterwards; the query only decides whether the set is tried.
    if (!SendPortControl(pPort, IOCTL_SERIAL_GET_TIMEOUTS, nullptr, 0, &current, sizeof current, &cb))
      return FALSE;
    // The zeros are the per-byte multipliers, so the total timeouts do not grow with the size of a
    // transfer.
    COMMTIMEOUTS cto = {LPT_READ_INTERVAL_TIMEOUT, 0, LPT_READ_TOTAL_CONSTANT, 0, LPT_WRITE_TOTAL_CONSTANT};
    return SendPortControl(pPort, IOCTL_SERIAL_SET_TIMEOUTS, &cto, sizeof cto, nullptr, 0, &cb);
  }
  if (!pPort->LowerMonitor.pfnSetPortTimeOuts) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  COMMTIMEOUTS cto = {PORT_READ_INTERVAL_TIMEOUT, 0, PORT_READ_TOTAL_CONSTANT, 0, PORT_WRITE_TOTAL_CONSTANT};
  EnterCriticalSection(&pPort->csPortIo);
  const BOOL bOk = pPort->LowerMonitor.pfnSetPortTimeOuts(pPort->hPort, &cto, 0);
  LeaveCriticalSection(&pPort->csPortIo);
  return bOk;
}

// Must run before NegotiateIeee1284Mode, which picks its mode from wDeviceCaps. The defaults are
// stored first and stay wherever a query fails; capabilities of 0 make later negotiation return
// FALSE.
void RecordIeee1284Mode(PortContext* pPort) {
  pPort->wDeviceCaps = 0;
  pPort->wSavedReadMask = IEEE1284_NIBBLE;
  pPort->wSavedWriteMask = IEEE1284_CENTRONICS;
  pPort->bModeNegotiated = 0;
  if (!IsLpt(pPort)) return;
  EnterCriticalSection(&pPort->csPortIo);
  GetModeMasks(pPort, &pPort->wSavedReadMask, &pPort->wSavedWriteMask);
  WORD wCaps = 0;
  DWORD cb = 0;
  if (SendPortControl(pPort, IOCTL_PAR_GET_DEVICE_CAPS, nullptr, 0, &wCaps, sizeof wCaps, &cb) &&
      cb == sizeof wCaps)
    pPort->wDeviceCaps = wCaps;
  LeaveCriticalSection(&pPort->csPortIo);
}

BOOL NegotiateIeee1284Mode(PortContext* pPort) {
  if (!IsLpt(pPort)) return FALSE;
  WORD wMode;
  // When the device offers both ECP modes, the one with RLE is chosen.
  if (pPort->wDeviceCaps & IEEE1284_ECP_RLE)
    wMode = IEEE1284_ECP_RLE;
  else if (pPort->wDeviceCaps & IEEE1284_ECP)
    wMode = IEEE1284_ECP;
  else
    return FALSE;
  EnterCriticalSection(&pPort->csPortIo);
  // Read before the switch, because RestoreIeee1284Mode goes back to these masks. Both steps share
  // one hold of the lock, so no other transfer comes between them.
  GetModeMasks(pPort, &pPort->wSavedReadMask, &pPort->wSavedWriteMask);
  const BOOL bOk = NegotiateMasks(pPort, wMode, wMode);
  if (bOk) pPort->bModeNegotiated = 1;
  LeaveCriticalSection(&pPort->csPortIo);
  return bOk;
}

// FALSE also when there was nothing to restore. The flag is cleared only on success, so after a
// failed attempt a later call tries again.
BOOL RestoreIeee1284Mode(PortContext* pPort) {
  EnterCriticalSection(&pPort->csPortIo);
  BOOL bOk = FALSE;
  if (pPort->bModeNegotiated) {
    bOk = NegotiateMasks(pPort, pPort->wSavedReadMask, pPort->wSavedWriteMask);
    if (bOk) pPort->bModeNegotiated = 0;
  }
  LeaveCriticalSection(&pPort->csPortIo);
  return bOk;
}
