/*
 * Keeps one module-wide table of ports, made on first lookup under an upper-cased name, and turns
 * each reported call into a log record. Callers pass their result through Logged on the way out,
 * so the log, the returned value and the thread's last error agree.
 */
#include "port_state.h"

#include <cstring>

namespace portmon {

namespace {

std::u16string Upper(const std::u16string& s) {
  std::u16string u = s;
  for (char16_t& c : u)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return u;
}

PortKind KindOf(const std::u16string& upper) {
  if (upper.rfind(u"LPT", 0) == 0) return PortKind::Parallel;
  if (upper.rfind(u"USB", 0) == 0 || upper.rfind(u"QX1USB", 0) == 0) return PortKind::Usb;
  return PortKind::Other;
}

}  // namespace

State& S() {
  // Destroyed with the module, so an unloaded stand-in leaves nothing behind.
  static State s;
  return s;
}

Port* PortNamed(const std::u16string& name) {
  std::u16string key = Upper(name);
  auto& slot = S().ports[key];
  if (!slot) {
    slot = std::make_unique<Port>();
    slot->name = name;
    slot->kind = KindOf(key);
  }
  return slot.get();
}

BOOL Logged(const CallNote& note, BOOL result) {
  // Read first, before the work below can change the thread's last error; a success is logged as 0
  // even if an older code is still set.
  DWORD error = result ? 0 : GetLastError();
  PORTMON_CALL c{};
  std::strncpy(c.szCall, note.call, sizeof c.szCall - 1);
  if (note.port) {
    size_t n = std::min<size_t>(note.port->name.size(), 63);
    std::memcpy(c.szPort, note.port->name.data(), n * sizeof(WCHAR));
  }
  c.dwControl = note.control;
  c.cbIn = note.in;
  c.cbOut = note.out;
  c.dwLevel = note.level;
  c.dwJobId = note.jobId;
  c.bResult = result;
  c.dwError = error;
  const CRITICAL_SECTION* watched = S().watched;
  c.bLockHeld = watched && watched->OwningThread == reinterpret_cast<HANDLE>(uintptr_t(GetCurrentThreadId()));
  S().calls.push_back(c);
  if (!result) SetLastError(error);
  return result;
}

}  // namespace portmon
