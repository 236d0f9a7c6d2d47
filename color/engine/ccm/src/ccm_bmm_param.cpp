// Gamut-mapping parameters.
#include "ccm/ccm_bmm_param.h"

#include <cmath>
#include <new>

#include "ccm/ccm_hue_gamut.h"
#include "color_engine/ccm_param.h"
#include "color_engine/color_math.h"

namespace {

// Turns the byte-coded fields of a parameter record into the floats the gamut mapping works with,
// kept in one process-wide object. The small Bmm functions decode single bytes and hold
// out-of-range codes at a limit. LoadParams builds a six-point grey axis from white to black and
// keeps it within the destination gamut, LoadHueTable pairs source and destination primary hues in
// rising order round the circle, and LoadSegments decodes the settings held per primary. Hues are
// in half turns, so 2 is a full circle.
CMS_CCM_GmtMapBmmParam* g_instance = nullptr;

// Into [0, 2) by a multiple of 2.
float Wrap2(float h) {
  h -= 2.0f * std::floor(h / 2.0f);
  // A tiny negative hue plus 2 can round to exactly 2, which has to read as 0 to stay inside the
  // range.
  return h >= 2.0f ? 0.0f : h;
}

// Into [-1, 1) by a multiple of 2.
float Fold1(float d) {
  // The signed short way round: 1.9 becomes 2.9, wraps to 0.9 and returns as -0.1.
  return Wrap2(d + 1.0f) - 1.0f;
}

void CopyGrey(CMS_CCM_GamutPoint& to, const CMS_CCM_GamutPoint& from) {
  to.v[3] = from.v[3];
  to.v[4] = from.v[4];
  to.v[5] = from.v[5];
}

}  // namespace

float BmmPercent(int8_t v) {
  if (v >= 101) return 1.0f;
  if (v < -100) return -1.0f;
  return v / 100.0f;
}

float BmmUnit(uint8_t v) {
  return v >= 200 ? 1.0f : v / 200.0f;
}

float BmmHueShift(int8_t v) {
  if (v <= -100) return -0.55556f;
  if (v >= 102) return 0.55556f;
  // Code 101 is a marker, not an angle: LoadHueTable tests for a shift above 6 and then takes the
  // destination's own primary hue. Ordinary codes are degrees over 180, so 90 gives 0.5.
  if (v == 101) return 8.0f;
  return v / 180.0f;
}

float BmmHueExponent(int8_t v) {
  if (v <= -100) return 0.5f;
  if (v >= 100) return 2.0f;
  // The reciprocal mirrors the positive side: 50 gives 1.5 and -50 gives 1 / 1.5, about 0.667.
  if (v < 0) return 1.0f / (1.0f - 0.01f * v);
  return 1.0f + 0.01f * v;
}

float BmmGreyOffset(int8_t v) {
  if (v >= 101) return 10.0f;
  if (v < -100) return -10.0f;
  return v / 10.0f;
}

CMS_CCM_GmtMapBmmParam* CMS_CCM_GmtMapBmmParam::GetInstance() {
  if (g_instance == nullptr) {
    g_instance = new (std::nothrow) CMS_CCM_GmtMapBmmParam();
    // An object without its six points is thrown away, so the caller gets null and the next call
    // tries again.
    if (g_instance != nullptr && g_instance->count != 6) {
      delete g_instance;  // clears g_instance
    }
  }
  return g_instance;
}

CMS_CCM_GmtMapBmmParam::~CMS_CCM_GmtMapBmmParam() {
  if (g_instance == this) g_instance = nullptr;
}

void CMS_CCM_GmtMapBmmParam::LoadParams(const CMS_CCM_CCMParam* record, CMS_CCM_HueGamut* dstHue) {
  neutralChromaBlack = record->neutralChromaBlack / 10.0f;
  neutralChromaWhite = record->neutralChromaWhite / 10.0f;
  if (count < 6) return;
  CMS_CCM_GamutPoint* p = points.get();
  for (int i = 0; i < 6; ++i)
    for (float& f : p[i].v) f = 0.0f;
  p[0].v[3] = 1.0f;
  p[5].v[3] = 0.0f;
  // Record bytes run point 4, 3, 2, 1.
  for (int i = 4; i >= 1; --i) {
    const int byte = 4 - i;
    const float pos = BmmUnit(record->greyPosition[byte]);
    if (pos >= 1.0f) {
      CopyGrey(p[i], p[0]);
    } else if (pos <= 0.0f) {
      CopyGrey(p[i], p[5]);
    } else {
      p[i].v[3] = pos;
      p[i].v[4] = BmmGreyOffset(record->greyA[byte]);
      p[i].v[5] = BmmGreyOffset(record->greyB[byte]);
    }
  }
  for (int j = 4; j >= 0; --j) {
    // Positions must not rise from point 0 (white) to point 5 (black). With 0.3 at point 2 and 0.5
    // at point 3, point 2 takes over 0.5 together with the offsets of point 3.
    if (p[j + 1].v[3] > p[j].v[3]) CopyGrey(p[j], p[j + 1]);
  }
  const CMS_CCM_GamutDef* g = dstHue != nullptr ? dstHue->gamut : nullptr;
  const float wL = g ? g->whitePoint()[0] : 100.0f;
  const float kL = g ? g->blackPoint()[0] : 0.0f;
  for (int i = 0; i < 6; ++i) {
    float* v = p[i].v;
    v[0] = kL + v[3] * (wL - kL);
    v[1] = v[4];
    v[2] = v[5];
    if (v[1] == 0.0f && v[2] == 0.0f) {
      v[6] = 0.0f;
      v[7] = 0.0f;
      continue;
    }
    v[7] = std::sqrt(v[1] * v[1] + v[2] * v[2]);
    v[6] = HueAngle(v[1], v[2]);
    if (dstHue == nullptr || dstHue->Prepare(v[6])) continue;
    float cmax = 0.0f, x[2];
    int32_t start = 0;
    for (;;) {
      // Walks a level line at this point's lightness across the boundary. The line may cross more
      // than one segment, so the search restarts after each hit and the largest chroma wins; with
      // no crossing the limit stays 0 and the offset collapses to neutral.
      const int32_t k = dstHue->IntersectForward(x, 50.0f, v[0], -10.0f, v[0], start, dstHue->count);
      if (k < 0) break;
      if (x[0] > cmax) cmax = x[0];
      start = k + 1;
    }
    if (v[7] > cmax) {
      v[1] *= cmax / v[7];
      v[2] *= cmax / v[7];
      v[7] = cmax;
    }
  }
}

bool CMS_CCM_GmtMapBmmParam::LoadHueTable(const CMS_CCM_CCMParam* record, const CMS_CCM_GamutDef* src,
                                          const CMS_CCM_GamutDef* dst) {
  for (int i = 0; i < 6; ++i) {
    hueShift[i] = BmmHueShift(record->hueShift[i]);
    hueExponent[i] = BmmHueExponent(record->hueExponent[i]);
    srcPrimaryHue[i] = src->primaryHue(i, 0);
  }
  // Unwraps the hues into a rising sequence that may pass 2: 1.9 followed by 0.2 becomes 1.9 and
  // 2.2.
  for (int i = 0; i < 5; ++i) {
    // Into [hue i, hue i + 2).
    srcPrimaryHue[i + 1] = srcPrimaryHue[i] + Wrap2(srcPrimaryHue[i + 1] - srcPrimaryHue[i]);
  }
  for (int i = 0; i < 6; ++i) {
    if (hueShift[i] > 6.0f) {
      // The printer's hue on the source hue's turn: a magenta just above
      // red must not read as a hue below red.
      dstPrimaryHue[i] = srcPrimaryHue[i] + Fold1(dst->primaryHue(i, 0) - srcPrimaryHue[i]);
      hueFlag[i] = 8;
    } else {
      hueFlag[i] = hueShift[i] == 0.0f ? 4 : 0;
      dstPrimaryHue[i] = srcPrimaryHue[i] + hueShift[i];
    }
  }
  srcPrimaryHue[6] = srcPrimaryHue[0] + 2.0f;
  dstPrimaryHue[6] = dstPrimaryHue[0] + 2.0f;
  static const float kMargin[5] = {0.15f, 0.12f, 0.09f, 0.06f, 0.03f};
  bool unmoved = true;
  // Keeps the destination hues in order and at least 0.03 apart. The margin shrinks by 0.03 per
  // step to leave room for the primaries still to come, so the lower bound never passes the upper
  // one. It must run upward, as each lower bound uses the neighbour already settled.
  for (int k = 1; k <= 5; ++k) {
    const float low = dstPrimaryHue[k - 1] + 0.03f;
    const float high = dstPrimaryHue[6] - kMargin[k - 1];
    bool moved = false;
    if (dstPrimaryHue[k] < low) {
      dstPrimaryHue[k] = low;
      moved = true;
    } else if (dstPrimaryHue[k] > high) {
      dstPrimaryHue[k] = high;
      moved = true;
    }
    if (moved) {
      // A primary moved here no longer sits on the printer's own hue, so it loses flag 8, which
      // DetectPurePrimary asks for.
      hueFlag[k] = 0;
      unmoved = false;
    }
  }
  for (int i = 0; i < 6; ++i) {
    srcPrimaryHue[i] = Wrap2(srcPrimaryHue[i]);
    dstPrimaryHue[i] = Wrap2(dstPrimaryHue[i]);
  }
  srcPrimaryHue[6] = srcPrimaryHue[0];
  dstPrimaryHue[6] = dstPrimaryHue[0];
  for (int i = 0; i < 6; ++i) {
    float w = srcPrimaryHue[i + 1] - srcPrimaryHue[i];
    // The sector that passes the end of the circle comes out negative: from 1.8 to 0.1 is -1.7,
    // plus 2 gives 0.3.
    if (w < 0.0f) w += 2.0f;
    srcSectorWidth[i] = w;
    w = dstPrimaryHue[i + 1] - dstPrimaryHue[i];
    if (w < 0.0f) w += 2.0f;
    if (w >= 2.0f) w -= 2.0f;
    dstSectorWidth[i] = w;
  }
  return unmoved;
}

void CMS_CCM_GmtMapBmmParam::LoadSegments(const CMS_CCM_CCMParam* r, const CMS_CCM_GamutDef* src) {
  for (int i = 0; i < 6; ++i) {
    cuspShiftSrc[i] = BmmPercent(r->cuspShiftSrc[i]);
    cuspShiftDst[i] = BmmPercent(r->cuspShiftDst[i]);
    expSrcLow[i] = BmmPercent(r->expSrcLow[i]);
    expSrcHigh[i] = BmmPercent(r->expSrcHigh[i]);
    expDstLow[i] = BmmPercent(r->expDstLow[i]);
    expDstHigh[i] = BmmPercent(r->expDstHigh[i]);
    focusL[i] = r->focusLightness[i] < 200 ? r->focusLightness[i] * 0.5f : 100.0f;
    focusWeight[i] = r->focusWeight[i] / 200.0f;
    chromaKneeX1[i] = BmmUnit(r->chromaKneeX1[i]);
    chromaKneeX2[i] = BmmUnit(r->chromaKneeX2[i]);
    chromaKneeY1[i] = BmmUnit(r->chromaKneeY1[i]);
    chromaKneeY2[i] = BmmUnit(r->chromaKneeY2[i]);
    chromaBlendExp[i] = BmmUnit(r->chromaBlendExp[i]);
    lightnessBlendExp[i] = BmmUnit(r->lightnessBlendExp[i]);
  }
  for (int i = 0; i < 4; ++i) lightnessKnee[i] = BmmUnit(r->lightnessKnee[i]);
  const float wL = src->whitePoint()[0], kL = src->blackPoint()[0];
  // The anchors lie at 20 and 80 percent of the source lightness range: black 10 and white 100
  // give 28 and 82. The source gamut needs its white and black points by now.
  anchorMin = kL + 0.2f * (wL - kL);
  anchorMax = kL + 0.8f * (wL - kL);
}
