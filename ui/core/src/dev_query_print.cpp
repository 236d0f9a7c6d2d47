// DevQueryPrintEx: every job may print.
#include "ui_core/printer_events.h"

DLLEXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo) {
  (void)pDQPInfo;
  return TRUE;
}
