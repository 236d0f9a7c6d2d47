// Constant-hue boundary of a gamut.
#include "ccm/ccm_hue_gamut.h"

#include <cmath>
#include <cstring>

#include "ccm/ccm_gamut.h"
#include "color_engine/color_math.h"

namespace {

constexpr double kPi = 3.141593;

float FoldHue(float d) {
  if (d > 1.0f) d -= 2.0f;
  if (d < -1.0f) d += 2.0f;
  return d;
}

// Point k of the ring before the hue's crossing: k lies before the hue (within
// half a turn) and point k + 1 does not; 0 when no point is. Scanned from the
// ring's start, the first such point; on a ring whose hues rise once round
// there is only one, found from the hint outwards.
int32_t PointBeforeHue(const CMS_CCM_GamutPoint* ring, int32_t size, float hue, bool huesRise, int32_t hint) {
  auto before = [&](int32_t k) { return FoldHue(ring[k].v[6] - hue) < 0.0f; };
  if (huesRise && hint >= 0 && hint < size) {
    for (int32_t step = 0; step < size; ++step) {
      const int32_t offset = (step & 1) ? (step + 1) / 2 : -(step / 2);
      int32_t k = (hint + offset) % size;
      if (k < 0) k += size;
      if (before(k) && !before(k + 1)) return k;
    }
    return 0;
  }
  bool previous = size > 0 && before(0);
  for (int32_t k = 0; k < size; ++k) {
    const bool next = before(k + 1);
    if (previous && !next) return k;
    previous = next;
  }
  return 0;
}

}  // namespace

CMS_CCM_HueGamut::CMS_CCM_HueGamut() {
  for (int32_t i = 0; i < kMaxRings; ++i) ringList[i] = i;
  std::memset(points, 0, sizeof points);
}

void CMS_CCM_HueGamut::Link(const CMS_CCM_GamutDef* g) {
  gamut = g;
  if (g != nullptr) ringCount = g->ringCount < kMaxRings ? g->ringCount : kMaxRings;
}

bool CMS_CCM_HueGamut::Prepare(float hue) {
  if (gamut == nullptr || !gamut->ok()) return true;
  const float* white = gamut->whitePoint();
  const float* black = gamut->blackPoint();
  float cusp[3];
  if (gamut->cuspAtHue(hue, cusp) < 0) return true;

  int32_t n = ringCount;
  if (n > gamut->ringCount) n = gamut->ringCount;
  if (n > kMaxRings) n = kMaxRings;

  if (white[1] == black[1] && white[2] == black[2]) {
    // The vertical plane through the lightness axis and the cusp.
    if (cusp[1] == black[1]) {
      plane[0] = 0.0f, plane[1] = 1.0f, plane[2] = 0.0f, plane[3] = -cusp[1];
    } else if (cusp[2] == black[2]) {
      plane[0] = 0.0f, plane[1] = 0.0f, plane[2] = 1.0f, plane[3] = -cusp[2];
    } else {
      const float slope = (cusp[2] - white[2]) / (cusp[1] - white[1]);
      plane[0] = 0.0f, plane[1] = slope, plane[2] = -1.0f, plane[3] = cusp[2] - slope * cusp[1];
    }
  } else {
    // The plane through white, black and the cusp.
    const float u[3] = {white[0] - black[0], white[1] - black[1], white[2] - black[2]};
    const float v[3] = {cusp[0] - black[0], cusp[1] - black[1], cusp[2] - black[2]};
    plane[0] = u[1] * v[2] - u[2] * v[1];
    plane[1] = u[2] * v[0] - u[0] * v[2];
    plane[2] = u[0] * v[1] - u[1] * v[0];
    plane[3] = -(plane[0] * black[0] + plane[1] * black[1] + plane[2] * black[2]);
  }

  int32_t processed = 0;
  for (int32_t i = 1; i <= n - 2; ++i) {
    const int32_t r = ringList[i];
    if (r < 0 || r >= gamut->ringCount) break;
    const CMS_CCM_GamutPoint* ring = gamut->rings[r].get();
    const int32_t size = gamut->ringSizes[r];
    const int32_t j = PointBeforeHue(ring, size, hue, gamut->ringHuesRise[r], ringHint[i]);
    ringHint[i] = j;
    float cross[3] = {ring[j].v[0], ring[j].v[1], ring[j].v[2]};
    for (int32_t step = 0, at = j; step < size; ++step, at = at + 1 == size ? 0 : at + 1) {
      const CMS_CCM_GamutPoint& p = ring[at];
      const float denom = plane[0] * p.v[3] + plane[1] * p.v[4] + plane[2] * p.v[5];
      if (std::fabs(denom) < 0.0001f) continue;
      const float t = -(plane[0] * p.v[0] + plane[1] * p.v[1] + plane[2] * p.v[2] + plane[3]) / denom;
      for (int c = 0; c < 3; ++c) cross[c] = p.v[c] + t * p.v[3 + c];
      if (t > -0.0001f && t < 1.0001f && cusp[1] * cross[1] + cusp[2] * cross[2] > 0.0f) break;
    }
    float* out = points[i];  // point i + 1
    out[0] = cross[0];
    out[1] = cross[1];
    out[2] = cross[2];
    out[3] = std::sqrt(cross[1] * cross[1] + cross[2] * cross[2]);
    ++processed;
  }
  count = processed + 2;
  std::memset(points[0], 0, sizeof points[0]);
  std::memset(points[count - 1], 0, sizeof points[count - 1]);
  for (int c = 0; c < 3; ++c) {
    points[0][c] = white[c];
    points[count - 1][c] = black[c];
  }
  return false;
}

int32_t CMS_CCM_HueGamut::Intersect(float out[2], float c1, float l1, float c2, float l2, int32_t start,
                                    int32_t n, int32_t dir) const {
  if (n > count) n = count;
  if (start >= n - 1 || start < 0) return -1;
  for (int32_t k = start; k >= 0 && k <= n - 2; k += dir) {
    const float dC = C(k + 2) - C(k + 1), dL = L(k + 2) - L(k + 1);
    const float d = dC * (l2 - l1) - dL * (c2 - c1);
    if (d == 0.0f) continue;
    float o = ((c1 - C(k + 1)) * (l2 - l1) - (l1 - L(k + 1)) * (c2 - c1)) / d;
    if (o >= 0.0f && o < 1.0001f) {
      if (o < 0.0001f) o = 0.0f;
      if (o > 0.9999f) o = 1.0f;
      out[0] = C(k + 1) + o * dC;
      out[1] = L(k + 1) + o * dL;
      return k;
    }
  }
  return -1;
}

int32_t CMS_CCM_HueGamut::IntersectForward(float out[2], float c1, float l1, float c2, float l2,
                                           int32_t start, int32_t n) const {
  return Intersect(out, c1, l1, c2, l2, start, n, 1);
}

int32_t CMS_CCM_HueGamut::IntersectBackward(float out[2], float c1, float l1, float c2, float l2,
                                            int32_t start, int32_t n) const {
  return Intersect(out, c1, l1, c2, l2, start, n, -1);
}

float CMS_CCM_HueGamut::RelativeChroma(const float lab[3]) const {
  if (count < 2) return -1.0f;
  const float l = lab[0];
  if (!(l > L(count)) || l > L(1)) return -1.0f;
  for (int32_t k = 0; k <= count - 2; ++k) {
    const float la = L(k + 1), lb = L(k + 2);
    if (!(la >= l && l >= lb)) continue;
    const float f = std::fabs(la - lb) <= 0.0001f ? 1.0f : (la - l) / (la - lb);
    const float a = points[k][1] + f * (points[k + 1][1] - points[k][1]);
    const float b = points[k][2] + f * (points[k + 1][2] - points[k][2]);
    const float r2 = a * a + b * b;
    if (std::fabs(r2) <= 1e-7f) return 1.0f;
    return std::sqrt((lab[1] * lab[1] + lab[2] * lab[2]) / r2);
  }
  return -1.0f;
}

float CMS_CCM_HueGamut::MaxChromaAt(float c, float l) const {
  float best = c, height = l;
  float x[2];
  int32_t start = 0;
  for (;;) {
    const int32_t k = IntersectForward(x, best, height, -1.0f, height, start, count);
    if (k < 0) break;
    if (x[0] > best && x[0] >= 0.0f) {
      best = x[0];
      height = x[1];
    }
    start = k + 1;
  }
  return best < 0.0f ? 0.0f : best;
}

int32_t CMS_CCM_HueGamut::CuspArc(double* arcToCusp, double* length) const {
  *arcToCusp = 0.0;
  *length = 0.0;
  if (count < 2) return -1;
  int32_t cusp = 1;
  double total = 0.0;
  double arcAt[kMaxRings];
  for (int32_t k = 1; k <= count; ++k) {
    if (k > 1) {
      const double dC = C(k) - C(k - 1), dL = L(k) - L(k - 1);
      total += std::sqrt(dC * dC + dL * dL);
    }
    arcAt[k - 1] = total;
    if (C(k) > C(cusp)) cusp = k;
  }
  // Two points of nearly the same chroma take the cusp by turns as the hue
  // moves; the points within kCuspTie of the largest chroma share it, each
  // by how close it comes, so the cusp's place moves without a jump.
  const double top = C(cusp);
  double weights = 0.0, arc = 0.0;
  for (int32_t k = 1; k <= count; ++k) {
    const double w = 1.0 - (top - C(k)) / kCuspTie;
    if (w <= 0.0) continue;
    weights += w;
    arc += w * arcAt[k - 1];
  }
  *arcToCusp = arc / weights;
  *length = total;
  return cusp - 1;
}

void CMS_CCM_HueGamut::PointAtArc(float out[2], float arc) const {
  if (count < 2) {
    out[0] = count == 1 ? C(1) : 0.0f;
    out[1] = count == 1 ? L(1) : 0.0f;
    return;
  }
  double before = 0.0, len = 0.0;
  int32_t k = 0;
  for (; k <= count - 2; ++k) {
    const double dC = C(k + 2) - C(k + 1), dL = L(k + 2) - L(k + 1);
    len = std::sqrt(dC * dC + dL * dL);
    if (before + len > static_cast<double>(arc) - 0.001) break;
    if (k < count - 2) before += len;
  }
  if (k > count - 2) k = count - 2;
  const double f = len > 0.0 ? (arc - before) / len : 0.0;
  out[0] = static_cast<float>(C(k + 1) + f * (C(k + 2) - C(k + 1)));
  out[1] = static_cast<float>(L(k + 1) + f * (L(k + 2) - L(k + 1)));
}

int32_t CMS_CCM_HueGamut::Contains(const float cl[2]) const {
  int32_t counted = 0, sum = 0;
  bool onBoundary = false;
  for (int32_t k = 0; k < count && count >= 2; ++k) {
    // Segments from white to black, then the closing grey axis.
    const int32_t a = k + 1, b = k + 2 <= count ? k + 2 : 1;
    const float sC = C(a), sL = L(a), eC = C(b), eL = L(b);
    if (sC == eC && sL == eL) continue;
    ++counted;
    const float cross = (cl[0] - sC) * (eL - sL) - (cl[1] - sL) * (eC - sC);
    const bool within = cl[0] >= std::fmin(sC, eC) && cl[0] <= std::fmax(sC, eC) &&
                        cl[1] >= std::fmin(sL, eL) && cl[1] <= std::fmax(sL, eL);
    if (cross == 0.0f && within) onBoundary = true;
    // A crossing of the vertical line C = cl.C, counted once at a shared
    // vertex (half-open rule).
    if ((sC > cl[0]) != (eC > cl[0])) sum += cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
  }
  if (onBoundary) return 0;
  if (counted < 3) return -1;
  return sum == 0 ? 1 : 0;
}

namespace {

// Turn of b - a against p - a: positive when p lies left of a -> b (outside a
// boundary run from white to black), negative right of it (inside).
float Turn(float aC, float aL, float bC, float bL, float pC, float pL) {
  return (bC - aC) * (pL - aL) - (bL - aL) * (pC - aC);
}

}  // namespace

int32_t CMS_CCM_HueGamut::HullChain(int32_t hull[kMaxRings]) const {
  // Gift wrapping along the boundary's own order: from each hull point the
  // farthest later point with no later point outside the line to it.
  int32_t n = 0;
  int32_t a = 1;
  hull[n++] = a;
  while (a < count && n < kMaxRings) {
    int32_t b = a + 1;
    for (int32_t k = b + 1; k <= count; ++k) {
      const float t = Turn(C(a), L(a), C(b), L(b), C(k), L(k));
      if (t > 0.0f ||
          (t == 0.0f && std::hypot(C(k) - C(a), L(k) - L(a)) > std::hypot(C(b) - C(a), L(b) - L(a))))
        b = k;
    }
    hull[n++] = b;
    a = b;
  }
  return n;
}

bool CMS_CCM_HueGamut::UnderChord(int32_t from, int32_t to, float footC, float footL, float out[2]) const {
  // Straight in along the chord's inward normal, to the first crossing of
  // the boundary points it bridges.
  const float dC = C(to) - C(from), dL = L(to) - L(from);
  const float nC = dL, nL = -dC;  // right of from -> to: inward
  float best = -1.0f;
  for (int32_t k = from; k < to; ++k) {
    const float eC = C(k + 1) - C(k), eL = L(k + 1) - L(k);
    const float d = nC * eL - nL * eC;
    if (d == 0.0f) continue;
    const float rC = C(k) - footC, rL = L(k) - footL;
    const float t = (rC * eL - rL * eC) / d;  // along the normal
    const float u = (rC * nL - rL * nC) / d;  // along the segment
    if (u < -0.0001f || u > 1.0001f || t < -0.0001f) continue;
    if (best < 0.0f || t < best) {
      best = t < 0.0f ? 0.0f : t;
      out[0] = footC + best * nC;
      out[1] = footL + best * nL;
    }
  }
  return best >= 0.0f;
}

int32_t CMS_CCM_HueGamut::Nearest(float cl[2]) const {
  const int32_t inside = Contains(cl);
  if (inside != 1) return inside;
  // The nearest point of a dented boundary jumps across the dent as a colour
  // moves past it; the nearest point of the boundary's convex hull does not.
  // Where a hull edge bridges a dent, its point is taken straight in to the
  // boundary beneath, and so is a colour in the dent's pocket.
  int32_t hull[kMaxRings];
  const int32_t n = HullChain(hull);
  float best = -1.0f, footC = cl[0], footL = cl[1];
  int32_t edge = -1;
  bool withinHull = true;
  for (int32_t e = 0; e + 1 < n; ++e) {
    const int32_t a = hull[e], b = hull[e + 1];
    const float sC = C(a), sL = L(a), dC = C(b) - sC, dL = L(b) - sL;
    const float len2 = dC * dC + dL * dL;
    if (len2 == 0.0f) continue;
    if (Turn(sC, sL, C(b), L(b), cl[0], cl[1]) > 0.0f) withinHull = false;
    float t = ((cl[0] - sC) * dC + (cl[1] - sL) * dL) / len2;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float pC = sC + t * dC, pL = sL + t * dL;
    const float dist = (cl[0] - pC) * (cl[0] - pC) + (cl[1] - pL) * (cl[1] - pL);
    if (best < 0.0f || dist < best) best = dist, footC = pC, footL = pL, edge = e;
  }
  // The closing grey axis.
  const float wL = L(1), kL = L(count);
  if (cl[0] < 0.0f) withinHull = false;
  {
    const float pL = cl[1] > wL ? wL : (cl[1] < kL ? kL : cl[1]);
    const float dist = cl[0] * cl[0] + (cl[1] - pL) * (cl[1] - pL);
    if (best < 0.0f || dist < best) best = dist, footC = 0.0f, footL = pL, edge = -1;
  }
  if (withinHull) {
    // In a dent's pocket: the bridging edge whose normal through the colour
    // meets the dent beyond it.
    for (int32_t e = 0; e + 1 < n; ++e) {
      const int32_t a = hull[e], b = hull[e + 1];
      if (b == a + 1) continue;
      const float sC = C(a), sL = L(a), dC = C(b) - sC, dL = L(b) - sL;
      const float len2 = dC * dC + dL * dL;
      const float t = ((cl[0] - sC) * dC + (cl[1] - sL) * dL) / len2;
      if (t < 0.0f || t > 1.0f) continue;
      const float fC = sC + t * dC, fL = sL + t * dL;
      float at[2];
      if (!UnderChord(a, b, fC, fL, at)) continue;
      const float depth = (at[0] - fC) * (at[0] - fC) + (at[1] - fL) * (at[1] - fL);
      const float mine = (cl[0] - fC) * (cl[0] - fC) + (cl[1] - fL) * (cl[1] - fL);
      if (mine <= depth) {
        cl[0] = at[0];
        cl[1] = at[1];
        return 1;
      }
    }
    return NearestPoint(cl);
  }
  if (edge >= 0 && hull[edge + 1] > hull[edge] + 1) {
    float at[2];
    if (UnderChord(hull[edge], hull[edge + 1], footC, footL, at)) footC = at[0], footL = at[1];
  }
  cl[0] = footC;
  cl[1] = footL;
  return 1;
}

int32_t CMS_CCM_HueGamut::NearestPoint(float cl[2]) const {
  float best = -1.0f, bestC = cl[0], bestL = cl[1];
  for (int32_t k = 0; k < count; ++k) {
    const int32_t a = k + 1, b = k + 2 <= count ? k + 2 : 1;
    const float sC = C(a), sL = L(a), eC = C(b), eL = L(b);
    if (sC == eC && sL == eL) continue;
    const float dC = eC - sC, dL = eL - sL;
    const float t = ((cl[0] - sC) * dC + (cl[1] - sL) * dL) / (dC * dC + dL * dL);
    float pC, pL;
    if (t <= 0.0f) {
      pC = sC, pL = sL;
    } else if (t >= 1.0f) {
      pC = eC, pL = eL;
    } else {
      pC = sC + t * dC, pL = sL + t * dL;
    }
    const float dist = (cl[0] - pC) * (cl[0] - pC) + (cl[1] - pL) * (cl[1] - pL);
    if (best < 0.0f || dist < best) {
      best = dist;
      bestC = pC;
      bestL = pL;
    }
  }
  cl[0] = bestC;
  cl[1] = bestL;
  return 1;
}

float CMS_CCM_HueGamut::ClipTowardFocus(float* c, float lab[3]) const {
  if (count < 2) return -1.0f;
  const float wL = L(1), kL = L(count);
  if (*c < 0.0001f) {
    if (lab[0] > wL) lab[0] = wL;
    if (lab[0] < kL) lab[0] = kL;
    return -2.0f;
  }
  float focus = cuspRing + 1 <= count ? L(cuspRing + 1) : kL;
  const float lo = kL + 0.2f * (wL - kL), hi = kL + 0.8f * (wL - kL);
  if (focus < lo) focus = lo;
  if (focus > hi) focus = hi;
  float x[2];
  if (IntersectForward(x, *c, lab[0], 0.0f, focus, 0, count) < 0 || x[0] > *c + 0.0001f) return -1.0f;
  const float old = *c;
  *c = x[0];
  lab[0] = x[1];
  return x[0] / old;
}

void CMS_CCM_HueGamut::ClipColour(float lab[3], bool towardFocus) {
  float c = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
  const float hue = c == 0.0f ? 0.0f : HueAngle(lab[1], lab[2]);
  if (Prepare(hue)) return;
  if (!towardFocus) {
    float cl[2] = {c, lab[0]};
    if (Nearest(cl) != 1) return;  // inside: left as it is
    lab[0] = cl[1];
    lab[1] = static_cast<float>(cl[0] * std::cos(kPi * hue));
    lab[2] = static_cast<float>(cl[0] * std::sin(kPi * hue));
    return;
  }
  const float r = ClipTowardFocus(&c, lab);
  if (r >= 0.0f) {
    lab[1] *= r;
    lab[2] *= r;
  }
}
