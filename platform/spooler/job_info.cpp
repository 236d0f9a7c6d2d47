// GetJob, SetJob and EnumJobs over the recorded jobs of a printer.
#include <cstring>
#include <string>
#include <vector>

#include "../loader/host_text.h"
#include "call_log.h"
#include "job_store.h"
#include "platform/errors.h"
#include "platform/spooler.h"
#include "spooler_internal.h"
#include "spooler_store.h"

using namespace plat_spool;

namespace {

// What a JOB_INFO shows of a job besides its record.
struct JobView {
  JobRecord r;
  std::u16string printer, driver, processor;
  // The place in the printer's job list counted from 1, or 0 when the job was not found in the
  // list.
  DWORD position = 0;
  DWORD size = 0;
};

JobView ViewOf(const std::u16string& printer, const JobRecord& r, DWORD position) {
  JobView v;
  v.r = r;
  v.printer = printer;
  v.position = position;
  // The size is read from the spool file at this moment and is not part of the record, so it can
  // differ between two calls while a job is still being written.
  v.size = SpoolFileSize(r.id);
  HKEY key;
  // If the printer's key cannot be opened, driver and processor stay empty. The winprint default
  // applies only when the key opens but has no processor value.
  if (OpenPrinterKey(printer, KEY_READ, key, nullptr)) {
    ReadString(key, u"Printer Driver", v.driver);
    if (!ReadString(key, u"Print Processor", v.processor)) v.processor = u"winprint";
    RegCloseKey(key);
  }
  return v;
}

// The status text is given only when set.
const std::u16string* StatusText(const JobView& v) {
  return v.r.statusText.empty() ? nullptr : &v.r.statusText;
}

// Must count the same strings that Fill1 and Fill2 hand to the Packer for this level. A string
// added there but not here would make the packed data longer than the size PackViews checked.
size_t StringBytes(const JobView& v, DWORD level) {
  size_t n = 0;
  for (const std::u16string* s : {&v.printer, &v.r.machine, &v.r.user, &v.r.document, &v.r.datatype})
    n += Packer::Bytes(s);
  n += Packer::Bytes(StatusText(v));
  if (level == 2) {
    for (const std::u16string* s : {&v.r.notify, &v.processor, &v.r.parameters, &v.driver})
      n += Packer::Bytes(s);
    // The 7 extra bytes leave room to move the devmode up to a multiple of 8, which takes at most
    // 7.
    if (!v.r.devmode.empty()) n += 7 + v.r.devmode.size();
  }
  return n;
}

size_t FixedBytes(DWORD level) {
  return level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
}

// Writes one structure in the fixed part of the buffer, while p places its strings behind all the
// structures. Clearing the structure first leaves no stale caller bytes in fields that are not set
// here.
void Fill1(const JobView& v, JOB_INFO_1W* out, Packer& p) {
  std::memset(out, 0, sizeof *out);
  out->JobId = v.r.id;
  out->pPrinterName = p.String(&v.printer);
  out->pMachineName = p.String(&v.r.machine);
  out->pUserName = p.String(&v.r.user);
  out->pDocument = p.String(&v.r.document);
  out->pDatatype = p.String(&v.r.datatype);
  out->pStatus = p.String(StatusText(v));
  out->Status = v.r.Status();
  out->Priority = v.r.priority;
  out->Position = v.position;
  out->TotalPages = v.r.pages;
  out->PagesPrinted = v.r.pagesPrinted;
  out->Submitted = v.r.submitted;
}

// The level 2 counterpart of Fill1. A job without a devmode keeps the NULL pointer left by the
// memset.
void Fill2(const JobView& v, JOB_INFO_2W* out, Packer& p) {
  std::memset(out, 0, sizeof *out);
  if (!v.r.devmode.empty()) out->pDevMode = reinterpret_cast<struct _devicemodeW*>(p.Blob(v.r.devmode));
  out->JobId = v.r.id;
  out->pPrinterName = p.String(&v.printer);
  out->pMachineName = p.String(&v.r.machine);
  out->pUserName = p.String(&v.r.user);
  out->pDocument = p.String(&v.r.document);
  out->pNotifyName = p.String(&v.r.notify);
  out->pDatatype = p.String(&v.r.datatype);
  out->pPrintProcessor = p.String(&v.processor);
  out->pParameters = p.String(&v.r.parameters);
  out->pDriverName = p.String(&v.driver);
  out->pStatus = p.String(StatusText(v));
  out->Status = v.r.Status();
  out->Priority = v.r.priority;
  out->Position = v.position;
  out->StartTime = v.r.startTime;
  out->UntilTime = v.r.untilTime;
  out->TotalPages = v.r.pages;
  out->Size = v.size;
  out->Submitted = v.r.submitted;
  out->PagesPrinted = v.r.pagesPrinted;
}

// Lays out count views at the buffer (the structures first, then their
// strings); FALSE with ERROR_INSUFFICIENT_BUFFER when they do not fit.
bool PackViews(const std::vector<JobView>& views, DWORD level, LPBYTE buffer, DWORD cbBuf,
               LPDWORD pcbNeeded) {
  size_t needed = FixedBytes(level) * views.size();
  for (const JobView& v : views) needed += StringBytes(v, level);
  // Clamped so that the cast to DWORD below cannot wrap: 0x100000010 would otherwise be reported
  // as 16 bytes.
  if (needed > 0xFFFFFFFFu) needed = 0xFFFFFFFFu;
  // Nothing to lay out needs no buffer.
  if (needed == 0) return (*pcbNeeded = 0, true);
  if (!CheckSize(DWORD(needed), cbBuf, buffer, pcbNeeded)) return false;
  // The Packer starts behind the whole array of structures, not behind the first one, so that
  // callers can index the structures as an array.
  Packer p(buffer, FixedBytes(level) * views.size());
  for (size_t i = 0; i < views.size(); ++i) {
    if (level == 1)
      Fill1(views[i], reinterpret_cast<JOB_INFO_1W*>(buffer) + i, p);
    else
      Fill2(views[i], reinterpret_cast<JOB_INFO_2W*>(buffer) + i, p);
  }
  return true;
}

// Positions follow the ascending order of JobIds: with jobs 3, 7 and 12, job 7 is at position 2. A
// job that is not listed gives 0.
DWORD PositionOf(const std::u16string& printer, DWORD id) {
  std::vector<DWORD> ids = JobIds(printer);
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id) return DWORD(i + 1);
  return 0;
}

// Level 1 and 2 fields SetJob takes; NULL strings keep the recorded ones.
bool ApplyInfo(const std::u16string& printer, DWORD id, DWORD level, const BYTE* info) {
  const auto* one = reinterpret_cast<const JOB_INFO_1W*>(info);
  const auto* two = reinterpret_cast<const JOB_INFO_2W*>(info);
  // The priority is checked before the first write, so a value out of range leaves the record
  // untouched. Only the one structure that fits the level may be read, as the two pointers above
  // view the same bytes.
  DWORD priority = level == 1 ? one->Priority : two->Priority;
  if (priority < MIN_PRIORITY || priority > MAX_PRIORITY) {
    SetLastError(ERROR_INVALID_PRIORITY);
    return false;
  }
  std::vector<std::pair<const char16_t*, const WCHAR*>> texts;
  if (level == 1) {
    texts = {{u"Document", one->pDocument},
             {u"User", one->pUserName},
             {u"Datatype", one->pDatatype},
             {u"Status Text", one->pStatus}};
  } else {
    texts = {{u"Document", two->pDocument}, {u"User", two->pUserName},
             {u"Datatype", two->pDatatype}, {u"Status Text", two->pStatus},
             {u"Notify", two->pNotifyName}, {u"Parameters", two->pParameters}};
  }
  for (const auto& [name, value] : texts)
    if (value && !SaveJobString(printer, id, name, plat_host::Str(value))) return false;
  if (!SaveJobDword(printer, id, u"Priority", priority)) return false;
  if (level == 2 && (!SaveJobDword(printer, id, u"StartTime", two->StartTime) ||
                     !SaveJobDword(printer, id, u"UntilTime", two->UntilTime)))
    return false;
  return true;
}

// Changes the loaded record in memory, adds the command to its history and writes both back with
// SaveJobControls. An unknown command returns before that, so neither the history nor the record
// changes.
bool ApplyCommand(const std::u16string& printer, JobRecord& r, DWORD command) {
  switch (command) {
    case JOB_CONTROL_CANCEL:
    // Both commands only mark the job at first. Its key and files go at the end of this function,
    // and only if the job is neither spooling nor printing.
    case JOB_CONTROL_DELETE:
      r.cancelled = 1;
      break;
    case JOB_CONTROL_PAUSE:
      r.controlStatus |= JOB_STATUS_PAUSED;
      break;
    case JOB_CONTROL_RESUME:
      r.controlStatus &= ~DWORD(JOB_STATUS_PAUSED);
      break;
    case JOB_CONTROL_RESTART:
      r.controlStatus |= JOB_STATUS_RESTART;
      break;
    case JOB_CONTROL_RETAIN:
      r.controlStatus |= JOB_STATUS_RETAINED;
      break;
    case JOB_CONTROL_RELEASE:
      r.controlStatus &= ~DWORD(JOB_STATUS_RETAINED);
      break;
    case JOB_CONTROL_SENT_TO_PRINTER:
    // These two change no state, but are still added to the job's history below.
    case JOB_CONTROL_LAST_PAGE_EJECTED:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
  }
  r.controls.push_back(command);
  if (!SaveJobControls(printer, r)) return false;
  // A job no longer spooling has no writer to delete it later.
  if (r.cancelled && !r.spooling && !r.printing) DeleteJob(printer, r.id);
  return true;
}

// Narrow copies of the wide structures EnumJobsW laid out.
bool ToAnsi(const BYTE* wide, DWORD count, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
  // Works in two passes: the first converts each text and adds up the size, the second copies into
  // the buffer once CheckSize has accepted it. The converted texts are kept in between, so both
  // passes use the same lengths.
  auto narrow = [](const WCHAR* s) { return plat_host::ToAnsi(plat_host::Str(s)); };
  // One job's converted data. The present flags tell a NULL string from an empty one, which texts
  // alone cannot do.
  struct Item {
    std::vector<std::string> texts;
    std::vector<bool> present;
    std::vector<BYTE> devmode;
  };
  std::vector<Item> items(count);
  // The wide structure size serves for the narrow ones too, because they differ only in what their
  // pointers point to.
  size_t fixed = FixedBytes(level) * count;
  size_t needed = fixed;
  for (DWORD i = 0; i < count; ++i) {
    std::vector<const WCHAR*> strings;
    if (level == 1) {
      const auto* w = reinterpret_cast<const JOB_INFO_1W*>(wide) + i;
      strings = {w->pPrinterName, w->pMachineName, w->pUserName, w->pDocument, w->pDatatype, w->pStatus};
    } else {
      const auto* w = reinterpret_cast<const JOB_INFO_2W*>(wide) + i;
      strings = {w->pPrinterName, w->pMachineName,    w->pUserName,   w->pDocument,   w->pNotifyName,
                 w->pDatatype,    w->pPrintProcessor, w->pParameters, w->pDriverName, w->pStatus};
      if (w->pDevMode) {
        const BYTE* dm = reinterpret_cast<const BYTE*>(w->pDevMode);
        // The devmode holds its own length as two little-endian 16-bit numbers, the public part
        // and the driver's extra bytes. Bytes DC 00 and 10 00 give 220 and 16, so 236 bytes are
        // converted.
        WORD size = WORD(dm[68] | dm[69] << 8), extra = WORD(dm[70] | dm[71] << 8);
        items[i].devmode = DevmodeToAnsi(dm, size_t(size) + extra);
        // Again up to 7 bytes of padding are reserved, for the alignment step in the second pass.
        // An empty conversion reserves nothing and ends as a NULL pointer.
        if (!items[i].devmode.empty()) needed += 7 + items[i].devmode.size();
      }
    }
    for (const WCHAR* s : strings) {
      items[i].present.push_back(s != nullptr);
      items[i].texts.push_back(s ? narrow(s) : std::string());
      if (s) needed += items[i].texts.back().size() + 1;
    }
  }
  if (needed > 0xFFFFFFFFu) needed = 0xFFFFFFFFu;
  if (needed == 0) return (*pcbNeeded = 0, true);
  if (!CheckSize(DWORD(needed), cbBuf, buffer, pcbNeeded)) return false;
  // The numbers and the layout are the same; only the pointers change.
  std::memcpy(buffer, wide, fixed);
  size_t pos = fixed;
  for (DWORD i = 0; i < count; ++i) {
    Item& it = items[i];
    // Ten is the number of strings at level 2; level 1 fills six slots, and n holds how many are
    // in use.
    LPSTR* slots[10];
    size_t n = 0;
    if (level == 1) {
      auto* a = reinterpret_cast<JOB_INFO_1A*>(buffer) + i;
      for (LPSTR* s :
           {&a->pPrinterName, &a->pMachineName, &a->pUserName, &a->pDocument, &a->pDatatype, &a->pStatus})
        slots[n++] = s;
    } else {
      auto* a = reinterpret_cast<JOB_INFO_2A*>(buffer) + i;
      // The copied structure still holds the pointer into the wide buffer, which the callers free
      // on return, so it is cleared even when no devmode follows.
      a->pDevMode = nullptr;
      if (!it.devmode.empty()) {
        // Rounds up to a multiple of 8 from the start of the buffer: 203 becomes 208, while 208
        // stays as it is.
        pos = (pos + 7) & ~size_t(7);
        std::memcpy(buffer + pos, it.devmode.data(), it.devmode.size());
        a->pDevMode = reinterpret_cast<struct _devicemodeA*>(buffer + pos);
        pos += it.devmode.size();
      }
      // This order must match the strings list of the first pass, since slots[k] receives
      // texts[k].
      for (LPSTR* s : {&a->pPrinterName, &a->pMachineName, &a->pUserName, &a->pDocument, &a->pNotifyName,
                       &a->pDatatype, &a->pPrintProcessor, &a->pParameters, &a->pDriverName, &a->pStatus})
        slots[n++] = s;
    }
    for (size_t k = 0; k < n; ++k) {
      *slots[k] = nullptr;
      // A string that was NULL in the wide structure stays NULL and takes no bytes, as in the size
      // count above.
      if (!it.present[k]) continue;
      char* out = reinterpret_cast<char*>(buffer + pos);
      std::memcpy(out, it.texts[k].c_str(), it.texts[k].size() + 1);
      pos += it.texts[k].size() + 1;
      *slots[k] = out;
    }
  }
  return true;
}

// The checks shared by GetJobW and EnumJobsW. The first failing one decides the error, and an
// injected failure is looked up only once the arguments are valid. On NULL the last error is
// already set, so callers simply return FALSE.
PrinterHandle* QueryHandle(HANDLE hPrinter, DWORD level, LPDWORD pcbNeeded, const char* call) {
  PrinterHandle* h = FindHandle(hPrinter);
  DWORD error = !h                         ? DWORD(ERROR_INVALID_HANDLE)
                : !pcbNeeded               ? DWORD(ERROR_INVALID_PARAMETER)
                : level != 1 && level != 2 ? DWORD(ERROR_INVALID_LEVEL)
                                           : InjectedCallFailure(call);
  if (error) {
    SetLastError(error);
    return nullptr;
  }
  return h;
}

}  // namespace

// Packs a list of one view, so a single job is laid out and sized by the same code as an
// enumeration. An id without a record gives ERROR_INVALID_PARAMETER.
PLATAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                            LPDWORD pcbNeeded) {
  PrinterHandle* h = QueryHandle(hPrinter, Level, pcbNeeded, "GetJobW");
  if (!h) return FALSE;
  JobRecord r;
  if (!LoadJob(h->name, JobId, r)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<JobView> views{ViewOf(h->name, r, PositionOf(h->name, JobId))};
  return PackViews(views, Level, pJob, cbBuf, pcbNeeded) ? TRUE : FALSE;
}

PLATAPI BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  PrinterHandle* h = FindHandle(hPrinter);
  DWORD error = !h                    ? DWORD(ERROR_INVALID_HANDLE)
                : Level > 2           ? DWORD(ERROR_INVALID_LEVEL)
                : Level != 0 && !pJob ? DWORD(ERROR_INVALID_PARAMETER)
                                      : InjectedCallFailure("SetJobW");
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  // Loaded before ApplyInfo runs, so r may hold old field values by the time the command is
  // applied. That does no harm, because SaveJobControls writes only the controls, the control
  // status and the cancelled flag. Saving all of r there would undo the new fields.
  JobRecord r;
  if (!LoadJob(h->name, JobId, r)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The fields go in before the command, and if they fail the command is neither logged nor
  // applied.
  if (Level != 0 && !ApplyInfo(h->name, JobId, Level, pJob)) return FALSE;
  if (Command == 0) return TRUE;
  // Logged before the command is tried, so the log also holds commands that ApplyCommand turns
  // down, and it outlives a job that the command deletes.
  LogJobControl(h->name, JobId, Command);
  return ApplyCommand(h->name, r, Command) ? TRUE : FALSE;
}

PLATAPI BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob,
                              DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  // Cleared before any check, so a failed call reports no jobs.
  if (pcReturned) *pcReturned = 0;
  PrinterHandle* h = QueryHandle(hPrinter, Level, pcbNeeded, "EnumJobsW");
  if (!h) return FALSE;
  if (!pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<DWORD> ids = JobIds(h->name);
  std::vector<JobView> views;
  // FirstJob is an index from 0, while positions count from 1. With jobs 4, 9 and 15, FirstJob 1
  // and NoJobs 5 give jobs 9 and 15 at positions 2 and 3. A FirstJob past the end gives an empty,
  // successful result.
  for (size_t i = FirstJob; i < ids.size() && views.size() < NoJobs; ++i) {
    JobRecord r;
    // A job deleted after JobIds listed it is skipped and does not use up NoJobs. The others keep
    // the position they had in that list.
    if (LoadJob(h->name, ids[i], r)) views.push_back(ViewOf(h->name, r, DWORD(i + 1)));
  }
  if (!PackViews(views, Level, pJob, cbBuf, pcbNeeded)) return FALSE;
  *pcReturned = DWORD(views.size());
  return TRUE;
}

PLATAPI BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob,
                              DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (pcReturned) *pcReturned = 0;
  // Checked here because EnumJobsW is given the local counters and so cannot notice that the
  // caller's pointers are NULL.
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD needed = 0, count = 0;
  std::vector<BYTE> wide;
  // The jobs may change between the two calls: ask again until they fit.
  bool listed = false;
  // The first round passes an empty buffer and learns the size, so three rounds remain with a real
  // one. With no jobs to list, the first round already succeeds.
  for (int attempt = 0; attempt < 4 && !listed; ++attempt) {
    listed = EnumJobsW(hPrinter, FirstJob, NoJobs, Level, wide.data(), DWORD(wide.size()), &needed, &count);
    if (!listed && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return FALSE;
    if (!listed) wide.assign(needed, 0);
  }
  if (!listed) return FALSE;
  // ToAnsi checks the caller's buffer against the narrow size. The count is handed out only after
  // it succeeds.
  if (!ToAnsi(wide.data(), count, Level, pJob, cbBuf, pcbNeeded)) return FALSE;
  *pcReturned = count;
  return TRUE;
}

PLATAPI BOOL WINAPI GetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                            LPDWORD pcbNeeded) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD needed = 0;
  std::vector<BYTE> wide;
  bool got = false;
  // Uses the same retry as EnumJobsA, since the strings of a single job can also grow between the
  // sizing call and the next one.
  for (int attempt = 0; attempt < 4 && !got; ++attempt) {
    got = GetJobW(hPrinter, JobId, Level, wide.data(), DWORD(wide.size()), &needed);
    if (!got && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return FALSE;
    if (!got) wide.assign(needed, 0);
  }
  if (!got) return FALSE;
  return ToAnsi(wide.data(), 1, Level, pJob, cbBuf, pcbNeeded) ? TRUE : FALSE;
}

// Takes level 0 only, which carries no structure and so no text to widen. SetJobW ignores pJob at
// that level.
PLATAPI BOOL WINAPI SetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  if (Level != 0) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  return SetJobW(hPrinter, JobId, 0, pJob, Command);
}
