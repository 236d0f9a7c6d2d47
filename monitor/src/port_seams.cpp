// Stand-ins for the roads not built yet: no network printer, no launcher,
// no job-start status check. The real definitions replace these.
#include "monitor/port_seams.h"

#include "monitor/language_monitor.h"

__attribute__((weak)) BOOL DetectNetworkPrinter(PortContext*) {
  return FALSE;
}

__attribute__((weak)) void LoadWinsock(PortContext*) {}

__attribute__((weak)) void UnloadWinsock(PortContext*) {}

__attribute__((weak)) void FreeNetworkPrinterState(PortContext*) {}

__attribute__((weak)) BOOL StartLauncherThread(PortContext*) {
  return FALSE;
}

__attribute__((weak)) void CloseStartedStatusMonitors(PortContext*) {}

__attribute__((weak)) BOOL CheckInitialStatus(PortContext*) {
  return TRUE;
}
