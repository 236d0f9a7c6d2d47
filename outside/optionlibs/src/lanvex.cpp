// QXLANVEX.DLL stand-in: the network road's option detection.
#include <string>

#include "option_answers.h"

namespace {

// Answers the network library's exports from the scripted answer for the printer and logs each
// call with its result. A printer without an answer keeps the zeroed struct, so it has no valid
// port, is not capable and reads 0. Both read exports go through Read, which also writes the data
// file.
OPTLIB_ANSWER AnswerFor(LPCSTR printer) {
  OPTLIB_ANSWER a = {};
  optlib::FindAnswer(printer, &a);
  return a;
}

}  // namespace

DLLEXPORT BOOL WINAPI IsValidPort(LPCSTR pPrinterName) {
  BOOL r = AnswerFor(pPrinterName).bValidPort;
  optlib::Log("IsValidPort", pPrinterName, 0, r);
  return r;
}

DLLEXPORT BOOL WINAPI GetLanvexCapability(LPCSTR pPrinterName) {
  BOOL r = AnswerFor(pPrinterName).bCapable;
  optlib::Log("GetLanvexCapability", pPrinterName, 0, r);
  return r;
}

namespace {

int Read(const char* call, LPCSTR printer, DWORD flags) {
  OPTLIB_ANSWER a = AnswerFor(printer);
  int r = a.iReadResult;
  // Only a result of exactly 1 writes the file. A negative mask skips the write and keeps the 1; a
  // failed write makes it 0.
  if (r == 1 && a.lInstalled >= 0 && !optlib::WriteInstalled(optlib::DataFile(), printer, a.lInstalled))
    r = 0;
  optlib::Log(call, printer, flags, r);
  return r;
}

}  // namespace

DLLEXPORT int WINAPI ReadPrinterOptionFlag32(LPCSTR pPrinterName, DWORD, DWORD, DWORD, DWORD dwFlags) {
  return Read("ReadPrinterOptionFlag32", pPrinterName, dwFlags);
}

DLLEXPORT int WINAPI ReadPrinterOption32(LPCSTR pPrinterName, DWORD, DWORD, DWORD) {
  return Read("ReadPrinterOption32", pPrinterName, 0);
}

DLLEXPORT BOOL WINAPI GetDataFileName(LPCSTR pPrinterName, LPSTR pPath, DWORD cchPath) {
  std::string file = optlib::DataFile();
  // Strictly greater leaves room for the NUL: a 10-byte path needs a cchPath of 11.
  BOOL ok = pPath && cchPath > file.size();
  if (ok) lstrcpynA(pPath, file.c_str(), int(cchPath));
  optlib::Log("GetDataFileName", pPrinterName, 0, ok);
  return ok;
}
