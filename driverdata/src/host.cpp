/*
 * Keeps one shared copy of the host settings, and a scope guard that holds the host's critical
 * section if given.
 */
#include "driverdata/host.h"

namespace {
DriverDataHost g_host;
}

void SetDriverDataHost(const DriverDataHost* host) {
  if (host)
    g_host = *host;
  else
    g_host = DriverDataHost{};
}

const DriverDataHost& GetDriverDataHost() { return g_host; }

DriverDataLock::DriverDataLock() : cs_(g_host.lock) {
  if (cs_) EnterCriticalSection(cs_);
}

DriverDataLock::~DriverDataLock() {
  if (cs_) LeaveCriticalSection(cs_);
}
