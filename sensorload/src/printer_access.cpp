// Printer handles, PRINTER_INFO_2, the job check and the short polls the
// roads share.
#include "sensorload_internal.h"

namespace sensorload {

namespace {
// These helpers wrap the spooler calls for the roads. Variable-sized data is fetched in two calls,
// the first only to learn the size, and lands in a global block. The poll runs a caller's reader
// against a time limit.
constexpr DWORD kMaxJobs = 32;
constexpr DWORD kPollMs = 500;
constexpr DWORD kPollStepMs = 10;
}  // namespace

HANDLE OpenDensityPrinter(LPCSTR name, DWORD fallbackAccess) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (OpenPrinterA(const_cast<LPSTR>(name), &printer, &all)) return printer;
  PRINTER_DEFAULTSA fallback = {nullptr, nullptr, fallbackAccess};
  if (OpenPrinterA(const_cast<LPSTR>(name), &printer, fallbackAccess ? &fallback : nullptr)) return printer;
  return nullptr;
}

PRINTER_INFO_2A* ReadPrinterInfo2(HANDLE printer) {
  DWORD needed = 0;
  // This call is expected to fail; only the size it leaves in needed matters.
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  auto* info = static_cast<PRINTER_INFO_2A*>(GlobalAlloc(GMEM_FIXED, needed));
  if (!info) return nullptr;
  if (!GetPrinterA(printer, 2, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
    GlobalFree(info);
    return nullptr;
  }
  return info;
}

BOOL IsOtherJobPrinting(HANDLE printer, DWORD jobId) {
  // Without a job number there is nothing to tell the caller's own job from others, so the answer
  // is FALSE.
  if (jobId == 0) return FALSE;
  DWORD needed = 0, returned = 0;
  EnumJobsA(printer, 0, kMaxJobs, 1, nullptr, 0, &needed, &returned);
  // An empty queue needs no bytes and so holds no other job.
  if (needed == 0) return FALSE;
  auto* jobs = static_cast<JOB_INFO_1A*>(GlobalAlloc(GMEM_FIXED, needed));
  if (!jobs) return FALSE;
  BOOL other = FALSE;
  if (EnumJobsA(printer, 0, kMaxJobs, 1, reinterpret_cast<LPBYTE>(jobs), needed, &needed, &returned)) {
    for (DWORD i = 0; i < returned && !other; ++i)
      other = jobs[i].JobId != jobId && (jobs[i].Status & JOB_STATUS_PRINTING) != 0;
  }
  GlobalFree(jobs);
  return other;
}

BOOL IsClusterNode() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Cluster", 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  RegCloseKey(key);
  return TRUE;
}

BOOL PollForText(BOOL (*read)(const void* context, char* text), const void* context, char* text) {
  DWORD start = GetTickCount();
  for (;;) {
    if (read(context, text) && text[0] != '\0') return TRUE;
    // The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 it gives
    // 32. Testing it after the read ensures at least one attempt.
    if (GetTickCount() - start >= kPollMs) return FALSE;
    Sleep(kPollStepMs);
  }
}

}  // namespace sensorload
