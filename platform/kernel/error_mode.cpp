// SetErrorMode: the process's error mode, kept and handed back.
#include <atomic>

#include "platform/sysinfo.h"

namespace {
std::atomic<UINT> g_errorMode{0};
}

PLATAPI UINT WINAPI SetErrorMode(UINT uMode) {
  return g_errorMode.exchange(uMode);
}

PLATAPI UINT WINAPI GetErrorMode(void) {
  return g_errorMode.load();
}
