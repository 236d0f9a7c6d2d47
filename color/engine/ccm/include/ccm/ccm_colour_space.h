// Illuminants and colour spaces of the CCM engine: chromatic adaptation
// objects, the RGB input space with gammas and a primaries matrix, and the
// gamut-mapping space (IPT-like, lightness 0..100) with its grey-axis tilt.
#pragma once

#include <cstdint>

class CMS_CCM_CCMParam;

// Byte offsets of the cone-response matrix and its inverse in the colour
// table library's other table.
inline constexpr uint32_t kOtherConeMatrix = 55664;
inline constexpr uint32_t kOtherConeInverse = 55700;

// Points the adaptation objects at the cone matrices of the other table
// (NULL: identity, until the engine is set up).
void SetConeMatrices(const uint8_t* otherTable);
const float* ConeMatrix();
const float* ConeInverse();

class CMS_CCM_AdaptIll {
 public:
  CMS_CCM_AdaptIll() = default;
  virtual ~CMS_CCM_AdaptIll() = default;
  virtual void setContext(void* ctx);
  // Per-component scaling by to.white / this.white.
  virtual void adaptXYZ(float xyz[3], const CMS_CCM_AdaptIll* to) const;
  // Von Kries adaptation in cone space.
  virtual void adaptCone(float xyz[3], const CMS_CCM_AdaptIll* to) const;
  virtual void updateCone();

  float white[3] = {1.0f, 1.0f, 1.0f};
  float cone[3] = {1.0f, 1.0f, 1.0f};
  void* context = nullptr;
};

class CMS_CCM_AdaptIllUCS : public CMS_CCM_AdaptIll {};

class CMS_CCM_AdaptParam : public CMS_CCM_AdaptIll {
 public:
  CMS_CCM_AdaptParam();
  void setContext(void* ctx) override;
  void updateCone() override;
  // white = (x / y, 1, (1 - x - y) / y), then the cones; y = 0, or a point
  // outside 0..1, keeps the white.
  void SetWhiteChromaticity(float x, float y);

  CMS_CCM_AdaptIllUCS ucs;
};

class CMS_CCM_ViewAdaptParam : public CMS_CCM_AdaptParam {};

class CMS_CCM_RGBDefParam : public CMS_CCM_AdaptParam {
 public:
  CMS_CCM_RGBDefParam();
  float rgbToXyz[9];
  float xyzToRgb[9];
};

class CMS_CCM_RGBGammaDefParam : public CMS_CCM_RGBDefParam {
 public:
  CMS_CCM_RGBGammaDefParam();
  void Load(const CMS_CCM_CCMParam* param);
  // RGB 0..1 to XYZ under the space's own white (Y of white = 1).
  void ToXYZ(const float rgb[3], float xyz[3]) const;
  void GetMatrix(float matrix[9], const float** gammaOut, const float** scaleOut,
                 const float** whiteOut) const;

  float gamma[3] = {1.0f, 1.0f, 1.0f};
  float scale[3] = {1.0f, 1.0f, 1.0f};
  float whiteValue[3] = {1.0f, 1.0f, 1.0f};
  float blackValue[3] = {0.0f, 0.0f, 0.0f};
};

class CMS_CCM_GamutMappingColSpace : public CMS_CCM_AdaptParam {
 public:
  virtual void removeTilt(float lab[3]) const;
  void restoreTilt(float lab[3]) const;

  void SetNeutralRefs(const float whiteIn[3], const float blackIn[3], float outWhite[3], float outBlack[3]);
  void SetReady(uint8_t value) { ready = value; }
  void ClampLab(float lab[3], bool tilt) const;
  // XYZ under this space's white to the gamut-mapping L, a, b.
  void FromXYZ(float colour[3], bool tilt) const;
  // Gamut-mapping L, a, b back to XYZ under this space's white.
  void ToXYZ(float colour[3], bool tilt) const;

  float gamutWhite[3] = {100.0f, 0.0f, 0.0f};
  float gamutBlack[3] = {0.0f, 0.0f, 0.0f};
  float refWhite[3] = {100.0f, 0.0f, 0.0f};
  float refBlack[3] = {0.0f, 0.0f, 0.0f};
  uint8_t ready = 0;
};
