// TESTLMON.DLL: a small language monitor for the port path tests. It passes
// every call to the port monitor below, notes what it was handed, writes a
// value through the spooler's registry functions from its own thread and
// from the StartDocPort thread (so the tests see whose HKCU each one is),
// holds its lock around writes, and answers "ZebXferAdjustDCS" by asking
// the printer.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/windows.h"

extern "C" {
typedef struct _TESTLM_CALL {
  char szCall[24];
  DWORD dwLevel, dwJobId, dwMode, dwDocJobId, cbData, dwJobStatus;
} TESTLM_CALL;
}

namespace {

// State of one opened port. OpenPortEx allocates it and hands it out as the port handle, every
// later port call casts the handle back, and ClosePort frees it. It holds its own copy of the
// lower monitor's table.
struct Context {
  HANDLE hPort = nullptr;
  MONITOR2 below{};
  std::u16string port, printer;
  DWORD jobId = 0;
};

struct Instance {
  MONITOR2 table{};
  PMONITORINIT init = nullptr;
  CRITICAL_SECTION lock;
  std::mutex callLock;
  std::vector<TESTLM_CALL> calls;
};

Instance g_storage;
Instance* g_instance = nullptr;

// Appends one record; fields a caller leaves out stay 0. The list has its own mutex, apart from
// the critical section held around writes, so noting a call never takes the lock that tests watch.
void Note(const char* call, DWORD level = 0, DWORD jobId = 0, DWORD mode = 0, DWORD docJobId = 0,
          DWORD size = 0, DWORD status = 0) {
  TESTLM_CALL c{};
  std::strncpy(c.szCall, call, sizeof c.szCall - 1);
  c.dwLevel = level;
  c.dwJobId = jobId;
  c.dwMode = mode;
  c.dwDocJobId = docJobId;
  c.cbData = size;
  c.dwJobStatus = status;
  std::lock_guard<std::mutex> guard(g_instance->callLock);
  g_instance->calls.push_back(c);
}

// Writes <root>\Software\TestLm\<sub> "Value" through the spooler's
// functions, the root a predefined key as the monitor passes it.
void WriteKey(HKEY root, const char16_t* sub, DWORD options, DWORD value) {
  PMONITORREG reg = g_instance->init->pMonitorReg;
  HANDLE hSpooler = g_instance->init->hSpooler;
  std::u16string path = std::u16string(u"Software\\TestLm\\") + sub;
  HANDLE key = nullptr;
  DWORD disposition = 0;
  // A key that can't be created is skipped without a word; the test then finds no value there.
  if (reg->fnCreateKey(root, path.c_str(), options, KEY_ALL_ACCESS, nullptr, &key, &disposition, hSpooler) !=
      ERROR_SUCCESS)
    return;
  reg->fnSetValue(key, u"Value", REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4, hSpooler);
  reg->fnCloseKey(key, hSpooler);
}

void WriteHkcu(const char16_t* sub, DWORD options, DWORD value) {
  WriteKey(HKEY_CURRENT_USER, sub, options, value);
}

DWORD WINAPI WriterThread(LPVOID) {
  WriteHkcu(u"Writer", 0, 1);
  // The value differs from the 1 written under HKCU, so a write that lands in the wrong hive shows
  // up by its number.
  WriteKey(HKEY_LOCAL_MACHINE, u"Writer", 0, 2);
  return 0;
}

// The job id travels in the thread argument itself rather than through a pointer to it, so no
// storage has to outlive the caller.
DWORD WINAPI DocumentThread(LPVOID job) {
  WriteHkcu(u"DocumentThread", 0, DWORD(reinterpret_cast<uintptr_t>(job)));
  return 0;
}

BOOL WINAPI OpenPortEx(HANDLE, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName, PHANDLE pHandle,
                       MONITOR2* pMonitor2) {
  // Checked before anything is allocated: without these two entries below, no port could be opened
  // or written.
  if (!pMonitor2 || !pMonitor2->pfnOpenPort || !pMonitor2->pfnWritePort) {
    SetLastError(ERROR_INVALID_PRINT_MONITOR);
    return FALSE;
  }
  auto* ctx = new Context();
  ctx->below = *pMonitor2;
  ctx->port = pPortName;
  ctx->printer = pPrinterName;
  if (!ctx->below.pfnOpenPort(hMonitorPort, pPortName, &ctx->hPort)) {
    // Saved across the delete, which may change the last error, so the caller gets the lower
    // monitor's reason.
    DWORD e = GetLastError();
    delete ctx;
    SetLastError(e);
    return FALSE;
  }
  HANDLE t = CreateThread(nullptr, 16384, WriterThread, nullptr, 0, nullptr);
  if (t) {
    // Waiting puts both registry values in place before the port counts as open, so a test can
    // read them as soon as a job has run.
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
  }
  Note("OpenPortEx");
  *pHandle = ctx;
  return TRUE;
}

BOOL WINAPI StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo) {
  auto* ctx = static_cast<Context*>(hPort);
  DWORD mode = 0, docJobId = 0;
  // Only level 2 passes a DOC_INFO_2W. The level 1 structure ends before dwMode, so reading it
  // there would run past its end; such documents are noted with mode and job id 0.
  if (Level == 2 && pDocInfo) {
    mode = reinterpret_cast<DOC_INFO_2W*>(pDocInfo)->dwMode;
    docJobId = reinterpret_cast<DOC_INFO_2W*>(pDocInfo)->JobId;
  }
  ctx->jobId = JobId;
  // Written on the calling thread itself, while DocumentThread below writes the same job id from a
  // new thread. Comparing where the two values land shows which identity each thread has.
  WriteHkcu(u"Document", REG_OPTION_VOLATILE, JobId);
  HANDLE t =
      CreateThread(nullptr, 16384, DocumentThread, reinterpret_cast<LPVOID>(uintptr_t(JobId)), 0, nullptr);
  if (t) {
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
  }
  Note("StartDocPort", Level, JobId, mode, docJobId);
  return ctx->below.pfnStartDocPort(ctx->hPort, pPrinterName, JobId, Level, pDocInfo);
}

BOOL WINAPI WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
  auto* ctx = static_cast<Context*>(hPort);
  // Held only for the call below, so the port monitor can see that the writing thread owns it. The
  // note is taken after the release.
  EnterCriticalSection(&g_instance->lock);
  BOOL ok = ctx->below.pfnWritePort(ctx->hPort, pBuffer, cbBuf, pcbWritten);
  LeaveCriticalSection(&g_instance->lock);
  Note("WritePort", 0, 0, 0, 0, cbBuf);
  return ok;
}

BOOL WINAPI ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  auto* ctx = static_cast<Context*>(hPort);
  return ctx->below.pfnReadPort(ctx->hPort, pBuffer, cbBuffer, pcbRead);
}

// Tells the spooler the last page is out, as a language monitor does, and
// notes the job's status at that moment.
BOOL WINAPI EndDocPort(HANDLE hPort) {
  auto* ctx = static_cast<Context*>(hPort);
  BOOL ok = ctx->below.pfnEndDocPort(ctx->hPort);
  std::string name;
  for (char16_t c : ctx->printer) name += char(c);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  DWORD status = 0;
  if (OpenPrinterA(name.data(), &printer, &all)) {
    BYTE buffer[1024];
    DWORD needed = 0;
    // Asked before SetJobA, which could change the status. It stays 0 if the printer can't be
    // opened or the job can't be fetched.
    if (GetJobA(printer, ctx->jobId, 1, buffer, sizeof buffer, &needed))
      status = reinterpret_cast<JOB_INFO_1A*>(buffer)->Status;
    SetJobA(printer, ctx->jobId, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
    DWORD clear = 0;
    SetPrinterA(printer, 0, reinterpret_cast<LPBYTE>(&clear), PRINTER_CONTROL_SET_STATUS);
    ClosePrinter(printer);
  }
  Note("EndDocPort", 0, ctx->jobId, 0, 0, 0, status);
  return ok;
}

BOOL WINAPI ClosePort(HANDLE hPort) {
  auto* ctx = static_cast<Context*>(hPort);
  BOOL ok = ctx->below.pfnClosePort(ctx->hPort);
  Note("ClosePort");
  delete ctx;
  return ok;
}

// The one value name answered: the printer's sensor densities, asked with
// DINQUIRE on the port.
BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR, DWORD,
                                   LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned) {
  auto* ctx = static_cast<Context*>(hPort);
  *lpcbReturned = 0;
  if (ControlID != 0 || !pValueName || std::u16string(pValueName) != u"ZebXferAdjustDCS") {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static const char kAsk[] = "\x1B%-12345X@PJL DINQUIRE ZEBXFERADJUSTDCS\r\n\x1B%-12345X";
  static const char kEcho[] = "@PJL DINQUIRE ZEBXFERADJUSTDCS\r\n";
  // Held from the question to the end of the reply, so a WritePort on another thread can't slip
  // its bytes in between.
  EnterCriticalSection(&g_instance->lock);
  DWORD written = 0;
  BOOL ok = ctx->below.pfnWritePort(ctx->hPort, (LPBYTE)kAsk, DWORD(sizeof kAsk - 1), &written);
  std::string reply;
  // Ends at the form feed that closes a reply, at once if the write failed, or after 50 rounds.
  // Only an empty read sleeps, so a silent port costs about 50 times 10 ms before giving up.
  for (int i = 0; ok && i < 50 && reply.find('\f') == std::string::npos; ++i) {
    BYTE buffer[512];
    DWORD read = 0;
    if (ctx->below.pfnReadPort(ctx->hPort, buffer, sizeof buffer, &read)) reply.append((char*)buffer, read);
    if (!read) Sleep(10);
  }
  LeaveCriticalSection(&g_instance->lock);
  size_t at = reply.find(kEcho);
  // The value lies between the echoed command line and the next carriage return. If either is
  // missing, end is npos and the call fails as not ready.
  size_t end = at == std::string::npos ? at : reply.find('\r', at + sizeof kEcho - 1);
  if (end == std::string::npos) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  std::string value = reply.substr(at + sizeof kEcho - 1, end - (at + sizeof kEcho - 1));
  if (value.size() > cbOutBuffer) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The reply's single bytes are copied as they are, with no terminator, though the buffer is
  // typed as wide text; the caller has to go by the returned count.
  std::memcpy(lpOutBuffer, value.data(), value.size());
  *lpcbReturned = DWORD(value.size());
  return TRUE;
}

VOID WINAPI Shutdown(HANDLE) {
  Note("Shutdown");
}

}  // namespace

DLLEXPORT LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT pMonitorInit, PHANDLE phMonitor) {
  // The lock is set up once per load. A repeated call keeps it and the notes, and only refreshes
  // the init pointer and the table.
  if (!g_instance) {
    g_instance = &g_storage;
    InitializeCriticalSection(&g_instance->lock);
  }
  // The pointer is kept, not the contents: WriteKey reads the registry functions and the spooler
  // handle through it later, so the structure must live as long as the monitor is used.
  g_instance->init = pMonitorInit;
  MONITOR2& t = g_instance->table;
  t.cbSize = sizeof(MONITOR2);
  t.pfnOpenPortEx = OpenPortEx;
  t.pfnStartDocPort = StartDocPort;
  t.pfnWritePort = WritePort;
  t.pfnReadPort = ReadPort;
  t.pfnEndDocPort = EndDocPort;
  t.pfnClosePort = ClosePort;
  t.pfnGetPrinterDataFromPort = GetPrinterDataFromPort;
  t.pfnShutdown = Shutdown;
  *phMonitor = g_instance;
  return &t;
}

// Returns the full number of notes even when fewer were copied, so a null array asks for the size.
// With 5 notes and cMax 3, three are copied and 5 is returned.
DLLEXPORT DWORD WINAPI TestLmCalls(TESTLM_CALL* calls, DWORD cMax) {
  if (!g_instance) return 0;
  std::lock_guard<std::mutex> guard(g_instance->callLock);
  for (DWORD i = 0; calls && i < cMax && i < g_instance->calls.size(); ++i) calls[i] = g_instance->calls[i];
  return DWORD(g_instance->calls.size());
}

DLLEXPORT const CRITICAL_SECTION* WINAPI TestLmLock(void) {
  return g_instance ? &g_instance->lock : nullptr;
}

DLLEXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // The lock exists only once the monitor was initialized, so a load that never got that far has
  // nothing to delete.
  if (reason == DLL_PROCESS_DETACH && g_instance) {
    DeleteCriticalSection(&g_instance->lock);
    g_instance = nullptr;
  }
  return TRUE;
}
