// A printed job's spool file, found through the spooler and mapped onto the
// host.
#include "page_player/page_player.h"
#include "platform/internal/host.h"
#include "platform/internal/spooler_jobs.h"

namespace page_player {

bool JobSpoolFile(const std::u16string& printer, DWORD jobId, std::string* hostPath) {
  std::u16string name = printer;
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return false;
  WCHAR path[MAX_PATH] = {};
  const bool known = PlatSpoolerGetJobSpoolFile(h, jobId, path, MAX_PATH) != 0;
  ClosePrinter(h);
  return known && plat::MapPath(path, *hostPath);
}

}  // namespace page_player
