// The job-information add-ons of the printing process, named by the model's
// capability file and loaded from the driver folder.
#include "driverdata/capability_file.h"
#include "ui_core/document_events.h"

namespace {

using PfnIsWmkOn = BOOL(WINAPI*)(LPCWSTR printerName);

// The path argument is the lookup function that fills the file name, so both add-ons share these
// checks. Null covers a failed lookup, an empty name, an absent file and a failed load alike. The
// caller owns the returned module.
HMODULE LoadNamedAddOn(BOOL(path)(HANDLE, LPCWSTR, LPWSTR, DWORD), HANDLE hPrinter, LPCWSTR model) {
  WCHAR file[MAX_PATH] = {};
  if (!path(hPrinter, model, file, MAX_PATH) || !file[0] || !FileExists(file)) return nullptr;
  return LoadLibraryW(file);
}

}  // namespace

HMODULE LoadJobInfoWmkAddOn(HANDLE hPrinter, LPCWSTR model) {
  return LoadNamedAddOn(GetJobInfoWmkPath, hPrinter, model);
}

HMODULE LoadJobInfoDllAddOn(HANDLE hPrinter, LPCWSTR model) {
  return LoadNamedAddOn(GetJobInfoDllPath, hPrinter, model);
}

// The add-on is loaded for this one question and freed again, so isOn must run before FreeLibrary.
// A missing add-on or export reads as off.
BOOL IsJobInfoWatermarkOn(HANDLE hPrinter, LPCWSTR printerName, LPCWSTR model) {
  HMODULE addOn = LoadJobInfoWmkAddOn(hPrinter, model);
  if (!addOn) return FALSE;
  auto isOn = reinterpret_cast<PfnIsWmkOn>(GetProcAddress(addOn, "JobInfoWMK_IsJobInfoWMK_ONW"));
  BOOL on = isOn && isOn(printerName) != 0;
  FreeLibrary(addOn);
  return on;
}
