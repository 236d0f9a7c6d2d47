// Printer change notifications: a waitable event per notification, set when
// the spooler reports a change of its printer that the filter takes;
// FindNextPrinterChangeNotification hands over the changes gathered and
// resets it.
#include "platform/internal/printer_change.h"

#include <map>
#include <mutex>

#include "user_internal.h"

namespace plat::user {
namespace {

// Maps each notification's event handle to the printer name and filter it watches.
// PlatNotifyPrinterChange adds matching changes to the pending bits and sets the event;
// FindNextPrinterChangeNotification hands the bits over and clears both. One mutex guards the map,
// so bits and event change together.
struct Watch {
  std::u16string printer;
  DWORD filter = 0;
  DWORD pending = 0;
};

std::mutex& Lock() {
  // Never freed, so it stays usable while other statics are being destroyed at exit.
  static auto* m = new std::mutex;
  return *m;
}

std::map<HANDLE, Watch>& Watches() {
  static auto* m = new std::map<HANDLE, Watch>;
  return *m;
}

std::u16string PrinterName(HANDLE hPrinter) {
  DWORD needed = 0;
  // The first call only asks for the size, the second fills the buffer. An empty name stands for
  // failure.
  GetPrinterW(hPrinter, 2, nullptr, 0, &needed);
  if (!needed) return u"";
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(hPrinter, 2, buf.data(), needed, &needed)) return u"";
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  return info->pPrinterName ? info->pPrinterName : u"";
}

}  // namespace

size_t LiveChangeNotificationCount() {
  std::lock_guard<std::mutex> guard(Lock());
  return Watches().size();
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI void PlatNotifyPrinterChange(LPCWSTR printerName, DWORD change) {
  if (!printerName) return;
  std::u16string name = printerName;
  std::lock_guard<std::mutex> guard(Lock());
  for (auto& [event, w] : Watches())
    if ((w.filter & change) && EqualNoCase(w.printer, name)) {
      // Changes add up until they are collected, and bits outside the filter are dropped: filter 6
      // and change 3 leave 2 pending.
      w.pending |= w.filter & change;
      SetEvent(event);
    }
}

PLATAPI HANDLE WINAPI FindFirstPrinterChangeNotification(HANDLE hPrinter, DWORD filter, DWORD, LPVOID) {
  if (!filter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string name = PrinterName(hPrinter);
  if (name.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  // Manual reset, so the event stays set through any number of waits until the changes are
  // fetched.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!event) return INVALID_HANDLE_VALUE;
  std::lock_guard<std::mutex> guard(Lock());
  Watches()[event] = Watch{name, filter, 0};
  return event;
}

PLATAPI BOOL WINAPI FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange, LPVOID,
                                                      LPVOID* ppInfo) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Watches().find(hChange);
  if (it == Watches().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (pdwChange) *pdwChange = it->second.pending;
  if (ppInfo) *ppInfo = nullptr;
  it->second.pending = 0;
  ResetEvent(hChange);
  return TRUE;
}

PLATAPI BOOL WINAPI FindClosePrinterChangeNotification(HANDLE hChange) {
  {
    // The entry goes before the handle is closed, so PlatNotifyPrinterChange cannot set a closed
    // event.
    std::lock_guard<std::mutex> guard(Lock());
    if (!Watches().erase(hChange)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  return CloseHandle(hChange);
}
