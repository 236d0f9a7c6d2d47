// The answer stored where the sensor-density loader reads it.
#include <atomic>
#include <string>

#include "monitor/dcs_inquiry.h"
#include "monitor/language_monitor.h"
#include "monitor/os_version.h"
#include "monitor/registry_writer.h"

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kUnixEpochIntervals = 116444736000000000ull;

// One stamp for the whole process; 0 stands for no stamp given out yet.
std::atomic<DWORD> g_dwLastStamp{0};

// FILETIME counts 100 ns steps, so 10000000 of them make a second: 116444736010000000 gives 1. A
// clock set before 1970 gives 0 instead of wrapping.
DWORD UnixSecondsLow32() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const ULONGLONG t = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return t > kUnixEpochIntervals ? DWORD((t - kUnixEpochIntervals) / 10000000ull) : 0;
}

BOOL PostValue(PortContext* pPort, HKEY hRoot, const std::string& key, LPCSTR pszName, DWORD dwType,
               const BYTE* pData, DWORD cbData) {
  RegistryWriteRequest request{};
  request.hRoot = hRoot;
  request.pszKeyPath = key.c_str();
  request.dwOptions = 0;
  request.dwAccess = KEY_ALL_ACCESS;
  request.pszValueName = pszName;
  request.dwValueType = dwType;
  request.pData = pData;
  request.cbData = cbData;
  return PostRegistryWrite(pPort, &request);
}

}  // namespace

// With a last stamp of 1000, a clock at 1000 or 990 gives 1001, while one at 900 lies 60 seconds
// or more back and is taken as it is. A caller that loses the exchange gets the winner's stamp in
// dwLast and computes again.
DWORD NextSensorDensityStamp(void) {
  const DWORD dwNow = UnixSecondsLow32();
  DWORD dwLast = g_dwLastStamp.load();
  DWORD dwStamp;
  do {
    // A stamp the loader already saw (same second, or a bumped one still
    // ahead of the clock) would not read as a new answer.
    dwStamp = dwLast != 0 && dwNow <= dwLast && dwLast - dwNow < 60 ? dwLast + 1 : dwNow;
  } while (!g_dwLastStamp.compare_exchange_weak(dwLast, dwStamp));
  return dwStamp;
}

BOOL StoreSensorDensity(PortContext* pPort, LPCSTR pszPortName, const BYTE* pAnswer, DWORD cbAnswer) {
  if (!pPort || !pszPortName || !*pszPortName || !pAnswer || cbAnswer == 0) return FALSE;
  const HKEY hRoot = IsNt6OrLater(&pPort->osVersion) ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  const std::string key = std::string("Software\\Corvane\\") + pszPortName;
  // The answer goes first: if posting it fails, the date stays untouched and no new stamp is used
  // up.
  if (!PostValue(pPort, hRoot, key, DCS_REQUEST_NAME, REG_BINARY, pAnswer, cbAnswer)) return FALSE;
  const DWORD dwStamp = NextSensorDensityStamp();
  return PostValue(pPort, hRoot, key, DCS_VALUE_DATE, REG_DWORD, reinterpret_cast<const BYTE*>(&dwStamp),
                   sizeof dwStamp);
}
