// Job-start colour pipeline: transform blocks and tone tables built by the
// colour management module, sent to the rendering driver by escape.
#include <cstring>

#include "color_dcs/dcs.h"
#include "color_module/color_module.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"

namespace {

using PfnCreate = HGLOBAL(WINAPI*)(const CCMTransformParams*, const ColorAdjustment*, DWORD, int,
                                   const char*);
using PfnDelete = BOOL(WINAPI*)(HGLOBAL);
using PfnCopy = BOOL(WINAPI*)(HGLOBAL, void*, DWORD*);
using PfnGamma = int(WINAPI*)(const DCSGammaParams*, const char*, uint8_t*);
using PfnDensity = DWORD(WINAPI*)(LPCWSTR, char*, DWORD);

constexpr int kCcmRecordMax = 228;
constexpr int kCcmRecordAOffset = 1188;
constexpr int kCcmRecordBOffset = 1446;
// A record's length field lies 256 bytes behind its start: 1188 + 256 = 1444 and 1446 + 256 =
// 1702, the offsets cleared when an applied document sheet uses no correction records.
constexpr int kCcmRecordLengthSkip = 256;
constexpr int kCacheBaseMax = 260;
constexpr int kDensityTextBytes = 512;
constexpr int kIdTryAgain = 10;

// The pointers hold only while module is loaded; FreeModule clears the handle but not them.
struct CmModule {
  HMODULE module = nullptr;
  PfnCreate create = nullptr;
  PfnDelete destroy = nullptr;
  PfnCopy copy = nullptr;
  PfnGamma gamma = nullptr;
};

// Succeeds only when the wanted exports are there. gamma stays null without withGamma, so tone
// tables need a module bound with it.
bool BindModule(CmModule* m, bool withGamma) {
  if (!m->module) return false;
  m->create = reinterpret_cast<PfnCreate>(GetProcAddress(m->module, "CreateColorTransformCCMCache"));
  m->destroy = reinterpret_cast<PfnDelete>(GetProcAddress(m->module, "DeleteColorTransform"));
  m->copy = reinterpret_cast<PfnCopy>(GetProcAddress(m->module, "CopyColorTransformHToM"));
  if (withGamma) m->gamma = reinterpret_cast<PfnGamma>(GetProcAddress(m->module, "DCS_GetGammaResource2"));
  return m->create && m->destroy && m->copy && (!withGamma || m->gamma);
}

void FreeModule(CmModule* m) {
  if (m->module) FreeLibrary(m->module);
  m->module = nullptr;
}

SHORT DevmodeShort(const DriverDevmode* pdm, int offset) {
  SHORT v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(pdm) + offset, sizeof(v));
  return v;
}

struct JobColor {
  int sets = 1;  // colour sets: 2 with a cover of another media
  int dpi = 600;
  int qualityFlags = 0;
  DWORD capFlags = 0;
};

// The model data holds no longest paper for the fine qualities, so a long
// paper keeps the quality the user chose.
JobColor ReadQuality(const DriverDevmode* pdm) {
  // An unknown model keeps the defaults: 600 dpi, no quality or capability flags.
  JobColor jc;
  const ModelCapabilityRecord* caps = GetModelCapabilities(pdm->szModelName);
  if (!caps) return jc;
  jc.capFlags = caps->dwCapabilities;
  jc.dpi = GetQualityDpi(caps, pdm->dm.dmPrintQuality);
  jc.qualityFlags = GetQualityFlags(caps, pdm->dm.dmPrintQuality, pdm->UDUiQuality);
  return jc;
}

// At 300 dpi the transform works at 300 while the tone table stays at 600. Otherwise flag 2 takes
// precedence over flag 1: 2 or 3 gives 600 x 600 with tableType2 = 2, 1 gives 600 x 1200, 0 gives
// 600 x 600.
void FillResolution(const JobColor& jc, CCMTransformParams* p, DCSGammaParams* tone) {
  tone->xResolution = tone->yResolution = 600;
  if (jc.dpi == 300) {
    p->xResolution = p->yResolution = 300;
    return;
  }
  p->xResolution = 600;
  if (jc.qualityFlags & 2) {
    p->yResolution = 600;
    p->tableType2 = tone->tableType2 = 2;
    return;
  }
  p->yResolution = (jc.qualityFlags & 1) ? 1200 : 600;
  tone->yResolution = static_cast<uint16_t>(p->yResolution);
}

// Monochrome values are stored around 128, so 150 becomes 22. A colour job whose wColorMatchMode
// is not 1 keeps the caller's zeros up to the boost.
void FillAdjustment(const DriverDevmode* pdm, const JobColor& jc, ColorAdjustment* adj) {
  bool color = pdm->wColorMode == 1;
  if (color && pdm->wColorMatchMode == 1) {
    adj->lightness = pdm->UDColorDarkness;
    adj->contrast = pdm->UDColorContrast;
  } else if (!color) {
    adj->lightness = pdm->UDDarkness - 128;
    adj->contrast = pdm->UDContrast - 128;
  }
  bool boosted = false;
  if (jc.capFlags & (1u << 29)) {
    bool d = pdm->UDColorDensity != 0 && pdm->wColorSelect == 3;
    if (pdm->UDTonerSave) {
      adj->lightness += d ? 45 : 30;
      boosted = true;
    } else if (d) {
      adj->lightness += 20;
      boosted = true;
    }
  } else if (pdm->UDTonerSave) {
    adj->lightness += 25;
    boosted = true;
  }
  // Only a boosted value is capped: 40 + 30 = 70 becomes 50, while a plain 60 stays 60.
  if (boosted && adj->lightness > 50) adj->lightness = 50;
}

// One transform per row. Even rows come from the first module, odd ones from the second; rows 0 to
// 5 are the main colour set, 6 to 11 the cover's. The suffix gives a row its own cache file.
struct IndexRow {
  int code;
  const char* suffix;
  bool blackOnly;
};

constexpr IndexRow kRows[12] = {
    {11040, "0.BIN", false}, {11070, "6.BIN", false}, {11041, "1.BIN", false}, {11071, "7.BIN", false},
    {11047, "2.BIN", true},  {11072, "8.BIN", true},  {11042, "3.BIN", false}, {11073, "9.BIN", false},
    {11043, "4.BIN", false}, {11074, "A.BIN", false}, {11048, "5.BIN", true},  {11075, "B.BIN", true},
};

// p is reused from index to index, so an unset field carries over: index 1 keeps index 0's
// paramSet, and the tableType chosen at index 6 holds to the end.
void SetIndexFields(int index, const DriverDevmode* pdm, CCMTransformParams* p) {
  bool first = index % 2 == 0;
  int row = index % 6;  // position within its colour set
  WORD finish = pdm->wColorFlags;
  bool manual = pdm->wColorMatchMode != 0;
  if (index != 1) p->paramSet = (row == 0) ? 0 : 1;
  if (index == 6) p->tableType = pdm->UDCoverPrintThick == 7 ? 1 : 0;
  p->keepBlackBit = first ? ((finish >> 5) & 1) : 0;
  if (!first || row == 4) {
    p->lutFlag = 0;
  } else if (row == 0) {
    p->lutFlag = manual ? ((finish >> 2) & 1) : 0;
  } else {
    p->lutFlag = !manual ? 1 : (((finish >> 1) & 1) ? 0 : 1);
  }
  // Comes last because it overrides the choices above for a job that is not colour.
  if (pdm->wColorMode != 1) p->lutFlag = 1;
}

// Rows 4, 5, 10 and 11 are the only ones that can be skipped. They need bit 9 of wColorFlags and,
// with a nonzero wColorMatchMode, bit 0 as well.
bool SkipIndex(int index, const DriverDevmode* pdm) {
  if (!kRows[index].blackOnly) return false;
  WORD finish = pdm->wColorFlags;
  if (!(finish & (1u << 9))) return true;
  return pdm->wColorMatchMode != 0 && !(finish & 1);
}

// An application supplies the DEVMODE: the stored length is clamped.
void CopyCcmRecord(int index, const DriverDevmode* pdm, CCMTransformParams* p) {
  if (pdm->wColorMatchMode != 1) return;
  if (pdm->UDcoloradjust != 1 && pdm->UDcoloradjust != 3) return;
  // The leading row of a colour set takes record A, the others B.
  int offset = (index == 0 || index == 6) ? kCcmRecordAOffset : kCcmRecordBOffset;
  int length = DevmodeShort(pdm, offset + kCcmRecordLengthSkip);
  if (length < 0) length = 0;
  if (length > kCcmRecordMax) length = kCcmRecordMax;
  std::memcpy(p->ccmParam, reinterpret_cast<const BYTE*>(pdm) + offset, length);
}

void SendTransform(HDC hdc, const CmModule& m, const CCMTransformParams& p, const ColorAdjustment& adj,
                   const char* base, int index) {
  char path[kCacheBaseMax + 8] = {};
  const char* cache = nullptr;
  // An empty base means no cache path could be built; the module then gets a null cache name. The
  // 8 spare bytes in path hold the 5-character suffix and its terminator.
  if (base[0]) {
    std::strcpy(path, base);
    std::strcat(path, kRows[index].suffix);
    cache = path;
  }
  HGLOBAL block = m.create(&p, &adj, 3, 1, cache);
  if (!block) return;
  DWORD size = 0;
  // The first call, without a buffer, only asks for the size; the second fills the buffer. The
  // block goes back to the module that made it.
  m.copy(block, nullptr, &size);
  HGLOBAL buffer = size ? GlobalAlloc(GMEM_FIXED, size) : nullptr;
  if (buffer) {
    DWORD out = 0;
    if (m.copy(block, buffer, &size))
      ExtEscape(hdc, kRows[index].code, static_cast<int>(size),
                static_cast<LPCSTR>(static_cast<void*>(buffer)), sizeof(out), reinterpret_cast<LPSTR>(&out));
    GlobalFree(buffer);
  }
  m.destroy(block);
}

// Asks the density loader until it answers or the user stops; the lock is
// left while the user is asked.
DWORD ReadSensorDensities(HANDLE hPrinter, const PRINTER_INFO_2W* info, const DriverDevmode* pdm, DWORD jobId,
                          char* text, int* result) {
  HMODULE loader = LoadJobModule(MODULE_DCS_LOAD_FILE, pdm->szModelName, u"VRDXLDCS.DLL");
  auto get = loader ? reinterpret_cast<PfnDensity>(GetProcAddress(loader, "DCS_GetSensorDensityW")) : nullptr;
  DWORD flags = 0;
  while (get) {
    std::memset(text, 0, kDensityTextBytes);
    flags = get(info->pPrinterName, text, jobId);
    if (flags & 1) break;
    // A critical section is recursive and this leaves one level, so the caller must hold
    // DriverLock exactly once, or other threads stay locked out while the user decides.
    LeaveCriticalSection(&DriverLock);
    int answer = AskDcsRetry(hPrinter, pdm->szModelName, jobId, flags);
    EnterCriticalSection(&DriverLock);
    // Stopping sets the result to 0 but only ends the loop: tone tables are still sent afterwards
    // with the last flags.
    if (answer == IDCANCEL || answer == IDABORT) {
      *result = 0;
      break;
    }
    if (answer != IDRETRY && answer != kIdTryAgain) break;
  }
  if (loader) FreeLibrary(loader);
  return flags;
}

void SendToneTables(HDC hdc, const CmModule& m, DCSGammaParams tone, const DriverDevmode* pdm, int n,
                    DWORD flags, const char* text) {
  // The text counts only with bit 0 or bit 5 set: 0x20 passes it on, while 0x02 or a missing
  // loader (flags 0) gives null.
  const char* density = (flags & 0x21) ? text : nullptr;
  for (int j = 0; j < n; ++j) {
    int code = DRVESC_SET_TONE_TABLE_0;
    if (j == 1) {
      code = DRVESC_SET_TONE_TABLE_1;
      tone.tableType = pdm->UDCoverPrintThick == 7 ? 1 : 0;
    }
    uint8_t table[1024] = {};
    DWORD out = 0;
    m.gamma(&tone, density, table);
    ExtEscape(hdc, code, sizeof(table), reinterpret_cast<LPCSTR>(table), sizeof(out),
              reinterpret_cast<LPSTR>(&out));
  }
}

}  // namespace

// Returns 0 only when the user stopped the density question, else 1, also when the modules are
// unusable and nothing is sent. DriverLock is held throughout except while the user is asked.
int SetupColorPipeline(HANDLE hPrinter, HDC hdc, const PRINTER_INFO_2W* info, DriverDevmode* pdm,
                       DcDevmodeNode* node, DWORD jobId) {
  (void)node;
  EnterCriticalSection(&DriverLock);
  int result = 1;
  CmModule first, second;
  first.module = LoadJobModule(MODULE_COLOR_MODULE_COMMON_FILE, pdm->szModelName, u"VRDXCMSC.DLL");
  if (pdm->UDbAnoto) second.module = LoadJobModule(140, pdm->szModelName, u"VRDHACSC.DLL");
  bool usable = BindModule(&first, true) && (!second.module || BindModule(&second, false));
  if (!usable) {
    FreeModule(&first);
    FreeModule(&second);
    LeaveCriticalSection(&DriverLock);
    return 1;
  }
  JobColor jc = ReadQuality(pdm);
  bool cover = pdm->UDCoverPrint != 0 && pdm->wMediaType != pdm->UDCoverPrintThick;
  int n = cover ? 4 : 2;
  DWORD defer = cover ? 1 : 0, out = 0;
  ExtEscape(hdc, DRVESC_SET_DEFER_TRANSFORMS, sizeof(defer), reinterpret_cast<LPCSTR>(&defer), sizeof(out),
            reinterpret_cast<LPSTR>(&out));

  CCMTransformParams params{};
  DCSGammaParams tone{};
  ColorAdjustment adj{};
  params.ccmEnabled = (pdm->UDcoloradjust == 2 && pdm->wColorMatchMode == 1) ? 0 : 1;
  params.tableType = pdm->wMediaType == 7 ? 1 : 0;
  tone.tableType = static_cast<uint8_t>(params.tableType);
  FillResolution(jc, &params, &tone);
  params.lutKind = 1;
  params.inkMode = 3;
  tone.kind = 1;
  tone.curveSet = 1;
  FillAdjustment(pdm, jc, &adj);

  char base[kCacheBaseMax] = {};
  BuildColorCacheBasePath(base, pdm->szModelName);
  int step = second.module ? 1 : 2;
  // Without a cover n = 2 gives indexes 0 to 5, with one n = 4 gives 0 to 11. A missing second
  // module makes the step 2, so only the even rows of the first module run.
  for (int index = 0; index < 3 * n; index += step) {
    SetIndexFields(index, pdm, &params);
    if (SkipIndex(index, pdm)) continue;
    CopyCcmRecord(index, pdm, &params);
    SendTransform(hdc, index % 2 ? second : first, params, adj, base, index);
  }

  char text[kDensityTextBytes] = {};
  DWORD flags = 0;
  if (pdm->UDIgnoreDCS == 0) flags = ReadSensorDensities(hPrinter, info, pdm, jobId, text, &result);
  SendToneTables(hdc, first, tone, pdm, n, flags, text);
  // Not earlier: the tone tables above still call into the first module.
  FreeModule(&first);
  FreeModule(&second);
  LeaveCriticalSection(&DriverLock);
  return result;
}
