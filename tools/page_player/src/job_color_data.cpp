// The colour data a job needs before its first page: the colour management
// module builds the transform blocks and tone tables for the printer's
// resolution, and they go to the rendering driver through its private
// escapes — what the printer interface DLL sends at the start of a document.
#include <cstring>
#include <string>

#include "color_dcs/dcs.h"
#include "color_module/color_module.h"
#include "page_player/page_player.h"

namespace page_player {
namespace {

constexpr int kEscSetColorData0 = 11040;  // band conversion
constexpr int kEscSetColorData1 = 11041;  // brushes
constexpr int kEscSetToneTable0 = 11044;
constexpr int kEscSetToneTable1 = 11045;
constexpr int kEscSetDefer = 11046;
constexpr int kQueryEscSupport = 8;

using PfnCreate = HGLOBAL(WINAPI*)(const CCMTransformParams*, const ColorAdjustment*, DWORD, int,
                                   const char*);
using PfnDelete = BOOL(WINAPI*)(HGLOBAL);
using PfnCopy = BOOL(WINAPI*)(HGLOBAL, void*, DWORD*);
using PfnGamma = int(WINAPI*)(const DCSGammaParams*, const char*, uint8_t*);

struct ColorModule {
  HMODULE module = nullptr;
  PfnCreate create = nullptr;
  PfnDelete destroy = nullptr;
  PfnCopy copy = nullptr;
  PfnGamma gamma = nullptr;
};

// The colour management module from the printer's driver folder.
bool LoadColorModule(ColorModule* cm) {
  WCHAR folder[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder),
                                  &needed))
    return false;
  std::u16string path(folder);
  path += u"\\3\\VRDXCMSC.DLL";
  cm->module = LoadLibraryW(path.c_str());
  if (!cm->module) return false;
  cm->create = reinterpret_cast<PfnCreate>(GetProcAddress(cm->module, "CreateColorTransformCCMCache"));
  cm->destroy = reinterpret_cast<PfnDelete>(GetProcAddress(cm->module, "DeleteColorTransform"));
  cm->copy = reinterpret_cast<PfnCopy>(GetProcAddress(cm->module, "CopyColorTransformHToM"));
  cm->gamma = reinterpret_cast<PfnGamma>(GetProcAddress(cm->module, "DCS_GetGammaResource2"));
  if (cm->create && cm->destroy && cm->copy && cm->gamma) return true;
  FreeLibrary(cm->module);
  cm->module = nullptr;
  return false;
}

// Transform resolutions from the device's own: 300 stays 300 x 300, the
// 600-dpi family keeps its vertical resolution.
void FillResolution(HDC hdc, CCMTransformParams* params, DCSGammaParams* tone) {
  int x = GetDeviceCaps(hdc, LOGPIXELSX);
  int y = GetDeviceCaps(hdc, LOGPIXELSY);
  if (x <= 300) {
    params->xResolution = params->yResolution = 300;
    tone->xResolution = tone->yResolution = 600;
    return;
  }
  params->xResolution = 600;
  params->yResolution = y >= 1200 ? 1200 : 600;
  tone->xResolution = 600;
  tone->yResolution = static_cast<uint16_t>(params->yResolution);
}

// Builds one transform block and sends it with the escape code.
bool SendTransform(HDC hdc, const ColorModule& cm, const CCMTransformParams& params, int code) {
  ColorAdjustment adjustment{};
  HGLOBAL block = cm.create(&params, &adjustment, 3, 1, nullptr);
  if (!block) return false;
  DWORD size = 0;
  bool ok = cm.copy(block, nullptr, &size) && size > 0;
  if (ok) {
    std::string bytes(size, '\0');
    DWORD out = 0;
    ok = cm.copy(block, bytes.data(), &size) && ExtEscape(hdc, code, static_cast<int>(size), bytes.data(),
                                                          sizeof(out), reinterpret_cast<LPSTR>(&out)) > 0;
  }
  cm.destroy(block);
  return ok;
}

bool SendToneTable(HDC hdc, const ColorModule& cm, const DCSGammaParams& tone, int code) {
  BYTE table[1024] = {};
  DWORD out = 0;
  // Without density text the module writes straight ramps, which are sent.
  cm.gamma(&tone, nullptr, table);
  return ExtEscape(hdc, code, sizeof(table), reinterpret_cast<LPCSTR>(table), sizeof(out),
                   reinterpret_cast<LPSTR>(&out)) > 0;
}

}  // namespace

bool SendJobColorData(HDC hdc, std::string* error) {
  int query = kEscSetColorData0;
  if (ExtEscape(hdc, kQueryEscSupport, sizeof(query), reinterpret_cast<LPCSTR>(&query), 0, nullptr) <= 0)
    return true;  // a driver without colour data escapes
  ColorModule cm;
  if (!LoadColorModule(&cm)) return true;  // nothing to send, as without the module

  CCMTransformParams params{};
  params.ccmEnabled = 1;
  params.lutKind = 1;
  params.inkMode = 3;
  DCSGammaParams tone{};
  tone.kind = 1;
  tone.curveSet = 1;
  FillResolution(hdc, &params, &tone);

  DWORD defer = 0, out = 0;
  const char* failed = nullptr;
  if (ExtEscape(hdc, kEscSetDefer, sizeof(defer), reinterpret_cast<LPCSTR>(&defer), sizeof(out),
                reinterpret_cast<LPSTR>(&out)) <= 0)
    failed = "the defer setting";
  params.paramSet = 0;
  if (!failed && !SendTransform(hdc, cm, params, kEscSetColorData0)) failed = "the band transform";
  params.paramSet = 1;
  params.lutFlag = 1;
  if (!failed && !SendTransform(hdc, cm, params, kEscSetColorData1)) failed = "the brush transform";
  if (!failed &&
      !(SendToneTable(hdc, cm, tone, kEscSetToneTable0) && SendToneTable(hdc, cm, tone, kEscSetToneTable1)))
    failed = "the tone tables";
  FreeLibrary(cm.module);
  if (failed && error) *error = std::string("the job's colour data could not be sent: ") + failed;
  return failed == nullptr;
}

}  // namespace page_player
