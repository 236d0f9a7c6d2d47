// STARTDOCPOST: the name of the application that prints, from the model's
// job-information add-on, into the spool job's parameters (EMF jobs) or
// into the job's DEVMODE (RAW jobs and jobs of Internet ports).
#include <cstring>

#include "driverdata/spooler_info.h"
#include "platform/spooler.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"

namespace {

using PfnGetPrintingApplication = int(WINAPI*)(int kind, char* buffer, DWORD* size);

constexpr int kAppBufferBytes = 120;
constexpr int kAppHalfBytes = 60;
constexpr int kParametersCch = 1024;

bool IsInternetPort(LPCWSTR portName) {
  if (!portName) return false;
  DWORD needed = 0, count = 0;
  // The first call has no buffer and only reports the size needed. Zero bytes means there are no
  // ports to search.
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  // Fixed memory makes the handle itself the pointer, hence the casts below. The names that the
  // records point to lie in the same block, so it is freed only after the search.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, needed);
  if (!block) return false;
  bool internet = false;
  auto* ports = static_cast<PORT_INFO_2W*>(static_cast<void*>(block));
  if (EnumPortsW(nullptr, 2, static_cast<LPBYTE>(static_cast<void*>(block)), needed, &needed, &count)) {
    // Port names match without regard to case, the monitor name only exactly. The walk ends at the
    // first port that meets both.
    for (DWORD i = 0; i < count && !internet; ++i)
      internet = ports[i].pPortName && ports[i].pMonitorName &&
                 lstrcmpiW(ports[i].pPortName, portName) == 0 &&
                 lstrcmpW(ports[i].pMonitorName, u"Internet Port") == 0;
  }
  GlobalFree(block);
  return internet;
}

// The add-on's answer: the first half of its buffer, else the second.
bool ReadApplicationName(HANDLE hPrinter, LPCWSTR model, WCHAR* name, int cch) {
  HMODULE addOn = LoadJobInfoDllAddOn(hPrinter, model);
  if (!addOn) return false;
  auto get = reinterpret_cast<PfnGetPrintingApplication>(GetProcAddress(addOn, "GetPrintingApplication"));
  // One byte more than the add-on is told about, so the zeroed last byte ends the second half even
  // when the add-on fills all 120.
  char buffer[kAppBufferBytes + 1] = {};
  DWORD size = kAppBufferBytes;
  bool ok = get && get(0, buffer, &size) == 0;
  // The answer is already in the local buffer, so the module can go now; the function pointer must
  // not be called after this.
  FreeLibrary(addOn);
  if (!ok) return false;
  const char* text = buffer[0] ? buffer : buffer + kAppHalfBytes;
  int bytes = static_cast<int>(strnlen(text, kAppHalfBytes));
  // A call with an explicit length writes no NUL, so one place is kept free and the next line ends
  // the text. An empty or failed conversion gives an empty name, and the function still returns
  // true: callers must test the name itself.
  int n = bytes ? MultiByteToWideChar(CP_ACP, 0, text, bytes, name, cch - 1) : 0;
  name[n > 0 ? n : 0] = 0;
  return true;
}

bool StartsWithNoCase(LPCWSTR text, LPCWSTR prefix) {
  // Room for a prefix of seven characters at most; "NT EMF" takes six. A datatype such as "NT EMF
  // 1.008" is cut to "NT EMF" and then compared without regard to case.
  WCHAR head[8] = {};
  int n = lstrlenW(prefix);
  if (!text || lstrlenW(text) < n) return false;
  lstrcpynW(head, text, n + 1);
  return lstrcmpiW(head, prefix) == 0;
}

// Appends while the whole piece fits.
void AppendPiece(WCHAR* out, LPCWSTR piece) {
  if (!piece) return;
  int have = lstrlenW(out);
  // The NUL needs a place too: after the 8 characters of "APPNAME=" a piece of 1015 still fits and
  // one of 1016 is left out whole. A later, shorter piece may still be added.
  if (have + lstrlenW(piece) < kParametersCch) lstrcpynW(out + have, piece, kParametersCch - have);
}

void SetAppNameParameter(HANDLE hPrinter, DWORD jobId, JOB_INFO_2W* job, LPCWSTR name) {
  WCHAR parameters[kParametersCch] = {};
  AppendPiece(parameters, u"APPNAME=");
  AppendPiece(parameters, name);
  AppendPiece(parameters, u";");
  AppendPiece(parameters, job->pParameters);
  // Points the record at a local array, which is valid only until this function returns. The
  // caller must not read pParameters afterwards; it only frees the record.
  job->pParameters = parameters;
  // Position 0 means unspecified, so the spooler leaves the job at its place in the queue.
  job->Position = 0;
  SetJobW(hPrinter, jobId, 2, reinterpret_cast<LPBYTE>(job), 0);  // failures are ignored
}

}  // namespace

void CapturePrintingApplication(HANDLE hPrinter, HDC hdc, JobRecord* r, const PRINTER_INFO_2W* info,
                                DWORD jobId) {
  WCHAR* appName = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(&r->devmode) + PRINTING_APP_OFFSET);
  // Cleared first, so that a name from an earlier job cannot stay when this one yields none.
  std::memset(appName, 0, PRINTING_APP_CCH * sizeof(WCHAR));
  auto* job = static_cast<JOB_INFO_2W*>(AllocJobInfo(hPrinter, jobId, 2));
  if (job) {
    WCHAR name[PRINTING_APP_CCH] = {};
    if (ReadApplicationName(hPrinter, r->devmode.szModelName, name, PRINTING_APP_CCH)) {
      bool internet = IsInternetPort(info->pPortName);
      LPCWSTR datatype = job->pDatatype && job->pDatatype[0] ? job->pDatatype : nullptr;
      // An EMF job with an empty name passes the first test by and fails the second, so nothing is
      // recorded. A RAW job with an empty name still sets the flag.
      if (name[0] && StartsWithNoCase(datatype, u"NT EMF")) {
        SetAppNameParameter(hPrinter, jobId, job, name);
      } else if (StartsWithNoCase(datatype, u"RAW") || (!datatype && internet)) {
        lstrcpynW(appName, name, PRINTING_APP_CCH);
        InterlockedExchange(&appNameCaptured, 1);
      }
    }
  }
  if (job) GlobalFree(job);
  // The flag is not reset here. While it is 1, a later job that yields no name copies the cleared
  // text to its DC as well.
  if (appNameCaptured != 1) return;
  EnterCriticalSection(&DriverLock);
  if (DcDevmodeNode* node = FindDcDevmode(hdc))
    std::memcpy(reinterpret_cast<BYTE*>(&node->devmode) + PRINTING_APP_OFFSET, appName,
                PRINTING_APP_CCH * sizeof(WCHAR));
  LeaveCriticalSection(&DriverLock);
}
