// USB road: the spooler's printer data first, else a request job on a
// channel that the language monitor answers in the registry.
#include <cstring>

#include "sensorload_internal.h"

namespace sensorload {

namespace {

constexpr char kRequestDocument[] = "DCSAdjust";
constexpr DWORD kAnswerPolls = 2000;
constexpr DWORD kAnswerPollMs = 10;
constexpr DWORD kPlatformNt = 2;  // VER_PLATFORM_WIN32_NT

BOOL ReadMonitorPoll(const void* info, char* text) {
  return ReadMonitorDensityValue(static_cast<const PRINTER_INFO_2A*>(info), text, nullptr);
}

// The monitor's answer through the spooler; at most 511 bytes, ended where
// the answer ends.
DWORD AskPrinterData(HANDLE printer, char* text) {
  DWORD type = 0, needed = 0;
  DWORD r = GetPrinterDataA(printer, const_cast<LPSTR>(kRequestText), &type, reinterpret_cast<LPBYTE>(text),
                            DCS_TEXT_BYTES - 1, &needed);
  if (r == ERROR_SUCCESS) text[needed < DCS_TEXT_BYTES ? needed : DCS_TEXT_BYTES - 1] = '\0';
  return r;
}

DWORD StartRequestJob(HANDLE printer, bool nt) {
  if (nt) {
    DOC_INFO_3A doc = {const_cast<LPSTR>(kRequestDocument), nullptr, nullptr, DI_CHANNEL};
    return StartDocPrinterA(printer, 3, reinterpret_cast<LPBYTE>(&doc));
  }
  DOC_INFO_2A doc = {const_cast<LPSTR>(kRequestDocument), nullptr, nullptr, DI_CHANNEL, 0};
  return StartDocPrinterA(printer, 2, reinterpret_cast<LPBYTE>(&doc));
}

// From 6 on an answer counts once its time stamp moved away from before;
// earlier the key was cleared, so any text is new.
BOOL PollForAnswer(const PRINTER_INFO_2A* info, char* text, DWORD dateBefore) {
  for (DWORD i = 0; i < kAnswerPolls; ++i) {
    Sleep(kAnswerPollMs);
    if (IsVistaOrLater()) {
      DWORD date = 0;
      if (ReadMonitorDensityValue(info, nullptr, &date) && date != dateBefore &&
          ReadMonitorDensityValue(info, text, nullptr))
        return TRUE;
    } else if (ReadMonitorDensityValue(info, text, nullptr)) {
      return TRUE;
    }
  }
  text[0] = '\0';
  return FALSE;
}

BOOL RequestOnNt(HANDLE printer, const PRINTER_INFO_2A* info, char* text) {
  DWORD r = AskPrinterData(printer, text);
  if (r == ERROR_SUCCESS) return TRUE;
  if (r != ERROR_FILE_NOT_FOUND) return FALSE;
  DWORD dateBefore = 0;
  if (IsVistaOrLater()) ReadMonitorDensityValue(info, nullptr, &dateBefore);
  if (!StartRequestJob(printer, true)) return FALSE;
  // The open channel may already let the monitor answer.
  if (AskPrinterData(printer, text) == ERROR_SUCCESS) {
    EndDocPrinter(printer);
    return TRUE;
  }
  text[0] = '\0';
  WriteJobText(printer, kRequestText);
  EndDocPrinter(printer);
  return PollForAnswer(info, text, dateBefore);
}

BOOL RequestOnOtherSystems(HANDLE printer, const PRINTER_INFO_2A* info, char* text) {
  if (!StartRequestJob(printer, false)) return FALSE;
  WriteJobText(printer, kRequestText);
  EndDocPrinter(printer);
  text[0] = '\0';
  return ReadMonitorDensityValue(info, text, nullptr);
}

}  // namespace

void WriteJobText(HANDLE printer, const char* text) {
  if (!printer) return;
  DWORD written = 0;
  WritePrinter(printer, const_cast<char*>(text), DWORD(std::strlen(text)), &written);
}

BOOL ReadDensityViaBidiChannel(const PRINTER_INFO_2A* info, char* text, DWORD jobId) {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  bool nt = GetVersionExA(&version) && version.dwPlatformId == kPlatformNt;
  HANDLE printer = OpenDensityPrinter(info->pPrinterName, PRINTER_READ);
  if (!printer) return FALSE;
  BOOL result = FALSE;
  if (IsOtherJobPrinting(printer, jobId) && PollForText(ReadMonitorPoll, info, text)) {
    result = TRUE;
  } else if (ResetMonitorDensityKey(info, text)) {
    PRINTER_INFO_2A* own = ReadPrinterInfo2(printer);
    if (own) {
      result = nt ? RequestOnNt(printer, own, text) : RequestOnOtherSystems(printer, own, text);
      GlobalFree(own);
    }
  } else {
    // The old answer; none is no answer, so the stored text stands in.
    result = text[0] != '\0';
  }
  ClosePrinter(printer);
  return result;
}

}  // namespace sensorload
