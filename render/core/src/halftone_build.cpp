// Owned copies of a screen set: turned for rotated pages, thresholds
// remapped through the tone table (one bit) or level-table rows re-picked
// through it (two bits).
#include <cstring>

#include "render_core/driver_pdev.h"
#include "render_core/halftone.h"

namespace {

bool ScreenUsed(const HalftoneScreen& s) {
  return s.cx != 0 && s.cy != 0 && s.pMatrix != nullptr;
}

BYTE* AllocBytes(size_t cb) {
  return cb != 0 ? static_cast<BYTE*>(GlobalAlloc(GPTR, cb)) : nullptr;
}

// The turned matrix of one screen, dst sized for the turned screen.
// b and c are the plane width and page lines modulo the screen's W and H.
void TurnMatrix(const HalftoneScreen& src, DWORD dwTurn, DWORD cxPlane, DWORD cPageLines, BYTE* dst) {
  const LONG W = static_cast<LONG>(src.cx), H = static_cast<LONG>(src.cy);
  const LONG stride = static_cast<LONG>(src.cbStride);
  const LONG b = static_cast<LONG>(cxPlane % src.cx), c = static_cast<LONG>(cPageLines % src.cy);
  const BYTE* m = src.pMatrix;
  auto at = [&](LONG row, LONG col) { return m[FloorMod(row, H) * stride + FloorMod(col, W)]; };
  switch (dwTurn) {
    case 0:
      for (LONG y = 0; y < H; ++y) memcpy(dst + y * W, m + y * stride, W);
      break;
    case 1:  // W rows of H columns
      for (LONG y = 0; y < W; ++y)
        for (LONG x = 0; x < H; ++x) dst[y * H + x] = at(x, b - y);
      break;
    case 2:
      for (LONG y = 0; y < H; ++y)
        for (LONG x = 0; x < W; ++x) dst[y * W + x] = at(H - 1 - c - y, W - 1 - b - x);
      break;
    default:  // 3: W rows of H columns
      for (LONG y = 0; y < W; ++y)
        for (LONG x = 0; x < H; ++x) dst[y * H + x] = at(H - 1 - c - x, W - 1 - b - y);
      break;
  }
}

// Threshold remap of one screen: with a curve, t becomes (first index whose
// curve value reaches t) - 1, 255 when none does; the shift-only form gives
// t - 1.
void RemapThresholds(BYTE* matrix, size_t cb, const BYTE* pToneTable, int plane) {
  if (pToneTable == nullptr) return;
  BYTE map[256];
  for (int t = 0; t < 256; ++t) {
    if (pToneTable == HT_TONE_SHIFT_ONLY) {
      map[t] = static_cast<BYTE>(t == 0 ? 0 : t - 1);
      continue;
    }
    const BYTE* curve = pToneTable + 256 * plane;
    int k = 0;
    while (k < 256 && curve[k] < t) ++k;
    map[t] = static_cast<BYTE>(k == 0 ? 0 : k - 1);
  }
  for (size_t i = 0; i < cb; ++i) matrix[i] = map[matrix[i]];
}

// Descriptor and turned matrix of one screen; the level table is left to
// the caller. FALSE on an allocation failure.
bool CopyTurnedScreen(const HalftoneScreen& src, HalftoneScreen* dst, DWORD dwTurn, DWORD cxPlane,
                      DWORD cPageLines) {
  const bool swap = dwTurn == 1 || dwTurn == 3;
  *dst = src;
  dst->cx = swap ? src.cy : src.cx;
  dst->cy = swap ? src.cx : src.cy;
  dst->cbStride = dst->cx;
  dst->pLevelTable = nullptr;
  dst->pMatrix = AllocBytes(size_t{dst->cx} * dst->cy);
  if (dst->pMatrix == nullptr) return false;
  TurnMatrix(src, dwTurn, cxPlane, cPageLines, dst->pMatrix);
  return true;
}

size_t LevelTableBytes(const HalftoneScreen& s) {
  return size_t{HT_LEVEL_TABLE_ROWS} * s.nLevels;
}

// Source screens that cannot be read as their descriptor says.
bool SourceSane(const HalftoneSet* pSrc) {
  for (const HalftoneScreen& s : pSrc->screen)
    if (ScreenUsed(s) && s.cbStride < s.cx) return false;
  return true;
}

void ClearSet(HalftoneSet* pDst, const HalftoneSet* pSrc) {
  memset(pDst, 0, sizeof *pDst);
  pDst->dwKind = pSrc->dwKind;
}

}  // namespace

BOOL BuildHalftoneMatrices(HalftoneSet* pDst, const HalftoneSet* pSrc, const BYTE* pToneTable, DWORD dwTurn,
                           DWORD cxPlane, DWORD cPageLines) {
  if (pDst == nullptr || pSrc == nullptr || dwTurn > 3 || !SourceSane(pSrc)) return FALSE;
  ClearSet(pDst, pSrc);
  for (int p = 0; p < 4; ++p) {
    const HalftoneScreen& src = pSrc->screen[p];
    if (!ScreenUsed(src)) continue;
    HalftoneScreen& dst = pDst->screen[p];
    bool ok = CopyTurnedScreen(src, &dst, dwTurn, cxPlane, cPageLines);
    const bool hasTable = src.pLevelTable != nullptr && src.nLevels != 0;
    if (ok && hasTable) {
      dst.pLevelTable = AllocBytes(LevelTableBytes(src));
      ok = dst.pLevelTable != nullptr;
      if (ok) memcpy(dst.pLevelTable, src.pLevelTable, LevelTableBytes(src));
    }
    if (!ok) {
      FreeHalftoneMatrices(pDst);
      ClearSet(pDst, pSrc);
      return FALSE;
    }
    RemapThresholds(dst.pMatrix, size_t{dst.cx} * dst.cy, pToneTable, p);
  }
  return TRUE;
}

BOOL CopyHalftoneSet(DriverPdev* pdev, const HalftoneSet* pSrc, HalftoneSet* pDst, const BYTE* pToneTable,
                     DWORD dwTurn, DWORD cxPlane, DWORD cPageLines) {
  if (pDst == nullptr || pSrc == nullptr || dwTurn > 3 || !SourceSane(pSrc)) return FALSE;
  ClearSet(pDst, pSrc);
  const bool withCurve = pToneTable != nullptr && pToneTable != HT_TONE_SHIFT_ONLY;
  for (int p = 0; p < 4; ++p) {
    const HalftoneScreen& src = pSrc->screen[p];
    if (!ScreenUsed(src)) continue;
    HalftoneScreen& dst = pDst->screen[p];
    bool ok = CopyTurnedScreen(src, &dst, dwTurn, cxPlane, cPageLines);
    const size_t cbTable = LevelTableBytes(src);
    if (ok && cbTable != 0) {
      dst.pLevelTable = AllocBytes(cbTable);
      ok = dst.pLevelTable != nullptr;
    }
    if (!ok) {
      FreeHalftoneMatrices(pDst);
      ClearSet(pDst, pSrc);
      return FALSE;
    }
    if (cbTable == 0 || src.pLevelTable == nullptr) continue;
    const size_t row = src.nLevels;
    for (size_t i = 0; i < HT_LEVEL_TABLE_ROWS; ++i) {
      const size_t from = withCurve ? pToneTable[256 * p + i] : i;
      memcpy(dst.pLevelTable + i * row, src.pLevelTable + from * row, row);
    }
  }
  if (pdev != nullptr) pdev->n2bppScreens = 3;
  return TRUE;
}

void FreeHalftoneMatrices(HalftoneSet* pSet) {
  if (pSet == nullptr) return;
  for (HalftoneScreen& s : pSet->screen) {
    if (s.pMatrix != nullptr) GlobalFree(s.pMatrix);
    if (s.pLevelTable != nullptr) GlobalFree(s.pLevelTable);
    s.pMatrix = nullptr;
    s.pLevelTable = nullptr;
  }
}
