// The CCM engine.
#include "ccm/ccm_engine.h"

#include <cmath>
#include <cstring>
#include <new>

#include "color_engine/color_math.h"
#include "platform/windows.h"

namespace {

// Converts RGB or Lab colours to printer colorants. Setup fetches the tables from the colour table
// library, merges the parameter records, loads the colour spaces and builds both gamuts; it has to
// succeed before a conversion gives anything but zeros. A conversion brings the colour into the
// source mapping space, maps it into the print gamut, and Finish takes it on to the printer's Lab
// and its lookup table. The status from the mapping travels along and can force colorants at the
// end. The engine is a single process-wide object that also owns the shared mapping parameters.
CMS_CCM* g_engine = nullptr;

// An export that is not found gives a null pointer, which the table getters test for before they
// call.
template <typename Fn>
Fn Bind(HMODULE module, const char* name) {
  // Through the generic function type, as an export's real type is ours to know.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

// A caller float that is no number counts as 0, then the range.
float Limit(float v, float lo, float hi) {
  if (!(v >= lo)) return std::isnan(v) ? 0.0f : lo;
  return v > hi ? hi : v;
}

}  // namespace

CMS_CCM_RomTbls::CMS_CCM_RomTbls() {
  if (const CcmTableExports* fake = CcmTableOverride()) {
    // With an override no module is loaded, so the destructor has nothing to free.
    exports_ = *fake;
    return;
  }
  const char* path = CcmTableLibraryPath();
  if (path[0] == '\0') return;
  colorDataModule = LoadLibraryA(path);
  if (colorDataModule == nullptr) return;
  exports_.getinst = Bind<CcmGetInstFn>(colorDataModule, "getinst");
  exports_.delinst = Bind<CcmDelInstFn>(colorDataModule, "delinst");
  exports_.stGetOTHERTBL = Bind<CcmGetOtherFn>(colorDataModule, "stGetOTHERTBL");
  exports_.stGetCCMPARAM = Bind<CcmGetParamFn>(colorDataModule, "stGetCCMPARAM");
  exports_.stGetCCMLUT = Bind<CcmGetLutFn>(colorDataModule, "stGetCCMLUT");
}

CMS_CCM_RomTbls::~CMS_CCM_RomTbls() {
  if (colorDataModule != nullptr) FreeLibrary(colorDataModule);
}

const uint8_t* CMS_CCM_RomTbls::GetCCMParam(int32_t set) {
  // Cleared first because Setup checks the member, not the return value: a failed call must not
  // leave the table of an earlier set-up in place.
  ccmParamTable = nullptr;
  if (exports_.getinst == nullptr || exports_.delinst == nullptr || exports_.stGetCCMPARAM == nullptr)
    return nullptr;
  void* inst = exports_.getinst();
  if (inst == nullptr) return nullptr;
  ccmParamTable = static_cast<const uint8_t*>(exports_.stGetCCMPARAM(inst, set));
  // The table is read after its instance is gone, so it has to live as long as the library, not
  // the instance.
  exports_.delinst(inst);
  return ccmParamTable;
}

const uint8_t* CMS_CCM_RomTbls::GetCCMLut(int32_t type, int32_t resolution, int32_t kind, int32_t flag,
                                          int32_t ink, int32_t type2) {
  ccmLut = nullptr;
  // The selectors are recorded even when the fetch then fails.
  tableType = type;
  resolutionIndex = resolution;
  lutKind = kind;
  lutFlag = flag;
  inkMode = ink;
  tableType2 = type2;
  if (exports_.getinst == nullptr || exports_.delinst == nullptr || exports_.stGetCCMLUT == nullptr)
    return nullptr;
  void* inst = exports_.getinst();
  if (inst == nullptr) return nullptr;
  ccmLut = static_cast<const uint8_t*>(exports_.stGetCCMLUT(inst, type, resolution, kind, flag, ink, type2));
  exports_.delinst(inst);
  return ccmLut;
}

const uint8_t* CMS_CCM_RomTbls::GetOtherTbl() {
  otherTable = nullptr;
  if (exports_.getinst == nullptr || exports_.delinst == nullptr || exports_.stGetOTHERTBL == nullptr)
    return nullptr;
  void* inst = exports_.getinst();
  if (inst == nullptr) return nullptr;
  otherTable = static_cast<const uint8_t*>(exports_.stGetOTHERTBL(inst));
  exports_.delinst(inst);
  return otherTable;
}

CMS_CCM* CMS_CCM::GetInstance() {
  if (g_engine == nullptr) g_engine = new (std::nothrow) CMS_CCM();
  return g_engine;
}

CMS_CCM::CMS_CCM() {
  bmmParam = CMS_CCM_GmtMapBmmParam::GetInstance();
  printProfiles = new (std::nothrow) CMS_CCM_PrintProfMg(true);
}

CMS_CCM::~CMS_CCM() {
  if (g_engine == this) g_engine = nullptr;
  delete bmmParam;  // clears its own process-wide pointer
  bmmParam = nullptr;
  delete printProfiles;
  printProfiles = nullptr;
  // Points into printProfiles, just deleted, so it is only cleared. The cone matrices go back to
  // identity below because they are shared by the process and would outlive this engine.
  printProfile = nullptr;
  activeMapping = nullptr;
  SetConeMatrices(nullptr);
}

bool CMS_CCM::Setup(const CMS_CCMParam* callerRecord, int32_t set, int32_t type, int32_t resolution,
                    int32_t kind, int32_t flag, int32_t ink, int32_t type2) {
  // Stays null until the last step, so after a failure, reported as true, the conversions return
  // zeros with status 0 instead of using half-loaded state.
  activeMapping = nullptr;
  GetCCMParam(set);
  paramSet = set;

  if (printProfiles == nullptr || !printProfiles->ok() || bmmParam == nullptr) return true;
  rgbSpace.setContext(&context);
  printProfiles->cmy.setContext(&context);
  printProfiles->cmyk.setContext(&context);
  viewAdapt.setContext(&context);
  srcSpace.setContext(&context);
  dstSpace.setContext(&context);
  // Ink mode 3 picks the three-colorant profile and any other value the four-colorant one. Both
  // belong to printProfiles.
  printProfile = ink == 3 ? static_cast<CMS_CCM_PrintProf*>(&printProfiles->cmy)
                          : static_cast<CMS_CCM_PrintProf*>(&printProfiles->cmyk);
  rgbGamut.link(&rgbSpace, &srcSpace);
  printGamut.link(printProfile, &viewAdapt, &dstSpace);
  clipMapping.setGamuts(&rgbGamut, &printGamut);
  bmmMapping.setGamuts(&rgbGamut, &printGamut);
  bmmMapping.SetParam(bmmParam);
  rgbHueGamut.Link(&rgbGamut);
  llScale.setGamuts(&printGamut, &rgbGamut);

  GetCCMLut(type, resolution, kind, flag, ink, type2);
  GetOtherTbl();
  // Tables the library did not give fail the set-up.
  if (ccmParamTable == nullptr || ccmLut == nullptr || otherTable == nullptr) return true;

  // The tables may sit at any alignment: merge from aligned copies.
  CMS_CCMParam library, adjust;
  std::memcpy(&library, ccmParamTable, sizeof library);
  // The lookup block begins with a parameter record of its own, which is merged with the library's
  // record and the caller's.
  std::memcpy(&adjust, ccmLut, sizeof adjust);
  if (MergeParams(&ccmParam, &library, &adjust, callerRecord)) return true;

  std::memcpy(&specialMode, ccmLut + kLutSpecialMode, sizeof specialMode);
  // Must come before the loads below: each computes the cone response of its white with these
  // matrices.
  SetConeMatrices(otherTable);
  rgbSpace.Load(&ccmParam);
  viewAdapt.SetWhiteChromaticity(ccmParam.viewWhiteX, ccmParam.viewWhiteY);
  printProfile->Load(&ccmParam, ccmLut, otherTable);
  srcSpace.SetWhiteChromaticity(0.3127f, 0.3290f);
  dstSpace.SetWhiteChromaticity(0.3127f, 0.3290f);
  // The gamuts need the spaces and the print profile loaded above, and the mapping's Prepare in
  // turn needs both gamuts.
  if (rgbGamut.Build() || printGamut.Build(ccmLut)) return true;
  if (bmmMapping.Prepare(&ccmParam, specialMode)) return true;
  llScale.Prepare();
  activeMapping = &bmmMapping;
  return false;
}

void CMS_CCM::Finish(float lab[3], int32_t status, float out[4]) {
  float xyz[3] = {lab[0], lab[1], lab[2]};
  dstSpace.ToXYZ(xyz, true);
  // Two steps of white adaptation: by cone response to the viewing white, then by plain XYZ ratios
  // to the printer white, to which ToLab is relative.
  dstSpace.adaptCone(xyz, &viewAdapt);
  viewAdapt.adaptXYZ(xyz, printProfile);
  float printLab[3];
  printProfile->ToLab(xyz, printLab);
  printProfile->Lookup(printLab, out);
  // Has to come last, since forced colorants replace what the lookup gave.
  printProfile->ApplySpecial(out, status, specialMode);
}

int32_t CMS_CCM::ConvertRGB(const float rgbIn[3], float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = 0.0f;
  if (activeMapping == nullptr || printProfile == nullptr) return 0;
  float rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = Limit(rgbIn[i], 0.0f, 1.0f);
  float lab[3];
  // The array named lab holds XYZ until FromXYZ turns it into mapping-space values in place.
  rgbSpace.ToXYZ(rgb, lab);
  rgbSpace.adaptCone(lab, &srcSpace);
  srcSpace.FromXYZ(lab, true);
  int32_t status = activeMapping->mapColour(lab, true);
  // Looks at the limited RGB, so an input of 1.2 counts as full. Only a colour the mapping left at
  // status 0 is tested.
  if (status == 0) status = DetectPurePrimary(status, rgb);
  Finish(lab, status, out);
  return status;
}

int32_t CMS_CCM::ConvertLab(const float labIn[3], float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = 0.0f;
  if (activeMapping == nullptr || printProfile == nullptr) return 0;
  const float input[3] = {Limit(labIn[0], 0.0f, 100.0f), Limit(labIn[1], -128.0f, 128.0f),
                          Limit(labIn[2], -128.0f, 128.0f)};
  float xyz[3];
  LabToXYZ(input, rgbSpace.white, xyz);
  // Goes straight to the ucs white where ConvertRGB stops at the source white first. Both steps
  // only scale cone responses, so the result is the same but for rounding.
  rgbSpace.adaptCone(xyz, &srcSpace.ucs);
  const double x[3] = {xyz[0], xyz[1], xyz[2]};
  double ipt[3];
  XYZToIPT(x, ipt);
  float lab[3] = {static_cast<float>(ipt[0]), static_cast<float>(ipt[1]), static_cast<float>(ipt[2])};
  srcSpace.ClampLab(lab, true);
  // Lab can name colours that no RGB input reaches, so the colour is first brought inside the RGB
  // gamut, which is the source the mapping was prepared for.
  rgbHueGamut.ClipColour(lab, false);
  int32_t status = activeMapping->mapColour(lab, true);
  // Only -1, 1 and 2 pass; any other status becomes 0 and cannot force colorants in Finish. Lab
  // input is not tested for pure primaries either.
  if (status != -1 && status != 1 && status != 2) status = 0;
  Finish(lab, status, out);
  return status;
}

uint8_t CcmColorantByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  // Rounds halves up: 127.5 gives 128. The tests above have already dealt with NaN, negative
  // values and values from 255 up, so the cast cannot overflow.
  return static_cast<uint8_t>(v + 0.5f);
}

void CMS_CCM::ConvertRGB8(const uint8_t rgb[3], uint8_t out[4]) {
  const float in[3] = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
  float f[4];
  ConvertRGB(in, f);
  for (int i = 0; i < 4; ++i) out[i] = CcmColorantByte(f[i]);
}

void CMS_CCM::ConvertLab8(const float lab[3], uint8_t out[4]) {
  float f[4];
  ConvertLab(lab, f);
  for (int i = 0; i < 4; ++i) out[i] = CcmColorantByte(f[i]);
}

void CMS_CCM::GetRGBMatrix(float matrix[9], const float** gamma, const float** scale,
                           const float** white) const {
  rgbSpace.GetMatrix(matrix, gamma, scale, white);
}

int32_t CMS_CCM::DetectPurePrimary(int32_t status, const float rgb[3]) const {
  if (status != 0 || bmmParam == nullptr) return status;
  auto pure = [this](int p, int32_t code) {
    // The code applies only when the primary's cusp shifts are both 0 and its hue is the printer's
    // own, flag 8, which LoadHueTable clears when it has to move the hue.
    return bmmParam->cuspShiftSrc[p] == 0.0f && bmmParam->cuspShiftDst[p] == 0.0f && bmmParam->hueFlag[p] == 8
               ? code
               : 0;
  };
  // Exact comparison works for byte input, because 255 / 255.0f is exactly 1.
  if (rgb[0] == 1.0f && rgb[1] == 1.0f) return pure(1, kCcmStatusYellow);
  if (rgb[1] == 1.0f && rgb[2] == 1.0f) return pure(3, kCcmStatusCyan);
  if (rgb[2] == 1.0f && rgb[0] == 1.0f) return pure(5, kCcmStatusMagenta);
  return 0;
}

int32_t CMS_CCM::CheckInputKind(int32_t type, int32_t kind) {
  static const int32_t kTable[4][3] = {{0, 1, 1}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}};
  if (type < 0 || type > 3 || kind < 0 || kind > 2) return 2;
  // Rows are types and columns are kinds: type 3 gives 1 for kind 0 and 0 for kinds 1 and 2. The
  // result 2 is kept for arguments outside the table.
  return kTable[type][kind];
}
