// EngStretchBlt and EngStretchBltROP: nearest-neighbour stretching with
// mirroring by inverted rectangles, then the blit core for ROPs and masks.
#include <algorithm>
#include <cstring>

#include "engine.h"

namespace plat::gdi {
namespace {

// Source index of destination offsets first .. first + count - 1 of n:
// pixel centres mapped back.
std::vector<LONG> AxisMap(LONG first, LONG count, LONG n, LONG sStart, LONG sCount, bool flip, LONG sLimit) {
  std::vector<LONG> map(static_cast<size_t>(count));
  for (LONG k = 0; k < count; ++k) {
    // The 64-bit i keeps the product from overflowing LONG. Stretching 2 source pixels over n = 4
    // gives 0, 0, 1, 1; shrinking 4 to n = 2 gives 1 and 3.
    int64_t i = first + k;
    LONG j = static_cast<LONG>(((2 * i + 1) * sCount) / (2 * static_cast<int64_t>(n)));
    // Mirroring counts from the far end of the source extent, before sStart is added.
    if (flip) j = sCount - 1 - j;
    LONG s = sStart + j;
    // Indexes off the bitmap are clamped, so edge pixels repeat and the copy loops can read the
    // source without a range check.
    map[static_cast<size_t>(k)] = s < 0 ? 0 : s >= sLimit ? sLimit - 1 : s;
  }
  return map;
}

// Holds what one stretch needs, for both copy routines. The pointers are borrowed and must outlive
// the drawing. dst and the maps cover the visible box only and are refilled on each draw call, so
// map index 0 stands for dst.left or dst.top.
struct StretchJob {
  const SURFOBJ* src;
  const SURFOBJ* mask;
  XLATEOBJ* pxlo;
  RECTL dst;                     // ordered
  std::vector<LONG> xmap, ymap;  // by destination offset
  POINTL maskShift;              // mask point minus source point
  const Pattern* pat;
  ROP4 rop4;
};

// Copies whole-byte pixels from source rows to destination rows without translation, ROP or mask.
// The caller must have checked that the formats match, have at least 8 bits per pixel, and that
// the bitmaps do not share pvScan0.
void StretchCopySameFormat(SURFOBJ* dst, const StretchJob& sj, const std::vector<RECTL>& pieces) {
  size_t bytes = BitsPerPixel(dst->iBitmapFormat) / 8;
  for (const RECTL& piece : pieces) {
    size_t rowBytes = bytes * static_cast<size_t>(piece.right - piece.left);
    // Restarted for each piece, because a row finished in one piece covers other columns than the
    // next piece needs.
    LONG lastSy = -1;
    uint8_t* lastRow = nullptr;
    for (LONG y = piece.top; y < piece.bottom; ++y) {
      LONG sy = sj.ymap[static_cast<size_t>(y - sj.dst.top)];
      uint8_t* d = RowAt(dst, y) + bytes * static_cast<size_t>(piece.left);
      // Enlarging repeats source rows, so a repeat is copied from the destination row just written
      // instead of being sampled again. With ymap 0, 0, 1, 1 the second and fourth rows are such
      // copies.
      if (sy == lastSy) {
        std::memcpy(d, lastRow, rowBytes);
        continue;
      }
      const uint8_t* s = RowAt(sj.src, sy);
      // Shifted so that xm[0] belongs to the left edge of the piece, not of the visible box.
      const LONG* xm = sj.xmap.data() + (piece.left - sj.dst.left);
      LONG w = piece.right - piece.left;
      if (bytes == 3) {
        // Four-byte moves left to right; each overwrites one byte that the
        // next pixel rewrites. The last pixel, and a source pixel at the end
        // of its row, go by three bytes.
        LONG lastSrc = sj.src->sizlBitmap.cx - 1;
        for (LONG i = 0; i + 1 < w; ++i) {
          const uint8_t* p = s + 3 * static_cast<size_t>(xm[i]);
          if (xm[i] < lastSrc) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            std::memcpy(d + 3 * i, &v, 4);
          } else {
            std::memcpy(d + 3 * i, p, 3);
          }
        }
        std::memcpy(d + 3 * (w - 1), s + 3 * static_cast<size_t>(xm[w - 1]), 3);
      } else {
        for (LONG i = 0; i < w; ++i)
          std::memcpy(d + bytes * i, s + bytes * static_cast<size_t>(xm[i]), bytes);
      }
      lastSy = sy;
      lastRow = d;
    }
  }
}

// Builds an unscaled picture first: source and mask are sampled into temporary bitmaps the size of
// the pieces' bounding box, then RunBlit applies translation, pattern and ROP one to one. Sampling
// ends before the first write to dst, so source and destination may be the same bitmap.
void StretchGeneral(SURFOBJ* dst, const StretchJob& sj, const std::vector<RECTL>& pieces) {
  RECTL bb = pieces.front();
  for (const RECTL& r : pieces) {
    bb.left = std::min(bb.left, r.left);
    bb.top = std::min(bb.top, r.top);
    bb.right = std::max(bb.right, r.right);
    bb.bottom = std::max(bb.bottom, r.bottom);
  }
  LONG w = bb.right - bb.left, h = bb.bottom - bb.top;
  TempBitmap src(w, h, sj.src->iBitmapFormat);
  TempBitmap mask(sj.mask ? w : 1, sj.mask ? h : 1, BMF_1BPP);
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (LONG y = 0; y < h; ++y) {
    LONG sy = sj.ymap[static_cast<size_t>(bb.top - sj.dst.top + y)];
    for (LONG x = 0; x < w; ++x)
      row[static_cast<size_t>(x)] =
          ReadPixel(sj.src, sj.xmap[static_cast<size_t>(bb.left - sj.dst.left + x)], sy);
    WriteRow(&src.so, 0, y, w, row.data());
    if (sj.mask) {
      for (LONG x = 0; x < w; ++x) {
        // The mask point follows the sampled source pixel, not the destination pixel, so the mask
        // is stretched and mirrored together with the image.
        LONG mx = sj.xmap[static_cast<size_t>(bb.left - sj.dst.left + x)] + sj.maskShift.x;
        LONG my = sy + sj.maskShift.y;
        // Points beyond the mask count as clear bits, which select the background ROP.
        bool in = mx >= 0 && my >= 0 && mx < sj.mask->sizlBitmap.cx && my < sj.mask->sizlBitmap.cy;
        row[static_cast<size_t>(x)] = in ? ReadPixel(sj.mask, mx, my) : 0;
      }
      WriteRow(&mask.so, 0, y, w, row.data());
    }
  }
  BlitJob job;
  job.dst = dst;
  job.src = &src.so;
  job.mask = sj.mask ? &mask.so : nullptr;
  job.pxlo = sj.pxlo;
  job.rcl = bb;
  job.pat = sj.pat;
  job.rop4 = sj.rop4;
  RunBlit(job, pieces);
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

PLATAPI BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                       RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                                       BRUSHOBJ* pbo, DWORD rop4) {
  (void)pca;
  (void)pptlHTOrg;
  (void)iMode;  // every mode samples the nearest source pixel
  if (psoDest == nullptr || prclDest == nullptr) return FALSE;
  // The low ROP byte applies where the mask is set, the next one where it is clear. When they are
  // equal, as in 0xCCCC, the mask cannot matter and is neither required nor sampled.
  uint8_t fg = static_cast<uint8_t>(rop4 & 0xFF), bg = static_cast<uint8_t>((rop4 >> 8) & 0xFF);
  bool needS = RopUsesS(fg) || RopUsesS(bg);
  bool needMask = fg != bg;
  if (needMask && psoMask == nullptr) return FALSE;
  if (!needS) {
    // Nothing to stretch: a plain blit of the destination rectangle.
    RECTL r = Ordered(*prclDest);
    return EngBitBlt(psoDest, nullptr, psoMask, pco, nullptr, &r, nullptr, pptlMask, pbo, nullptr, rop4);
  }
  if (psoSrc == nullptr || prclSrc == nullptr || IsDevice(psoSrc)) return FALSE;
  Pattern pat;
  if ((RopUsesP(fg) || RopUsesP(bg)) && !EnginePattern(pbo, nullptr, &pat)) return FALSE;
  RECTL d = Ordered(*prclDest), s = Ordered(*prclSrc);
  if (RectEmpty(d) || RectEmpty(s)) return TRUE;
  // A source rectangle wholly off the source bitmap has nothing to stretch.
  if (RectEmpty(Intersect(s, SurfaceBounds(psoSrc)))) return TRUE;
  // The axis is mirrored when just one of the rectangles runs backwards; two inverted ones cancel
  // out. Ordered has dropped the direction from d and s, so the caller's corners are compared.
  bool flipX = (prclDest->left > prclDest->right) != (prclSrc->left > prclSrc->right);
  bool flipY = (prclDest->top > prclDest->bottom) != (prclSrc->top > prclSrc->bottom);
  StretchJob sj;
  sj.src = psoSrc;
  sj.mask = needMask ? psoMask : nullptr;
  sj.pxlo = pxlo;
  POINTL m = pptlMask ? *pptlMask : POINTL{0, 0};
  // Turns a source coordinate into a mask coordinate by addition: with pptlMask x 5 and s.left 20
  // the shift is -15, so source column 23 reads mask column 8.
  sj.maskShift = POINTL{m.x - s.left, m.y - s.top};
  sj.pat = &pat;
  sj.rop4 = rop4;
  // Takes target and limit as arguments so that the same code serves a bitmap directly and a
  // surface passed by DrawOnDevice. Pieces and maps are worked out anew for each limit.
  auto draw = [&](SURFOBJ* target, const RECTL& limit) -> BOOL {
    std::vector<RECTL> pieces = ClipPieces(pco, d, limit);
    if (pieces.empty()) return TRUE;
    // Sample maps only for what shows.
    RECTL vis = pieces.front();
    for (const RECTL& r : pieces)
      vis = RECTL{std::min(vis.left, r.left), std::min(vis.top, r.top), std::max(vis.right, r.right),
                  std::max(vis.bottom, r.bottom)};
    sj.dst = vis;
    // Offsets are measured from d, not from vis, so clipping changes which samples are computed
    // but not their values.
    sj.xmap = AxisMap(vis.left - d.left, vis.right - vis.left, d.right - d.left, s.left, s.right - s.left,
                      flipX, psoSrc->sizlBitmap.cx);
    sj.ymap = AxisMap(vis.top - d.top, vis.bottom - vis.top, d.bottom - d.top, s.top, s.bottom - s.top, flipY,
                      psoSrc->sizlBitmap.cy);
    bool sameFormat = psoSrc->iBitmapFormat == target->iBitmapFormat &&
                      (pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL)) &&
                      BitsPerPixel(target->iBitmapFormat) >= 8;
    // Only a plain source copy may skip the ROP core. Formats below 8 bits, real colour
    // translation, and a source sharing its first scan with the target take the general route.
    if (fg == 0xCC && !needMask && sameFormat && psoSrc->pvScan0 != target->pvScan0)
      StretchCopySameFormat(target, sj, pieces);
    else
      StretchGeneral(target, sj, pieces);
    return TRUE;
  };
  // A ROP that uses D, or a mask, makes the result depend on pixels already in the destination,
  // which the flag passes on.
  if (IsDevice(psoDest)) return DrawOnDevice(psoDest, pco, d, RopUsesD(fg) || RopUsesD(bg) || needMask, draw);
  return draw(psoDest, SurfaceBounds(psoDest));
}

PLATAPI BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                    XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                    RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  // With a mask, set mask bits take the source and clear bits keep the destination.
  DWORD rop4 = psoMask ? 0xAACC : 0xCCCC;
  // Neither 0xCC nor 0xAA uses a pattern, so a null brush is enough.
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                          iMode, nullptr, rop4);
}
