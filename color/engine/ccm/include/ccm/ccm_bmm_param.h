// Gamut-mapping parameters of the Bmm mapping: the byte fields of the merged
// parameter record as floats, the grey-balance axis inside the printer gamut,
// the primary hues of both gamuts and the anchor range.
#pragma once

#include <cstdint>

#include "ccm/ccm_gamut.h"

class CMS_CCM_CCMParam;
class CMS_CCM_HueGamut;

class CMS_CCM_GmtMapGryParam : public CMS_CCM_GamutGryDef {
 public:
  CMS_CCM_GmtMapGryParam() : CMS_CCM_GamutGryDef(6) {}
};

class CMS_CCM_GmtMapHueParam {
 public:
  float hueShift[6] = {};
  int32_t hueFlag[6] = {};
  float hueExponent[6] = {};
  // Primary hues 0..6 (6 repeats 0) and sector widths 0..5.
  float srcPrimaryHue[7] = {};
  float srcSectorWidth[6] = {};
  float dstPrimaryHue[7] = {};
  float dstSectorWidth[6] = {};
};

class CMS_CCM_GmtMapBmmSegParam {
 public:
  float cuspShiftSrc[6] = {};
  float cuspShiftDst[6] = {};
  float expSrcLow[6] = {};
  float expSrcHigh[6] = {};
  float expDstLow[6] = {};
  float expDstHigh[6] = {};
  float focusL[6] = {};
  float focusWeight[6] = {};
  float lightnessKnee[4] = {};
  float chromaKneeX1[6] = {};
  float chromaKneeX2[6] = {};
  float chromaKneeY1[6] = {};
  float chromaKneeY2[6] = {};
  float anchorMin = 0.0f;
  float anchorMax = 100.0f;
  float chromaBlendExp[6] = {};
  float lightnessBlendExp[6] = {};
};

class CMS_CCM_GmtMapBmmParam : public CMS_CCM_GmtMapGryParam,
                               public CMS_CCM_GmtMapHueParam,
                               public CMS_CCM_GmtMapBmmSegParam {
 public:
  static CMS_CCM_GmtMapBmmParam* GetInstance();
  ~CMS_CCM_GmtMapBmmParam() override;

  void LoadParams(const CMS_CCM_CCMParam* record, CMS_CCM_HueGamut* dstHue);
  // True when no primary hue had to be moved by the order guard.
  bool LoadHueTable(const CMS_CCM_CCMParam* record, const CMS_CCM_GamutDef* src, const CMS_CCM_GamutDef* dst);
  void LoadSegments(const CMS_CCM_CCMParam* record, const CMS_CCM_GamutDef* src);

  float neutralChromaBlack = 0.0f;
  float neutralChromaWhite = 0.0f;

 private:
  CMS_CCM_GmtMapBmmParam() = default;
};

// Byte conversions of the record's fields.
float BmmPercent(int8_t v);      // v / 100, limited to -1 .. 1
float BmmUnit(uint8_t v);        // v / 200, 200 and above 1
float BmmHueShift(int8_t v);     // degrees in units of pi; 101 gives the marker 8
float BmmHueExponent(int8_t v);  // 0.5 .. 2
float BmmGreyOffset(int8_t v);   // v / 10, limited to -10 .. 10
