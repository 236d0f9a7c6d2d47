// The printer data values that the rendering driver reads.
#include <cstring>

#include "driverdata/capability_file.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/model_cache.h"
#include "ui_core/device_capabilities.h"
#include "ui_core/printer_events.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"

namespace {

constexpr DWORD kModuleNameCch = 40;
constexpr DWORD kDefaultFontCch = 64;
constexpr UINT IDS_DEFAULT_FONT = 3300;
constexpr DWORD kDirectRasterFlag = 0x40;

// The value's own parameter copy supplies the four bytes. The result of the write is not looked
// at, so one refused value does not stop the ones after it.
void SetDword(HANDLE hPrinter, LPCWSTR name, DWORD value) {
  SetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                  sizeof value);
}

// Text values go with their terminating NUL.
void SetText(HANDLE hPrinter, LPCWSTR name, LPCWSTR text) {
  // The registry wants bytes, not characters: "VRDXCMSK.DLL" has 12 characters, so (12 + 1) * 2 =
  // 26 bytes go out, and an empty text still sends 2.
  DWORD cb = DWORD((lstrlenW(text) + 1) * sizeof(WCHAR));
  SetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), REG_SZ,
                  reinterpret_cast<LPBYTE>(const_cast<LPWSTR>(text)), cb);
}

// The module's file: for the model, then the general entry, else the
// default.
void SetModule(HANDLE hPrinter, LPCWSTR name, int id, LPCWSTR model, LPCWSTR fallback) {
  WCHAR file[kModuleNameCch] = {};
  // A result of 0 means that the lookup has no file for this id, and only then does the default
  // name count.
  if (LookupModuleFile(id, nullptr, model, file, kModuleNameCch) == 0)
    CopyBoundedText(file, fallback, kModuleNameCch);
  SetText(hPrinter, name, file);
}

void SetDefaultFont(HANDLE hPrinter, LPCWSTR model) {
  // Starts empty, so when no string module loads the value is still written, as an empty text.
  WCHAR font[kDefaultFontCch] = {};
  HMODULE strings = LoadModelStringModule(model);
  if (strings) LoadLocalizedString(strings, IDS_DEFAULT_FONT, font, kDefaultFontCch);
  FreeModelStringModule(strings);
  SetText(hPrinter, u"DefaultFont", font);
}

}  // namespace

void WritePrinterDataValues(HANDLE hPrinter, LPCWSTR driverName) {
  const ModelCapabilityRecord* caps = GetModelCapabilities(driverName);
  WCHAR model[65] = {};
  // Without a capability record the name stays empty, and the lookups below get an empty text
  // rather than null.
  if (caps) std::memcpy(model, caps->szModelName, sizeof caps->szModelName);
  SetDword(hPrinter, u"PrinterData", 1);
  SetDword(hPrinter, u"FreeMem", caps ? caps->dwDefAvlMemory : 3696);
  // The value is 2 or 0, never 1; a missing capability record gives 0.
  SetDword(hPrinter, u"DirectRaster", caps && (caps->dwCapabilities & kDirectRasterFlag) ? 2 : 0);
  SetDefaultFont(hPrinter, model);
  SetModule(hPrinter, u"ColorModule2", MODULE_COLOR_MODULE_KERNEL_MODE_FILE, model, u"VRDXCMSK.DLL");
  SetModule(hPrinter, u"ColorModule3", MODULE_COLOR_MODULE_USER_MODE_FILE, model, u"VRDXCMSU.DLL");
  // With a setting of 0 the two SuperColor values are not written; values from an earlier run are
  // not deleted here.
  if (ReadCapabilityInt(hPrinter, model, u"SuperColor", 0)) {
    SetModule(hPrinter, u"SuperColor2", MODULE_SUPER_COLOR_KERNEL_MODE_FILE, model, u"VRDXCSCK.DLL");
    SetModule(hPrinter, u"SuperColor3", MODULE_SUPER_COLOR_USER_MODE_FILE, model, u"VRDXCSCU.DLL");
  }
  SetModule(hPrinter, u"CompressModule2", MODULE_JBIG_NT4, model, u"ZBKCSQMK.DLL");
  SetModule(hPrinter, u"CompressModule3", MODULE_JBIG_W2K, model, u"ZBKCSQMU.DLL");
}
