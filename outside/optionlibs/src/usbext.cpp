// QXUSBEXT.DLL stand-in: the USB road's option detection, answering in
// "<application data>\QXUSBEXT.DAT".
#include <string>

#include "option_answers.h"

// Reads the scripted answer and, when its result is non-zero and its mask not negative, writes the
// mask to the data file. A failed folder lookup or write makes the result FALSE.
DLLEXPORT BOOL WINAPI ReadPrinterOptionUSB(LPCSTR pPrinterName) {
  OPTLIB_ANSWER a = {};
  optlib::FindAnswer(pPrinterName, &a);
  BOOL r = a.iReadResult != 0;
  if (r && a.lInstalled >= 0) {
    char folder[MAX_PATH] = {};
    r = SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder) == S_OK &&
        optlib::WriteInstalled(std::string(folder) + "\\QXUSBEXT.DAT", pPrinterName, a.lInstalled);
  }
  optlib::Log("ReadPrinterOptionUSB", pPrinterName, 0, r);
  return r;
}
