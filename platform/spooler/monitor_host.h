// The spooler's monitors: port monitors and language monitors loaded from
// their DLLs, the ports opened through them, and the spooler-host threads
// their calls run on.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "platform/winsplp.h"

namespace plat_spool {

inline constexpr const char16_t* kMonitorsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
inline constexpr const char16_t* kPortsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Ports";

// An open port. Calls go to the language monitor's table when the printer's
// driver names one, else straight to the port monitor's.
struct PortLink {
  std::u16string port;
  const MONITOR2* table = nullptr;
  HANDLE hPort = nullptr;
  // One document at a time on the port.
  std::mutex lock;
  std::condition_variable idle;
  bool busy = false;
  void Claim();
  void Release();
};

// TRUE when the printer's port is served by an installed port monitor.
bool PrinterUsesMonitors(const std::u16string& printer);
// The printer's open port (opened and its monitors loaded on first use), or
// NULL with the last error set.
PortLink* LinkOfPrinter(const std::u16string& printer);
// Runs fn on a thread of the spooler host (the spooler account), which
// impersonates user when one is given; returns when fn has.
void OnSpoolerThread(const std::u16string& user, const std::function<void()>& fn);

}  // namespace plat_spool
