// DrvDocumentEvent: GDI's calls for every device context and document of
// the printer in the printing process.
#include <cstring>

#include "driverdata/model_cache.h"
#include "driverdata/printer_options.h"
#include "driverdata/spooler_info.h"
#include "driverdata/user_papers.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"

// Process-wide, not per DC. While it is 1, OnCreateOrResetPre carries the text at
// PRINTING_APP_OFFSET from the record into the newly merged DEVMODE; ENDDOC, ABORTDOC and DELETEDC
// set it back to 0.
LONG appNameCaptured = 0;

namespace {

// Used when no record can be found or made; nothing of it lasts. One per
// thread, so no two calls ever share the DEVMODE handed to GDI.
thread_local JobRecord s_scratchRecord;

// The offset counts bytes from the start of the whole structure, public DEVMODE part included.
BYTE* DevmodeBytes(DriverDevmode* pdm, int offset) {
  return reinterpret_cast<BYTE*>(pdm) + offset;
}

// Does not look at dmCopies, which the callers test themselves. With UDwJobType 1, dmCollate 0
// gives true, while dmCollate 1 gives true only if DETAIL_AP_COLLATE is set.
bool CopiesAskForJobType(const DriverDevmode& dm) {
  return dm.UDwJobType == 1 && ((dm.wDetailFlags & DETAIL_AP_COLLATE) || dm.dm.dmCollate != 1);
}

// Bits of JobRecord::docEventFlags. They outlive ENDDOC and are cleared at DELETEDC, so a dialog
// shown once keeps OnCreateOrResetPre from asking for another on the same DC.
constexpr DWORD kSeenStartDocPost = 1;
constexpr DWORD kDialogAtStartDoc = 2;
constexpr DWORD kDialogAtReset = 4;

// The output size is fixed at one DWORD, so a caller that wants no answer still needs a target;
// the local takes it. The result is ExtEscape's own: above 0 is success, 0 means not supported,
// below 0 is an error.
int Escape32(HDC hdc, int code, int cjIn = 0, const void* in = nullptr, DWORD* out = nullptr) {
  DWORD ignored = 0;
  return ExtEscape(hdc, code, cjIn, static_cast<LPCSTR>(in), sizeof(DWORD),
                   reinterpret_cast<LPSTR>(out ? out : &ignored));
}

// CREATEDCPRE wraps the DEVMODE pointer in a structure, the reset event passes the address of the
// pointer. Either may yield null, which leaves the printer defaults unmerged.
const DEVMODEW* IncomingDevmode(int event, PVOID pvIn) {
  if (!pvIn) return nullptr;
  if (event == DOCUMENTEVENT_CREATEDCPRE) return static_cast<DOCEVENT_CREATEDCPRE*>(pvIn)->pdm;
  return *static_cast<DEVMODEW**>(pvIn);
}

// CREATEDCPRE and RESETDCPRE: the merged DEVMODE of this DC goes back to GDI.
void OnCreateOrResetPre(HANDLE hPrinter, JobRecord* r, const PRINTER_INFO_2W* info, int event, PVOID pvIn,
                        PVOID pvOut) {
  // Kept apart from the merged copy because the record is rebuilt from these defaults further
  // down.
  DriverDevmode defaults{};
  BuildPrinterDefaultDevmode(&defaults, info->pPrinterName, hPrinter);
  DriverDevmode merged = defaults;
  const DEVMODEW* incoming = IncomingDevmode(event, pvIn);
  if (incoming) MergeDevmode(&merged, incoming);
  LoadPrinterOptions(hPrinter, &merged.dm);
  r->jobTypeAtReset = 0;
  // Has to run before the record's DEVMODE is overwritten with the defaults, since that DEVMODE is
  // the source of the text.
  if (appNameCaptured == 1)
    std::memcpy(DevmodeBytes(&merged, PRINTING_APP_OFFSET), DevmodeBytes(&r->devmode, PRINTING_APP_OFFSET),
                PRINTING_APP_CCH * sizeof(WCHAR));
  // Once the job-type dialog has been shown for this document, the two adjacent JOB_NAME_BYTES
  // blocks survive the reset. Otherwise the repeat flag restarts at 0, so the next dialog is told
  // it is the first.
  if (r->jobTypeShown == 1)
    std::memcpy(DevmodeBytes(&merged, JOB_NAME_OFFSET), DevmodeBytes(&r->devmode, JOB_NAME_OFFSET),
                2 * JOB_NAME_BYTES);
  else
    r->jobTypeRepeat = 0;
  // Compares with the record's old copy count, so it too must precede the overwrite. Example:
  // after STARTDOCPOST the record has dmCopies 1 and a reset brings dmCopies 3, UDwJobType 1,
  // dmCollate 0 and option bit 0 set: the flag becomes 1 and the POST event shows the dialog. With
  // dmCopies 3 on both sides it stays 0.
  if (event == DOCUMENTEVENT_RESETDCPRE && (r->docEventFlags & kSeenStartDocPost) &&
      !(r->docEventFlags & (kDialogAtStartDoc | kDialogAtReset)) &&
      merged.dm.dmCopies != r->devmode.dm.dmCopies && CopiesAskForJobType(merged) &&
      (merged.UDdwJobTypeOption & 1))
    r->jobTypeAtReset = 1;
  r->devmode = defaults;
  ReloadUserPaperList();
  MergeDevmode(&r->devmode, &merged.dm);
  LoadPrinterOptions(hPrinter, &r->devmode.dm);
  // GDI receives the address of the record's own DEVMODE, not a copy, so the record must stay in
  // place after this call returns. OnCreateOrResetPost recognises the same address.
  if (pvOut) *static_cast<DEVMODEW**>(pvOut) = &r->devmode.dm;
  InterlockedIncrement(&JobRecordTable.callsInProgress);  // held until the POST event
}

void OnCreateOrResetPost(HANDLE hPrinter, JobRecord* r, HDC hdc, int event, PVOID pvIn) {
  // Gives back the count that OnCreateOrResetPre took; DrvDocumentEvent's decrement at its end is
  // a separate one.
  InterlockedDecrement(&JobRecordTable.callsInProgress);
  const DEVMODEW* handed = pvIn ? *static_cast<DEVMODEW**>(pvIn) : nullptr;
  // The record's own address coming back means there is nothing new to take in; a different
  // DEVMODE is merged over the record.
  if (handed && handed != &r->devmode.dm) {
    MergeDevmode(&r->devmode, handed);
    LoadPrinterOptions(hPrinter, &r->devmode.dm);
  }
  if (event == DOCUMENTEVENT_CREATEDCPOST) {
    // From here on the DC has its own DEVMODE, found again by hdc in the later events.
    AddDcDevmode(hdc, &r->devmode);
    return;
  }
  // The lookup and the copy happen under one hold of the lock, which is released before the dialog
  // and ResetDCW below.
  EnterCriticalSection(&DriverLock);
  if (DcDevmodeNode* node = FindDcDevmode(hdc)) node->devmode = r->devmode;
  LeaveCriticalSection(&DriverLock);
  if (r->jobTypeAtReset != 1) return;
  // Marked before the nested reset, which runs these events again.
  r->jobTypeAtReset = 0;
  // The nested PRE event works out jobTypeAtReset anew, and this bit keeps it at 0. The nested
  // POST then returns before the dialog instead of recursing.
  r->docEventFlags |= kDialogAtReset;
  ShowJobTypeDialogAtPrint(hdc, &r->devmode, r->jobTypeRepeat);
  ResetDCW(hdc, &r->devmode.dm);
  // Set after ResetDCW, because the nested PRE event puts jobTypeRepeat back to 0 as long as
  // jobTypeShown is not 1.
  r->jobTypeShown = 1;
  r->jobTypeRepeat = 1;
}

void OnStartDoc(HANDLE hPrinter, HDC hdc, JobRecord* r, const PRINTER_INFO_2W* info, PVOID pvIn) {
  // Assumed good until RunJobStart finds that SetupColorPipeline returned 0; OnStartPage acts on
  // the value.
  r->jobStartOk = 1;
  std::memset(r->documentName, 0, sizeof(r->documentName));
  DOCINFOW* di = pvIn ? *static_cast<DOCINFOW**>(pvIn) : nullptr;
  if (di && di->lpszDocName) {
    // Longer names are cut at 255 characters; shorter ones end in the zeros written by the memset.
    for (int i = 0; i < 255 && di->lpszDocName[i]; ++i) r->documentName[i] = di->lpszDocName[i];
  }
  // Frees what an earlier STARTDOC on this DC may have left behind before a new slot is taken.
  DropDocumentNameSlots(hdc);
  RenameDocumentForAddOn(hPrinter, hdc, info->pPrinterName, r->devmode.szModelName, di);
}

// Escape 11300 with the job's datatype; true when the job is RAW. A job
// that cannot be read is left alone.
bool SendDatatypeFlag(HANDLE hPrinter, HDC hdc, DWORD jobId) {
  auto* job = static_cast<JOB_INFO_2W*>(AllocJobInfo(hPrinter, jobId, 2));
  if (!job) return false;
  const bool raw = job->pDatatype && lstrcmpiW(job->pDatatype, u"RAW") == 0;
  // The flag travels in the input-size argument with no buffer behind it: 0 for RAW, 1 for another
  // or a missing datatype.
  ExtEscape(hdc, DRVESC_SET_DATATYPE, raw ? 0 : 1, nullptr, 0, nullptr);
  GlobalFree(job);
  return raw;
}

// STARTDOCPOST: the job-type dialog when the job asks for it at print time.
void AskJobTypeAtStartDoc(HDC hdc, JobRecord* r) {
  const DriverDevmode& dm = r->devmode;
  if (!(dm.UDdwJobTypeOption & 1)) return;
  // UDwJobType 2 asks whatever the copy count. UDwJobType 1 with dmCollate 0 asks at dmCopies 2
  // but not at dmCopies 1.
  if (dm.UDwJobType != 2 && !(dm.dm.dmCopies > 1 && CopiesAskForJobType(dm))) return;
  // Set before ResetDCW, whose nested PRE event could otherwise request a second dialog. That
  // matters from the DC's second document on, when kSeenStartDocPost is already set.
  r->docEventFlags |= kDialogAtStartDoc;
  ShowJobTypeDialogAtPrint(hdc, &r->devmode, r->jobTypeRepeat);
  ResetDCW(hdc, &r->devmode.dm);
  r->jobTypeShown = 1;
  r->jobTypeRepeat = 1;
}

// The unit of a custom or user-defined paper for escape 11100.
int CustomSizeUnit(const DriverDevmode& dm) {
  // DMPAPER_USER carries its unit in the DEVMODE itself; other sizes are looked up in the user
  // paper list. Size 0, an unknown model, a failed lookup and a paper outside the limits give 0.
  if (dm.dm.dmPaperSize == DMPAPER_USER) return dm.UDDispType;
  const ModelCapabilityRecord* caps = GetModelCapabilities(dm.szModelName);
  SHORT inch = 0;
  if (!caps || dm.dm.dmPaperSize == 0) return 0;
  LONG next = QueryUserPaperList(caps, UPQ_INCH, &inch, sizeof(inch), dm.dm.dmPaperSize, dm.DeviceOption & 1,
                                 nullptr);
  if (next < 0 || (next & UPQ_OUTSIDE_LIMITS)) return 0;
  return inch;
}

// The job start: job id, job information, colour data, overlay and key
// command to the rendering driver.
void RunJobStart(HANDLE hPrinter, HDC hdc, JobRecord* r, const PRINTER_INFO_2W* info, DriverDevmode* pdm) {
  SendOsVersionEscape(hdc);
  DWORD jobId = 0;
  // The id stays 0 if the escape gives no answer. It is kept in the record because OnStartPage
  // needs it to cancel the job.
  Escape32(hdc, DRVESC_GET_JOB_ID, 0, nullptr, &jobId);
  r->jobId = static_cast<LONG>(jobId);
  SendJobInfoCommand(hPrinter, hdc, info, pdm, jobId);
  // Without a DEVMODE for this DC the colour setup is skipped, and jobStartOk keeps the 1 from
  // OnStartDoc, so the pages still print.
  DcDevmodeNode* node = FindDcDevmode(hdc);
  if (!node) return;
  r->jobStartOk = SetupColorPipeline(hPrinter, hdc, info, &node->devmode, node, jobId) != 0;
  const ModelCapabilityRecord* caps = GetModelCapabilities(node->devmode.szModelName);
  // Capability bit 30 gates both the overlay and the key command that follow.
  if (!caps || !(caps->dwCapabilities & (1u << 30))) return;
  DWORD value = 0, type = 0, needed = 0;
  // A value that cannot be read counts as switched on: a missing entry sends the overlay, a stored
  // 1 sends it, and a stored 0 holds it back. The key command below follows the same rule.
  bool readable = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"KaltoCPermanentOverlay"), &type,
                                  reinterpret_cast<LPBYTE>(&value), sizeof(value), &needed) == ERROR_SUCCESS;
  if (!readable || value != 0) {
    SendPermanentOverlay(hdc, node->devmode.szModelName);
    SendOverlayPosition(hdc, node->devmode.szModelName);
  }
  value = 0;
  readable = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"KaltoCKeyCommand"), &type,
                             reinterpret_cast<LPBYTE>(&value), sizeof(value), &needed) == ERROR_SUCCESS;
  if (!readable || value != 0) SendKeyCommandFlag(hdc, node->devmode.szModelName);
}

void OnStartDocPost(HANDLE hPrinter, HDC hdc, JobRecord* r, const PRINTER_INFO_2W* info, PVOID pvIn) {
  DWORD spoolJob = pvIn ? *static_cast<DWORD*>(pvIn) : 0;
  // Comes first so that the caller's DOCINFOW has its name back on the early return for RAW jobs
  // as well.
  RestoreDocumentName(hPrinter, hdc);
  bool raw = SendDatatypeFlag(hPrinter, hdc, spoolJob);
  if (raw && IsJobInfoWatermarkOn(hPrinter, info->pPrinterName, r->devmode.szModelName)) {
    // The document has ended: nothing more goes to its job.
    AbortDoc(hdc);
    ShowRawJobAbortMessage(hPrinter, r->devmode.szModelName);
    return;
  }
  // The DC's own DEVMODE takes precedence over the record's, so the dialog and the checks below
  // work on what this DC was last given.
  if (DcDevmodeNode* node = FindDcDevmode(hdc)) r->devmode = node->devmode;
  AskJobTypeAtStartDoc(hdc, r);
  r->docEventFlags |= kSeenStartDocPost;
  CapturePrintingApplication(hPrinter, hdc, r, info, spoolJob);
  if (r->devmode.EnvWarningDisplay != 0) CheckJobResources(&r->devmode);
  DWORD jobId = 0;
  // The job starts here only if the rendering driver answers with the spooler's own nonzero id.
  // With 12 from both, RunJobStart runs and jobStartCount becomes 1; with 0 or a different id the
  // count stays as it is and OnStartPage can start the job.
  if (Escape32(hdc, DRVESC_GET_JOB_ID, 0, nullptr, &jobId) > 0 && jobId == spoolJob && spoolJob != 0) {
    DcDevmodeNode* node = FindDcDevmode(hdc);
    RunJobStart(hPrinter, hdc, r, info, node ? &node->devmode : &r->devmode);
    ++r->jobStartCount;
  }
  ExtEscape(hdc, DRVESC_SET_CUSTOM_INCH, CustomSizeUnit(r->devmode), nullptr, 0, nullptr);
}

int OnStartPage(HANDLE hPrinter, HDC hdc, JobRecord* r, const PRINTER_INFO_2W* info) {
  DcDevmodeNode* node = FindDcDevmode(hdc);
  // A copy, so changes made to the DEVMODE passed to RunJobStart do not reach the DC's node or the
  // record.
  DriverDevmode copy = node ? node->devmode : r->devmode;
  // Catches jobs that STARTDOCPOST did not start. The count then rises with every page, so later
  // pages of the document skip this.
  if (r->jobStartCount == 0) RunJobStart(hPrinter, hdc, r, info, &copy);
  ++r->jobStartCount;
  if (r->jobStartOk != 0) return DOCUMENTEVENT_SUCCESS;
  // A failed colour setup ends the document in GDI and also cancels the spooler's job by the id
  // stored at job start; FAILURE then reports it to GDI.
  AbortDoc(hdc);
  SetJobW(hPrinter, static_cast<DWORD>(r->jobId), 0, nullptr, JOB_CONTROL_CANCEL);
  return DOCUMENTEVENT_FAILURE;
}

// STARTPAGE is the one event whose handler can report failure; the others return SUCCESS whatever
// happened inside.
int HandleEvent(HANDLE hPrinter, HDC hdc, int iEsc, PVOID pvIn, PVOID pvOut, JobRecord* r,
                const PRINTER_INFO_2W* info) {
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE:
      OnCreateOrResetPre(hPrinter, r, info, iEsc, pvIn, pvOut);
      break;
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
      OnCreateOrResetPost(hPrinter, r, hdc, iEsc, pvIn);
      break;
    case DOCUMENTEVENT_STARTDOC:
      OnStartDoc(hPrinter, hdc, r, info, pvIn);
      break;
    case DOCUMENTEVENT_STARTDOCPOST:
      OnStartDocPost(hPrinter, hdc, r, info, pvIn);
      break;
    case DOCUMENTEVENT_STARTPAGE:
      return OnStartPage(hPrinter, hdc, r, info);
    case DOCUMENTEVENT_ENDPAGE:
      ExtEscape(hdc, DRVESC_CLEAR_JOB_OPTION, 0, nullptr, 0, nullptr);
      break;
    case DOCUMENTEVENT_ENDDOC:
    case DOCUMENTEVENT_ABORTDOC:
      // Back to 0 so that the next document on the same DC runs its own job start. docEventFlags
      // is left alone until DELETEDC.
      r->jobStartCount = 0;
      r->jobTypeShown = 0;
      InterlockedExchange(&appNameCaptured, 0);
      break;
    case DOCUMENTEVENT_DELETEDC:
      InterlockedExchange(&appNameCaptured, 0);
      r->jobTypeShown = 0;
      r->docEventFlags = 0;
      RemoveDcDevmode(hdc);
      DropDocumentNameSlots(hdc);
      // Last, because the record is still written above. The scratch record belongs to the thread,
      // not to the table, and must not be freed.
      if (r != &s_scratchRecord) FreeJobRecordOf(hdc);
      break;
  }
  return DOCUMENTEVENT_SUCCESS;
}

// The bytes each event reads from pvIn and writes to pvOut: a short
// buffer is refused before anything is read or written. An absent buffer
// is no input (or no output) as before.
bool EventBuffersFit(int iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  // Events without a case need 0 bytes and pass. Example for a 64-bit process: RESETDCPRE with a
  // non-null pvIn and cjIn 4 is refused, as the pointer takes 8; STARTDOCPOST accepts 4.
  ULONG in = 0, out = 0;
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE:
      in = sizeof(DOCEVENT_CREATEDCPRE);
      out = sizeof(DEVMODEW*);
      break;
    case DOCUMENTEVENT_RESETDCPRE:
      in = sizeof(DEVMODEW*);
      out = sizeof(DEVMODEW*);
      break;
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
      in = sizeof(DEVMODEW*);
      break;
    case DOCUMENTEVENT_STARTDOC:
      in = sizeof(DOCINFOW*);
      break;
    case DOCUMENTEVENT_STARTDOCPOST:
      in = sizeof(LONG);
      break;
  }
  return (!pvIn || cjIn >= in) && (!pvOut || cjOut >= out);
}

}  // namespace

void SendOsVersionEscape(HDC hdc) {
  OSVERSIONINFOA version{};
  // GetVersionExA requires the size to be filled in before the call.
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExA(&version);
  Escape32(hdc, DRVESC_SET_OS_VERSION, sizeof(version), &version);
}

DLLEXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                      PVOID pvOut) {
  // Checked before GetJobRecord, which is handed pvIn too.
  if (!EventBuffersFit(iEsc, cjIn, pvIn, cjOut, pvOut)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return DOCUMENTEVENT_FAILURE;
  }
  JobRecord* r = GetJobRecord(hdc, iEsc, pvIn);
  bool real = r != nullptr;
  if (!real) r = &s_scratchRecord;
  // Read before the event is handled, since DELETEDC frees the record. The use count is lowered
  // below only if the record still carries this id.
  LONG id = r->id;
  int result = DOCUMENTEVENT_SUCCESS;
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter));
  // Without printer information the event is skipped but still reported as SUCCESS, so GDI is not
  // told to stop.
  if (info) {
    LoadDriverData(info->pDriverName, nullptr, FALSE);
    result = HandleEvent(hPrinter, hdc, iEsc, pvIn, pvOut, r, info);
    GlobalFree(info);
  }
  if (real && id != 0 && r->id == id) InterlockedDecrement(&r->useCount);
  // Also runs for the scratch record, whereas a call refused for its buffers returns before
  // reaching it.
  InterlockedDecrement(&JobRecordTable.callsInProgress);
  return result;
}
