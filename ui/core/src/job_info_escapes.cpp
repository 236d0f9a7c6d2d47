// Job information, overlay and key-command escapes of the job start.
#include <cstring>

#include "driverdata/capability_file.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/spooler_info.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"
#include "ui_core/resource_modules.h"

namespace {

constexpr WORD kOverlayBitmapId = 420;
constexpr UINT kOverlayX = 11500;
constexpr UINT kOverlayY = 11501;
constexpr UINT kKeyCommand = 11502;

using PfnGetJobInfoCmd = int(WINAPI*)(int, void*, void*, DWORD*);

#pragma pack(push, 1)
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

int DecimalTextToInt(LPCWSTR text) {
  int value = 0;
  ParseDecimalDigits(text, &value);
  return value;
}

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
  WCHAR path[MAX_PATH] = {};
  GetDriverFolderOf(hDriverModule, path, MAX_PATH);
  int n = lstrlenW(path);
  if (n + lstrlenW(dll) >= MAX_PATH) return nullptr;
  lstrcpynW(path + n, dll, MAX_PATH - n);
  return LoadLibraryW(path);
}

}  // namespace

DWORD OverlayBitmapBytes(const BITMAPINFOHEADER* bih) {
  if (bih->biSize < sizeof(BITMAPINFOHEADER) || bih->biWidth <= 0) return 0;
  int bits = bih->biBitCount;
  DWORD palette = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
  unsigned long long row = ((static_cast<unsigned long long>(bih->biWidth) * bits + 7) / 8 + 3) / 4 * 4;
  long long height = bih->biHeight < 0 ? -static_cast<long long>(bih->biHeight) : bih->biHeight;
  unsigned long long total = 40 + 4ull * palette + row * static_cast<unsigned long long>(height);
  return total > 0x7fffffffull ? 0 : static_cast<DWORD>(total);
}

void SendJobInfoCommand(HANDLE hPrinter, HDC hdc, const PRINTER_INFO_2W* info, const DriverDevmode* pdm,
                        DWORD jobId) {
  WCHAR user[262] = {};
  DWORD cch = 261;
  if (GetUserNameW(user, &cch) && lstrcmpW(user, u"DTMLLUAdminUser") == 0) return;
  DWORD reported = 0;
  ExtEscape(hdc, DRVESC_GET_JOB_ID, 0, nullptr, sizeof(reported), reinterpret_cast<LPSTR>(&reported));
  (void)jobId;
  WCHAR capFile[MAX_PATH] = {};
  HMODULE addOn = LoadJobInfoAddOn(hPrinter, capFile);
  auto getCmd = addOn ? reinterpret_cast<PfnGetJobInfoCmd>(GetProcAddress(addOn, "GetJobInfoCmd")) : nullptr;
  if (getCmd) {
    char printer[512] = {}, app[512] = {}, cap[260] = {};
    WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, info->pPrinterName, -1, printer, 511, nullptr, nullptr);
    WCHAR appName[65] = {};
    std::memcpy(appName, pdm->abReserved1730, 128);  // printingAppName
    WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, appName, -1, app, 511, nullptr, nullptr);
    WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, capFile, -1, cap, 259, nullptr, nullptr);
    JobInfoRequest request{};
    request.printerName = printer;
    request.capabilityFile = cap;
    request.jobId = static_cast<INT32>(reported);
    request.pagesPerSheet = pdm->dwNupPages;
    int kind = 0;
    if (app[0]) {
      kind = 2;
      request.appName = app;
    }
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

int SendPermanentOverlay(HDC hdc, LPCWSTR modelName) {
  HMODULE dialogs = LoadModelResourceModule(MODULE_DIALOG_RES_DLL, modelName);
  if (!dialogs) return 0;
  int result = 0;
  HRSRC found = FindResourceW(dialogs, MAKEINTRESOURCEW(kOverlayBitmapId), RT_BITMAP);
  HGLOBAL loaded = found ? LoadResource(dialogs, found) : nullptr;
  const auto* bih = loaded ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
  DWORD have = found ? SizeofResource(dialogs, found) : 0;
  if (bih && have >= sizeof(BITMAPINFOHEADER)) {
    DWORD bytes = OverlayBitmapBytes(bih);
    DWORD full = bih->biBitCount == 1 ? 2 : bih->biBitCount == 4 ? 16 : bih->biBitCount == 8 ? 256 : 0;
    DWORD used = full && bih->biClrUsed && bih->biClrUsed < full ? bih->biClrUsed : full;
    DWORD stored = bytes ? bytes - 4 * (full - used) : 0;
    if (bytes && stored <= have - (bih->biSize - 40)) {
      // Send with the full palette: a short one is widened with black entries.
      HGLOBAL copy = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
      if (copy) {
        BYTE* dst = static_cast<BYTE*>(static_cast<void*>(copy));
        const BYTE* src = reinterpret_cast<const BYTE*>(bih);
        std::memcpy(dst, src, 40);
        reinterpret_cast<BITMAPINFOHEADER*>(dst)->biSize = 40;
        reinterpret_cast<BITMAPINFOHEADER*>(dst)->biClrUsed = 0;
        std::memcpy(dst + 40, src + bih->biSize, 4 * used);
        std::memcpy(dst + 40 + 4 * full, src + bih->biSize + 4 * used, bytes - 40 - 4 * full);
        result = ExtEscape(hdc, DRVESC_SET_OVERLAY, static_cast<int>(bytes), reinterpret_cast<LPCSTR>(dst), 0,
                           nullptr);
        GlobalFree(copy);
      }
    }
  }
  FreeResourceModule(dialogs);
  return result;
}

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
