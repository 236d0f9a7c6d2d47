// The CCM parameter record: every tunable of the CCM engine in one 228-byte
// stored record (library parameter blocks, the caller's colour-correction
// record, the adjustment record at the head of a printer LUT block), and the
// merge of the three into the engine's working record.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kCCMParamMagic = 0x11DE784A;

// Multi-byte fields little-endian in the library's tables; the caller's
// record is converted to native order before it gets here.
struct CMS_CCMParam {
  uint32_t reserved;
  float mergeType;  // caller's record: which parts it supplies (1.0 .. 7.0)
  // Part A: the input RGB space.
  float gammaR;
  float scaleR;
  float gammaG;
  float scaleG;
  float gammaB;
  float scaleB;
  float redX;
  float redY;
  float greenX;
  float greenY;
  float blueX;
  float blueY;
  float whiteX;
  float whiteY;
  // Part B: the gamut mapping.
  uint32_t magic;
  int8_t gammaPercent;
  int8_t reserved2[3];
  int8_t hueShift[6];  // degrees; 101 = the printer's own primary hue
  int8_t reserved3[2];
  int8_t hueExponent[6];
  int8_t reserved4[2];
  int8_t cuspShiftSrc[6];
  int8_t cuspShiftDst[6];
  int8_t expSrcLow[6];
  int8_t expSrcHigh[6];
  int8_t expDstLow[6];
  int8_t expDstHigh[6];
  uint8_t focusLightness[6];
  uint8_t focusWeight[6];
  uint8_t lightnessKnee[4];
  uint8_t chromaKneeX1[6];
  uint8_t chromaKneeX2[6];
  uint8_t chromaKneeY1[6];
  uint8_t chromaKneeY2[6];
  uint8_t chromaBlendExp[6];
  uint8_t lightnessBlendExp[6];
  uint8_t neutralChromaBlack;
  uint8_t neutralChromaWhite;
  uint8_t reserved5[2];
  uint8_t greyPosition[4];
  int8_t greyA[4];
  int8_t greyB[4];
  // Part C: viewing white and the white shift.
  float viewWhiteX;
  float viewWhiteY;
  float reserved6[4];
  float whiteShiftR;
  float whiteShiftG;
  float whiteShiftB;
};

static_assert(sizeof(CMS_CCMParam) == 228);
static_assert(offsetof(CMS_CCMParam, mergeType) == 4);
static_assert(offsetof(CMS_CCMParam, gammaR) == 8);
static_assert(offsetof(CMS_CCMParam, scaleR) == 12);
static_assert(offsetof(CMS_CCMParam, gammaB) == 24);
static_assert(offsetof(CMS_CCMParam, redX) == 32);
static_assert(offsetof(CMS_CCMParam, whiteY) == 60);
static_assert(offsetof(CMS_CCMParam, magic) == 64);
static_assert(offsetof(CMS_CCMParam, gammaPercent) == 68);
static_assert(offsetof(CMS_CCMParam, hueShift) == 72);
static_assert(offsetof(CMS_CCMParam, hueExponent) == 80);
static_assert(offsetof(CMS_CCMParam, cuspShiftSrc) == 88);
static_assert(offsetof(CMS_CCMParam, cuspShiftDst) == 94);
static_assert(offsetof(CMS_CCMParam, expSrcLow) == 100);
static_assert(offsetof(CMS_CCMParam, expDstHigh) == 118);
static_assert(offsetof(CMS_CCMParam, focusLightness) == 124);
static_assert(offsetof(CMS_CCMParam, focusWeight) == 130);
static_assert(offsetof(CMS_CCMParam, lightnessKnee) == 136);
static_assert(offsetof(CMS_CCMParam, chromaKneeX1) == 140);
static_assert(offsetof(CMS_CCMParam, chromaKneeY2) == 158);
static_assert(offsetof(CMS_CCMParam, chromaBlendExp) == 164);
static_assert(offsetof(CMS_CCMParam, lightnessBlendExp) == 170);
static_assert(offsetof(CMS_CCMParam, neutralChromaBlack) == 176);
static_assert(offsetof(CMS_CCMParam, reserved5) == 178);
static_assert(offsetof(CMS_CCMParam, greyPosition) == 180);
static_assert(offsetof(CMS_CCMParam, greyA) == 184);
static_assert(offsetof(CMS_CCMParam, greyB) == 188);
static_assert(offsetof(CMS_CCMParam, viewWhiteX) == 192);
static_assert(offsetof(CMS_CCMParam, reserved6) == 200);
static_assert(offsetof(CMS_CCMParam, whiteShiftR) == 216);
static_assert(offsetof(CMS_CCMParam, whiteShiftB) == 224);

// Byte ranges merged as units.
inline constexpr size_t kCCMParamPartA = 8;    // 56 bytes
inline constexpr size_t kCCMParamPartB = 64;   // 128 bytes
inline constexpr size_t kCCMParamPartC = 192;  // 36 bytes

// The engine's working record.
class CMS_CCM_CCMParam : public CMS_CCMParam {
 public:
  CMS_CCM_CCMParam();
  virtual ~CMS_CCM_CCMParam();
  // Signed percentage -> factor 0.83333 .. 1.2, and back.
  virtual float PercentToFactor(int8_t percent) const;
  virtual int8_t FactorToPercent(float factor) const;
};

// Builds the merged record in target from the library record, the caller's
// record (may be NULL) and the adjustment record. Returns true on failure:
// a missing library or adjustment record, or a merged record without the
// magic.
bool MergeParams(CMS_CCM_CCMParam* target, const CMS_CCMParam* libraryRecord,
                 const CMS_CCMParam* adjustRecord, const CMS_CCMParam* callerRecord);
