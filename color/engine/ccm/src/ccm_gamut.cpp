// Gamut definitions: grey axis and lightness rings of the RGB and printer
// gamuts.
#include "ccm/ccm_gamut.h"

#include <cmath>
#include <cstring>
#include <new>

#include "ccm/ccm_colour_space.h"
#include "ccm/ccm_print_profile.h"
#include "color_engine/color_math.h"

namespace {

// Builds the sampled description of a colour gamut: a grey axis of six points and eleven rings
// running from white through the widest ring to black. Each Build converts white and black first,
// hands them to the colour space as neutral references, converts greys and border samples, and
// lets BuildRings cut the flat sample list into rings. A ring point holds its colour in v[0..2],
// the step to the next point in v[3..5] and its hue, in units of pi, in v[6].
const int32_t kSizes[CMS_CCM_GamutBorderDef::kRings] = {1, 6, 12, 18, 24, 30, 24, 18, 12, 6, 1};

void Copy3(float* dst, const float* src) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

}  // namespace

CMS_CCM_GamutGryDef::CMS_CCM_GamutGryDef(int32_t n) {
  resize(n);
}

CMS_CCM_GamutGryDef::~CMS_CCM_GamutGryDef() = default;

void CMS_CCM_GamutGryDef::resize(int32_t n) {
  points.reset();
  count = 0;
  if (n <= 0) return;
  points.reset(new (std::nothrow) CMS_CCM_GamutPoint[n]());
  if (points) count = n;
}

CMS_CCM_GamutBorderDef::CMS_CCM_GamutBorderDef() {
  bool ok = true;
  for (int r = 0; r < kRings; ++r) {
    ringSizes[r] = kSizes[r];
    ringStep[r] = kSizes[r] / 6;
    // One point more than the ring size: the extra one repeats point 0, so the last step can read
    // j + 1 without wrapping.
    rings[r].reset(new (std::nothrow) CMS_CCM_GamutPoint[kSizes[r] + 1]());
    ok = ok && rings[r] != nullptr;
  }
  allocated = ok;
}

CMS_CCM_GamutBorderDef::~CMS_CCM_GamutBorderDef() = default;

// In a 30-point ring the step is 5, so primary 2 with offset 1 reads point 11. An index equal to
// the size is allowed, because the closing point exists.
float CMS_CCM_GamutBorderDef::primaryHue(int32_t primary, int32_t offset) const {
  const int32_t index = primary * ringStep[middleRing] + offset;
  if (!allocated || index < 0 || index > ringSizes[middleRing]) return 0.0f;
  return rings[middleRing][index].v[6];
}

// Finds the middle ring step that spans hue h, crosses it with the hue line in the a/b plane and
// takes lightness in proportion. Returns the step's index, or -1 for a hue outside 0 to 2, a NaN
// or unallocated rings.
int32_t CMS_CCM_GamutBorderDef::cuspAtHue(float h, float out[3]) const {
  if (!(h >= 0.0f && h <= 2.0f) || !allocated) return -1;
  const CMS_CCM_GamutPoint* ring = rings[middleRing].get();
  const int32_t size = ringSizes[middleRing];
  int32_t found = -1;
  for (int32_t i = 0; i < size && found < 0; ++i) {
    const float lo = ring[i].v[6], hi = ring[i + 1].v[6];
    // A step whose hue falls passes the end of the scale: from 1.9 to 0.1 it holds hues from 1.9
    // up and from 0.1 down.
    if (hi > lo) {
      if (lo <= h && h <= hi) found = i;
    } else if ((h >= lo && h <= 2.0f) || (h <= hi && h >= 0.0f)) {
      found = i;
    }
  }
  if (found < 0) {
    // A ring that does not run about the hue circle: take the step starting
    // at the point of the nearest hue.
    float best = 3.0f;
    for (int32_t i = 0; i < size; ++i) {
      float d = std::fabs(ring[i].v[6] - h);
      if (d > 1.0f) d = 2.0f - d;
      if (d < best) {
        best = d;
        found = i;
      }
    }
  }
  const CMS_CCM_GamutPoint& p = ring[found];
  float u = 0.0f, v = 0.0f;
  HueToAB(h, 20.0f, &u, &v);
  // p + s * d = t * (u, v)
  const float pa = p.v[1], pb = p.v[2], da = p.v[4], db = p.v[5];
  const float denom = da * v - db * u;
  float a = 0.0f, b = 0.0f;
  if (denom != 0.0f) {
    // The length 20 given to HueToAB cancels here, since u and v stand in both numerator and
    // denominator; only the direction counts.
    const float s = (u * pb - v * pa) / denom;
    a = pa + s * da;
    b = pb + s * db;
  }
  const float ea = a - pa, eb = b - pb;
  const float step = p.v[7];
  const float L = step != 0.0f ? p.v[0] + p.v[3] * std::sqrt(ea * ea + eb * eb) / step : p.v[0];
  out[0] = L;
  out[1] = a;
  out[2] = b;
  return found;
}

namespace {

// Turn (units of pi, 0..2) from hue `from` to hue `to`.
float HueTurn(float from, float to) {
  float d = std::fmod(to - from, 2.0f);
  if (d < 0.0f) d += 2.0f;
  return d;
}

}  // namespace

// A point that turns back behind the farthest turn reached is overwritten by the one before it:
// turns 0, 0.3, 0.25, 0.4 become 0, 0.3, 0.3, 0.4. Whole points are replaced, so this must run
// before the steps are computed.
void DropHueFolds(CMS_CCM_GamutPoint* ring, int32_t size) {
  const float first = ring[0].v[6];
  float reached = 0.0f;
  for (int32_t j = 1; j < size; ++j) {
    const float turn = HueTurn(first, ring[j].v[6]);
    if (turn < reached) {
      ring[j] = ring[j - 1];
    } else {
      reached = turn;
    }
  }
}

namespace {

// Needs the closing point at ring[size]. A ring that goes once round has exactly one fall in hue,
// at the end of the scale.
bool HuesRiseOnce(const CMS_CCM_GamutPoint* ring, int32_t size) {
  if (size < 2) return false;
  int32_t descents = 0;
  for (int32_t j = 0; j < size; ++j) {
    const float h = ring[j].v[6];
    if (!(h >= 0.0f && h < 2.0f)) return false;
    if (ring[j + 1].v[6] < h) ++descents;
  }
  return descents == 1;
}

}  // namespace

// samples holds three floats a point, ring after ring without the two end rings; white and black
// must be set before the call.
void CMS_CCM_GamutBorderDef::BuildRings(const float* samples) {
  if (!allocated) return;
  for (int j = 0; j < 2; ++j) {
    std::memset(rings[0][j].v, 0, sizeof rings[0][j].v);
    std::memset(rings[kRings - 1][j].v, 0, sizeof rings[kRings - 1][j].v);
    Copy3(rings[0][j].v, white);
    Copy3(rings[kRings - 1][j].v, black);
  }
  const float* s = samples;
  for (int r = 1; r < kRings - 1; ++r) {
    const int32_t size = ringSizes[r];
    CMS_CCM_GamutPoint* ring = rings[r].get();
    for (int32_t j = 0; j < size; ++j, s += 3) {
      std::memset(ring[j].v, 0, sizeof ring[j].v);
      Copy3(ring[j].v, s);
      ring[j].v[6] = HueAngle(s[1], s[2]);
    }
    if (r != middleRing) DropHueFolds(ring, size);
    ring[size] = ring[0];
    for (int32_t j = 0; j < size; ++j) {
      for (int c = 0; c < 3; ++c) ring[j].v[3 + c] = ring[j + 1].v[c] - ring[j].v[c];
      if (r == middleRing) {
        const float da = ring[j].v[4], db = ring[j].v[5];
        const float a = ring[j].v[1], b = ring[j].v[2];
        ring[j].v[7] = std::sqrt(da * da + db * db);
        ring[j].v[8] = std::sqrt(a * a + b * b);
      }
    }
    // The closing point is copied again, as point 0 has gained its step since the first copy.
    ring[size] = ring[0];
    ringHuesRise[r] = HuesRiseOnce(ring, size);
  }
}

CMS_CCM_GamutDef::CMS_CCM_GamutDef()
    : CMS_CCM_GamutGryDef(6), samples(new (std::nothrow) float[kTotal * 3]()) {}

CMS_CCM_GamutDef::~CMS_CCM_GamutDef() = default;

void RGBBorderSamples(float out[CMS_CCM_GamutBorderDef::kSamples][3]) {
  int n = 0;
  auto put = [&](float r, float g, float b) {
    out[n][0] = r;
    out[n][1] = g;
    out[n][2] = b;
    ++n;
  };
  // Five rings with the smallest channel at m and the largest at 1, from red through yellow,
  // green, cyan and blue to magenta. Each run stops short of the next corner, so k = 4 gives 6
  // points and k = 0 gives 30.
  for (int k = 4; k >= 0; --k) {
    const float m = k / 5.0f;
    for (int j = k; j <= 4; ++j) put(1.0f, j / 5.0f, m);
    for (int j = 5; j >= k + 1; --j) put(j / 5.0f, 1.0f, m);
    for (int j = k; j <= 4; ++j) put(m, 1.0f, j / 5.0f);
    for (int j = 5; j >= k + 1; --j) put(m, j / 5.0f, 1.0f);
    for (int j = k; j <= 4; ++j) put(j / 5.0f, m, 1.0f);
    for (int j = 5; j >= k + 1; --j) put(1.0f, m, j / 5.0f);
  }
  const float s[5] = {0.0f / 255.0f, 2.0f / 255.0f, 5.0f / 255.0f, 15.0f / 255.0f, 80.0f / 255.0f};
  // Four darker rings with the smallest channel at 0, from 24 points down to 6. With the first
  // five they make 150 points, in the order BuildRings reads.
  for (int k = 4; k >= 1; --k) {
    const float c = s[k];
    for (int j = 0; j <= k - 1; ++j) put(c, s[j], 0.0f);
    for (int j = k; j >= 1; --j) put(s[j], c, 0.0f);
    for (int j = 0; j <= k - 1; ++j) put(0.0f, c, s[j]);
    for (int j = k; j >= 1; --j) put(0.0f, s[j], c);
    for (int j = 0; j <= k - 1; ++j) put(s[j], 0.0f, c);
    for (int j = k; j >= 1; --j) put(c, 0.0f, s[j]);
  }
}

void CMS_CCM_RGBGamutDef::link(CMS_CCM_RGBGammaDefParam* rgb, CMS_CCM_GamutMappingColSpace* colSpace) {
  rgbSpace = rgb;
  space = colSpace;
}

void CMS_CCM_RGBGamutDef::Convert(const float rgb[3], float out[3], bool tilt) const {
  MulMatrix3(rgbSpace->rgbToXyz, rgb, out);
  rgbSpace->adaptCone(out, space);
  space->FromXYZ(out, tilt);
}

// Returns true on failure and false once the rings are built.
bool CMS_CCM_RGBGamutDef::Build() {
  if (rgbSpace == nullptr || space == nullptr || !ok() || !samples || count < 6) return true;
  const float one[3] = {1.0f, 1.0f, 1.0f}, zero[3] = {0.0f, 0.0f, 0.0f};
  // The two references are converted without tilt, since SetNeutralRefs takes them in; the greys
  // and border samples after it use tilt.
  Convert(one, whiteRef, false);
  Convert(zero, blackRef, false);
  space->SetNeutralRefs(whiteRef, blackRef, white, black);
  space->SetReady(1);
  for (int i = 0; i < 6; ++i) {
    const float g[3] = {i / 5.0f, i / 5.0f, i / 5.0f};
    std::memset(points[i].v, 0, sizeof points[i].v);
    Convert(g, points[i].v, true);
  }
  float rgb[kSamples][3];
  RGBBorderSamples(rgb);
  for (int n = 0; n < kSamples; ++n) Convert(rgb[n], &samples[3 * n], true);
  BuildRings(samples.get());
  return false;
}

void CMS_CCM_PrintGamutDef::link(CMS_CCM_PrintProf* profile, CMS_CCM_ViewAdaptParam* view,
                                 CMS_CCM_GamutMappingColSpace* colSpace) {
  printProfile = profile;
  viewAdapt = view;
  space = colSpace;
}

void CMS_CCM_PrintGamutDef::Convert(const float xyz[3], float out[3], bool tilt) const {
  Copy3(out, xyz);
  printProfile->adaptXYZ(out, viewAdapt);
  viewAdapt->adaptCone(out, space);
  space->FromXYZ(out, tilt);
}

// Returns true on failure. From kLutGreySamples on, the block must hold six greys of three floats,
// white first and black last, then the border samples in ring order. lutSamples goes on pointing
// into the caller's block.
bool CMS_CCM_PrintGamutDef::Build(const uint8_t* lutBlock) {
  if (lutBlock == nullptr || printProfile == nullptr || viewAdapt == nullptr || space == nullptr || !ok() ||
      !samples || count < 6)
    return true;
  lutSamples = lutBlock + kLutGreySamples;
  float grey[6][3];
  // Copied bytewise, because a byte block need not be aligned for floats.
  std::memcpy(grey, lutSamples, sizeof grey);
  Convert(grey[0], whiteRef, false);
  Convert(grey[5], blackRef, false);
  space->SetNeutralRefs(whiteRef, blackRef, white, black);
  space->SetReady(1);
  for (int i = 0; i < 6; ++i) {
    std::memset(points[i].v, 0, sizeof points[i].v);
    Convert(grey[i], points[i].v, true);
  }
  float border[kSamples][3];
  std::memcpy(border, lutSamples + sizeof grey, sizeof border);
  for (int n = 0; n < kSamples; ++n) Convert(border[n], &samples[3 * n], true);
  BuildRings(samples.get());
  return false;
}
