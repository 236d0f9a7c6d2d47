// Gamut mappings: Bmm, clipping at constant hue, lightness scaling.
#include "ccm/ccm_gamut_mapping.h"

#include <algorithm>
#include <cmath>

#include "ccm/ccm_bmm_param.h"
#include "ccm/ccm_gamut.h"
#include "color_engine/ccm_param.h"
#include "color_engine/color_math.h"

namespace {

// Maps Lab colours from a source gamut into a destination gamut. In the hue mappings, mapColour
// sets the chroma limit for neutrals, calls the class's Map and, if asked, adds a grey balance.
// The Bmm mapping turns the hue by sector, applies knees, finds where the colour stands between
// grey axis and source boundary, and places it likewise in the destination. Gamuts must be set
// before any Prepare, and that before mapping. Intermediate results live in members, so one object
// can map only one colour at a time.
constexpr double kPi = 3.141593;

// -1 gives 0.5, 0 gives 1 and 1 gives 2, so opposite settings give reciprocal factors.
float FactorOf(float v) {
  return v < 0.0f ? 1.0f / (1.0f - v) : 1.0f + v;
}

float Lerp6(const float* v, int i, float d) {
  return (1.0f - d) * v[i] + d * v[(i + 1) % 6];
}

}  // namespace

// Follows straight lines from (0, 0) through (x1, y1) and (x2, y2) to (1, 1); with x1 = 0.2 and y1
// = 0.1, x = 0.1 gives 0.05. Needs x1 <= x2. Results within 0.0001 of 0 or 1 snap to them.
float BmmKnee(float x, float x1, float x2, float y1, float y2) {
  float xa, ya, xb, yb;
  if (x <= x1) {
    xa = 0.0f, ya = 0.0f, xb = x1, yb = y1;
  } else if (x <= x2) {
    xa = x1, ya = y1, xb = x2, yb = y2;
  } else {
    xa = x2, ya = y2, xb = 1.0f, yb = 1.0f;
  }
  float y;
  if (std::fabs(xb - xa) <= 0.0001f)
    y = 0.5f * (ya + yb) * x;
  else
    y = ya + (yb - ya) * (x - xa) / (xb - xa);
  if (1.0f - y < 0.0001f) y = 1.0f;
  if (y < 0.0001f) y = 0.0f;
  return y;
}

void CMS_CCM_GamutMapping::setGamuts(const CMS_CCM_GamutDef* src, const CMS_CCM_GamutDef* dst) {
  srcGamut = src;
  dstGamut = dst;
}

void CMS_CCM_GamutMapping_Hue::setGamuts(const CMS_CCM_GamutDef* src, const CMS_CCM_GamutDef* dst) {
  CMS_CCM_GamutMapping::setGamuts(src, dst);
  srcHue.Link(src);
  dstHue.Link(dst);
}

// The limit below which a colour counts as neutral follows lightness: 1 at black and 3 at white
// give 1.5 at lightness 25.
int32_t CMS_CCM_GamutMapping_Hue::mapColour(float lab[3], bool boundary) {
  const float l = lab[0];
  if (l < 0.0001f)
    neutralChroma = neutralChromaBlack;
  else if (l > 99.9999f)
    neutralChroma = neutralChromaWhite;
  else
    neutralChroma = neutralChromaBlack + (neutralChromaWhite - neutralChromaBlack) * l / 100.0f;
  if (!(neutralChroma >= 0.001f)) neutralChroma = 0.001f;
  boundaryReady = 0;
  int32_t result = Map(lab);
  if (boundary) {
    // Map sets boundaryReady when dstHue already stands at the result's hue; otherwise it is
    // prepared here, since GreyBalance reads it.
    if (!boundaryReady) dstHue.Prepare(HueAngle(lab[1], lab[2]));
    GreyBalance(lab);
    status = result;
  }
  return result;
}

// Adds how far the grey axis at this lightness strays from the straight line between its end
// greys. The shift fades with relative chroma: a shift of 2 at 0.25 adds 1.5. The scan expects the
// lightest grey first.
void CMS_CCM_GamutMapping_Hue::GreyBalance(float lab[3]) {
  const CMS_CCM_GamutGryDef* g = greyRef;
  if (g == nullptr || g->count < 2) return;
  const CMS_CCM_GamutPoint* p = g->points.get();
  const int32_t first = 0, last = g->count - 1;
  const float l = lab[0];
  if (l < p[last].v[0] || l > p[first].v[0]) return;
  float offA = 0.0f, offB = 0.0f;
  bool found = false;
  for (int32_t i = 0; i < last && !found; ++i) {
    const float la = p[i].v[0], lb = p[i + 1].v[0];
    if (!(la >= l && l >= lb)) continue;
    const float c = std::fabs(la - lb) <= 0.0001f ? 1.0f : (l - lb) / (la - lb);
    const float span = p[first].v[0] - p[last].v[0];
    const float h = std::fabs(span) <= 0.0001f ? 1.0f : (l - p[last].v[0]) / span;
    offA = (1.0f - c) * p[i + 1].v[1] + c * p[i].v[1] - ((1.0f - h) * p[last].v[1] + h * p[first].v[1]);
    offB = (1.0f - c) * p[i + 1].v[2] + c * p[i].v[2] - ((1.0f - h) * p[last].v[2] + h * p[first].v[2]);
    found = true;
  }
  if (!found) return;
  float d = 0.0f;
  if (lab[1] != 0.0f || lab[2] != 0.0f) {
    d = dstHue.RelativeChroma(lab);
    if (d > 1.0f) d = 1.0f;
  }
  // RelativeChroma gives -1 where the boundary does not reach this lightness; the colour then
  // stays as it is.
  if (!(d >= 0.0f)) return;
  lab[1] += (1.0f - d) * offA;
  lab[2] += (1.0f - d) * offB;
}

// Returns true when something is missing. Mode 1 takes greys from the destination gamut and
// neutral limits from param; other modes take greys from param and the default limits.
bool CMS_CCM_GamutMapping_Bmm::Prepare(const CMS_CCM_CCMParam* record, int32_t specialMode) {
  if (param == nullptr || record == nullptr || srcGamut == nullptr || dstGamut == nullptr) return true;
  param->LoadParams(record, &dstHue);
  param->LoadHueTable(record, srcGamut, dstGamut);
  param->LoadSegments(record, srcGamut);
  if (specialMode == 1) {
    greyRef = dstGamut;
    neutralChromaBlack = param->neutralChromaBlack;
    neutralChromaWhite = param->neutralChromaWhite;
  } else {
    greyRef = param;
    neutralChromaBlack = defaultChromaBlack;
    neutralChromaWhite = defaultChromaWhite;
  }
  return false;
}

// The amount to add to l so that the source's range lands linearly on the destination's: from
// 0..100 to 10..90, l = 100 gives -10 and l = 50 gives 0.
float CMS_CCM_GamutMapping_Bmm::LightnessOffset(float l) const {
  const float sW = srcGamut->whitePoint()[0], sK = srcGamut->blackPoint()[0];
  const float dW = dstGamut->whitePoint()[0], dK = dstGamut->blackPoint()[0];
  if (sW - sK == 0.0f) return 0.0f;
  return (dW - dK) * (l - sK) / (sW - sK) + dK - l;
}

float CMS_CCM_GamutMapping_Bmm::LightnessKnee(float l) const {
  return 100.0f * BmmKnee(l / 100.0f, lightnessKnee[0], lightnessKnee[1], lightnessKnee[2], lightnessKnee[3]);
}

// Swapping the x and y knees inverts the curve: if 20 maps to 10, 10 comes back to 20.
float CMS_CCM_GamutMapping_Bmm::InverseLightnessKnee(float l) const {
  return 100.0f * BmmKnee(l / 100.0f, lightnessKnee[2], lightnessKnee[3], lightnessKnee[0], lightnessKnee[1]);
}

// Joins the two cusps by way of mid: 0 stays 0, the source cusp lands on the destination cusp, 1
// stays 1. With exponents of 1, source cusp 0.5 and destination cusp 0.4, t = 0.25 gives 0.2 and t
// = 0.75 gives 0.7.
double CMS_CCM_GamutMapping_Bmm::ArcMap(double t) const {
  const double s = srcCuspPosShifted, d = dstCuspPosShifted;
  if (!(t > 0.0)) t = 0.0;
  if (t > 1.0) t = 1.0;
  double e;
  if (t < s) {
    e = mid * std::pow(t / s, static_cast<double>(expSrcLow));
  } else if (1.0 - s > 0.0) {
    const double base = std::max(0.0, 1.0 - (t - s) / (1.0 - s));
    e = mid + (hi - mid) * (1.0 - std::pow(base, static_cast<double>(expSrcHigh)));
  } else {
    e = hi;
  }
  if (e < mid) return d * std::pow(e / mid, static_cast<double>(expDstLow));
  const double base = std::max(0.0, 1.0 - (e - mid) / (hi - mid));
  return d + (1.0 - d) * (1.0 - std::pow(base, static_cast<double>(expDstHigh)));
}

// Returns -1 at the destination's black, 1 at its white and 2 otherwise.
int32_t CMS_CCM_GamutMapping_Bmm::mapNeutral(float lab[3]) {
  const float l1 = LightnessKnee(lab[0]);
  const float l2 = l1 + LightnessOffset(l1);
  lab[0] = l2;
  lab[1] = 0.0f;
  lab[2] = 0.0f;
  if (std::fabs(l2 - dstGamut->blackPoint()[0]) < 0.0001f) return -1;
  if (std::fabs(l2 - dstGamut->whitePoint()[0]) < 0.0001f) return 1;
  return 2;
}

// X: where the line from the anchor through the knee-mapped colour, straight
// in the knee-mapped scale, leaves the source boundary; srcArcPos its arc
// position.
void CMS_CCM_GamutMapping_Bmm::SourceCrossing() {
  // The anchor is on the knee-mapped scale while srcHue's points are on the source scale, so the
  // line has to be taken back through the knee.
  const float a0 = InverseLightnessKnee(anchorSrc);
  const float mc = mappedC == 0.0f ? 0.0001f : mappedC;
  const float slope = (mappedL - anchorSrc) / mc;
  // Vertices (C, source L) of the line pulled back through the knee.
  float vc[6], vl[6];
  int nv = 0;
  vc[nv] = 0.0f, vl[nv] = a0, ++nv;
  if (std::fabs(slope) <= 0.0001f) {
    vc[nv] = 100000.0f, vl[nv] = a0, ++nv;
  } else {
    // The knee is straight between its corners, so the pulled-back line bends only where it passes
    // one. With anchor 50 and slope 0.5, mapped lightness 100 is met at chroma 100.
    const float mapped[4] = {0.0f, 100.0f * lightnessKnee[2], 100.0f * lightnessKnee[3], 100.0f};
    const float source[4] = {0.0f, 100.0f * lightnessKnee[0], 100.0f * lightnessKnee[1], 100.0f};
    for (int k = 0; k < 4; ++k) {
      const float c = (mapped[k] - anchorSrc) / slope;
      if (c > 0.0f) vc[nv] = c, vl[nv] = source[k], ++nv;
    }
    // By chroma (insertion sort of at most five).
    for (int i = 1; i < nv; ++i)
      for (int j = i; j > 0 && vc[j] < vc[j - 1]; --j)
        std::swap(vc[j], vc[j - 1]), std::swap(vl[j], vl[j - 1]);
  }
  const int32_t n = srcHue.count;
  float x[2] = {0.0f, 0.0f};
  int32_t seg = -1;
  // When no crossing lies within its piece, the crossing nearest its piece's
  // chroma range: the limit the qualifying crossing tends to as it leaves
  // its range, so the result does not step between neighbouring colours.
  float nearX[2] = {0.0f, 0.0f};
  int32_t nearSeg = -1;
  float nearMiss = 0.0f;
  for (int piece = nv - 2; piece >= 0 && seg < 0; --piece) {
    const bool lastPiece = piece == nv - 2;
    int32_t start = slope >= 0.0f ? 0 : n - 2;
    for (;;) {
      const int32_t k =
          slope >= 0.0f
              ? srcHue.IntersectForward(x, vc[piece], vl[piece], vc[piece + 1], vl[piece + 1], start, n)
              : srcHue.IntersectBackward(x, vc[piece], vl[piece], vc[piece + 1], vl[piece + 1], start, n);
      if (k < 0) break;
      // The intersection calls treat the piece as an endless line, so its chroma range is checked
      // here: for a piece from 20 to 40, a crossing at 45 misses by 5. The outermost piece has no
      // upper limit.
      const float miss = std::max(vc[piece] - x[0], lastPiece ? 0.0f : x[0] - vc[piece + 1]);
      if (miss <= 0.0f) {
        seg = k;
        break;
      }
      if (nearSeg < 0 || miss < nearMiss) {
        nearSeg = k;
        nearMiss = miss;
        nearX[0] = x[0];
        nearX[1] = x[1];
      }
      start = slope >= 0.0f ? k + 1 : k - 1;
    }
  }
  if (seg < 0 && nearSeg >= 0) {
    seg = nearSeg;
    x[0] = nearX[0];
    x[1] = nearX[1];
  }
  double arc = 0.0;
  if (seg >= 0) {
    // Whole segments before the crossing, then the part up to it. Point counts from 1, so segment
    // k starts at Point(k + 1).
    for (int32_t k = 0; k < seg; ++k) {
      const double dC = srcHue.Point(k + 2)[3] - srcHue.Point(k + 1)[3];
      const double dL = srcHue.Point(k + 2)[0] - srcHue.Point(k + 1)[0];
      arc += std::sqrt(dC * dC + dL * dL);
    }
    const double dC = x[0] - srcHue.Point(seg + 1)[3], dL = x[1] - srcHue.Point(seg + 1)[0];
    arc += std::sqrt(dC * dC + dL * dL);
  } else {
    // The line never meets the boundary: the boundary point at the source
    // cusp.
    double length = 0.0;
    const int32_t cusp = srcHue.CuspArc(&arc, &length);
    if (cusp >= 0) {
      x[0] = srcHue.Point(cusp + 1)[3];
      x[1] = srcHue.Point(cusp + 1)[0];
    }
  }
  crossC = x[0];
  crossL = LightnessKnee(x[1]);
  srcArcPos = srcLength != 0.0f ? static_cast<float>(arc / srcLength) : 0.0f;
}

int32_t CMS_CCM_GamutMapping_Bmm::Map(float lab[3]) {
  const float l0 = lab[0];
  float c = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
  const float h = HueAngle(lab[1], lab[2]);
  if (param == nullptr) return 0;
  // Copied so that the order of the knee points can be enforced without touching param, and done
  // before the neutral exit because mapNeutral uses them.
  for (int k = 0; k < 4; ++k) lightnessKnee[k] = param->lightnessKnee[k];
  if (lightnessKnee[1] < lightnessKnee[0]) lightnessKnee[1] = lightnessKnee[0];
  if (lightnessKnee[3] < lightnessKnee[2]) lightnessKnee[3] = lightnessKnee[2];

  if (neutralChroma >= c || srcHue.Prepare(h)) return mapNeutral(lab);

  // Hue mapping, sector by sector.
  const float* sh = param->srcPrimaryHue;
  int sector = -1;
  for (int i = 0; i < 6 && sector < 0; ++i) {
    const float start = sh[i], end = sh[i + 1];
    if (end >= start) {
      if (h >= start && h <= end) sector = i;
    } else if ((h >= start && h <= 2.0f) || (h >= 0.0f && h <= end)) {
      sector = i;
    }
  }
  if (sector < 0) sector = 0;
  const int i = sector, next = (i + 1) % 6;
  float dh = h - sh[i];
  if (dh < 0.0f) dh += 2.0f;
  float t = param->srcSectorWidth[i] > 0.0f ? dh / param->srcSectorWidth[i] : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float e = param->hueExponent[i];
  // Odd sectors bend from their start, even ones from their end, with both ends fixed: t = 0.5 and
  // e = 2 give 0.25 in an odd sector and 0.75 in an even one.
  float d = (i % 2 == 1) ? std::pow(t, e) : 1.0f - std::pow(1.0f - t, e);
  cuspShiftSrc = Lerp6(param->cuspShiftSrc, i, d);
  cuspShiftDst = Lerp6(param->cuspShiftDst, i, d);
  focusL = Lerp6(param->focusL, i, d);
  focusWeight = Lerp6(param->focusWeight, i, d);
  chromaKnee[0] = Lerp6(param->chromaKneeX1, i, d);
  chromaKnee[1] = Lerp6(param->chromaKneeX2, i, d);
  chromaKnee[2] = Lerp6(param->chromaKneeY1, i, d);
  chromaKnee[3] = Lerp6(param->chromaKneeY2, i, d);
  if (chromaKnee[1] < chromaKnee[0]) chromaKnee[1] = chromaKnee[0];
  if (chromaKnee[3] < chromaKnee[2]) chromaKnee[3] = chromaKnee[2];
  chromaBlendExp = Lerp6(param->chromaBlendExp, i, d) * 8.0f;
  lightnessBlendExp = Lerp6(param->lightnessBlendExp, i, d) * 8.0f;
  expSrcLow = FactorOf(Lerp6(param->expSrcLow, i, d));
  expSrcHigh = FactorOf(Lerp6(param->expSrcHigh, i, d));
  expDstLow = FactorOf(Lerp6(param->expDstLow, i, d));
  expDstHigh = FactorOf(Lerp6(param->expDstHigh, i, d));
  // Within kPrimaryBand of a primary the hue is the primary's own; the rest
  // of the sector is stretched over the bands, so the hue does not step
  // where a band begins.
  constexpr float kPrimaryBand = 0.00111f;
  int32_t code = 0;
  if (d < kPrimaryBand) {
    d = 0.0f;
    if (param->hueFlag[i] == 8) code = 10 + i;
  } else if (d > 1.0f - kPrimaryBand) {
    d = 1.0f;
    if (param->hueFlag[next] == 8) code = 10 + next;
  } else {
    d = (d - kPrimaryBand) / (1.0f - 2.0f * kPrimaryBand);
  }
  float hd = param->dstPrimaryHue[i] + d * param->dstSectorWidth[i];
  if (hd > 2.0f) hd -= 2.0f;

  // Source clip; only the chroma is kept.
  float cl[2] = {c, l0};
  srcHue.Nearest(cl);
  c = cl[0];
  lab[0] = l0;
  lab[1] = static_cast<float>(c * std::cos(kPi * hd));
  lab[2] = static_cast<float>(c * std::sin(kPi * hd));

  // Knees.
  const float cmax = srcHue.MaxChromaAt(c, l0);
  mappedC = cmax > 0.0f ? cmax * BmmKnee(c / cmax, chromaKnee[0], chromaKnee[1], chromaKnee[2], chromaKnee[3])
                        : 0.0f;
  mappedL = LightnessKnee(l0);

  // Source geometry.
  double arc = 0.0, length = 0.0;
  srcHue.CuspArc(&arc, &length);
  srcLength = static_cast<float>(length);
  srcCuspPos = length > 0.0 ? static_cast<float>(arc / length) : 0.0f;
  // Position 0 is white and 1 is black. A cusp at 0.5 moves to 0.4 with shift 0.2 and to 0.6 with
  // shift -0.2.
  srcCuspPosShifted = cuspShiftSrc >= 0.0f ? (1.0f - cuspShiftSrc) * srcCuspPos
                                           : (cuspShiftSrc + 1.0f) * srcCuspPos - cuspShiftSrc;
  focusL = LightnessKnee(focusL);
  anchorSrc = (1.0f - focusWeight) * mappedL + focusWeight * focusL;
  anchorSrc = std::clamp(anchorSrc, param->anchorMin, param->anchorMax);
  SourceCrossing();
  // Share of the way from the anchor to the source boundary. A crossing on the grey axis has no
  // chroma to divide by, so lightness is used there.
  if (crossC != 0.0f)
    ratio = mappedC / crossC;
  else if (crossL != 0.0f && crossL != anchorSrc)
    ratio = (mappedL - anchorSrc) / (crossL - anchorSrc);
  else
    ratio = 0.0f;
  if (!(ratio >= 0.0f)) ratio = 0.0f;
  if (ratio > 1.0f) ratio = 1.0f;

  // Destination geometry.
  dstHue.Prepare(hd);
  anchorDst = anchorSrc + LightnessOffset(anchorSrc);
  dstHue.CuspArc(&arc, &length);
  dstLength = static_cast<float>(length);
  dstCuspPos = length > 0.0 ? static_cast<float>(arc / length) : 0.0f;
  dstCuspPosShifted = cuspShiftDst >= 0.0f ? (1.0f - cuspShiftDst) * dstCuspPos
                                           : (cuspShiftDst + 1.0f) * dstCuspPos - cuspShiftDst;
  dstArcPos = static_cast<float>(ArcMap(srcArcPos));
  float p[2];
  dstHue.PointAtArc(p, dstLength * dstArcPos);
  pointC = p[0];
  pointL = p[1];

  // Composition.
  float c1 = mappedC + ratio * (pointC - crossC);
  float l1 = mappedL + (1.0f - ratio) * (anchorDst - anchorSrc) + ratio * (pointL - crossL);
  // A blend exponent draws colours inside the gamut back toward mappedC: in the same case exponent
  // 2 gives w = 0.25 and c1 = 27.5.
  if (chromaBlendExp != 0.0f) {
    const float w = std::pow(ratio, chromaBlendExp);
    c1 = (1.0f - w) * mappedC + w * c1;
  }
  if (lightnessBlendExp != 0.0f) {
    const float w = std::pow(ratio, lightnessBlendExp);
    l1 = (1.0f - w) * (mappedL + LightnessOffset(mappedL)) + w * l1;
  }
  // A colour left outside the destination goes to the nearest boundary
  // point. Toward the focus, the line runs almost along the boundary where
  // a light cusp lies near the focus's lightness, and the crossing slides
  // far along it for a small move of the colour.
  float mapped[2] = {c1, l1};
  dstHue.Nearest(mapped);
  c1 = mapped[0];
  lab[0] = mapped[1];
  lab[1] = static_cast<float>(c1 * std::cos(kPi * hd));
  lab[2] = static_cast<float>(c1 * std::sin(kPi * hd));
  boundaryReady = 1;
  // The primary's code is reported only for a colour that sits on the cusp of both boundaries.
  if (std::fabs(srcCuspPos - srcArcPos) <= 0.0001f && std::fabs(dstCuspPos - dstArcPos) <= 0.0001f &&
      ratio >= 0.9999f)
    return code;
  return 0;
}

// ClipColour prepares dstHue itself and leaves colours inside the gamut alone.
int32_t CMS_CCM_GamutMapping_ClippingConstHue::Map(float lab[3]) {
  dstHue.ClipColour(lab, false);
  return 0;
}

// Goes straight to Map: no neutral limit, no grey balance, and the flag is ignored.
int32_t CMS_CCM_GamutMapping_LLScale::mapColour(float lab[3], bool) {
  return Map(lab);
}

void CMS_CCM_GamutMapping_LLScale::setGamuts(const CMS_CCM_GamutDef* first, const CMS_CCM_GamutDef* second) {
  CMS_CCM_GamutMapping::setGamuts(first, second);
  blackFirst = first ? first->blackPoint() : nullptr;
  blackSecond = second ? second->blackPoint() : nullptr;
}

// Run after both gamuts are built, as the scale is computed only here; a first gamut without
// lightness range gives scale 1.
void CMS_CCM_GamutMapping_LLScale::Prepare() {
  if (srcGamut == nullptr || dstGamut == nullptr) return;
  const float firstRange = srcGamut->whitePoint()[0] - srcGamut->blackPoint()[0];
  const float secondRange = dstGamut->whitePoint()[0] - dstGamut->blackPoint()[0];
  scale = firstRange != 0.0f ? secondRange / firstRange : 1.0f;
}

// Black goes to black: from 0..100 to 10..90 the scale is 0.8 and lightness 25 becomes 30.
int32_t CMS_CCM_GamutMapping_LLScale::Map(float lab[3]) {
  if (blackFirst == nullptr || blackSecond == nullptr) return 0;
  lab[0] = (lab[0] - blackFirst[0]) * scale + blackSecond[0];
  return 0;
}
