// Levels of a dither matrix: the darkness and contrast curve, through the
// pattern's tone table, decide at which level each pattern cell turns on.
#include <cstring>

#include "render_core/dither.h"

namespace {

// Constants of the darkness (a) and contrast (b) curve.
struct ToneCurve {
  DWORD a, b, f, g, h, l, m;
};

ToneCurve MakeCurve(DWORD a, DWORD b) {
  return {a, b, a * b, (255 - a) * b, 65025 - 255 * a, (255 - b) * (255 - a), (255 - b) * a};
}

// Point 0..65025 of level L (1..254) on the curve.
DWORD CurvePoint(const ToneCurve& c, DWORD L) {
  const DWORD s = 255 * L;
  if (s < c.g) return 255 * c.m * L / c.g;
  if (s < c.h) return c.b == 255 ? 0 : c.f * (s - c.g) / c.l + c.m;
  if (s < 65025 - c.f) return c.b == 255 ? 65025 : 255 * c.a + c.g * (s - c.h) / c.m;
  if (c.b != 0) return c.l * (s - 65025 + c.f) / c.f + c.m + 255 * c.b;
  return 255 * c.a;
}

// Pattern values up to this limit turn on at the level of point D,
// interpolated in the tone table (mirrored with the invert flag). Signed,
// so a falling table cannot wrap.
int LevelLimit(const BYTE* tone, DWORD D, bool invert) {
  const int p = static_cast<int>(D / 255), r = static_cast<int>(D % 255);
  if (p >= 255) return tone[255];
  if (!invert) return tone[p] + (r * (tone[p + 1] - tone[p]) + 127) / 255;
  return tone[255] - tone[255 - p] - (r * (tone[255 - p] - tone[254 - p]) + 127) / 255;
}

bool SizesFit(SIZEL pat, SIZEL out, DWORD turn) {
  if (pat.cx <= 0 || pat.cy <= 0 || out.cx <= 0 || out.cy <= 0) return false;
  if (turn == 0) return out.cx >= pat.cx && out.cy >= pat.cy;
  if (turn == 2) return out.cy >= pat.cx && out.cx >= pat.cy;
  return false;
}

}  // namespace

BOOL BuildDitherThresholds(DWORD a, DWORD b, const BYTE* pTone, SIZEL sizlPattern, const BYTE* pValues,
                           SIZEL sizlOut, BYTE* pOut, BOOL fInvert, DWORD dwTurn) {
  // Darkness above 255 would carry the curve past the tone table's end.
  if (a > 255 || b > 255 || pTone == nullptr || pValues == nullptr || pOut == nullptr) return FALSE;
  if (!SizesFit(sizlPattern, sizlOut, dwTurn)) return FALSE;
  const int64_t W = sizlPattern.cx, H = sizlPattern.cy, outW = sizlOut.cx;
  const int64_t cbOut = outW * sizlOut.cy;
  memset(pOut, 0, static_cast<size_t>(cbOut));

  const ToneCurve curve = MakeCurve(a, b);
  for (DWORD L = 1; L <= 254; ++L) {
    const int limit = LevelLimit(pTone, CurvePoint(curve, L), fInvert != FALSE);
    for (int64_t i = 0; i < H; ++i) {
      for (int64_t k = 0; k < W; ++k) {
        if (pValues[i * W + k] > limit) continue;
        const int64_t at = dwTurn == 0 ? i * outW + k : (W * H - 1 - i) - k * outW;
        // The half-turned index only stays inside an output as wide as the
        // pattern is high; cells that would fall outside are dropped.
        if (at < 0 || at >= cbOut) continue;
        if (pOut[at] == 0) pOut[at] = static_cast<BYTE>(L);
      }
    }
  }
  for (int64_t i = 0; i < cbOut; ++i)
    if (pOut[i] == 0) pOut[i] = 255;
  return TRUE;
}
