// Job information, overlay and key-command escapes of the job start.
#include <cstring>

#include "driverdata/capability_file.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/spooler_info.h"
#include "ui_core/document_events.h"
#include "ui_core/overlay_bitmap.h"
#include "ui_core/process_state.h"
#include "ui_core/resource_modules.h"

namespace {

constexpr WORD kOverlayBitmapId = 420;
constexpr UINT kOverlayX = 11500;
constexpr UINT kOverlayY = 11501;
constexpr UINT kKeyCommand = 11502;

using PfnGetJobInfoCmd = int(WINAPI*)(int, void*, void*, DWORD*);

#pragma pack(push, 1)
// The add-on reads this block by offset, so order and packing are fixed. With 8-byte pointers the
// sizes add up as 8 + 8 + 4 + 4 = 24, where appName starts, and 24 + 8 + 4 + 4 = 40; the assertion
// below stops a build where they do not.
struct JobInfoRequest {
  char* printerName;
  char* capabilityFile;
  INT32 jobId;
  INT32 pagesPerSheet;
  char* appName;  // kind 2 only; kind 0 ends with the reserved word here
  INT32 reserved;
  INT32 pad;
};
#pragma pack(pop)
static_assert(sizeof(JobInfoRequest) == 40 && offsetof(JobInfoRequest, appName) == 24);

// The result is 0 when the parser stores nothing.
int DecimalTextToInt(LPCWSTR text) {
  int value = 0;
  ParseDecimalDigits(text, &value);
  return value;
}

// The lookup takes two steps: the driver's name is a key in [Capability] whose value names a
// section, and JobInfoDll in that section names the file. capFile is the caller's buffer of
// MAX_PATH characters and is used again for the request. The caller frees the returned module.
HMODULE LoadJobInfoAddOn(HANDLE hPrinter, WCHAR* capFile) {
  if (!FindCapabilityFile(hPrinter, capFile, MAX_PATH)) return nullptr;
  auto* driver = static_cast<DRIVER_INFO_2W*>(AllocPrinterDriverInfo(hPrinter, 2));
  if (!driver) return nullptr;
  WCHAR section[256] = {};
  WCHAR dll[522] = {};
  GetPrivateProfileStringW(u"Capability", driver->pName, u"", section, 256, capFile);
  GlobalFree(driver);
  if (!section[0]) return nullptr;
  GetPrivateProfileStringW(section, u"JobInfoDll", u"", dll, 522, capFile);
  if (!dll[0]) return nullptr;
  // The add-on is a plain file name of the driver folder, never a path.
  for (const WCHAR* c = dll; *c; ++c)
    if (*c == u'\\' || *c == u'/' || *c == u':') return nullptr;
  // No separator is added, so the folder text has to end with its own backslash. The dll buffer is
  // longer than a path, hence the length test: a name that does not fit is refused instead of
  // being cut to another name.
  WCHAR path[MAX_PATH] = {};
  GetDriverFolderOf(hDriverModule, path, MAX_PATH);
  int n = lstrlenW(path);
  if (n + lstrlenW(dll) >= MAX_PATH) return nullptr;
  lstrcpynW(path + n, dll, MAX_PATH - n);
  return LoadLibraryW(path);
}

}  // namespace

void SendJobInfoCommand(HANDLE hPrinter, HDC hdc, const PRINTER_INFO_2W* info, const DriverDevmode* pdm,
                        DWORD jobId) {
  // For this one account nothing is sent. If the user name cannot be read, the job goes on as for
  // other users.
  WCHAR user[262] = {};
  DWORD cch = 261;
  if (GetUserNameW(user, &cch) && lstrcmpW(user, u"DTMLLUAdminUser") == 0) return;
  // The job id placed in the request is the one the escape returns through hdc, not the jobId
  // argument. It stays 0 if the escape writes nothing.
  DWORD reported = 0;
  ExtEscape(hdc, DRVESC_GET_JOB_ID, 0, nullptr, sizeof(reported), reinterpret_cast<LPSTR>(&reported));
  (void)jobId;
  WCHAR capFile[MAX_PATH] = {};
  HMODULE addOn = LoadJobInfoAddOn(hPrinter, capFile);
  auto getCmd = addOn ? reinterpret_cast<PfnGetJobInfoCmd>(GetProcAddress(addOn, "GetJobInfoCmd")) : nullptr;
  if (getCmd) {
    // The buffers start zeroed and each conversion is given one byte less than the size, so the
    // last byte remains a terminator.
    char printer[512] = {}, app[512] = {}, cap[260] = {};
    WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, info->pPrinterName, -1, printer, 511, nullptr, nullptr);
    // The field is 128 bytes, or 64 characters, and may be full without a terminator. The 65th
    // element stays zero and ends the string.
    WCHAR appName[65] = {};
    std::memcpy(appName, pdm->abReserved1730, 128);  // printingAppName
    WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, appName, -1, app, 511, nullptr, nullptr);
    WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, capFile, -1, cap, 259, nullptr, nullptr);
    JobInfoRequest request{};
    request.printerName = printer;
    request.capabilityFile = cap;
    request.jobId = static_cast<INT32>(reported);
    request.pagesPerSheet = pdm->dwNupPages;
    // Kind 2 goes with an application name and kind 0 without one; the kind tells the add-on how
    // to read the request from offset 24 on.
    int kind = 0;
    if (app[0]) {
      kind = 2;
      request.appName = app;
    }
    // GetJobInfoCmd is called twice with the same kind and request. The first call has no buffer
    // and must return 1 with a size; the second fills the buffer and must return 0. Note the
    // different success values. The escape sends the size as it stands after the second call.
    DWORD size = 0;
    if (getCmd(kind, &request, nullptr, &size) == 1 && size != 0) {
      HGLOBAL buffer = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SIZE_T(size) + 1);
      if (buffer && getCmd(kind, &request, buffer, &size) == 0)
        ExtEscape(hdc, DRVESC_SET_RAW_PJL, static_cast<int>(size),
                  static_cast<LPCSTR>(static_cast<void*>(buffer)), 0, nullptr);
      if (buffer) GlobalFree(buffer);
    }
  }
  if (addOn) FreeLibrary(addOn);
}

// PackOverlayBitmap runs once without a destination to get the size and once to fill the block;
// the escape is sent only if both counts agree. A missing bitmap gives size 0 and ends as result
// 0. The resource module must stay loaded until packing is done, since bitmap points into it.
int SendPermanentOverlay(HDC hdc, LPCWSTR modelName) {
  HMODULE dialogs = LoadModelResourceModule(MODULE_DIALOG_RES_DLL, modelName);
  if (!dialogs) return 0;
  int result = 0;
  HRSRC found = FindResourceW(dialogs, MAKEINTRESOURCEW(kOverlayBitmapId), RT_BITMAP);
  HGLOBAL loaded = found ? LoadResource(dialogs, found) : nullptr;
  const void* bitmap = loaded ? LockResource(loaded) : nullptr;
  DWORD have = bitmap ? SizeofResource(dialogs, found) : 0;
  DWORD bytes = PackOverlayBitmap(bitmap, have, nullptr, 0);
  HGLOBAL copy = bytes ? GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes) : nullptr;
  if (copy) {
    BYTE* packed = static_cast<BYTE*>(static_cast<void*>(copy));
    if (PackOverlayBitmap(bitmap, have, packed, bytes) == bytes)
      result = ExtEscape(hdc, DRVESC_SET_OVERLAY, static_cast<int>(bytes), reinterpret_cast<LPCSTR>(packed), 0,
                         nullptr);
    GlobalFree(copy);
  }
  FreeResourceModule(dialogs);
  return result;
}

// Each coordinate falls back to 0 by itself when its string does not load, and the position is
// sent even if both are missing. Only a missing string module prevents the escape.
int SendOverlayPosition(HDC hdc, LPCWSTR modelName) {
  HMODULE strings = LoadModelResourceModule(MODULE_STRING_RES_DLL, modelName);
  if (!strings) return 0;
  WCHAR text[17] = {};
  INT32 pos[2] = {};
  if (LoadLocalizedString(strings, kOverlayX, text, 17) > 0) pos[0] = DecimalTextToInt(text);
  text[0] = 0;
  if (LoadLocalizedString(strings, kOverlayY, text, 17) > 0) pos[1] = DecimalTextToInt(text);
  int result = ExtEscape(hdc, DRVESC_SET_OVERLAY_POS, sizeof(pos), reinterpret_cast<LPCSTR>(pos), 0, nullptr);
  FreeResourceModule(strings);
  return result;
}

// The flag is 1 only for an exact, case-sensitive match. An absent or different text still sends
// the escape, with 0, so the driver is told either way.
int SendKeyCommandFlag(HDC hdc, LPCWSTR modelName) {
  HMODULE strings = LoadModelResourceModule(MODULE_STRING_RES_DLL, modelName);
  if (!strings) return 0;
  WCHAR text[65] = {};
  LoadLocalizedString(strings, kKeyCommand, text, 65);
  INT32 flag = lstrcmpW(text, u"KeyCommandEnable") == 0 ? 1 : 0;
  int result =
      ExtEscape(hdc, DRVESC_SET_OPTION_RECORD, sizeof(flag), reinterpret_cast<LPCSTR>(&flag), 0, nullptr);
  FreeResourceModule(strings);
  return result;
}
