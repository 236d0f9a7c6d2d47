// Gamut definitions of the CCM engine: a grey axis of six points and a border
// of eleven lightness rings in the gamut-mapping space, sampled from the RGB
// cube or read from the printer LUT block.
#pragma once

#include <cstdint>
#include <memory>

class CMS_CCM_GamutMappingColSpace;
class CMS_CCM_RGBGammaDefParam;
class CMS_CCM_ViewAdaptParam;
class CMS_CCM_PrintProf;

// Nine floats: L, a, b, then per kind (see the classes).
struct CMS_CCM_GamutPoint {
  float v[9];
};

// A ring sample that steps back in hue (a fold a few hundredths of a degree
// wide, as the dark blue samples of the RGB cube make in the mapping space)
// takes the place of the sample before it: one hue plane would otherwise cut
// the ring three times there and the cut would jump between the folds as
// the hue moves. Points 1 .. size - 1 of a ring, turning from point 0.
void DropHueFolds(CMS_CCM_GamutPoint* ring, int32_t size);

// Grey point: L, a, b, position 0..1, a offset, b offset, hue, chroma, -.
class CMS_CCM_GamutGryDef {
 public:
  explicit CMS_CCM_GamutGryDef(int32_t count);
  virtual ~CMS_CCM_GamutGryDef();
  virtual void resize(int32_t count);

  std::unique_ptr<CMS_CCM_GamutPoint[]> points;
  int32_t count = 0;
};

// Border point: L, a, b, dL, da, db to the next point of the ring, hue;
// middle ring only: step length in the a-b plane, chroma.
class CMS_CCM_GamutBorderDef {
 public:
  static constexpr int32_t kRings = 11;
  static constexpr int32_t kMiddle = 5;
  static constexpr int32_t kTotal = 152;
  static constexpr int32_t kSamples = 150;

  CMS_CCM_GamutBorderDef();
  virtual ~CMS_CCM_GamutBorderDef();
  virtual const float* whitePoint() const { return white; }
  virtual const float* blackPoint() const { return black; }
  // Boundary point of the middle ring at hue h; the ring step used, or -1
  // when h is not a hue.
  virtual int32_t cuspAtHue(float hue, float out[3]) const;
  virtual float primaryHue(int32_t primary, int32_t offset) const;

  bool ok() const { return allocated; }

  int32_t ringStep[kRings];
  std::unique_ptr<CMS_CCM_GamutPoint[]> rings[kRings];
  float white[3] = {100.0f, 0.0f, 0.0f};
  float black[3] = {0.0f, 0.0f, 0.0f};
  int32_t ringCount = kRings;
  int32_t ringSizes[kRings];
  // The ring's hues (all in 0..2) rise once round the ring: a hue then
  // lies between exactly one pair of neighbouring points.
  bool ringHuesRise[kRings] = {};
  int32_t totalPoints = kTotal;
  int32_t middleRing = kMiddle;

 protected:
  // Rings 0 and 10 from white and black, rings 1..9 from samples.
  void BuildRings(const float* samples);

 private:
  bool allocated = false;
};

class CMS_CCM_GamutDef : public CMS_CCM_GamutGryDef, public CMS_CCM_GamutBorderDef {
 public:
  CMS_CCM_GamutDef();
  ~CMS_CCM_GamutDef() override;

  CMS_CCM_GamutMappingColSpace* space = nullptr;
  float whiteRef[3] = {100.0f, 0.0f, 0.0f};
  float blackRef[3] = {0.0f, 0.0f, 0.0f};
  std::unique_ptr<float[]> samples;
};

class CMS_CCM_RGBGamutDef : public CMS_CCM_GamutDef {
 public:
  void link(CMS_CCM_RGBGammaDefParam* rgb, CMS_CCM_GamutMappingColSpace* colSpace);
  // True on failure (not linked).
  bool Build();
  // RGB 0..1 to the gamut-mapping space (matrix only, no gammas).
  void Convert(const float rgb[3], float out[3], bool tilt) const;

  CMS_CCM_RGBGammaDefParam* rgbSpace = nullptr;
};

class CMS_CCM_PrintGamutDef : public CMS_CCM_GamutDef {
 public:
  void link(CMS_CCM_PrintProf* profile, CMS_CCM_ViewAdaptParam* view, CMS_CCM_GamutMappingColSpace* colSpace);
  bool Build(const uint8_t* lutBlock);
  // A stored XYZ sample under the printer white to the gamut-mapping space.
  void Convert(const float xyz[3], float out[3], bool tilt) const;

  const uint8_t* lutSamples = nullptr;
  CMS_CCM_ViewAdaptParam* viewAdapt = nullptr;
  CMS_CCM_PrintProf* printProfile = nullptr;
};

// The 150 RGB cube samples of the border, ring after ring.
void RGBBorderSamples(float out[CMS_CCM_GamutBorderDef::kSamples][3]);
