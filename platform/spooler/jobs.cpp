// Documents on a printer handle: StartDocPrinter to EndDocPrinter, the
// bytes of WritePrinter, AbortPrinter, and the cancel state of a job.
#include <cstring>
#include <mutex>

#include "../loader/host_text.h"
#include "job_store.h"
#include "monitor_host.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/internal/spooler_jobs.h"
#include "platform/spooler.h"
#include "platform/sysinfo.h"
#include "port_jobs.h"
#include "spooler_internal.h"
#include "spooler_store.h"

namespace plat_spool {

// The document started on a handle.
struct OpenJob {
  // Stays 0 until ClaimJob returns an id; 0 from ClaimJob means that no job could be claimed.
  DWORD id = 0;
  HANDLE spool = INVALID_HANDLE_VALUE;
  HANDLE sizes = INVALID_HANDLE_VALUE;
  // Counted from 1 per document and raised before the failure hook is tested, so calls the hook
  // fails count too.
  DWORD writeCalls = 0;
  // The document stays attached to the handle after an abort, so EndDocPrinter is still needed to
  // detach it.
  bool aborted = false;  // AbortPrinter deleted it
  // The cancel stamp when the record was last read, and what it said.
  ULONGLONG seenStamp = ~0ull;
  const ULONGLONG* stampCell = nullptr;  // the root's counter, mapped once a job
  bool seenCancelled = false;
  PortLink* channel = nullptr;  // a channel document's port
  // Filled in for channel documents alone, whose port calls impersonate this user.
  std::u16string user;
};

namespace {

// Settings shared by all documents of this process. A zero failFrom or maxBytes switches that hook
// off.
struct WriteHooks {
  DWORD failFrom = 0;
  DWORD failError = 0;
  DWORD maxBytes = 0;
};

// Allocated once and not deleted, so a call made during process exit still finds a live mutex.
std::mutex& HookLock() {
  static auto* m = new std::mutex();
  return *m;
}
WriteHooks& Hooks() {
  static auto* h = new WriteHooks();
  return *h;
}

// Can be called repeatedly: the handles are reset after closing, so AbortPrinter, EndDocPrinter
// and ForgetJob may each come through here for the same job.
void CloseFiles(OpenJob* job) {
  if (job->spool != INVALID_HANDLE_VALUE) CloseHandle(job->spool);
  if (job->sizes != INVALID_HANDLE_VALUE) CloseHandle(job->sizes);
  job->spool = job->sizes = INVALID_HANDLE_VALUE;
}

// Needs a non-null h->job. It drops the handle's state only; the record and files are left to the
// caller, who must delete or keep them first.
void ForgetJob(PrinterHandle* h) {
  CloseFiles(h->job);
  delete h->job;
  h->job = nullptr;
}

// The handle with a started document, or NULL with the last error set.
PrinterHandle* DocumentHandle(HANDLE hPrinter) {
  PrinterHandle* h = FindHandle(hPrinter);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!h->job) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return nullptr;
  }
  return h;
}

// Needs a started document. If the counter reads 7 and seenStamp is 7, the remembered answer is
// returned; once it reads 8, the record is read again and 8 is remembered.
bool Cancelled(const PrinterHandle* h) {
  OpenJob* job = h->job;
  if (job->aborted) return true;
  // The record is read again only when some job's cancel state may have
  // changed; a job deleted from another process counts as cancelled too.
  if (!job->stampCell) job->stampCell = CancelStampCell();
  ULONGLONG stamp = job->stampCell ? __atomic_load_n(job->stampCell, __ATOMIC_ACQUIRE) : ~0ull;
  // The second test matters when the counter can't be mapped: stamp then equals the initial
  // seenStamp, and without the test the record would not be read at all.
  if (stamp != job->seenStamp || stamp == ~0ull) {
    // The stamp kept is the one loaded before the record is read. If the counter moves in between,
    // the next call sees a difference and reads again.
    job->seenStamp = stamp;
    job->seenCancelled = JobCancelledOrGone(h->name, job->id);
  }
  return job->seenCancelled;
}

// A document that can take more pages and bytes, or NULL with the error.
PrinterHandle* LiveDocumentHandle(HANDLE hPrinter) {
  PrinterHandle* h = DocumentHandle(hPrinter);
  if (h && Cancelled(h)) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return nullptr;
  }
  return h;
}

struct DocInfo {
  std::u16string document, outputFile, datatype;
  DWORD mode = 0;
};

bool ReadDocInfo(DWORD level, const BYTE* info, DocInfo& d) {
  if (level < 1 || level > 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return false;
  }
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The three levels share their first three fields.
  const auto* one = reinterpret_cast<const DOC_INFO_1W*>(info);
  d.document = plat_host::Str(one->pDocName);
  d.outputFile = plat_host::Str(one->pOutputFile);
  d.datatype = plat_host::Str(one->pDatatype);
  if (level == 2) d.mode = reinterpret_cast<const DOC_INFO_2W*>(info)->dwMode;
  if (level == 3) d.mode = reinterpret_cast<const DOC_INFO_3W*>(info)->dwFlags;
  // Tested at level 2 alone, because at level 3 the same field holds dwFlags.
  if (level == 2 && d.mode == DI_READ_SPOOL_JOB) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  return true;
}

std::u16string MachineName() {
  WCHAR name[64];
  DWORD cch = 64;
  // On success cch has become the length without the terminator, which is what the string
  // constructor needs. A failure gives an empty name.
  return GetComputerNameW(name, &cch) ? std::u16string(name, cch) : std::u16string();
}

// The record of a new job: the document's names, the printer's data type
// and default DEVMODE where the document gives none.
JobRecord NewRecord(const std::u16string& printer, DWORD id, const DocInfo& d) {
  JobRecord r;
  r.id = id;
  r.document = d.document;
  r.outputFile = d.outputFile;
  r.datatype = d.datatype;
  r.mode = d.mode;
  r.user = r.notify = plat_host::UserName();
  r.machine = MachineName();
  // Stays 1 until EndDocPrinter clears it.
  r.spooling = 1;
  r.priority = DEF_PRIORITY;
  GetSystemTime(&r.submitted);
  HKEY key;
  if (OpenPrinterKey(printer, KEY_READ, key, nullptr)) {
    if (r.datatype.empty() && !ReadString(key, u"Datatype", r.datatype)) r.datatype = u"RAW";
    ReadBinary(key, u"Default DevMode", r.devmode);
    RegCloseKey(key);
  }
  // Catches what the block above leaves open: a printer key that can't be opened, or a stored data
  // type that is empty.
  if (r.datatype.empty()) r.datatype = u"RAW";
  return r;
}

// Writes the bytes low first whatever the machine's order: 300 becomes 2C 01 00 00. A short write
// counts as failure, since the entries are told apart only by their fixed width of 4.
bool AppendSize(HANDLE sizes, DWORD size) {
  BYTE le[4] = {BYTE(size), BYTE(size >> 8), BYTE(size >> 16), BYTE(size >> 24)};
  DWORD written = 0;
  return WriteFile(sizes, le, 4, &written, nullptr) && written == 4;
}

}  // namespace

// The PrinterHandle pointer itself serves as the HANDLE, and EndDocPrinter looks it up again, so
// this must run while the handle can still be found.
void EndJobOfClosingHandle(PrinterHandle* h) {
  if (!h->job) return;
  // A document left open ends as EndDocPrinter would end it.
  EndDocPrinter(h);
}

void ResetJobHooks() {
  std::lock_guard<std::mutex> lock(HookLock());
  Hooks() = WriteHooks();
}

}  // namespace plat_spool

using namespace plat_spool;

// Returns the job id, or 0 with nothing left attached to the handle. On success the handle owns
// the OpenJob until EndDocPrinter.
PLATAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  PrinterHandle* h = FindHandle(hPrinter);
  // The first condition that holds decides the error. The null test must come first because the
  // later ones dereference h, and an injected failure is asked for only when the call would
  // otherwise go ahead.
  DWORD error = !h                                  ? DWORD(ERROR_INVALID_HANDLE)
                : !(h->access & PRINTER_ACCESS_USE) ? DWORD(ERROR_ACCESS_DENIED)
                : h->job                            ? DWORD(ERROR_INVALID_PRINTER_STATE)
                                                    : InjectedCallFailure("StartDocPrinterW");
  if (error) {
    SetLastError(error);
    return 0;
  }
  DocInfo d;
  if (!ReadDocInfo(Level, pDocInfo, d)) return 0;
  auto* job = new OpenJob();
  job->id = ClaimJob(&job->spool, &job->sizes);
  if (!job->id) {
    delete job;
    return 0;
  }
  if (!SaveJob(h->name, NewRecord(h->name, job->id, d))) {
    // Saved before the cleanup, whose own calls may change the last error.
    DWORD e = GetLastError();
    CloseFiles(job);
    DeleteJob(h->name, job->id);
    delete job;
    SetLastError(e);
    return 0;
  }
  h->job = job;
  if (d.mode == DI_CHANNEL && PrinterUsesMonitors(h->name)) {
    // Read back from the store to get the user and the data type NewRecord filled in, which d may
    // lack.
    JobRecord r;
    LoadJob(h->name, job->id, r);
    job->user = r.user;
    // Claims the port until EndChannelDocument, so this call waits while another document of this
    // process is using it.
    job->channel = StartChannelDocument(h->name, job->id, r);
    if (!job->channel) {
      DWORD e = GetLastError();
      DeleteJob(h->name, job->id);
      ForgetJob(h);
      SetLastError(e);
      return 0;
    }
  }
  return job->id;
}

PLATAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  PrinterHandle* h = LiveDocumentHandle(hPrinter);
  if (!h) return FALSE;
  JobRecord r;
  // The record can disappear between the check above and this read; that is reported as a cancel
  // too.
  if (!LoadJob(h->name, h->job->id, r)) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  return SaveJobDword(h->name, r.id, u"Pages", r.pages + 1) ? TRUE : FALSE;
}

// Pages are counted at their start, so this checks only that the document is still live.
PLATAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  return LiveDocumentHandle(hPrinter) ? TRUE : FALSE;
}

PLATAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  // Cleared before any check, so a failing call reports 0 bytes.
  if (pcWritten) *pcWritten = 0;
  PrinterHandle* h = LiveDocumentHandle(hPrinter);
  if (!h) return FALSE;
  // A null buffer is accepted with a size of 0; such a call still adds an entry of 0 to the sizes
  // file.
  if (!pcWritten || (!pBuf && cbBuf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  OpenJob* job = h->job;
  DWORD call = ++job->writeCalls;
  WriteHooks hooks;
  {
    // Copied under the lock, so that the lock isn't held during file or port output.
    std::lock_guard<std::mutex> lock(HookLock());
    hooks = Hooks();
  }
  // With failFrom 3, calls 1 and 2 of a document go through and the third and later ones fail.
  if (hooks.failFrom && call >= hooks.failFrom) {
    SetLastError(hooks.failError);
    return FALSE;
  }
  // With maxBytes 100 and cbBuf 250, n is 100: the call succeeds with 100 written and the caller
  // must send the other 150 itself.
  DWORD n = hooks.maxBytes && cbBuf > hooks.maxBytes ? hooks.maxBytes : cbBuf;
  DWORD written = 0;
  if (job->channel) {
    // Straight to the port; the spool file keeps what it took.
    if (!WriteChannel(job->channel, job->user, pBuf, n, &written)) return FALSE;
    // n is just scratch space here. The bytes are already at the port, so the count reported is
    // the port's, whatever the file writes return.
    if (written) WriteFile(job->spool, pBuf, written, &n, nullptr);
    AppendSize(job->sizes, written);
    *pcWritten = written;
    return TRUE;
  }
  if (n && (!WriteFile(job->spool, pBuf, n, &written, nullptr) || written != n)) return FALSE;
  // One entry per successful call is what lets SendJobToPort repeat the same write boundaries.
  if (!AppendSize(job->sizes, written)) return FALSE;
  *pcWritten = written;
  return TRUE;
}

// Uses DocumentHandle, not LiveDocumentHandle, so that a cancelled or aborted document can still
// be ended.
PLATAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  PrinterHandle* h = DocumentHandle(hPrinter);
  if (!h) return FALSE;
  OpenJob* job = h->job;
  // Must come before the job is sent or deleted, as both work on these files.
  CloseFiles(job);
  BOOL ok = TRUE;
  if (job->channel) {
    // Needed even after an abort: it releases the port, and without it the next document there
    // would wait forever.
    EndChannelDocument(job->channel, job->user);
    if (!job->aborted) DeleteJob(h->name, job->id);
  } else if (!job->aborted) {
    if (Cancelled(h)) {
      DeleteJob(h->name, job->id);
    } else {
      // The send below runs inside this call. A port failure is noted in the job's record and
      // doesn't change the return value.
      ok = SaveJobDword(h->name, job->id, u"Spooling", 0) ? TRUE : FALSE;
      // A printer whose port has monitors prints the job now.
      if (ok && PrinterUsesMonitors(h->name)) SendJobToPort(h->name, job->id);
    }
  }
  // Reached on every path, so even a FALSE return leaves the handle free for another
  // StartDocPrinter.
  ForgetJob(h);
  return ok;
}

// Leaves h->job set: later writes fail with ERROR_PRINT_CANCELLED, and StartDocPrinter is refused
// until EndDocPrinter. A second abort does nothing and returns TRUE.
PLATAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
  PrinterHandle* h = DocumentHandle(hPrinter);
  if (!h) return FALSE;
  if (!h->job->aborted) {
    CloseFiles(h->job);
    DeleteJob(h->name, h->job->id);
    h->job->aborted = true;
  }
  return TRUE;
}

PLATAPI BOOL PlatSpoolerIsJobCancelled(HANDLE hPrinter) {
  PrinterHandle* h = FindHandle(hPrinter);
  return h && h->job && Cancelled(h) ? TRUE : FALSE;
}

PLATAPI BOOL PlatSpoolerIsJobIdCancelled(HANDLE hPrinter, DWORD JobId) {
  PrinterHandle* h = FindHandle(hPrinter);
  if (!h || JobId == 0) return FALSE;
  // For the handle's own document a missing record counts as cancelled; for another id, below, it
  // gives FALSE.
  if (h->job && h->job->id == JobId) return Cancelled(h) ? TRUE : FALSE;
  JobRecord r;
  return LoadJob(h->name, JobId, r) && r.cancelled ? TRUE : FALSE;
}

PLATAPI DWORD PlatSpoolerGetJobSpoolFile(HANDLE hPrinter, DWORD JobId, LPWSTR pPath, DWORD cchPath) {
  PrinterHandle* h = FindHandle(hPrinter);
  JobRecord r;
  if (!h || !LoadJob(h->name, JobId, r)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string path = SpoolFilePath(JobId);
  // The terminator needs room as well: a path of 40 characters needs cchPath of at least 41. The
  // value returned leaves it out.
  if (!pPath || cchPath <= path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(pPath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  return DWORD(path.size());
}

PLATAPI BOOL PlatSpoolerGetJobWrites(HANDLE hPrinter, DWORD JobId, LPDWORD pSizes, DWORD cMax,
                                     LPDWORD pcWrites) {
  PrinterHandle* h = FindHandle(hPrinter);
  JobRecord r;
  if (!h || !pcWrites || !LoadJob(h->name, JobId, r)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<DWORD> sizes = ReadWriteSizes(JobId);
  *pcWrites = DWORD(sizes.size());
  // The count above is the full one even if fewer fit: with 5 writes and cMax 3, three sizes are
  // copied and 5 is reported. A null pSizes just asks for the count.
  for (DWORD i = 0; i < cMax && i < sizes.size() && pSizes; ++i) pSizes[i] = sizes[i];
  return TRUE;
}

PLATAPI BOOL PlatSpoolerGetJobControls(HANDLE hPrinter, DWORD JobId, LPDWORD pCommands, DWORD cMax,
                                       LPDWORD pcCommands) {
  PrinterHandle* h = FindHandle(hPrinter);
  JobRecord r;
  if (!h || !pcCommands || !LoadJob(h->name, JobId, r)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcCommands = DWORD(r.controls.size());
  // Copies at most cMax commands, oldest first, while the count reported covers them all.
  for (DWORD i = 0; i < cMax && i < r.controls.size() && pCommands; ++i) pCommands[i] = r.controls[i];
  return TRUE;
}

// callNumber counts within each document, starting at 1; 0 turns the failures off.
PLATAPI void PlatSpoolerFailWritesFrom(DWORD callNumber, DWORD error) {
  std::lock_guard<std::mutex> lock(HookLock());
  Hooks().failFrom = callNumber;
  Hooks().failError = error;
}

// A limit of 0 means no limit. It applies from the next WritePrinter that reads the hooks.
PLATAPI void PlatSpoolerLimitWrites(DWORD maxBytes) {
  std::lock_guard<std::mutex> lock(HookLock());
  Hooks().maxBytes = maxBytes;
}
