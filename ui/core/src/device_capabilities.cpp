// DrvDeviceCapabilities: what applications learn through DeviceCapabilities.
#include "ui_core/device_capabilities.h"

#include <cstring>

#include "driverdata/common_tables.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"
#include "driverdata/printer_options.h"
#include "driverdata/spooler_info.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"

namespace {

// The DWORD form of -1, which DeviceCapabilities uses for an unsupported query; a plain 0 stays
// free to mean "none" or "no".
constexpr DWORD kUnsupported = 0xFFFFFFFF;
constexpr DWORD kModuleNameCch = 40;
constexpr DWORD kMaxCopies = 999;
constexpr DWORD kMediaNameCch = 64;

// The spooler version carries its major number in the low byte and its minor number in the high
// one. 0x5F03 splits into major 3 and minor 95 and passes; 0x0A03, which is 3.10, does not; major
// 4 and up passes whatever the minor is.
BOOL IsEmfCompliant() {
  WORD version = GetSpoolerVersion();
  BYTE major = LOBYTE(version), minor = HIBYTE(version);
  return major >= 4 || (major == 3 && minor >= 95);
}

// The printer's stored DEVMODE counts only when it is a whole driver one.
bool IsWholeDriverDevmode(const DEVMODEW* dm) {
  return dm && DWORD(dm->dmSize) + dm->dmDriverExtra == DRIVER_DEVMODE_SIZE;
}

// The first four words come from stamp; words 4 and 5 are cleared whatever stamp holds there.
void StampDevmode(DriverDevmode* dm, const SHORT stamp[DATA_STAMP_WORDS]) {
  for (int i = 0; i < 4; ++i) dm->wDataStamp[i] = stamp[i];
  dm->wDataStamp[4] = 0;
  dm->wDataStamp[5] = 0;
}

// Display names of the shared tables from the call's module.
void LoadNamesFrom(HMODULE hStrings) {
  // Rows with string id 0 have no text to load, so they keep the name already in the table.
  for (PaperRecord& r : g_PaperTable.records)
    if (r.wStringId) LoadLocalizedString(hStrings, UINT(r.wStringId), r.szName, PAPER_NAME_CCH);
  for (SourceEntry& e : g_SourceTable)
    if (e.wStringId) LoadLocalizedString(hStrings, UINT(e.wStringId), e.szName, CAPS_BIN_NAME_CCH);
  LoadLocalizedString(hStrings, IDS_METRIC_UNIT, g_szMetricUnit, 32);
  for (PaperTypeEntry& e : g_PaperTypeTable)
    LoadLocalizedString(hStrings, UINT(e.wStringId), e.szName, CAPS_BIN_NAME_CCH);
}

// Zeroes the whole slot first, so out must have room for cch characters however short the text is.
// At most cch - 1 characters are copied, which leaves the last zero as terminator.
void WriteText(PVOID out, LPCWSTR text, DWORD cch) {
  auto* slot = static_cast<WCHAR*>(out);
  std::memset(slot, 0, cch * sizeof(WCHAR));
  for (DWORD i = 0; i + 1 < cch && text[i]; ++i) slot[i] = text[i];
}

// Packs the width into the low word and the length into the high word: 1000 by 1480 gives
// 0x05C803E8. A model without custom size limits answers 0.
DWORD AnswerExtent(const CapabilityCall* call, bool maximum) {
  const SizeLimitRecord* limits = GetCustomSizeLimits(&call->caps, call->finisherInstalled);
  if (!limits) return 0;
  return maximum ? DWORD(MAKELONG(limits->maxWidth, limits->maxLength))
                 : DWORD(MAKELONG(limits->minWidth, limits->minLength));
}

// The result counts pairs, not LONGs: with a buffer, four LONGs are written, each quality's dpi
// twice for x and y. The count is the same without a buffer, so a size query agrees with the fill.
DWORD AnswerResolutions(const CapabilityCall* call, PVOID out) {
  if (GetModelDefaultQuality(&call->caps) < 0) return kUnsupported;
  if (out) {
    auto* pairs = static_cast<LONG*>(out);
    const int qualities[2] = {-2, -1};
    for (int i = 0; i < 2; ++i) {
      LONG dpi = GetQualityDpi(&call->caps, qualities[i]);
      pairs[2 * i] = dpi;
      pairs[2 * i + 1] = dpi;
    }
  }
  return 2;
}

DWORD AnswerMediaReady(PVOID out) {
  if (out) WriteText(out, UsesInchPaperList() ? u"Letter" : u"A4", kMediaNameCch);
  return 1;
}

DWORD Answer(const CapabilityCall* call, WORD iDevCap, PVOID out) {
  const DriverDevmode& dm = call->dm;
  switch (iDevCap) {
    case DC_FIELDS:
      return dm.dm.dmFields;
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
      return AnswerPaperList(call, iDevCap, out);
    case DC_MINEXTENT:
      return AnswerExtent(call, false);
    case DC_MAXEXTENT:
      return AnswerExtent(call, true);
    case DC_BINS:
    case DC_BINNAMES:
      return AnswerBinList(call, iDevCap, out);
    case DC_DUPLEX:
      return (dm.DeviceOption & DEVOPT_DUPLEX) ? 1 : 0;
    case DC_SIZE:
      return dm.dm.dmSize;
    case DC_EXTRA:
      return dm.dm.dmDriverExtra;
    case DC_VERSION:
      return dm.dm.dmSpecVersion;
    case DC_DRIVER:
      return dm.dm.dmDriverVersion;
    case DC_ENUMRESOLUTIONS:
      return AnswerResolutions(call, out);
    case DC_FILEDEPENDENCIES:
      if (out) *static_cast<WCHAR*>(out) = 0;
      return 0;
    case DC_TRUETYPE:
      return (call->caps.dwCapabilities & CAP_RESIDENT_FONT)
                 ? DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV | DCTT_DOWNLOAD_OUTLINE
                 : DCTT_BITMAP;
    case DC_ORIENTATION:
      return dm.wNoLandDirect ? 90 : 270;
    case DC_COPIES:
      return kMaxCopies;
    case DC_EMF_COMPLIANT:
      return call->emfCompliant ? 1 : kUnsupported;
    case DC_COLLATE:
      return g_OsVersion.dwMajorVersion == 4 ? kUnsupported : 1;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM:
      return call->caps.wPPM;
    case DC_PRINTRATEUNIT:
      return PRINTRATEUNIT_PPM;
    case DC_MEDIAREADY:
      return AnswerMediaReady(out);
    case DC_STAPLE:
      return (dm.DeviceOption & DEVOPT_FINISHER) ? 1 : 0;
    case DC_COLORDEVICE:
      return 1;
    case DC_NUP:
      return 0;
    default:
      return kUnsupported;
  }
}

}  // namespace

HMODULE LoadModelStringModule(LPCWSTR modelName) {
  WCHAR name[kModuleNameCch] = {};
  if (LookupModuleFile(MODULE_STRING_RES_DLL, nullptr, modelName, name, kModuleNameCch) == 0)
    CopyBoundedText(name, u"VRDXS%s.DLL", kModuleNameCch);
  WCHAR path[MAX_PATH] = {};
  if (!GetDriverFolderOf(hDriverModule, path, MAX_PATH)) return nullptr;
  int n = lstrlenW(path);
  // The name goes behind the folder within what is left of the buffer, so folder and name together
  // stay below MAX_PATH.
  CopyBoundedText(path + n, name, MAX_PATH - DWORD(n));
  return LoadResourceModule(path);
}

void FreeModelStringModule(HMODULE hModule) {
  // Values below HINSTANCE_ERROR are null or error codes, not modules, so a call that never loaded
  // a module can be ended too.
  if (reinterpret_cast<ULONG_PTR>(hModule) >= HINSTANCE_ERROR) FreeResourceModule(hModule);
}

BOOL BeginCapabilityCall(CapabilityCall* call, HANDLE hPrinter, LPCWSTR deviceName,
                         const DEVMODEW* pCallerDm) {
  // Clearing the record first leaves hStrings null on each early return, which lets
  // DrvDeviceCapabilities run EndCapabilityCall after a failure as well.
  std::memset(call, 0, sizeof *call);
  call->emfCompliant = IsEmfCompliant();
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter));
  if (!info) return FALSE;
  const DEVMODEW* printerDm = IsWholeDriverDevmode(info->pDevMode) ? info->pDevMode : nullptr;
  SHORT stamp[DATA_STAMP_WORDS] = {};
  if (printerDm) ReadDevmodeDataStamp(printerDm, stamp);
  BOOL stampChanged = LoadDriverData(info->pDriverName, stamp, FALSE);
  if (!BuildPrinterDefaultDevmode(&call->dm, deviceName, hPrinter)) {
    GlobalFree(info);
    return FALSE;
  }
  StampDevmode(&call->dm, stamp);
  // The caller's DEVMODE wins. The printer's stored one is merged only if it is whole and
  // LoadDriverData returned zero for its stamp; otherwise the defaults just built stand.
  if (pCallerDm)
    MergeDevmode(&call->dm, pCallerDm);
  else if (printerDm && !stampChanged)
    MergeDevmode(&call->dm, printerDm);
  // printerDm points into info, so info can go only after the merge.
  GlobalFree(info);
  // The options come after the merge, and before the model name and DeviceOption are read from the
  // DEVMODE.
  LoadPrinterOptions(hPrinter, &call->dm.dm);

  const ModelCapabilityRecord* caps = GetModelCapabilities(call->dm.szModelName);
  if (!caps) return FALSE;
  // A copy, because the finisher bit below is set for this call alone and must not reach the
  // record GetModelCapabilities returned.
  call->caps = *caps;
  call->finisherInstalled = (call->dm.DeviceOption & DEVOPT_FINISHER) ? TRUE : FALSE;
  if (call->finisherInstalled)
    call->caps.wFinisherType = SHORT(call->caps.wFinisherType | FINISHER_INSTALLED);
  else
    call->caps.wFinisherType = SHORT(call->caps.wFinisherType & ~FINISHER_INSTALLED);
  call->hStrings = LoadModelStringModule(call->dm.szModelName);
  return TRUE;
}

void EndCapabilityCall(CapabilityCall* call) {
  FreeModelStringModule(call->hStrings);
  call->hStrings = nullptr;
}

// Builds one call record, answers under DriverLock and releases the record on the way out. A
// failed allocation or BeginCapabilityCall answers 0, not kUnsupported.
DLLEXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                             DEVMODEW* pDevMode) {
  CapabilityCall* call = static_cast<CapabilityCall*>(GlobalAlloc(GPTR, sizeof(CapabilityCall)));
  if (!call) return 0;
  DWORD answer = 0;
  if (BeginCapabilityCall(call, hPrinter, pDeviceName, pDevMode)) {
    // The shared name tables hold this call's names while it answers.
    EnterCriticalSection(&DriverLock);
    if (reinterpret_cast<ULONG_PTR>(call->hStrings) > HINSTANCE_ERROR) LoadNamesFrom(call->hStrings);
    answer = Answer(call, iDevCap, pvOutput);
    LeaveCriticalSection(&DriverLock);
  }
  EndCapabilityCall(call);
  GlobalFree(call);
  return answer;
}
