// Gamut mappings of the CCM engine, in the gamut-mapping space: the Bmm
// mapping the engine converts with, clipping at constant hue, and linear
// lightness scaling.
#pragma once

#include <cstdint>

#include "ccm/ccm_hue_gamut.h"

class CMS_CCM_GamutDef;
class CMS_CCM_GamutGryDef;
class CMS_CCM_GmtMapBmmParam;
class CMS_CCM_CCMParam;

// The piecewise-linear curve through (0, 0), (x1, y1), (x2, y2), (1, 1).
float BmmKnee(float x, float x1, float x2, float y1, float y2);

class CMS_CCM_GamutMapping {
 public:
  virtual ~CMS_CCM_GamutMapping() = default;
  virtual int32_t mapColour(float lab[3], bool boundary) = 0;
  virtual void setGamuts(const CMS_CCM_GamutDef* src, const CMS_CCM_GamutDef* dst);
  virtual int32_t Map(float lab[3]) = 0;

  const CMS_CCM_GamutDef* srcGamut = nullptr;
  const CMS_CCM_GamutDef* dstGamut = nullptr;
};

class CMS_CCM_GamutMapping_Hue : public CMS_CCM_GamutMapping {
 public:
  static constexpr float kDefaultTolerance = 0.001f;

  int32_t mapColour(float lab[3], bool boundary) override;
  void setGamuts(const CMS_CCM_GamutDef* src, const CMS_CCM_GamutDef* dst) override;
  // The grey-balance shift of a mapped colour.
  void GreyBalance(float lab[3]);

  int32_t status = 0;
  CMS_CCM_HueGamut srcHue;
  CMS_CCM_HueGamut dstHue;
  uint8_t boundaryReady = 0;
  float neutralChroma = kDefaultTolerance;
  const CMS_CCM_GamutGryDef* greyRef = nullptr;
  float neutralChromaBlack = kDefaultTolerance;
  float neutralChromaWhite = kDefaultTolerance;
  float defaultChromaBlack = kDefaultTolerance;
  float defaultChromaWhite = kDefaultTolerance;
};

class CMS_CCM_GamutMapping_Bmm : public CMS_CCM_GamutMapping_Hue {
 public:
  void SetParam(CMS_CCM_GmtMapBmmParam* p) { param = p; }
  // Loads the parameters; true on failure (no parameters or gamuts).
  bool Prepare(const CMS_CCM_CCMParam* record, int32_t specialMode);
  int32_t Map(float lab[3]) override;
  virtual int32_t mapNeutral(float lab[3]);

  float LightnessOffset(float l) const;
  float LightnessKnee(float l) const;
  float InverseLightnessKnee(float l) const;
  double ArcMap(double t) const;

  CMS_CCM_GmtMapBmmParam* param = nullptr;

  // Working values of the colour being mapped.
  float cuspShiftSrc = 0, cuspShiftDst = 0;
  float expSrcLow = 1, expSrcHigh = 1, expDstLow = 1, expDstHigh = 1;
  float focusL = 0, focusWeight = 0;
  float lightnessKnee[4] = {0, 0, 0, 0};  // x1, x2, y1, y2
  float chromaKnee[4] = {0, 0, 0, 0};
  float chromaBlendExp = 0, lightnessBlendExp = 0;
  float srcCuspPos = 0, dstCuspPos = 0, srcCuspPosShifted = 0, dstCuspPosShifted = 0;
  float srcLength = 0, dstLength = 0;
  float mappedC = 0, mappedL = 0;
  float anchorSrc = 0, anchorDst = 0;
  float crossC = 0, crossL = 0;  // X, lightness in the knee-mapped scale
  float srcArcPos = 0, ratio = 0, dstArcPos = 0;
  float pointC = 0, pointL = 0;  // P
  const double lo = 0.0, mid = 0.5, hi = 1.0;

 private:
  void SourceCrossing();
};

class CMS_CCM_GamutMapping_ClippingConstHue : public CMS_CCM_GamutMapping_Hue {
 public:
  int32_t Map(float lab[3]) override;
};

class CMS_CCM_GamutMapping_LLScale : public CMS_CCM_GamutMapping {
 public:
  int32_t mapColour(float lab[3], bool boundary) override;
  void setGamuts(const CMS_CCM_GamutDef* first, const CMS_CCM_GamutDef* second) override;
  int32_t Map(float lab[3]) override;
  void Prepare();

  const float* blackSecond = nullptr;
  const float* blackFirst = nullptr;
  float scale = 1.0f;
};
