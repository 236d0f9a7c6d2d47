// The CCM engine: one device colour (RGB or Lab) to printer colorants through
// the input space, illuminant adaptation, gamut mapping in the IPT-like space
// and the printer's Lab-to-colorant table, with forced colorants for white,
// black, greys and pure primaries. One process-wide engine lives for one
// transform build.
#pragma once

#include <cstdint>

#include "ccm/ccm_bmm_param.h"
#include "ccm/ccm_colour_space.h"
#include "ccm/ccm_gamut.h"
#include "ccm/ccm_gamut_mapping.h"
#include "ccm/ccm_hue_gamut.h"
#include "ccm/ccm_print_profile.h"
#include "ccm/ccm_tables.h"
#include "color_engine/ccm_param.h"
#include "platform/types.h"

class CMS_CCM_RomTbls {
 public:
  CMS_CCM_RomTbls();
  virtual ~CMS_CCM_RomTbls();
  CMS_CCM_RomTbls(const CMS_CCM_RomTbls&) = delete;
  CMS_CCM_RomTbls& operator=(const CMS_CCM_RomTbls&) = delete;

  // Each one getinst, the getter, delinst; the table pointer, or NULL when
  // the library, an export or the table is missing.
  const uint8_t* GetCCMParam(int32_t paramSet);
  const uint8_t* GetCCMLut(int32_t tableType, int32_t resolutionIndex, int32_t lutKind, int32_t lutFlag,
                           int32_t inkMode, int32_t tableType2);
  const uint8_t* GetOtherTbl();

  const uint8_t* otherTable = nullptr;
  const uint8_t* ccmLut = nullptr;
  const uint8_t* ccmParamTable = nullptr;
  int32_t inkMode = 0;
  int32_t lutKind = 0;
  int32_t tableType = 0;
  int32_t resolutionIndex = 0;
  int32_t lutFlag = 0;
  int32_t paramSet = 0;
  int32_t tableType2 = 0;
  HMODULE colorDataModule = nullptr;

 private:
  CcmTableExports exports_;
};

// Conversion statuses.
enum : int32_t {
  kCcmStatusBlack = -1,
  kCcmStatusOrdinary = 0,
  kCcmStatusWhite = 1,
  kCcmStatusGrey = 2,
  kCcmStatusPrimary = 10,  // + primary 0..5
  kCcmStatusYellow = 21,
  kCcmStatusCyan = 23,
  kCcmStatusMagenta = 25,
};

class CMS_CCM : public CMS_CCM_RomTbls {
 public:
  // The process-wide engine, made on first use; NULL without memory.
  static CMS_CCM* GetInstance();
  ~CMS_CCM() override;

  // True on failure; must succeed before any conversion.
  bool Setup(const CMS_CCMParam* callerRecord, int32_t paramSet, int32_t tableType, int32_t resolutionIndex,
             int32_t lutKind, int32_t lutFlag, int32_t inkMode, int32_t tableType2);

  void ConvertRGB8(const uint8_t rgb[3], uint8_t out[4]);
  void ConvertLab8(const float lab[3], uint8_t out[4]);
  // Float input (RGB 0..1; L 0..100, a, b), colorants 0..255; the status.
  int32_t ConvertRGB(const float rgb[3], float out[4]);
  int32_t ConvertLab(const float lab[3], float out[4]);
  void GetRGBMatrix(float matrix[9], const float** gamma, const float** scale, const float** white) const;
  int32_t DetectPurePrimary(int32_t status, const float rgb[3]) const;
  static int32_t CheckInputKind(int32_t type, int32_t kind);

  CMS_CCM_CCMParam ccmParam;
  void* context = nullptr;
  CMS_CCM_RGBGammaDefParam rgbSpace;
  CMS_CCM_ViewAdaptParam viewAdapt;
  CMS_CCM_PrintProf* printProfile = nullptr;
  CMS_CCM_PrintProfMg* printProfiles = nullptr;
  CMS_CCM_GamutMappingColSpace srcSpace;
  CMS_CCM_GamutMappingColSpace dstSpace;
  CMS_CCM_RGBGamutDef rgbGamut;
  CMS_CCM_PrintGamutDef printGamut;
  CMS_CCM_GmtMapBmmParam* bmmParam = nullptr;
  CMS_CCM_GamutMapping_Bmm bmmMapping;
  CMS_CCM_GamutMapping_ClippingConstHue clipMapping;
  CMS_CCM_GamutMapping* activeMapping = nullptr;
  CMS_CCM_HueGamut rgbHueGamut;
  CMS_CCM_GamutMapping_LLScale llScale;
  int32_t specialMode = -1;

 private:
  CMS_CCM();
  // Steps shared by both conversions once the colour is mapped.
  void Finish(float lab[3], int32_t status, float out[4]);
};

// Float colorant to byte: limited to 0..255, rounded.
uint8_t CcmColorantByte(float v);
