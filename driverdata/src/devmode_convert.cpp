// Copying DEVMODEs between versions and the modes of the DEVMODE conversion
// entry point.
#include <algorithm>
#include <cstring>

#include "driverdata/devmode.h"

namespace {

// The sizes and versions sit in the first 72 bytes; a record that declares
// fewer has no readable header.
constexpr WORD kHeaderBytes = offsetof(DEVMODEW, dmFields);

// A size other than the three listed falls back to the record's own version, so such a target
// passes ConvertDevmode only when that version is non-zero.
WORD VersionForSize(WORD size, WORD own) {
  switch (size) {
    case DEVMODE_SIZE_320:
      return 0x0320;
    case DEVMODE_SIZE_400:
      return 0x0400;
    case DEVMODE_SIZE_401:
      return 0x0401;
    default:
      return own;
  }
}

constexpr DWORD kConvert351Size = DEVMODE_SIZE_320 + DRIVER_DEVMODE_EXTRA;
constexpr DWORD kDriverDefaultSize = DRIVER_DEVMODE_SIZE;

}  // namespace

// Returns the number of bytes copied, or -1 when a header cannot be used. The target must arrive
// with its sizes filled in and memory to match, because they bound both copies.
LONG ConvertDevmode(const DEVMODEW* pdmSrc, DEVMODEW* pdmDst) {
  if (!pdmSrc || !pdmDst) return -1;
  const WORD srcSize = pdmSrc->dmSize;
  const bool knownSize =
      srcSize == DEVMODE_SIZE_320 || srcSize == DEVMODE_SIZE_400 || srcSize == DEVMODE_SIZE_401;
  if (!knownSize && pdmSrc->dmSpecVersion == 0) return -1;
  if (srcSize < kHeaderBytes || pdmDst->dmSize < kHeaderBytes) return -1;

  // The target's header values are saved here because the public copy below overwrites them with
  // the source's.
  const WORD dstSize = pdmDst->dmSize;
  const WORD dstExtra = pdmDst->dmDriverExtra;
  const WORD dstDriverVersion = pdmDst->dmDriverVersion;
  const WORD dstVersion = VersionForSize(dstSize, pdmDst->dmSpecVersion);
  if (dstVersion == 0) return -1;
  const WORD srcExtra = pdmSrc->dmDriverExtra;

  // With a longer target, the public bytes past the source's size keep what the target already
  // held.
  const size_t publicBytes = std::min(srcSize, dstSize);
  std::memmove(pdmDst, pdmSrc, publicBytes);
  pdmDst->dmSpecVersion = dstVersion;
  pdmDst->dmDriverVersion = dstDriverVersion;
  pdmDst->dmSize = dstSize;
  pdmDst->dmDriverExtra = dstExtra;
  // Each private part starts at its own record's dmSize, so the two offsets differ when the public
  // sizes do.
  const size_t privateBytes = std::min(srcExtra, dstExtra);
  std::memmove(reinterpret_cast<BYTE*>(pdmDst) + dstSize, reinterpret_cast<const BYTE*>(pdmSrc) + srcSize,
               privateBytes);
  return LONG(publicBytes + privateBytes);
}

// Without pdmRef the whole driver record is copied, and the buffer must hold its dmSize plus
// dmDriverExtra. With it, each part is limited to the smaller of the two records.
BOOL CopyDevmodeOut(const DEVMODEW* pdmDriver, const DEVMODEW* pdmRef, DEVMODEW* pdmBuffer) {
  if (!pdmDriver || !pdmBuffer) return FALSE;
  if (!pdmRef) {
    std::memmove(pdmBuffer, pdmDriver, size_t(pdmDriver->dmSize) + pdmDriver->dmDriverExtra);
    return TRUE;
  }
  // Size and spec version come from one record so that they agree; the private size and driver
  // version are paired the same way, possibly from the other record.
  const DEVMODEW* bySize = pdmRef->dmSize < pdmDriver->dmSize ? pdmRef : pdmDriver;
  const DEVMODEW* byExtra = pdmRef->dmDriverExtra < pdmDriver->dmDriverExtra ? pdmRef : pdmDriver;
  const WORD specVersion = bySize->dmSpecVersion, size = bySize->dmSize;
  const WORD driverVersion = byExtra->dmDriverVersion, extra = byExtra->dmDriverExtra;
  // ConvertDevmode reads the target's layout from its header, so this must be written first.
  pdmBuffer->dmSpecVersion = specVersion;
  pdmBuffer->dmSize = size;
  pdmBuffer->dmDriverVersion = driverVersion;
  pdmBuffer->dmDriverExtra = extra;
  return ConvertDevmode(pdmDriver, pdmBuffer) > 0;
}

// Stamp words that the record does not declare read as zero. If the declared bytes end 4 bytes
// into the stamp, two words are copied and two stay zero.
void ReadDevmodeDataStamp(const DEVMODEW* pdm, SHORT stamp[4]) {
  constexpr size_t kStamp = offsetof(DriverDevmode, wDataStamp);
  std::memset(stamp, 0, 4 * sizeof(SHORT));
  if (!pdm) return;
  // The header itself must be declared before its sizes mean anything.
  if (pdm->dmSize < kHeaderBytes) return;
  const size_t declared = size_t(pdm->dmSize) + pdm->dmDriverExtra;
  if (declared <= kStamp) return;
  const size_t n = std::min<size_t>(declared - kStamp, 4 * sizeof(SHORT));
  std::memcpy(stamp, reinterpret_cast<const BYTE*>(pdm) + kStamp, n);
}

BOOL DevmodeDataStampsDiffer(const DEVMODEW* a, const DEVMODEW* b) {
  SHORT sa[4], sb[4];
  ReadDevmodeDataStamp(a, sa);
  ReadDevmodeDataStamp(b, sb);
  return std::memcmp(sa, sb, sizeof sa) != 0;
}

// Returns 1 after a conversion, 0 with the last error set, and 2 when the mode is unknown or is
// the driver default with a large enough buffer.
int HandleConvertDevMode(const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD fMode) {
  if (fMode != CDM_CONVERT && fMode != CDM_CONVERT351 && fMode != CDM_DRIVER_DEFAULT) return 2;
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (fMode == CDM_CONVERT) {
    // The target's header must lie inside the buffer before it is read.
    if (pdmOut && *pcbNeeded >= LONG(kHeaderBytes)) {
      // Here the target's own header decides the size needed; on failure *pcbNeeded keeps the
      // caller's value.
      const LONG needed = LONG(pdmOut->dmSize) + pdmOut->dmDriverExtra;
      if (*pcbNeeded >= needed && ConvertDevmode(pdmIn, pdmOut) > 0) {
        *pcbNeeded = needed;
        return 1;
      }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LONG needed = LONG(fMode == CDM_CONVERT351 ? kConvert351Size : kDriverDefaultSize);
  // A missing or short buffer reports the required size, so the caller can allocate it and call
  // again.
  if (!pdmOut || *pcbNeeded < needed) {
    *pcbNeeded = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (fMode == CDM_DRIVER_DEFAULT) {
    *pcbNeeded = needed;
    return 2;
  }
  // Whatever header the buffer held is replaced, as ConvertDevmode takes the target layout from
  // it.
  pdmOut->dmSpecVersion = 0x0320;
  pdmOut->dmSize = DEVMODE_SIZE_320;
  pdmOut->dmDriverVersion = 0x0350;
  pdmOut->dmDriverExtra = DRIVER_DEVMODE_EXTRA;
  if (ConvertDevmode(pdmIn, pdmOut) <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  *pcbNeeded = needed;
  return 1;
}
