// The ports of the installed port monitors as EnumPortsW reports them: the
// port keys under Print\Ports, each naming its monitor, with an optional
// description and port type.
#include <vector>

#include "../loader/host_text.h"
#include "monitor_host.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "spooler_internal.h"
#include "spooler_store.h"

namespace plat_spool {
namespace {

// Lists printer ports from the registry and edits their descriptive values. InstalledPorts walks
// the ports key and has ReadPort turn each subkey into a PortRecord; EnumPortsW then sizes all
// records with Info2Bytes before FillInfo2 packs them. PlatSpoolerSetPortInfo writes the same two
// values that ReadPort reads, so a change shows at the next enumeration. Nothing is cached between
// calls.
constexpr const char16_t* kDescriptionValue = u"Description";
constexpr const char16_t* kPortTypeValue = u"Port Type";

struct PortRecord {
  std::u16string name, monitor, description;
  DWORD type = PORT_TYPE_WRITE;
};

bool ReadPort(HKEY ports, const std::u16string& name, PortRecord& r) {
  HKEY key;
  if (RegOpenKeyExW(ports, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  r.name = name;
  // A port without a monitor name is not reported, yet the key is still read to the end so that it
  // is closed on one path.
  bool ok = ReadString(key, u"Monitor", r.monitor) && !r.monitor.empty();
  if (!ReadString(key, kDescriptionValue, r.description)) r.description = r.monitor;
  DWORD type = 0;
  // A stored type of 0 counts as unset and leaves PORT_TYPE_WRITE.
  if (ReadDword(key, kPortTypeValue, type) && type) r.type = type;
  RegCloseKey(key);
  return ok;
}

std::vector<PortRecord> InstalledPorts() {
  std::vector<PortRecord> out;
  HKEY ports;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPortsKey, 0, KEY_READ, &ports) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    WCHAR buf[256];
    DWORD n = 256;
    // Registry key names have at most 255 characters, so 256 leaves room for the terminator; n is
    // reset each round because the call overwrites it.
    if (RegEnumKeyExW(ports, i, buf, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    PortRecord r;
    if (ReadPort(ports, plat_host::Str(buf), r)) out.push_back(std::move(r));
  }
  RegCloseKey(ports);
  return out;
}

size_t Info2Bytes(const PortRecord& r) {
  // With 8-byte pointers, port "LPT1:" of monitor "Local" without a description takes 32 + 12 + 12
  // + 12 = 68 bytes, the monitor name being counted twice.
  return sizeof(PORT_INFO_2W) + Packer::Bytes(&r.name) + Packer::Bytes(&r.monitor) +
         Packer::Bytes(&r.description);
}

void FillInfo2(const PortRecord& r, PORT_INFO_2W* out, Packer& p) {
  out->pPortName = p.String(&r.name);
  out->pMonitorName = p.String(&r.monitor);
  out->pDescription = p.String(&r.description);
  out->fPortType = r.type;
  out->Reserved = 0;
}

}  // namespace
}  // namespace plat_spool

using namespace plat_spool;

PLATAPI BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                               LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  if (pName && *pName) {
    SetLastError(ERROR_INVALID_NAME);  // only this machine
    return FALSE;
  }
  if (Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::vector<PortRecord> ports = InstalledPorts();
  size_t needed = 0;
  for (const PortRecord& r : ports) needed += Info2Bytes(r);
  // No ports is a success even with a null buffer, which CheckSize would refuse.
  if (needed == 0) {
    *pcbNeeded = 0;
    return TRUE;
  }
  if (!CheckSize(DWORD(needed), cbBuf, pPort, pcbNeeded)) return FALSE;
  // Text starts behind the whole array of structures, not behind each one.
  Packer p(pPort, sizeof(PORT_INFO_2W) * ports.size());
  for (size_t i = 0; i < ports.size(); ++i)
    FillInfo2(ports[i], reinterpret_cast<PORT_INFO_2W*>(pPort) + i, p);
  *pcReturned = DWORD(ports.size());
  return TRUE;
}

PLATAPI BOOL PlatSpoolerSetPortInfo(LPCWSTR pPortName, LPCWSTR pDescription, DWORD fPortType) {
  if (!pPortName || !*pPortName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HKEY key;
  std::u16string path = std::u16string(kPortsKey) + u"\\" + plat_host::Str(pPortName);
  LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (r != ERROR_SUCCESS) {
    SetLastError(ERROR_UNKNOWN_PORT);
    return FALSE;
  }
  // A null description removes the value, so ReadPort falls back to the monitor's name.
  r = pDescription ? WriteString(key, kDescriptionValue, plat_host::Str(pDescription))
                   : RegDeleteValueW(key, kDescriptionValue);
  // Deleting a description that was never stored is no failure.
  if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
  if (r == ERROR_SUCCESS) r = WriteDword(key, kPortTypeValue, fPortType);
  RegCloseKey(key);
  if (r) {
    SetLastError(DWORD(r));
    return FALSE;
  }
  return TRUE;
}
