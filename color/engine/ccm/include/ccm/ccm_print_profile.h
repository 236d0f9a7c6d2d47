// Printer profiles of the CCM engine: Lab relative to the printer white,
// the 24 x 24 x 24 Lab-to-colorant lookup, and the forced colorants of the
// conversion statuses.
#pragma once

#include <cstdint>

#include "ccm/ccm_colour_space.h"
#include "ccm/ccm_lut.h"

struct CMS_CCMParam;

// The printer LUT block of the colour table library.
inline constexpr uint32_t kLutBlockSize = 57728;
inline constexpr uint32_t kLutSpecialMode = 228;
inline constexpr uint32_t kLutAxisL = 232;
inline constexpr uint32_t kLutAxisA = 328;
inline constexpr uint32_t kLutAxisB = 424;
inline constexpr uint32_t kLutGrid = 520;
inline constexpr uint32_t kLutWhiteBytes = 55817;
inline constexpr uint32_t kLutBlackBytes = 55821;
inline constexpr uint32_t kLutGreySamples = 55852;
inline constexpr uint32_t kLutBorderSamples = 55924;
inline constexpr int32_t kLutGridSize = 24;
// The printer white XYZ in the other table.
inline constexpr uint32_t kOtherPrinterWhite = 256;

class CMS_CCM_PrintProf : public CMS_CCM_AdaptParam {
 public:
  virtual void Load(const CMS_CCMParam* record, const uint8_t* lutBlock, const uint8_t* otherTable) = 0;
  virtual void ApplySpecial(float out[4], int32_t status, int32_t mode) const = 0;

  void ToLab(const float xyz[3], float lab[3]) const;
  void Lookup(const float lab[3], float out[4]) const;

  const uint8_t* whiteBytes = nullptr;
  const uint8_t* blackBytes = nullptr;
  CMS_CCM_LUT_OPT_ItpDBL* lut = nullptr;

 protected:
  void LoadCommon(const uint8_t* lutBlock, const uint8_t* otherTable);
};

class CMS_CCM_PrintProfCMY : public CMS_CCM_PrintProf {
 public:
  void Load(const CMS_CCMParam* record, const uint8_t* lutBlock, const uint8_t* otherTable) override;
  void ApplySpecial(float out[4], int32_t status, int32_t mode) const override;
};

class CMS_CCM_PrintProfCMYK : public CMS_CCM_PrintProf {
 public:
  void Load(const CMS_CCMParam* record, const uint8_t* lutBlock, const uint8_t* otherTable) override;
  void ApplySpecial(float out[4], int32_t status, int32_t mode) const override;
};

class CMS_CCM_PrintProfMg {
 public:
  // cube: 8-vertex interpolation, else tetrahedral.
  explicit CMS_CCM_PrintProfMg(bool cube);
  virtual ~CMS_CCM_PrintProfMg();
  CMS_CCM_PrintProfMg(const CMS_CCM_PrintProfMg&) = delete;
  CMS_CCM_PrintProfMg& operator=(const CMS_CCM_PrintProfMg&) = delete;

  // False when the lookup table could not be made.
  bool ok() const { return lut != nullptr && lut->entries > 0; }

  CMS_CCM_LUT_OPT_ItpDBL* lut = nullptr;
  CMS_CCM_PrintProfCMY cmy;
  CMS_CCM_PrintProfCMYK cmyk;
};
