// DrvDocumentEvent: GDI's calls for every device context and document of
// the printer in the printing process.
#include <cstring>

#include "driverdata/model_cache.h"
#include "driverdata/printer_options.h"
#include "driverdata/spooler_info.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"

namespace {

// Used when no record can be found or made; nothing of it lasts.
JobRecord s_scratchRecord;

constexpr DWORD kSeenStartDocPost = 1;
constexpr DWORD kDialogAtStartDoc = 2;
constexpr DWORD kDialogAtReset = 4;

int Escape32(HDC hdc, int code, int cjIn = 0, const void* in = nullptr, DWORD* out = nullptr) {
  DWORD ignored = 0;
  return ExtEscape(hdc, code, cjIn, static_cast<LPCSTR>(in), sizeof(DWORD),
                   reinterpret_cast<LPSTR>(out ? out : &ignored));
}

const DEVMODEW* IncomingDevmode(int event, PVOID pvIn) {
  if (!pvIn) return nullptr;
  if (event == DOCUMENTEVENT_CREATEDCPRE) return static_cast<DOCEVENT_CREATEDCPRE*>(pvIn)->pdm;
  return *static_cast<DEVMODEW**>(pvIn);
}

// CREATEDCPRE and RESETDCPRE: the merged DEVMODE of this DC goes back to GDI.
void OnCreateOrResetPre(HANDLE hPrinter, JobRecord* r, const PRINTER_INFO_2W* info, int event, PVOID pvIn,
                        PVOID pvOut) {
  DriverDevmode defaults{};
  BuildPrinterDefaultDevmode(&defaults, info->pPrinterName, hPrinter);
  DriverDevmode merged = defaults;
  const DEVMODEW* incoming = IncomingDevmode(event, pvIn);
  if (incoming) MergeDevmode(&merged, incoming);
  LoadPrinterOptions(hPrinter, &merged.dm);
  r->jobTypeAtReset = 0;
  if (r->jobTypeShown != 1) r->jobTypeRepeat = 0;
  r->devmode = defaults;
  ReloadUserPaperList();
  MergeDevmode(&r->devmode, &merged.dm);
  LoadPrinterOptions(hPrinter, &r->devmode.dm);
  if (pvOut) *static_cast<DEVMODEW**>(pvOut) = &r->devmode.dm;
  InterlockedIncrement(&JobRecordTable.callsInProgress);  // held until the POST event
}

void OnCreateOrResetPost(HANDLE hPrinter, JobRecord* r, HDC hdc, int event, PVOID pvIn) {
  InterlockedDecrement(&JobRecordTable.callsInProgress);
  const DEVMODEW* handed = pvIn ? *static_cast<DEVMODEW**>(pvIn) : nullptr;
  if (handed && handed != &r->devmode.dm) {
    MergeDevmode(&r->devmode, handed);
    LoadPrinterOptions(hPrinter, &r->devmode.dm);
  }
  if (event == DOCUMENTEVENT_CREATEDCPOST) {
    AddDcDevmode(hdc, &r->devmode);
    return;
  }
  EnterCriticalSection(&DriverLock);
  if (DcDevmodeNode* node = FindDcDevmode(hdc)) node->devmode = r->devmode;
  LeaveCriticalSection(&DriverLock);
}

void OnStartDoc(JobRecord* r, PVOID pvIn) {
  r->jobStartOk = 1;
  std::memset(r->documentName, 0, sizeof(r->documentName));
  const DOCINFOW* di = pvIn ? *static_cast<DOCINFOW**>(pvIn) : nullptr;
  if (di && di->lpszDocName) {
    for (int i = 0; i < 255 && di->lpszDocName[i]; ++i) r->documentName[i] = di->lpszDocName[i];
  }
}

void SendDatatypeFlag(HANDLE hPrinter, HDC hdc, DWORD jobId) {
  DWORD needed = 0;
  GetJobW(hPrinter, jobId, 2, nullptr, 0, &needed);
  if (needed == 0) return;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, needed);
  if (!block) return;
  auto* job = static_cast<JOB_INFO_2W*>(static_cast<void*>(block));
  if (GetJobW(hPrinter, jobId, 2, reinterpret_cast<LPBYTE>(job), needed, &needed)) {
    bool raw = job->pDatatype && lstrcmpiW(job->pDatatype, u"RAW") == 0;
    ExtEscape(hdc, DRVESC_SET_DATATYPE, raw ? 0 : 1, nullptr, 0, nullptr);
  }
  GlobalFree(block);
}

// The job start: job id, job information, colour data, overlay and key
// command to the rendering driver.
void RunJobStart(HANDLE hPrinter, HDC hdc, JobRecord* r, const PRINTER_INFO_2W* info, DriverDevmode* pdm) {
  SendOsVersionEscape(hdc);
  DWORD jobId = 0;
  Escape32(hdc, DRVESC_GET_JOB_ID, 0, nullptr, &jobId);
  r->jobId = static_cast<LONG>(jobId);
  SendJobInfoCommand(hPrinter, hdc, info, pdm, jobId);
  DcDevmodeNode* node = FindDcDevmode(hdc);
  if (!node) return;
  r->jobStartOk = SetupColorPipeline(hPrinter, hdc, info, &node->devmode, node, jobId) != 0;
  const ModelCapabilityRecord* caps = GetModelCapabilities(node->devmode.szModelName);
  if (!caps || !(caps->dwCapabilities & (1u << 30))) return;
  DWORD value = 0, type = 0, needed = 0;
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
  SendDatatypeFlag(hPrinter, hdc, spoolJob);
  if (DcDevmodeNode* node = FindDcDevmode(hdc)) r->devmode = node->devmode;
  r->docEventFlags |= kSeenStartDocPost;
  DWORD jobId = 0;
  if (Escape32(hdc, DRVESC_GET_JOB_ID, 0, nullptr, &jobId) > 0 && jobId == spoolJob && spoolJob != 0) {
    DcDevmodeNode* node = FindDcDevmode(hdc);
    RunJobStart(hPrinter, hdc, r, info, node ? &node->devmode : &r->devmode);
    ++r->jobStartCount;
  }
  int unit = r->devmode.dm.dmPaperSize == DMPAPER_USER ? r->devmode.UDDispType : 0;
  ExtEscape(hdc, DRVESC_SET_CUSTOM_INCH, unit, nullptr, 0, nullptr);
}

int OnStartPage(HANDLE hPrinter, HDC hdc, JobRecord* r, const PRINTER_INFO_2W* info) {
  DcDevmodeNode* node = FindDcDevmode(hdc);
  DriverDevmode copy = node ? node->devmode : r->devmode;
  if (r->jobStartCount == 0) RunJobStart(hPrinter, hdc, r, info, &copy);
  ++r->jobStartCount;
  if (r->jobStartOk != 0) return DOCUMENTEVENT_SUCCESS;
  AbortDoc(hdc);
  SetJobW(hPrinter, static_cast<DWORD>(r->jobId), 0, nullptr, JOB_CONTROL_CANCEL);
  return DOCUMENTEVENT_FAILURE;
}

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
      OnStartDoc(r, pvIn);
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
      r->jobStartCount = 0;
      r->jobTypeShown = 0;
      break;
    case DOCUMENTEVENT_DELETEDC:
      r->jobTypeShown = 0;
      r->docEventFlags = 0;
      RemoveDcDevmode(hdc);
      if (r != &s_scratchRecord) FreeJobRecordOf(hdc);
      break;
  }
  return DOCUMENTEVENT_SUCCESS;
}

}  // namespace

void SendOsVersionEscape(HDC hdc) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExA(&version);
  Escape32(hdc, DRVESC_SET_OS_VERSION, sizeof(version), &version);
}

DLLEXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                      PVOID pvOut) {
  (void)cjIn;
  (void)cjOut;
  JobRecord* r = GetJobRecord(hdc, iEsc, pvIn);
  bool real = r != nullptr;
  if (!real) r = &s_scratchRecord;
  LONG id = r->id;
  int result = DOCUMENTEVENT_SUCCESS;
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter));
  if (info) {
    LoadDriverData(info->pDriverName, nullptr, FALSE);
    result = HandleEvent(hPrinter, hdc, iEsc, pvIn, pvOut, r, info);
    GlobalFree(info);
  }
  if (real && id != 0 && r->id == id) InterlockedDecrement(&r->useCount);
  InterlockedDecrement(&JobRecordTable.callsInProgress);
  return result;
}
