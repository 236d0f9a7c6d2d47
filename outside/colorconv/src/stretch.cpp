// The stretch conversion: nearest-neighbour scaling of the source into the
// destination rectangle, colour conversion and halftoning of the pixels
// inside the clip.
#include <algorithm>
#include <cstring>
#include <new>

#include "colorconv_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace colorconv {

namespace {

struct Span {
  int64_t lo, hi;  // [lo, hi)
};

// An edge pair normalised; reports whether it was given backwards.
Span Normalise(LONG a, LONG b, bool* mirrored) {
  *mirrored = b < a;
  return *mirrored ? Span{b, a} : Span{a, b};
}

// Source coordinate of output coordinate o of a destination of dn pixels.
int32_t SourceOf(int64_t o, const Span& dst, const Span& src, bool mirror) {
  const int64_t dn = dst.hi - dst.lo, sn = src.hi - src.lo;
  // 128-bit: a destination of 2^32 pixels over a source of 2^31 overflows 64.
  int64_t k = int64_t(((__int128(o - dst.lo) * 2 + 1) * sn) / (__int128(dn) * 2));
  if (mirror) k = sn - 1 - k;
  return int32_t(src.lo + k);
}

struct Plan {
  SourceFormat src;
  Span sx, sy, dx, dy;
  bool mirrorX, mirrorY;
  int64_t x0, x1, y0, y1;  // the pixels written
};

bool MakePlan(const void* bits, const BITMAPINFOHEADER* header, const RECTL* src, const RECTL* dst,
              const OutputPlaneSet* planes, const RECTL* clip, Plan* p) {
  if (src == nullptr || dst == nullptr || planes == nullptr) return false;
  if (!DescribeSource(header, bits, &p->src)) return false;
  bool sxm, sym, dxm, dym;
  p->sx = Normalise(src->left, src->right, &sxm);
  p->sy = Normalise(src->top, src->bottom, &sym);
  p->dx = Normalise(dst->left, dst->right, &dxm);
  p->dy = Normalise(dst->top, dst->bottom, &dym);
  p->mirrorX = sxm != dxm;
  p->mirrorY = sym != dym;
  if (p->sx.lo < 0 || p->sy.lo < 0 || p->sx.hi > p->src.width || p->sy.hi > p->src.height) return false;
  if (p->sx.lo == p->sx.hi || p->sy.lo == p->sy.hi) return false;
  p->x0 = std::max<int64_t>(p->dx.lo, 0);
  p->y0 = std::max<int64_t>(p->dy.lo, 0);
  p->x1 = std::min<int64_t>(p->dx.hi, planes->cx);
  p->y1 = std::min<int64_t>(p->dy.hi, planes->cLines);
  if (clip != nullptr) {
    bool m;
    const Span cx = Normalise(clip->left, clip->right, &m), cy = Normalise(clip->top, clip->bottom, &m);
    p->x0 = std::max(p->x0, cx.lo), p->x1 = std::min(p->x1, cx.hi);
    p->y0 = std::max(p->y0, cy.lo), p->y1 = std::min(p->y1, cy.hi);
  }
  return true;
}

bool PlanesUsable(const OutputPlaneSet* planes) {
  if (planes->cBitsPerPixel != 1 && planes->cBitsPerPixel != 2) return false;
  if (planes->cPlanes != 1 && planes->cPlanes != 4) return false;
  return uint64_t(planes->cbLine) * 8 >= uint64_t(planes->cx) * planes->cBitsPerPixel;
}

bool ScreenUsable(const HalftoneScreen& s, DWORD bpp) {
  if (s.cx == 0 || s.cy == 0 || s.pMatrix == nullptr || s.cbStride < s.cx) return false;
  return bpp == 1 || (s.pLevelTable != nullptr && s.nLevels != 0);
}

// Screen entries of one output row, from the span's first pixel on.
void ScreenRow(const HalftoneScreen& s, int64_t x0, int64_t y, const Plan& p, int count, uint8_t* out) {
  const uint64_t row = (uint64_t(s.yPhase) + uint64_t(y - p.dy.lo)) % s.cy;
  const uint8_t* m = s.pMatrix + row * s.cbStride;
  const uint64_t col = (uint64_t(s.xPhase) + uint64_t(x0 - p.dx.lo)) % s.cx;
  // The first period from col on, then the row so far doubled: the row
  // repeats with the screen's width.
  const int first = int(std::min<uint64_t>(s.cx, uint64_t(count)));
  const int head = int(std::min<uint64_t>(s.cx - col, uint64_t(first)));
  std::memcpy(out, m + col, size_t(head));
  std::memcpy(out + head, m, size_t(first - head));
  for (int done = first; done < count;) {
    const int take = std::min(done / int(s.cx) * int(s.cx), count - done);
    std::memcpy(out + done, out, size_t(take));
    done += take;
  }
}

// Row buffers of one call.
struct Buffers {
  int32_t* columns = nullptr;
  uint32_t* rgbx = nullptr;
  uint8_t* cmyk = nullptr;
  uint8_t* levels = nullptr;  // one row per plane
  uint8_t* narrow = nullptr;  // levels of the distinct source columns
  uint8_t* screen = nullptr;
  uint32_t* unique = nullptr;  // one pixel of each run
  int32_t* runEnd = nullptr;   // where each run ends
  uint32_t* uniqueCmyk = nullptr;
  uint32_t* lastRow = nullptr;  // the last row fetched, before any change
  ~Buffers() {
    delete[] unique;
    delete[] runEnd;
    delete[] uniqueCmyk;
    delete[] lastRow;
    delete[] columns;
    delete[] rgbx;
    delete[] cmyk;
    delete[] levels;
    delete[] narrow;
    delete[] screen;
  }
  bool Make(int n) {
    columns = new (std::nothrow) int32_t[size_t(n)];
    rgbx = new (std::nothrow) uint32_t[size_t(n)];
    cmyk = new (std::nothrow) uint8_t[size_t(n) * 4];
    levels = new (std::nothrow) uint8_t[size_t(n) * 4];
    narrow = new (std::nothrow) uint8_t[size_t(n) * 4];
    screen = new (std::nothrow) uint8_t[size_t(n)];
    unique = new (std::nothrow) uint32_t[size_t(n)];
    runEnd = new (std::nothrow) int32_t[size_t(n)];
    uniqueCmyk = new (std::nothrow) uint32_t[size_t(n)];
    lastRow = new (std::nothrow) uint32_t[size_t(n)];
    return columns && rgbx && cmyk && levels && narrow && screen && unique && runEnd && uniqueCmyk && lastRow;
  }
};

// C, M, Y, K bytes of n pixels into four rows of n levels.
void SplitChannels(const uint8_t* cmyk, int n, uint8_t* levels) {
  uint8_t* out[4] = {levels, levels + n, levels + 2 * size_t(n), levels + 3 * size_t(n)};
  int i = 0;
#if defined(__SSE2__)
  // A 4 x 4 byte transpose of sixteen pixels.
  for (; i + 16 <= n; i += 16) {
    const auto* p = reinterpret_cast<const __m128i*>(cmyk + 4 * size_t(i));
    const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1), c = _mm_loadu_si128(p + 2),
                  d = _mm_loadu_si128(p + 3);
    const __m128i t0 = _mm_unpacklo_epi8(a, b), t1 = _mm_unpackhi_epi8(a, b);
    const __m128i t2 = _mm_unpacklo_epi8(c, d), t3 = _mm_unpackhi_epi8(c, d);
    const __m128i u0 = _mm_unpacklo_epi8(t0, t1), u1 = _mm_unpackhi_epi8(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi8(t2, t3), u3 = _mm_unpackhi_epi8(t2, t3);
    const __m128i v0 = _mm_unpacklo_epi8(u0, u1), v1 = _mm_unpackhi_epi8(u0, u1);
    const __m128i v2 = _mm_unpacklo_epi8(u2, u3), v3 = _mm_unpackhi_epi8(u2, u3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0] + i), _mm_unpacklo_epi64(v0, v2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1] + i), _mm_unpackhi_epi64(v0, v2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2] + i), _mm_unpacklo_epi64(v1, v3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3] + i), _mm_unpackhi_epi64(v1, v3));
  }
#endif
  for (; i < n; ++i)
    for (int k = 0; k < 4; ++k) out[k][i] = cmyk[4 * size_t(i) + k];
}

// Runs of equal pixels: the first pixel of each and where it ends.
int CollectRuns(const uint32_t* rgbx, int n, uint32_t* unique, int32_t* runEnd) {
  int u = 0;
  for (int i = 0; i < n;) {
    const uint32_t v = rgbx[i];
    int j = i + 1;
    while (j < n && rgbx[j] == v) ++j;
    unique[u] = v;
    runEnd[u++] = j;
    i = j;
  }
  return u;
}

// The transform's C, M, Y, K bytes of n pixels; each run of equal pixels
// is evaluated once, as the transform maps a pixel alone.
bool EvaluateRuns(const Transform* t, Buffers& b, int n) {
  const int u = CollectRuns(b.rgbx, n, b.unique, b.runEnd);
  if (u == n) return EvaluatePixels(t, reinterpret_cast<const uint8_t*>(b.rgbx), b.cmyk, n);
  if (!EvaluatePixels(t, reinterpret_cast<const uint8_t*>(b.unique), reinterpret_cast<uint8_t*>(b.uniqueCmyk),
                      u))
    return false;
  uint32_t* out = reinterpret_cast<uint32_t*>(b.cmyk);
  for (int r = 0, i = 0; r < u; ++r) {
    const uint32_t v = b.uniqueCmyk[r];
    for (; i < b.runEnd[r]; ++i) out[i] = v;
  }
  return true;
}

// The pixels' levels per plane; the gray form puts its level into K.
bool Levels(const Transform* t, bool gray, Buffers& b, int n, uint8_t* levels) {
  if (gray) {
    for (int i = 0; i < n; ++i) {
      const uint32_t v = b.rgbx[i];
      const uint32_t y = (77 * (v & 255) + 151 * (v >> 8 & 255) + 28 * (v >> 16 & 255)) >> 8;
      b.rgbx[i] = y | (y << 8) | (y << 16);
    }
    if (t == nullptr) {
      for (int i = 0; i < n; ++i) levels[3 * size_t(n) + i] = uint8_t(255 - (b.rgbx[i] & 255));
      return true;
    }
  }
  if (!EvaluateRuns(t, b, n)) return false;
  SplitChannels(b.cmyk, n, levels);
  // A three-ink transform has no black: the gray form prints the darkness
  // of its neutral, the mean of the three colorants, in black.
  if (gray && t != nullptr && t->block != nullptr && t->block->outputChannels == 3)
    for (int i = 0; i < n; ++i)
      levels[3 * size_t(n) + i] =
          uint8_t((levels[i] + levels[size_t(n) + i] + levels[2 * size_t(n) + i] + 1) / 3);
  return true;
}

// Whether the row just fetched equals the last one converted; keeps it
// for the next comparison when not.
bool SameAsLastRow(Buffers& b, int n, bool haveLast) {
  const size_t cb = size_t(n) * sizeof(uint32_t);
  if (haveLast && std::memcmp(b.rgbx, b.lastRow, cb) == 0) return true;
  std::memcpy(b.lastRow, b.rgbx, cb);
  return false;
}

}  // namespace

DWORD ConvertStretch(HANDLE transform, const void* bits, const BITMAPINFOHEADER* header, const RECTL* src,
                     const RECTL* dst, const OutputPlaneSet* planes, const RECTL* clip,
                     const HalftoneSet* screens, bool grayOnly) {
  Plan p;
  if (screens == nullptr || !MakePlan(bits, header, src, dst, planes, clip, &p) || !PlanesUsable(planes))
    return 0;
  const Transform* t = AsTransform(transform);
  if (p.x0 >= p.x1 || p.y0 >= p.y1) return COLORCONV_OK;
  if (p.x1 - p.x0 > (int64_t(1) << 28)) return 0;  // wider than any row buffer we make
  const int n = int(p.x1 - p.x0);
  const DWORD bpp = planes->cBitsPerPixel;
  bool used[4];
  for (int k = 0; k < 4; ++k) {
    const bool named = planes->cPlanes == 4 || k == 3;
    used[k] = named && (!grayOnly || k == 3) && planes->pPlane[k] != nullptr &&
              ScreenUsable(screens->screen[k], bpp);
  }
  Buffers b;
  if (!b.Make(n)) return 0;
  const bool identityX = !p.mirrorX && p.dx.hi - p.dx.lo == p.sx.hi - p.sx.lo;
  for (int i = 0; i < n; ++i) b.columns[i] = SourceOf(p.x0 + i, p.dx, p.sx, p.mirrorX);
  const int32_t lo = std::min(b.columns[0], b.columns[n - 1]);
  const int m = std::max(b.columns[0], b.columns[n - 1]) - lo + 1;
  DWORD result = COLORCONV_OK;
  int32_t lastRow = -1;
  bool haveLast = false;  // b.lastRow holds the pixels behind b.levels
  for (int64_t y = p.y0; y < p.y1; ++y) {
    const int32_t sy = SourceOf(y, p.dy, p.sy, p.mirrorY);
    if (sy != lastRow) {
      // A source row equal to the last one converted keeps its levels.
      if (identityX) {
        FetchSpan(p.src, sy, b.columns[0], n, b.rgbx);
        if (!SameAsLastRow(b, n, haveLast) && !Levels(t, grayOnly, b, n, b.levels)) return 0;
      } else if (m < n) {
        // Enlarged: each source column is converted once.
        FetchSpan(p.src, sy, lo, m, b.rgbx);
        if (!SameAsLastRow(b, m, haveLast)) {
          if (!Levels(t, grayOnly, b, m, b.narrow)) return 0;
          for (int k = 0; k < 4; ++k)
            for (int i = 0; i < n; ++i)
              b.levels[size_t(k) * n + i] = b.narrow[size_t(k) * m + (b.columns[i] - lo)];
        }
      } else {
        FetchRow(p.src, sy, b.columns, n, b.rgbx);
        if (!SameAsLastRow(b, n, haveLast) && !Levels(t, grayOnly, b, n, b.levels)) return 0;
      }
      haveLast = true;
      lastRow = sy;
    }
    for (int k = 0; k < 4; ++k) {
      if (!used[k]) continue;
      const HalftoneScreen& s = screens->screen[k];
      ScreenRow(s, p.x0, y, p, n, b.screen);
      uint8_t* row = planes->pPlane[k] + uint64_t(y) * planes->cbLine;
      const uint8_t* levels = b.levels + size_t(k) * n;
      const bool ink = bpp == 1
                           ? WriteRow1(row, int32_t(p.x0), n, levels, b.screen)
                           : WriteRow2(row, int32_t(p.x0), n, levels, b.screen, s.pLevelTable, s.nLevels);
      if (ink) result |= COLORCONV_INK_C << k;
    }
  }
  return result;
}

}  // namespace colorconv
