// Documents and pages: the spool job, the driver's document calls and the
// interface DLL's document events; EngCheckAbort reads the job's cancel
// state.
#include <mutex>

#include "client.h"
#include "platform/internal/spooler_jobs.h"

namespace plat::gdi::client {
namespace {

// EngCheckAbort: the job of the DC whose device owns the surface.
BOOL JobCancelled(SURFOBJ* pso, void*) {
  if (!pso || !pso->hdev) return FALSE;
  HANDLE printer = nullptr;
  // A DC matches only while inDoc is set, from after DrvStartDoc has returned until EndDoc or
  // AbortDoc clears it; at other times the answer is FALSE.
  ForEachPrinterDevice([&](Dc* dc) {
    if (dc->device && dc->device->hdev == pso->hdev && dc->inDoc) printer = dc->hPrinter;
  });
  return printer && PlatSpoolerIsJobCancelled(printer) ? TRUE : FALSE;
}

void InstallAbortHook() {
  static std::once_flag once;
  std::call_once(once, [] { SetAbortHook(JobCancelled, nullptr); });
}

// Does nothing when the surface was never enabled or the driver has no DrvEndDoc. Both callers run
// it before EndDocPrinter, while the spool job is still open.
void EndDriverDocument(Dc* dc, FLONG fl) {
  SURFOBJ* pso = dc->device ? DeviceSurface(dc->device.get()) : nullptr;
  auto endDoc = dc->device ? DriverFn<PFN_DrvEndDoc>(dc->device->Fn(INDEX_DrvEndDoc)) : nullptr;
  if (pso && endDoc) endDoc(pso, fl);
}

}  // namespace
}  // namespace plat::gdi::client

using namespace plat::gdi;
using namespace plat::gdi::client;

// Returns the spooler's job ID, or SP_ERROR. The order matters: the event may change the DOCINFOW,
// the job must exist before DrvStartDoc can be given its ID, and the surface must exist because
// DrvStartDoc takes it.
PLATAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW* pdi) {
  Dc* dc = DcOf(hdc);
  if (!dc || dc->memoryDc || !dc->device || !pdi) {
    SetLastError(ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  if (dc->inDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  InstallAbortHook();
  // The interface DLL sees the DOCINFOW first and may replace its name.
  DOCINFOW info = *pdi;
  DOCINFOW* pinfo = &info;  // the event gets a pointer to the DOCINFOW pointer
  if (DocumentEvent(dc, hdc, DOCUMENTEVENT_STARTDOCPRE, sizeof(pinfo), &pinfo, 0, nullptr) ==
      DOCUMENTEVENT_FAILURE)
    return SP_ERROR;
  // The name is kept in the DC because the spooler and the driver are both given pointers into
  // this string.
  dc->docName = info.lpszDocName ? info.lpszDocName : u"";
  bool raw = info.lpszDatatype && std::u16string(info.lpszDatatype) == u"RAW";
  std::u16string datatype = raw ? u"RAW" : GDI_EMF_DATATYPE;
  std::u16string output = info.lpszOutput ? info.lpszOutput : u"";
  // An empty output name is passed as null, the same as when the caller gave none.
  DOC_INFO_1W job{dc->docName.data(), output.empty() ? nullptr : output.data(), datatype.data()};
  DWORD jobId = StartDocPrinterW(dc->hPrinter, 1, reinterpret_cast<LPBYTE>(&job));
  if (jobId == 0) return SP_ERROR;
  auto startDoc = DriverFn<PFN_DrvStartDoc>(dc->device->Fn(INDEX_DrvStartDoc));
  if (!EnableSurface(dc->device.get()) ||
      (startDoc && !startDoc(DeviceSurface(dc->device.get()), dc->docName.data(), jobId))) {
    // The spool job is already open but inDoc is not yet set, so EndDoc and AbortDoc would refuse
    // this DC; the job has to be closed here.
    AbortPrinter(dc->hPrinter);
    EndDocPrinter(dc->hPrinter);
    return SP_ERROR;
  }
  // The state is complete before the STARTDOCPOST event, so a handler that calls EndDoc or
  // AbortDoc finds an open document.
  dc->inDoc = true;
  dc->aborted = false;
  dc->jobId = jobId;
  LONG id = LONG(jobId);
  DocumentEvent(dc, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof(id), &id, 0, nullptr);
  // The interface DLL may have ended the document from inside the event.
  if (!DcOf(hdc) || !dc->inDoc) return SP_ERROR;
  return int(jobId);
}

PLATAPI int WINAPI StartPage(HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc || !dc->inDoc || dc->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (DocumentEvent(dc, hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr) == DOCUMENTEVENT_FAILURE)
    return SP_ERROR;
  StartPagePrinter(dc->hPrinter);
  // Each page starts with an empty list; EndPage plays what has gathered in it by then.
  dc->page.clear();
  dc->inPage = true;
  return 1;
}

PLATAPI int WINAPI EndPage(HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc || !dc->inDoc || !dc->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // A failing event returns with inPage still set and the recorded page kept, so the page stays
  // open.
  if (DocumentEvent(dc, hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr) == DOCUMENTEVENT_FAILURE)
    return SP_ERROR;
  dc->inPage = false;
  // The result is held back until EndPagePrinter has run, so the spooler's page is closed even
  // when playback fails.
  bool ok = PlayPage(dc);
  dc->page.clear();
  EndPagePrinter(dc->hPrinter);
  if (!ok) return SP_ERROR;
  return 1;
}

PLATAPI int WINAPI EndDoc(HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc || !dc->inDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // An open page goes through EndPage first, so that it is played before the driver and the
  // spooler end the document.
  if (dc->inPage) EndPage(hdc);
  DocumentEvent(dc, hdc, DOCUMENTEVENT_ENDDOCPRE, 0, nullptr, 0, nullptr);
  EndDriverDocument(dc, 0);
  BOOL ok = EndDocPrinter(dc->hPrinter);
  // Cleared even if EndDocPrinter failed, and before the ENDDOCPOST event, so the DC can start
  // another document.
  dc->inDoc = false;
  dc->jobId = 0;
  DocumentEvent(dc, hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
  return ok ? 1 : SP_ERROR;
}

PLATAPI int WINAPI AbortDoc(HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc || !dc->inDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  DocumentEvent(dc, hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
  // Unlike EndDoc, this drops the recorded page without playing it.
  dc->inPage = false;
  dc->page.clear();
  EndDriverDocument(dc, ED_ABORTDOC);
  AbortPrinter(dc->hPrinter);
  EndDocPrinter(dc->hPrinter);
  dc->inDoc = false;
  dc->aborted = true;
  dc->jobId = 0;
  return 1;
}
