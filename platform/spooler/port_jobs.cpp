// Jobs at the port: a spooled job is sent after its EndDocPrinter, write by
// write as the application made them; a channel document (DI_CHANNEL) goes
// to the port at once, each WritePrinter a WritePort. The monitor calls run
// on spooler-host threads impersonating the job's user.
#include "port_jobs.h"

#include <vector>

#include "job_store.h"
#include "monitor_host.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/internal/shared_objects.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/sysinfo.h"
#include "spooler_internal.h"
#include "spooler_store.h"

namespace plat_spool {

namespace {

// Failed writes in a row before the spooler gives the job up, a second
// apart. A port that answers TRUE with 0 bytes is busy, not failing: it is
// called again after a short pause for as long as the job lives, and its
// language monitor's own time-out decides when the job fails.
constexpr int kMaxFailures = 10;
constexpr DWORD kRetryDelayMs = 1000;
constexpr DWORD kBusyPauseMs = 100;

bool ReadFileBytes(const std::u16string& path, std::vector<BYTE>& out) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart >= 0 && size.QuadPart < (1LL << 31);
  if (ok) {
    out.resize(size_t(size.QuadPart));
    DWORD read = 0;
    ok = out.empty() || (ReadFile(h, out.data(), DWORD(out.size()), &read, nullptr) && read == out.size());
  }
  CloseHandle(h);
  return ok;
}

bool KeepPrintedJobs(const std::u16string& printer) {
  DWORD attributes = 0;
  HKEY key;
  if (OpenPrinterKey(printer, KEY_READ, key, nullptr)) {
    ReadDword(key, u"Attributes", attributes);
    RegCloseKey(key);
  }
  return (attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) != 0;
}

// The job's bytes in the pieces its writer made.
std::vector<std::pair<size_t, DWORD>> Pieces(DWORD id, size_t total) {
  std::vector<std::pair<size_t, DWORD>> pieces;
  size_t at = 0;
  for (DWORD size : ReadWriteSizes(id)) {
    if (!size) continue;
    if (at + size > total) break;
    pieces.emplace_back(at, size);
    at += size;
  }
  if (at < total) pieces.emplace_back(at, DWORD(total - at));
  return pieces;
}

// Writes one piece, writing again what the port did not take. False when
// the port kept failing or the job was cancelled.
bool WritePiece(PortLink* link, const std::u16string& printer, DWORD id, const BYTE* data, DWORD size) {
  int failures = 0;
  DWORD done = 0;
  while (done < size) {
    if (JobCancelledOrGone(printer, id)) return false;
    DWORD written = 0;
    BOOL ok = link->table->pfnWritePort(link->hPort, const_cast<BYTE*>(data + done), size - done, &written);
    if (written > size - done) written = size - done;
    done += written;
    if (written) failures = 0;
    if (ok) {
      if (!written) Sleep(kBusyPauseMs);
      continue;
    }
    if (++failures >= kMaxFailures) return false;
    Sleep(kRetryDelayMs);
  }
  return true;
}

}  // namespace

void SendJobToPort(const std::u16string& printer, DWORD id) {
  JobRecord r;
  if (!LoadJob(printer, id, r)) return;
  PortLink* link = LinkOfPrinter(printer);
  if (!link) {
    SaveJobDword(printer, id, u"Error", 1);
    return;
  }
  link->Claim();
  SaveJobDword(printer, id, u"Printing", 1);
  std::vector<BYTE> bytes;
  ReadFileBytes(SpoolFilePath(id), bytes);
  bool sent = false;
  OnSpoolerThread(r.user, [&] {
    DOC_INFO_1W doc{r.document.data(), nullptr, r.datatype.data()};
    std::u16string name = printer;
    if (!link->table->pfnStartDocPort(link->hPort, name.data(), id, 1, reinterpret_cast<LPBYTE>(&doc)))
      return;
    sent = true;
    for (auto [at, size] : Pieces(id, bytes.size()))
      if (!(sent = WritePiece(link, printer, id, bytes.data() + at, size))) break;
    link->table->pfnEndDocPort(link->hPort);
  });
  link->Release();
  bool cancelled = JobCancelledOrGone(printer, id);
  if (cancelled || (sent && !KeepPrintedJobs(printer))) {
    DeleteJob(printer, id);
    return;
  }
  SaveJobDword(printer, id, u"Printing", 0);
  if (sent)
    SaveJobDword(printer, id, u"Control Status", r.controlStatus | JOB_STATUS_PRINTED);
  else
    SaveJobDword(printer, id, u"Error", 1);
}

PortLink* StartChannelDocument(const std::u16string& printer, DWORD id, const JobRecord& r) {
  PortLink* link = LinkOfPrinter(printer);
  if (!link) return nullptr;
  link->Claim();
  BOOL ok = FALSE;
  DWORD error = 0;
  OnSpoolerThread(r.user, [&] {
    // The job's id travels in StartDocPort's own argument; the record's
    // JobId 0 with DI_CHANNEL marks the channel.
    DOC_INFO_2W doc{const_cast<LPWSTR>(r.document.c_str()), const_cast<LPWSTR>(r.outputFile.c_str()),
                    const_cast<LPWSTR>(r.datatype.c_str()), DI_CHANNEL, 0};
    if (r.outputFile.empty()) doc.pOutputFile = nullptr;
    std::u16string name = printer;
    ok = link->table->pfnStartDocPort(link->hPort, name.data(), id, 2, reinterpret_cast<LPBYTE>(&doc));
    error = GetLastError();
  });
  if (!ok) {
    link->Release();
    SetLastError(error ? error : DWORD(ERROR_GEN_FAILURE));
    return nullptr;
  }
  SaveJobDword(printer, id, u"Printing", 1);
  return link;
}

BOOL WriteChannel(PortLink* link, const std::u16string& user, const void* data, DWORD size, DWORD* written) {
  BOOL ok = FALSE;
  DWORD error = 0;
  OnSpoolerThread(user, [&] {
    ok = link->table->pfnWritePort(link->hPort, static_cast<BYTE*>(const_cast<void*>(data)), size, written);
    error = GetLastError();
  });
  if (*written > size) *written = size;
  if (!ok) SetLastError(error);
  return ok;
}

void EndChannelDocument(PortLink* link, const std::u16string& user) {
  OnSpoolerThread(user, [&] { link->table->pfnEndDocPort(link->hPort); });
  link->Release();
}

}  // namespace plat_spool

namespace plat_spool {

bool PortPrinterData(const std::u16string& printer, const std::u16string& value, LPDWORD pType, LPBYTE pData,
                     DWORD nSize, LPDWORD pcbNeeded) {
  if (!PrinterUsesMonitors(printer)) return false;
  PortLink* link = LinkOfPrinter(printer);
  if (!link || !link->table->pfnGetPrinterDataFromPort) return false;
  BOOL ok = FALSE;
  DWORD returned = 0;
  std::u16string name = value;
  OnSpoolerThread(plat::CurrentIdentityName(), [&] {
    ok =
        link->table->pfnGetPrinterDataFromPort(link->hPort, 0, name.data(), nullptr, 0,
                                               reinterpret_cast<LPWSTR>(pData), pData ? nSize : 0, &returned);
  });
  if (!ok || returned > nSize) return false;
  if (pType) *pType = REG_BINARY;
  *pcbNeeded = returned;
  return true;
}

}  // namespace plat_spool
