// The overlay laid on bands and pages: placed (mirrored and turned on
// long-edge back sides), halftoned once through the colour module into
// planes over the part that lies on the sheet, and ORed into the targets.
// Two-bit output halftones it with the two-bit screens and lays it out as
// its targets hold two-bit lines: whole lines of pixels in the plane mode,
// a line of low bits and a line of high bits in the banding mode.
#include <cstdint>
#include <cstring>

#include "render_core/overlay.h"

// What the kept planes were made with; planes are made again when any of
// it changes.
struct OverlayKey {
  int64_t x, y;    // overlay's top-left, output pixels and lines
  int64_t cx, cy;  // its output size
  int64_t cxSheet, cySheet;
  DWORD fTurned;
  DWORD fMono;
  DWORD cBits;  // bits a pixel of the planes
  HANDLE hTransform;
  const void* pfnConvert;
  uint64_t screens;  // digest of the screens' geometry and tables
};

struct OverlayCache {
  DWORD fLooked;  // the sources were looked at this document
  BYTE* pDib;     // plain DIB, NULL: no overlay
  DWORD fPlanes;  // apPlane made for key
  OverlayKey key;
  BYTE* apPlane[4];
  LONG cbLine;
  LONG cLines;
  LONG xByte;  // sheet byte of the planes' byte 0, at their bits a pixel
  LONG yLine;  // sheet output line of the planes' line 0
  DWORD fInk;  // ink bits the colour module reported
};

namespace {

constexpr int64_t kFar = int64_t(1) << 30;

int64_t FloorDiv(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void FreePlanes(OverlayCache* c) {
  for (BYTE*& p : c->apPlane) {
    if (p != nullptr) GlobalFree(p);
    p = nullptr;
  }
  c->fPlanes = FALSE;
}

// Eight bytes a step: the digest is taken at every band.
uint64_t Mix(uint64_t h, const BYTE* p, SIZE_T n) {
  SIZE_T i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

// The screens' geometry and tables; phases are left out because the
// overlay sets its own.
uint64_t ScreensDigest(const HalftoneSet* set) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const HalftoneScreen& s : set->screen) {
    const DWORD geo[5] = {s.cx, s.cy, s.cbStride, s.dwLevelBits, s.nLevels};
    h = Mix(h, reinterpret_cast<const BYTE*>(geo), sizeof geo);
    if (s.pMatrix != nullptr && s.cx != 0 && s.cy != 0 && s.cbStride >= s.cx)
      h = Mix(h, s.pMatrix, SIZE_T(s.cbStride) * s.cy);
    if (s.pLevelTable != nullptr) h = Mix(h, s.pLevelTable, SIZE_T(256) * s.nLevels);
  }
  return h;
}

const BITMAPINFOHEADER* DibHeader(const BYTE* dib) {
  return reinterpret_cast<const BITMAPINFOHEADER*>(dib);
}

const BYTE* DibBits(const BYTE* dib) {
  const BITMAPINFOHEADER* h = DibHeader(dib);
  const DWORD colors =
      h->biBitCount <= 8 ? (4u << h->biBitCount) : (h->biCompression == BI_BITFIELDS ? 12 : 0);
  return dib + h->biSize + colors;
}

// The override file, else the stored DIB; checked and laid out plainly.
BYTE* FindOverlay(const DriverPdev* pdev) {
  BYTE* dib = LoadOverlayFile(OVERLAY_FILE_PATH);
  if (dib != nullptr || pdev->pOverlayDib == nullptr) return dib;
  OverlayDibLayout l{};
  if (!CheckOverlayDib(pdev->pOverlayDib, GlobalSize(pdev->pOverlayDib), &l)) return nullptr;
  return MakePlainOverlayDib(&l);
}

OverlayCache* CacheOf(DriverPdev* pdev) {
  if (pdev->pOverlayCache == nullptr)
    pdev->pOverlayCache = static_cast<OverlayCache*>(GlobalAlloc(GPTR, sizeof(OverlayCache)));
  OverlayCache* c = pdev->pOverlayCache;
  if (c != nullptr && !c->fLooked) {
    c->pDib = FindOverlay(pdev);
    c->fLooked = TRUE;
  }
  return c;
}

struct Scale {
  bool half;   // 300 dpi: the bitmap is made for 600
  int64_t sx;  // output pixels per raster pixel
  int64_t sy;  // output lines per raster line
};

Scale ScaleOf(const DriverPdev* pdev) {
  Scale s{pdev->devmode.dm.dmYResolution == 300, 1, 1};
  if (pdev->wResMode & RESMODE_300_DOUBLED) {
    s.sx = 2;
    s.sy = 2;
  } else if (pdev->wResMode & RESMODE_600_FINE) {
    s.sy = 2;
  }
  return s;
}

// Position and size on the sheet in output pixels; mirrored to the opposite
// corner and turned on the back side of a long-edge duplex job.
OverlayKey Place(const DriverPdev* pdev, const BITMAPINFOHEADER* h, const Scale& s) {
  OverlayKey k{};
  const int64_t w = h->biWidth, lines = h->biHeight < 0 ? -int64_t(h->biHeight) : h->biHeight;
  const int64_t cx = s.half ? w / 2 : w, cy = s.half ? lines / 2 : lines;
  const int64_t xo = s.half ? pdev->xOverlay / 2 : pdev->xOverlay;
  const int64_t yo = s.half ? pdev->yOverlay / 2 : pdev->yOverlay;
  k.fTurned = (pdev->dwDuplexSide & DUPLEX_SIDE_BACK) != 0 && pdev->devmode.dm.dmDuplex == DMDUP_VERTICAL;
  int64_t x = xo, y = yo;
  if (k.fTurned) {
    x = int64_t(pdev->cRasterWidth) - xo - cx;
    y = int64_t(pdev->cRasterLines) - yo - cy;
  }
  k.x = x * s.sx;
  k.y = y * s.sy;
  k.cx = cx * s.sx;
  k.cy = cy * s.sy;
  k.cxSheet = int64_t(pdev->cRasterWidth) * s.sx;
  k.cySheet = int64_t(pdev->cRasterLines) * s.sy;
  return k;
}

const void* ConvertEntry(const DriverPdev* pdev) {
  if (pdev->devmode.wColorMode != 1)
    return reinterpret_cast<const void*>(pdev->pfnTranslateStretchRGBBitmapToGrayBinary);
  if (pdev->hSuperColorModule != nullptr && pdev->pfnTranslateStretchRGBBitmapToBinarySC != nullptr)
    return reinterpret_cast<const void*>(pdev->pfnTranslateStretchRGBBitmapToBinarySC);
  return reinterpret_cast<const void*>(pdev->pfnTranslateStretchRGBBitmapToBinary);
}

DWORD Convert(const DriverPdev* pdev, HANDLE hTransform, const BYTE* bits, const BITMAPINFOHEADER* h,
              const RECTL* src, const RECTL* dst, const OutputPlaneSet* planes, const RECTL* clip,
              const HalftoneSet* screens) {
  if (pdev->devmode.wColorMode != 1) {
    if (pdev->pfnTranslateStretchRGBBitmapToGrayBinary == nullptr) return 0;
    return pdev->pfnTranslateStretchRGBBitmapToGrayBinary(hTransform, bits, h, src, dst, planes, clip,
                                                          screens, 0);
  }
  if (pdev->hSuperColorModule != nullptr && pdev->pfnTranslateStretchRGBBitmapToBinarySC != nullptr)
    return pdev->pfnTranslateStretchRGBBitmapToBinarySC(hTransform, bits, h, src, dst, planes, clip, screens,
                                                        0, pdev->hSuperColorModule);
  if (pdev->pfnTranslateStretchRGBBitmapToBinary == nullptr) return 0;
  return pdev->pfnTranslateStretchRGBBitmapToBinary(hTransform, bits, h, src, dst, planes, clip, screens, 0);
}

// Halftones the part of the overlay on the sheet into the cache's planes.
// The screens are anchored at the sheet's origin, so the overlay's dots
// are the same whichever band or page asks for them.
void MakePlanes(DriverPdev* pdev, OverlayCache* c, const OverlayKey& k) {
  FreePlanes(c);
  c->key = k;
  c->cLines = 0;
  c->fInk = 0;
  c->fPlanes = TRUE;
  const int64_t x0 = k.x > 0 ? k.x : 0, x1 = k.x + k.cx < k.cxSheet ? k.x + k.cx : k.cxSheet;
  const int64_t y0 = k.y > 0 ? k.y : 0, y1 = k.y + k.cy < k.cySheet ? k.y + k.cy : k.cySheet;
  if (x0 >= x1 || y0 >= y1 || k.pfnConvert == nullptr) return;

  const int64_t perByte = 8 / k.cBits;
  const int64_t o = x0 % perByte;
  c->xByte = LONG(x0 / perByte);
  c->yLine = LONG(y0);
  c->cbLine = LONG((((o + x1 - x0) * k.cBits + 7) / 8 + 3) & ~int64_t(3));
  c->cLines = LONG(y1 - y0);
  const SIZE_T cb = SIZE_T(c->cbLine) * SIZE_T(c->cLines);
  for (int p = k.fMono ? 3 : 0; p < 4; ++p) c->apPlane[p] = static_cast<BYTE*>(GlobalAlloc(GPTR, cb));

  const BYTE* dib = c->pDib;
  const BITMAPINFOHEADER* h = DibHeader(dib);
  const BYTE* bits = DibBits(dib);
  BYTE* turned = nullptr;
  if (k.fTurned) {
    turned = TurnOverlay180(h, bits);
    if (turned == nullptr) {
      FreePlanes(c);
      c->fPlanes = FALSE;  // try again at the next band
      return;
    }
    bits = turned;
  }

  HalftoneSet screens = k.fMono ? pdev->htMono : pdev->htColor;
  for (HalftoneScreen& s : screens.screen) {
    if (s.cx != 0) s.xPhase = DWORD(k.x - FloorDiv(k.x, s.cx) * s.cx);
    if (s.cy != 0) s.yPhase = DWORD(k.y - FloorDiv(k.y, s.cy) * s.cy);
  }
  OutputPlaneSet set{};
  set.cx = DWORD(c->cbLine * perByte);
  set.cLines = DWORD(c->cLines);
  set.cbLine = DWORD(c->cbLine);
  set.cPlanes = k.fMono ? 1 : 4;
  set.cBitsPerPixel = k.cBits;
  for (int p = 0; p < 4; ++p) set.pPlane[p] = c->apPlane[p];
  const LONG left = LONG(k.x - perByte * int64_t(c->xByte)), top = LONG(k.y - y0);
  const RECTL src{0, 0, h->biWidth, h->biHeight < 0 ? -h->biHeight : h->biHeight};
  const RECTL dst{left, top, LONG(left + k.cx), LONG(top + k.cy)};
  const RECTL clip{LONG(o), 0, LONG(o + x1 - x0), c->cLines};
  c->fInk = Convert(pdev, k.hTransform, bits, h, &src, &dst, &set, &clip, &screens) &
            (COLORCONV_INK_C | COLORCONV_INK_M | COLORCONV_INK_Y | COLORCONV_INK_K);
  if (turned != nullptr) GlobalFree(turned);
}

// The kept planes' lines [from, to) of sheet output lines, clipped to the
// targets' first line and to limit bytes of a line.
struct OrSpan {
  int64_t from, to;
  int64_t n;  // bytes of a kept line that land on the targets
};

OrSpan SpanOf(const OverlayCache* c, int64_t first, int64_t end, int64_t limitBytes) {
  OrSpan s;
  s.from = first > c->yLine ? first : c->yLine;
  s.to = end < int64_t(c->yLine) + c->cLines ? end : int64_t(c->yLine) + c->cLines;
  s.n = limitBytes - c->xByte < c->cbLine ? limitBytes - c->xByte : c->cbLine;
  return s;
}

const BYTE* KeptLine(const OverlayCache* c, int p, int64_t line) {
  return c->apPlane[p] + SIZE_T(line - c->yLine) * SIZE_T(c->cbLine);
}

// Targets whose lines are the kept planes' lines (one bit, or two bits in
// the plane mode): byte for byte, up to cxLimit pixels.
bool OrLines(const DriverPdev* pdev, const OverlayCache* c, DWORD cBits, int64_t first, int64_t end,
             int64_t cxLimit, BYTE* const targets[4]) {
  int64_t limit = (cxLimit * cBits + 7) / 8;
  if (limit > int64_t(pdev->cbPlaneLine)) limit = pdev->cbPlaneLine;
  const OrSpan s = SpanOf(c, first, end, limit);
  if (s.from >= s.to || s.n <= 0) return false;
  bool drawn = false;
  for (int p = 0; p < 4; ++p) {
    if (targets[p] == nullptr || c->apPlane[p] == nullptr) continue;
    for (int64_t line = s.from; line < s.to; ++line) {
      const BYTE* src = KeptLine(c, p, line);
      BYTE* d = targets[p] + SIZE_T(line - first) * pdev->cbPlaneLine + SIZE_T(c->xByte);
      for (int64_t i = 0; i < s.n; ++i) d[i] |= src[i];
    }
    drawn = true;
  }
  return drawn;
}

// Two-bit kept lines onto banding targets, where sheet line y is a line of
// low bits at target line 4y and of high bits one line pitch later.
bool OrSplitLines(const DriverPdev* pdev, const OverlayCache* c, int64_t first, int64_t end, int64_t cxLimit,
                  BYTE* const targets[4]) {
  const int64_t pitch = pdev->cbPlaneLine;
  const int64_t cx = cxLimit < pitch * 8 ? cxLimit : pitch * 8;
  const OrSpan s = SpanOf(c, first, end, (cx + 3) / 4);
  if (s.from >= s.to || s.n <= 0) return false;
  const int64_t x0 = int64_t(c->xByte) * 4, x1 = x0 + s.n * 4 < cx ? x0 + s.n * 4 : cx;
  bool drawn = false;
  for (int p = 0; p < 4; ++p) {
    if (targets[p] == nullptr || c->apPlane[p] == nullptr) continue;
    for (int64_t line = s.from; line < s.to; ++line) {
      const BYTE* src = KeptLine(c, p, line);
      BYTE* low = targets[p] + SIZE_T(line - first) * SIZE_T(4 * pitch);
      BYTE* high = low + pitch;
      for (int64_t x = x0; x < x1; ++x) {
        const int64_t i = x - x0;
        const unsigned v = (src[i >> 2] >> (6 - 2 * (i & 3))) & 3u;
        const BYTE bit = BYTE(0x80u >> (x & 7));
        if (v & 1u) low[x >> 3] |= bit;
        if (v & 2u) high[x >> 3] |= bit;
      }
    }
    drawn = true;
  }
  return drawn;
}

// Sheet output lines [first, end) of the kept planes ORed into targets
// whose line 0 is sheet line first, up to cxLimit pixels.
void OrPlanes(DriverPdev* pdev, const OverlayCache* c, int64_t first, int64_t end, int64_t cxLimit,
              BYTE* const targets[4]) {
  const bool split = c->key.cBits == 2 && PdevEngineBanding(pdev);
  const bool drawn = split ? OrSplitLines(pdev, c, first, end, cxLimit, targets)
                           : OrLines(pdev, c, c->key.cBits, first, end, cxLimit, targets);
  if (drawn) pdev->fInkPlanes |= c->fInk;
}

// The overlay's lines in sheet output lines [first, end) into the targets.
BOOL DrawOverlay(DriverPdev* pdev, int64_t first, int64_t end, int64_t cxLimit, BYTE* const targets[4]) {
  OverlayCache* c = CacheOf(pdev);
  if (c == nullptr || c->pDib == nullptr) return FALSE;
  const BITMAPINFOHEADER* h = DibHeader(c->pDib);
  OverlayKey k = Place(pdev, h, ScaleOf(pdev));
  if (k.x <= -kFar || k.x >= kFar || k.y <= -kFar || k.y >= kFar) return TRUE;  // far off the sheet
  k.fMono = pdev->devmode.wColorMode != 1;
  k.cBits = (pdev->wResMode & RESMODE_2BPP) ? 2 : 1;
  k.hTransform = pdev->ahTransform[h->biBitCount == 1 ? 1 : 0];
  k.pfnConvert = ConvertEntry(pdev);
  k.screens = ScreensDigest(k.fMono ? &pdev->htMono : &pdev->htColor);
  if (!c->fPlanes || memcmp(&c->key, &k, sizeof k) != 0) MakePlanes(pdev, c, k);
  if (!c->fPlanes) return TRUE;
  OrPlanes(pdev, c, first, end, cxLimit, targets);
  // Planes that could not be had are tried again next time.
  for (int p = k.fMono ? 3 : 0; p < 4; ++p)
    if (c->cLines > 0 && c->apPlane[p] == nullptr) FreePlanes(c);
  return TRUE;
}

}  // namespace

BOOL OverlayBand(DriverPdev* pdev, LONG yFirst, LONG yEnd, LONG cxLimit, BYTE* const apTarget[4]) {
  if (pdev == nullptr || apTarget == nullptr) return FALSE;
  const Scale s = ScaleOf(pdev);
  return DrawOverlay(pdev, int64_t(yFirst) * s.sy, int64_t(yEnd) * s.sy, cxLimit, apTarget);
}

BOOL OverlayPage(DriverPdev* pdev, const RECTL* prclPage, BYTE* const apTarget[4]) {
  if (pdev == nullptr || prclPage == nullptr || apTarget == nullptr) return FALSE;
  const Scale s = ScaleOf(pdev);
  return DrawOverlay(pdev, int64_t(prclPage->top) * s.sy, int64_t(prclPage->bottom) * s.sy,
                     int64_t(prclPage->right) * s.sx, apTarget);
}

void ForgetOverlayPlanes(DriverPdev* pdev) {
  if (pdev != nullptr && pdev->pOverlayCache != nullptr) FreePlanes(pdev->pOverlayCache);
}

void ReleaseOverlay(DriverPdev* pdev) {
  if (pdev == nullptr || pdev->pOverlayCache == nullptr) return;
  OverlayCache* c = pdev->pOverlayCache;
  FreePlanes(c);
  if (c->pDib != nullptr) GlobalFree(c->pDib);
  GlobalFree(c);
  pdev->pOverlayCache = nullptr;
}
