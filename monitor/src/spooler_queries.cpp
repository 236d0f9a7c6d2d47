/*
 * Asks the spooler about a printer or a job in two calls, the first for the size and the second
 * for the data. A failed query gives an empty vector or FALSE.
 */
#include "monitor/spooler_queries.h"

std::vector<BYTE> QueryPrinterInfo(HANDLE hPrinter, DWORD level) {
  DWORD cbNeeded = 0;
  GetPrinterA(hPrinter, level, nullptr, 0, &cbNeeded);
  std::vector<BYTE> info(cbNeeded);
  if (!cbNeeded || !GetPrinterA(hPrinter, level, info.data(), cbNeeded, &cbNeeded)) info.clear();
  return info;
}

BOOL IsJobBeingDeleted(HANDLE hPrinter, DWORD dwJobId) {
  if (!hPrinter) return FALSE;
  DWORD cbNeeded = 0;
  GetJobA(hPrinter, dwJobId, 1, nullptr, 0, &cbNeeded);
  if (!cbNeeded) return FALSE;
  std::vector<BYTE> info(cbNeeded);
  if (!GetJobA(hPrinter, dwJobId, 1, info.data(), cbNeeded, &cbNeeded)) return FALSE;
  return (reinterpret_cast<JOB_INFO_1A*>(info.data())->Status & JOB_STATUS_DELETING) != 0;
}
