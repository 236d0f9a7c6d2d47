// SIMPMON.DLL: the MONITOR2 entries of the port monitor stand-in and its
// scripting exports. Every entry runs under the stand-in's own lock and is
// logged.
#include <algorithm>
#include <cstring>

#include "port_state.h"

using namespace portmon;

namespace {

// Offers a print monitor whose ports lead to simulated printers. InitializePrintMonitor2 hands out
// the table of entries, and a job passes through it as OpenPort, StartDocPort, writes and reads,
// EndDocPort and ClosePort. PortOf turns a handle back into its open port, a stall or the script
// decides how much a write takes, and each entry ends by passing its CallNote to Logged. The
// PortMon* exports set up and read back the same shared State.
char g_monitor;  // the monitor handle points here

// Compares addresses without following the handle, so an unknown value can be tested without being
// read. A closed port is not found either, which makes entries called after ClosePort fail.
Port* PortOf(HANDLE h) {
  for (auto& [key, port] : S().ports)
    if (port.get() == h && port->open) return port.get();
  return nullptr;
}

std::u16string Str(LPCWSTR s) {
  return s ? std::u16string(s) : std::u16string();
}

// Serves as an argument of Logged, so the last error is already set when Logged runs.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A stall begins with the first write after its bytes were taken.
bool IsStalled(Port* port) {
  // A stallMs of 0 means that no stall is set; a stallAfter above 0 means the port still has bytes
  // to take first.
  if (!port->stallMs || port->stallAfter) return false;
  if (!port->stallStarted) {
    port->stallStarted = true;
    port->stallStart = GetTickCount();
  }
  // Unsigned subtraction keeps the span right when the tick count wraps: from 0xFFFFFFF0 to 0x10
  // is 32 ms.
  return GetTickCount() - port->stallStart < port->stallMs;
}

BOOL WINAPI OpenPort(HANDLE hMonitor, LPWSTR pName, PHANDLE pHandle) {
  std::lock_guard<std::mutex> guard(S().lock);
  // The port is looked up before the other arguments are checked, so a refused open is still noted
  // with its port.
  Port* port = pName && *pName ? PortNamed(pName) : nullptr;
  CallNote note{"OpenPort", port};
  if (hMonitor != &g_monitor || !port || !pHandle) return Logged(note, Fail(ERROR_INVALID_PARAMETER));
  if (port->openError) return Logged(note, Fail(port->openError));
  if (port->open) return Logged(note, Fail(ERROR_BUSY));
  port->open = true;
  *pHandle = port;
  return Logged(note, TRUE);
}

BOOL WINAPI StartDocPort(HANDLE hPort, LPWSTR, DWORD JobId, DWORD Level, LPBYTE pDocInfo) {
  std::lock_guard<std::mutex> guard(S().lock);
  Port* port = PortOf(hPort);
  CallNote note{"StartDocPort", port};
  note.level = Level;
  note.jobId = JobId;
  if (!port || !pDocInfo || Level < 1 || Level > 2) return Logged(note, Fail(ERROR_INVALID_PARAMETER));
  // One document at a time: a second start is refused until EndDocPort or ClosePort clears the
  // flag.
  if (port->inDocument) return Logged(note, Fail(ERROR_BUSY));
  port->inDocument = true;
  port->printer.BeginDocument();
  return Logged(note, TRUE);
}

BOOL WINAPI WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
  std::lock_guard<std::mutex> guard(S().lock);
  Port* port = PortOf(hPort);
  CallNote note{"WritePort", port};
  note.in = cbBuf;
  if (!port || !pcbWritten || (!pBuffer && cbBuf)) return Logged(note, Fail(ERROR_INVALID_PARAMETER));
  *pcbWritten = 0;
  WriteStep step;
  // A stall comes before the script and uses up none of it; the queued steps wait until the stall
  // is over.
  if (IsStalled(port)) {
    step = port->stall;
  } else if (!port->script.empty()) {
    step = port->script.front();
    port->script.pop_front();
  }
  if (step.kind == PORTMON_WRITE_FAIL) return Logged(note, Fail(step.error ? step.error : ERROR_WRITE_FAULT));
  // A partial step never takes more than was offered: with 100 bytes scripted, a write of 512
  // takes 100 and a write of 60 takes 60.
  DWORD take = step.kind == PORTMON_WRITE_NOTHING ? 0
               : step.kind == PORTMON_WRITE_PART  ? std::min(step.bytes, cbBuf)
                                                  : cbBuf;
  // A refusal by the printer returns before the counters and records below change, so they cover
  // accepted data only. The script step is used up all the same.
  if (take && !port->printer.Write(pBuffer, take)) return Logged(note, Fail(ERROR_DEVICE_NOT_CONNECTED));
  // Counts down and stops at 0, as going below would wrap. With 100 left, a write of 512 is still
  // taken whole and the stall starts with the next write.
  port->stallAfter -= std::min(port->stallAfter, take);
  port->bytes.insert(port->bytes.end(), pBuffer, pBuffer + take);
  // A write that succeeds with 0 bytes is recorded too, as a size of 0.
  port->writeSizes.push_back(take);
  *pcbWritten = take;
  note.out = take;
  return Logged(note, TRUE);
}

BOOL WINAPI ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  std::lock_guard<std::mutex> guard(S().lock);
  Port* port = PortOf(hPort);
  CallNote note{"ReadPort", port};
  note.in = cbBuffer;
  if (!port || !pcbRead || (!pBuffer && cbBuffer)) return Logged(note, Fail(ERROR_INVALID_PARAMETER));
  *pcbRead = 0;
  if (port->printer.Unplugged()) return Logged(note, Fail(ERROR_DEVICE_NOT_CONNECTED));
  *pcbRead = DWORD(port->printer.Read(pBuffer, cbBuffer));
  note.out = *pcbRead;
  return Logged(note, TRUE);
}

BOOL WINAPI EndDocPort(HANDLE hPort) {
  std::lock_guard<std::mutex> guard(S().lock);
  Port* port = PortOf(hPort);
  CallNote note{"EndDocPort", port};
  if (!port) return Logged(note, Fail(ERROR_INVALID_PARAMETER));
  // Succeeds without a document as well, but then leaves the printer alone.
  if (port->inDocument) port->printer.EndDocument();
  port->inDocument = false;
  return Logged(note, TRUE);
}

BOOL WINAPI ClosePort(HANDLE hPort) {
  std::lock_guard<std::mutex> guard(S().lock);
  Port* port = PortOf(hPort);
  CallNote note{"ClosePort", port};
  if (!port) return Logged(note, Fail(ERROR_INVALID_PARAMETER));
  // Closing in mid-document ends the document first, so the next open can start a new one. The
  // Port itself stays, with its bytes, script and time-outs.
  if (port->inDocument) port->printer.EndDocument();
  port->inDocument = false;
  port->open = false;
  return Logged(note, TRUE);
}

BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR, LPWSTR lpInBuffer, DWORD cbInBuffer,
                                   LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned) {
  std::lock_guard<std::mutex> guard(S().lock);
  Port* port = PortOf(hPort);
  CallNote note{"GetPrinterDataFromPort", port};
  note.control = ControlID;
  note.in = cbInBuffer;
  if (!port || !lpcbReturned) return Logged(note, Fail(ERROR_INVALID_PARAMETER));
  *lpcbReturned = 0;
  // Value names are the language monitor's business, not the port's.
  if (ControlID == 0) return Logged(note, Fail(ERROR_INVALID_PARAMETER));
  DWORD returned = 0;
  BOOL ok = DeviceControl(port, ControlID, reinterpret_cast<const BYTE*>(lpInBuffer), cbInBuffer,
                          reinterpret_cast<BYTE*>(lpOutBuffer), cbOutBuffer, &returned);
  *lpcbReturned = returned;
  note.out = returned;
  return Logged(note, ok);
}

BOOL WINAPI SetPortTimeOuts(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD) {
  std::lock_guard<std::mutex> guard(S().lock);
  Port* port = PortOf(hPort);
  CallNote note{"SetPortTimeOuts", port};
  if (!port || !lpCTO) return Logged(note, Fail(ERROR_INVALID_PARAMETER));
  // Overwrites the same field that IOCTL_SERIAL_SET_TIMEOUTS sets, so the later of the two calls
  // wins.
  port->timeouts = *lpCTO;
  return Logged(note, TRUE);
}

VOID WINAPI Shutdown(HANDLE) {
  std::lock_guard<std::mutex> guard(S().lock);
  // Nothing is released here: ports and log stay readable until PortMonReset.
  Logged(CallNote{"Shutdown"}, TRUE);
}

MONITOR2 g_table;

// An omitted entry becomes a null pointer in the table. The set is read only while the table is
// being filled, so a later change has no effect on a table already handed out.
template <typename F>
F Entry(const char* name, F f) {
  return S().omitted.count(name) ? nullptr : f;
}

}  // namespace

DLLEXPORT LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT pMonitorInit, PHANDLE phMonitor) {
  std::lock_guard<std::mutex> guard(S().lock);
  CallNote note{"InitializePrintMonitor2"};
  if (!pMonitorInit || !phMonitor) {
    Logged(note, Fail(ERROR_INVALID_PARAMETER));
    return nullptr;
  }
  // There is one table for all callers. A second initialisation refills it in place, so a pointer
  // handed out earlier shows the new entries.
  std::memset(&g_table, 0, sizeof g_table);
  g_table.cbSize = sizeof(MONITOR2);
  g_table.pfnOpenPort = Entry("pfnOpenPort", OpenPort);
  g_table.pfnStartDocPort = Entry("pfnStartDocPort", StartDocPort);
  g_table.pfnWritePort = Entry("pfnWritePort", WritePort);
  g_table.pfnReadPort = Entry("pfnReadPort", ReadPort);
  g_table.pfnEndDocPort = Entry("pfnEndDocPort", EndDocPort);
  g_table.pfnClosePort = Entry("pfnClosePort", ClosePort);
  g_table.pfnGetPrinterDataFromPort = Entry("pfnGetPrinterDataFromPort", GetPrinterDataFromPort);
  g_table.pfnSetPortTimeOuts = Entry("pfnSetPortTimeOuts", SetPortTimeOuts);
  g_table.pfnShutdown = Entry("pfnShutdown", Shutdown);
  *phMonitor = &g_monitor;
  Logged(note, TRUE);
  return &g_table;
}

DLLEXPORT void WINAPI PortMonOmitEntry(LPCSTR entry) {
  std::lock_guard<std::mutex> guard(S().lock);
  if (entry)
    S().omitted.insert(entry);
  else
    S().omitted.clear();
}

DLLEXPORT void WINAPI PortMonFailOpen(LPCWSTR port, DWORD error) {
  std::lock_guard<std::mutex> guard(S().lock);
  // Unlike a scripted write, this is not used up: each open fails until the error is set back to
  // 0.
  PortNamed(Str(port))->openError = error;
}

DLLEXPORT void WINAPI PortMonScriptWrite(LPCWSTR port, DWORD kind, DWORD bytes, DWORD error) {
  std::lock_guard<std::mutex> guard(S().lock);
  PortNamed(Str(port))->script.push_back(WriteStep{kind, bytes, error});
}

DLLEXPORT void WINAPI PortMonStallWrites(LPCWSTR port, DWORD kind, DWORD cbAfter, DWORD ms, DWORD error) {
  std::lock_guard<std::mutex> guard(S().lock);
  Port* p = PortNamed(Str(port));
  p->stall = WriteStep{kind, 0, error};
  // Counting starts afresh with this call, whatever the port took before. Clearing stallStarted
  // below lets a new stall start its own clock.
  p->stallAfter = cbAfter;
  p->stallMs = ms;
  p->stallStarted = false;
}

DLLEXPORT void WINAPI PortMonFailDataQuestion(LPCWSTR port, DWORD error) {
  std::lock_guard<std::mutex> guard(S().lock);
  PortNamed(Str(port))->dataQuestionError = error;
}

DLLEXPORT void WINAPI PortMonSetDeviceCaps(LPCWSTR port, WORD caps) {
  std::lock_guard<std::mutex> guard(S().lock);
  PortNamed(Str(port))->caps = caps;
}

DLLEXPORT void WINAPI PortMonWatchLock(const CRITICAL_SECTION* lock) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().watched = lock;
}

DLLEXPORT DWORD WINAPI PortMonCalls(PORTMON_CALL* calls, DWORD cMax) {
  std::lock_guard<std::mutex> guard(S().lock);
  for (DWORD i = 0; calls && i < cMax && i < S().calls.size(); ++i) calls[i] = S().calls[i];
  return DWORD(S().calls.size());
}

DLLEXPORT DWORD WINAPI PortMonBytes(LPCWSTR port, BYTE* data, DWORD cMax) {
  std::lock_guard<std::mutex> guard(S().lock);
  const std::vector<BYTE>& b = PortNamed(Str(port))->bytes;
  // Copies from the front and cuts at cMax, while the full size is returned; a call with null data
  // can therefore ask for the size first.
  if (data) std::memcpy(data, b.data(), std::min<size_t>(cMax, b.size()));
  return DWORD(b.size());
}

DLLEXPORT DWORD WINAPI PortMonWriteSizes(LPCWSTR port, LPDWORD sizes, DWORD cMax) {
  std::lock_guard<std::mutex> guard(S().lock);
  const std::vector<DWORD>& w = PortNamed(Str(port))->writeSizes;
  for (DWORD i = 0; sizes && i < cMax && i < w.size(); ++i) sizes[i] = w[i];
  return DWORD(w.size());
}

DLLEXPORT BOOL WINAPI PortMonTimeouts(LPCWSTR port, COMMTIMEOUTS* timeouts) {
  std::lock_guard<std::mutex> guard(S().lock);
  if (!timeouts) return FALSE;
  *timeouts = PortNamed(Str(port))->timeouts;
  return TRUE;
}

DLLEXPORT simprinter::Printer* WINAPI PortMonPrinter(LPCWSTR port) {
  std::lock_guard<std::mutex> guard(S().lock);
  // The pointer is used after the lock is released, so calls made through it are not covered by
  // the lock. PortMonReset drops the port, and the pointer has to be fetched again after it.
  return &PortNamed(Str(port))->printer;
}

DLLEXPORT void WINAPI PortMonReset(void) {
  std::lock_guard<std::mutex> guard(S().lock);
  // Open ports go as well, so a handle opened before the reset must not be used after it.
  S().ports.clear();
  S().omitted.clear();
  S().calls.clear();
  S().watched = nullptr;
}
