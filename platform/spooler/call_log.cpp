// The status words set with SetPrinter and the job controls of SetJob, kept
// in order per printer (the jobs themselves may be gone when a test looks).
#include "call_log.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "../loader/host_text.h"
#include "platform/spooler.h"

namespace plat_spool {

namespace {

// One lock guards both maps. Their keys are lower-cased printer names, so the case used by a
// caller makes no difference, and each list runs from oldest to newest.
struct Log {
  std::mutex lock;
  std::map<std::u16string, std::vector<DWORD>> status;
  std::map<std::u16string, std::vector<std::pair<DWORD, DWORD>>> controls;
};

// The log is allocated once and never destroyed, so calls made while the process shuts down still
// find it.
Log& L() {
  static auto* l = new Log();
  return *l;
}

}  // namespace

void LogPrinterStatus(const std::u16string& printer, DWORD status) {
  std::lock_guard<std::mutex> guard(L().lock);
  L().status[plat_host::Lower(printer)].push_back(status);
}

void LogJobControl(const std::u16string& printer, DWORD jobId, DWORD command) {
  std::lock_guard<std::mutex> guard(L().lock);
  L().controls[plat_host::Lower(printer)].emplace_back(jobId, command);
}

}  // namespace plat_spool

// Returns how many words are recorded, not how many were copied: with 5 recorded and cMax 3, three
// are copied and 5 is returned. A NULL pStatus just asks for the count.
PLATAPI DWORD PlatSpoolerStatusLog(LPCWSTR pPrinterName, LPDWORD pStatus, DWORD cMax) {
  using namespace plat_spool;
  std::lock_guard<std::mutex> guard(L().lock);
  const std::vector<DWORD>& list = L().status[plat_host::Lower(plat_host::Str(pPrinterName))];
  for (DWORD i = 0; pStatus && i < cMax && i < list.size(); ++i) pStatus[i] = list[i];
  return DWORD(list.size());
}

// Either array may be NULL. The same index in both belongs to the same SetJob call.
PLATAPI DWORD PlatSpoolerJobControlLog(LPCWSTR pPrinterName, LPDWORD pJobIds, LPDWORD pCommands, DWORD cMax) {
  using namespace plat_spool;
  std::lock_guard<std::mutex> guard(L().lock);
  const auto& list = L().controls[plat_host::Lower(plat_host::Str(pPrinterName))];
  for (DWORD i = 0; i < cMax && i < list.size(); ++i) {
    if (pJobIds) pJobIds[i] = list[i].first;
    if (pCommands) pCommands[i] = list[i].second;
  }
  return DWORD(list.size());
}

PLATAPI void PlatSpoolerClearCallLogs(void) {
  using namespace plat_spool;
  std::lock_guard<std::mutex> guard(L().lock);
  L().status.clear();
  L().controls.clear();
}
