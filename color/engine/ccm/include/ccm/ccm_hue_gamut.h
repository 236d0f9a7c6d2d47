// Constant-hue gamut boundary: the cut of a gamut with the half-plane of one
// hue, kept as a polyline in (C, L) from white through one crossing per
// lightness ring to black, and the geometry the gamut mapping asks of it.
#pragma once

#include <cstdint>

class CMS_CCM_GamutDef;

class CMS_CCM_HueGamut {
 public:
  static constexpr int32_t kMaxRings = 11;
  // Chroma (mapping space) within which boundary points share the cusp.
  static constexpr double kCuspTie = 2.0;

  CMS_CCM_HueGamut();
  virtual ~CMS_CCM_HueGamut() = default;

  // Cuts this gamut and takes its ring count.
  void Link(const CMS_CCM_GamutDef* g);

  // True on failure (no gamut, or hue outside 0..2).
  bool Prepare(float hue);
  // First crossing of the line through (c1, l1), (c2, l2) with a segment,
  // searching from segment start up (Forward) or down (Backward) among the
  // segments of n points; the segment, or -1. out = (C, L).
  int32_t IntersectForward(float out[2], float c1, float l1, float c2, float l2, int32_t start,
                           int32_t n) const;
  int32_t IntersectBackward(float out[2], float c1, float l1, float c2, float l2, int32_t start,
                            int32_t n) const;
  // Chroma relative to the boundary at the colour's lightness; -1 outside
  // the boundary's lightness range.
  float RelativeChroma(const float lab[3]) const;
  float MaxChromaAt(float c, float l) const;
  // Point number - 1 of the cusp (largest chroma), or -1.
  int32_t CuspArc(double* arcToCusp, double* length) const;
  void PointAtArc(float out[2], float arc) const;
  // 1 outside, 0 inside or on the boundary, -1 degenerate. cl = (C, L).
  int32_t Contains(const float cl[2]) const;
  // Moves an outside point onto the boundary (result 1): the nearest point of
  // the boundary's convex hull, taken straight in to the boundary where a
  // hull edge bridges a dent, so the result moves without a jump.
  int32_t Nearest(float cl[2]) const;
  float ClipTowardFocus(float* c, float lab[3]) const;
  void ClipColour(float lab[3], bool towardFocus);

  // 1-based boundary point k: L, a, b, C.
  const float* Point(int32_t k) const { return points[k - 1]; }

  int32_t ringCount = kMaxRings;
  int32_t ringList[kMaxRings];
  float plane[4] = {0, 0, 0, 0};
  float points[kMaxRings][7];
  int32_t count = 0;
  int32_t cuspRing = 5;
  const CMS_CCM_GamutDef* gamut = nullptr;

 private:
  // Point before the hue's crossing of each ring at the last cut: the next
  // hue is usually close by.
  int32_t ringHint[kMaxRings] = {};
  float C(int32_t k) const { return points[k - 1][3]; }
  // Point numbers of the convex hull of the boundary from white to black;
  // their count.
  int32_t HullChain(int32_t hull[kMaxRings]) const;
  // The crossing of the inward normal of the chord from point `from` to
  // point `to`, at its point foot, with the boundary between them.
  bool UnderChord(int32_t from, int32_t to, float footC, float footL, float out[2]) const;
  // The nearest point of the boundary itself.
  int32_t NearestPoint(float cl[2]) const;
  float L(int32_t k) const { return points[k - 1][0]; }
  int32_t Intersect(float out[2], float c1, float l1, float c2, float l2, int32_t start, int32_t n,
                    int32_t dir) const;
};
