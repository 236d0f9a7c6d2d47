// Version tests on the version recorded when a port was opened.
#include "monitor/os_version.h"

#include <cstring>

namespace {

// The number behind "Service Pack " in the version's text; -1 without one.
int ServicePackOf(const OSVERSIONINFOA* pVersion) {
  // The prefix is 13 characters without its terminator. "Service Pack 3" gives 3, and a text that
  // has no digit behind the prefix gives -1.
  static const char kPrefix[] = "Service Pack ";
  const char* text = pVersion->szCSDVersion;
  // The search is bounded by the array, so a text without a terminator is not read past its end.
  const void* end = std::memchr(text, 0, sizeof pVersion->szCSDVersion);
  const size_t cchText = end ? size_t(static_cast<const char*>(end) - text) : sizeof pVersion->szCSDVersion;
  if (cchText < sizeof kPrefix - 1 || std::memcmp(text, kPrefix, sizeof kPrefix - 1) != 0) return -1;
  int n = 0;
  bool digits = false;
  // The bound on n stops after six digits at most, which keeps the int from overflowing.
  for (size_t i = sizeof kPrefix - 1; i < cchText && text[i] >= '0' && text[i] <= '9' && n < 100000; ++i) {
    n = n * 10 + (text[i] - '0');
    digits = true;
  }
  return digits ? n : -1;
}

}  // namespace

void ReadOsVersion(OSVERSIONINFOA* pVersion) {
  std::memset(pVersion, 0, sizeof *pVersion);
  pVersion->dwOSVersionInfoSize = sizeof *pVersion;
  // On failure the record is zeroed again; its platform is then not NT, so the NT tests below
  // answer FALSE.
  if (!GetVersionExA(pVersion)) {
    std::memset(pVersion, 0, sizeof *pVersion);
    pVersion->dwOSVersionInfoSize = sizeof *pVersion;
  }
}

// Platforms must match; then the first part that differs decides. NT 6.1 tested against 5.1 with
// service pack 2 is TRUE on the major number alone.
BOOL IsOsVersionAtLeast(const OSVERSIONINFOA* pVersion, DWORD dwPlatform, DWORD dwMajor, DWORD dwMinor,
                        DWORD dwServicePack) {
  if (pVersion->dwPlatformId != dwPlatform) return FALSE;
  if (pVersion->dwMajorVersion != dwMajor) return pVersion->dwMajorVersion > dwMajor;
  if (dwPlatform != VER_PLATFORM_WIN32_NT) return pVersion->dwMinorVersion >= dwMinor;
  if (pVersion->dwMinorVersion != dwMinor) return pVersion->dwMinorVersion > dwMinor;
  const int servicePack = ServicePackOf(pVersion);
  // Without a readable service pack number just a demand for 0 is met.
  if (servicePack < 0) return dwServicePack == 0;
  return DWORD(servicePack) >= dwServicePack;
}

BOOL IsNt51OrLater(const OSVERSIONINFOA* pVersion) {
  return IsOsVersionAtLeast(pVersion, VER_PLATFORM_WIN32_NT, 5, 1, 0);
}

BOOL IsNt6OrLater(const OSVERSIONINFOA* pVersion) {
  return IsOsVersionAtLeast(pVersion, VER_PLATFORM_WIN32_NT, 6, 0, 0);
}
