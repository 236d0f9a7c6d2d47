// The blit core: every ROP4 by truth table over pattern, source, mask and
// destination rows, with fast roads for fills and same-format copies.
#include <algorithm>
#include <cstring>

#include "engine.h"

namespace plat::gdi {

uint8_t Rop3FromR2(ULONG r2) {
  // Mixes count from 1, so one is taken off to get a four-bit truth table over pen and
  // destination. Mix 13 gives 12, binary 1100, true where p is 1; that sets bits 4 to 7 and yields
  // 0xF0, a pattern copy. The source bit of i is left out, so the result never depends on a
  // source.
  ULONG table = (r2 - 1) & 0x0F;
  uint8_t rop = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    if ((table >> (2 * p + d)) & 1) rop |= static_cast<uint8_t>(1 << i);
  }
  return rop;
}

namespace {

bool TrivialXlate(XLATEOBJ* pxlo) {
  return pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL);
}

// Same-format copy, row by row, safe when source and destination overlap.
void CopyRows(const BlitJob& job, const RECTL& piece) {
  // Whole bytes per pixel are assumed here and in the offsets below; FastPiece calls this only for
  // equal formats of at least 8 bits.
  ULONG bytes = BitsPerPixel(job.dst->iBitmapFormat) / 8;
  LONG w = piece.right - piece.left, h = piece.bottom - piece.top;
  LONG sx = job.srcAt.x + (piece.left - job.rcl.left), sy = job.srcAt.y + (piece.top - job.rcl.top);
  size_t rowBytes = static_cast<size_t>(w) * bytes;
  bool upward = job.src->pvScan0 == job.dst->pvScan0 && sy < piece.top;
  for (LONG k = 0; k < h; ++k) {
    LONG i = upward ? h - 1 - k : k;
    std::memmove(RowAt(job.dst, piece.top + i) + static_cast<size_t>(piece.left) * bytes,
                 RowAt(job.src, sy + i) + static_cast<size_t>(sx) * bytes, rowBytes);
  }
}

// Solid colour through a one-bit mask: set bits take the colour, clear
// bits keep the destination (text and masked pattern fills).
void MaskedSolid(const BlitJob& job, const RECTL& piece, ULONG color) {
  LONG w = piece.right - piece.left;
  // Mask columns advance with the target, so a piece that starts inside rcl also starts that far
  // into the mask.
  LONG mx0 = job.maskAt.x + (piece.left - job.rcl.left);
  bool bytes24 = job.dst->iBitmapFormat == BMF_24BPP;
  for (LONG y = piece.top; y < piece.bottom; ++y) {
    const uint8_t* m = RowAt(job.mask, job.maskAt.y + (y - job.rcl.top));
    uint8_t* d = RowAt(job.dst, y);
    for (LONG i = 0; i < w; ++i) {
      LONG mx = mx0 + i;
      // The leftmost pixel is the top bit of each mask byte. Column 10 is in byte 1, at shift 7 -
      // 2 = 5.
      if (!((m[mx >> 3] >> (7 - (mx & 7))) & 1)) continue;
      LONG x = piece.left + i;
      // 24-bit pixels are stored here directly, low byte first, which spares a WritePixel call for
      // each set bit.
      if (bytes24) {
        uint8_t* p = d + 3 * static_cast<size_t>(x);
        p[0] = static_cast<uint8_t>(color);
        p[1] = static_cast<uint8_t>(color >> 8);
        p[2] = static_cast<uint8_t>(color >> 16);
      } else {
        WritePixel(job.dst, x, y, color);
      }
    }
  }
}

// Returns true when the piece has been drawn completely; false leaves it untouched for the row
// loop in RunBlit.
bool FastPiece(const BlitJob& job, const RECTL& piece, uint8_t fg, uint8_t bg, bool useMask) {
  ULONG dmask = FormatMask(job.dst->iBitmapFormat);
  if (!useMask) {
    // ROPs 0x00 and 0xFF depend on no input at all, so they become fills with all bits clear or
    // all bits of the format set.
    if (fg == 0x00) return FillRect(job.dst, piece, 0), true;
    if (fg == 0xFF) return FillRect(job.dst, piece, dmask), true;
    if (fg == 0xF0 && job.pat->solid) return FillRect(job.dst, piece, job.pat->color & dmask), true;
    // Raw bytes may be copied only if no colour changes on the way and pixels start on byte
    // boundaries, which formats under 8 bits do not ensure.
    if (fg == 0xCC && job.src->iBitmapFormat == job.dst->iBitmapFormat && TrivialXlate(job.pxlo) &&
        BitsPerPixel(job.dst->iBitmapFormat) >= 8)
      return CopyRows(job, piece), true;
    return false;
  }
  // 0xAA keeps the destination, so clear mask bits can simply be skipped instead of being read and
  // written back.
  if (fg == 0xF0 && bg == 0xAA && job.pat->solid && job.mask->iBitmapFormat == BMF_1BPP) {
    MaskedSolid(job, piece, job.pat->color & dmask);
    return true;
  }
  return false;
}

// One row of a ROP3 without mask; the usual ROPs by their formula.
void RopRow(uint8_t rop, const uint32_t* p, const uint32_t* s, uint32_t* d, LONG w, uint32_t m) {
  // Each case value follows from P = 0xF0, S = 0xCC and D = 0xAA. For example S ^ D is 0xCC ^ 0xAA
  // = 0x66, and S & ~D is 0xCC & 0x55 = 0x44. The mask m clears bits that inversion would set
  // beyond the pixel's width.
  switch (rop) {
    case 0xCC:
      for (LONG k = 0; k < w; ++k) d[k] = s[k] & m;
      break;
    case 0x33:
      for (LONG k = 0; k < w; ++k) d[k] = ~s[k] & m;
      break;
    case 0x66:
      for (LONG k = 0; k < w; ++k) d[k] = (s[k] ^ d[k]) & m;
      break;
    case 0x88:
      for (LONG k = 0; k < w; ++k) d[k] = (s[k] & d[k]) & m;
      break;
    case 0xEE:
      for (LONG k = 0; k < w; ++k) d[k] = (s[k] | d[k]) & m;
      break;
    case 0x44:
      for (LONG k = 0; k < w; ++k) d[k] = (s[k] & ~d[k]) & m;
      break;
    case 0xBB:
      for (LONG k = 0; k < w; ++k) d[k] = (~s[k] | d[k]) & m;
      break;
    case 0xC0:
      for (LONG k = 0; k < w; ++k) d[k] = (p[k] & s[k]) & m;
      break;
    case 0xF0:
      for (LONG k = 0; k < w; ++k) d[k] = p[k] & m;
      break;
    case 0x5A:
      for (LONG k = 0; k < w; ++k) d[k] = (p[k] ^ d[k]) & m;
      break;
    case 0xA0:
      for (LONG k = 0; k < w; ++k) d[k] = (p[k] & d[k]) & m;
      break;
    case 0xFA:
      for (LONG k = 0; k < w; ++k) d[k] = (p[k] | d[k]) & m;
      break;
    case 0x55:
      for (LONG k = 0; k < w; ++k) d[k] = ~d[k] & m;
      break;
    // The row already holds the destination, so it goes back unchanged.
    case 0xAA:
      break;
    default:
      for (LONG k = 0; k < w; ++k) d[k] = Rop3(rop, p[k], s[k], d[k]) & m;
  }
}

}  // namespace

void RunBlit(const BlitJob& job, const std::vector<RECTL>& pieces) {
  uint8_t fg = static_cast<uint8_t>(job.rop4 & 0xFF);
  uint8_t bg = static_cast<uint8_t>((job.rop4 >> 8) & 0xFF);
  // With equal ROPs the mask cannot change the result. bg is then set to fg, so the tests below
  // see one ROP.
  bool useMask = job.mask != nullptr && fg != bg;
  if (!useMask) bg = fg;
  bool needS = RopUsesS(fg) || RopUsesS(bg);
  bool needP = RopUsesP(fg) || RopUsesP(bg);
  bool needD = RopUsesD(fg) || RopUsesD(bg) || useMask;
  ULONG dmask = FormatMask(job.dst->iBitmapFormat);
  // Equal pvScan0 is what identifies one bitmap here, even if the two surface objects differ.
  if (needS && job.src->pvScan0 == job.dst->pvScan0 && !pieces.empty()) {
    // Source and destination are one bitmap: copy the source of every
    // piece first, so no piece reads what another has drawn.
    RECTL bb = pieces.front();
    for (const RECTL& r : pieces)
      bb = RECTL{std::min(bb.left, r.left), std::min(bb.top, r.top), std::max(bb.right, r.right),
                 std::max(bb.bottom, r.bottom)};
    // The copy covers just the box around all pieces, not the whole source.
    LONG w = bb.right - bb.left, h = bb.bottom - bb.top;
    TempBitmap copy(w, h, job.src->iBitmapFormat);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (LONG i = 0; i < h; ++i) {
      // Raw pixel values are saved. The colour translation happens once, in the second run.
      ReadRow(job.src, job.srcAt.x + bb.left - job.rcl.left, job.srcAt.y + bb.top - job.rcl.top + i, w,
              row.data());
      WriteRow(&copy.so, 0, i, w, row.data());
    }
    BlitJob fromCopy = job;
    fromCopy.src = &copy.so;
    // Chosen so that the left edge of the box reads column 0 of the copy. With rcl.left 10 and
    // bb.left 15, srcAt.x is -5, and a piece at 15 reads -5 + 5 = 0.
    fromCopy.srcAt = POINTL{job.rcl.left - bb.left, job.rcl.top - bb.top};
    // This goes one level deep, since the copy has pixels of its own and the test above then
    // fails.
    RunBlit(fromCopy, pieces);
    return;
  }
  std::vector<uint32_t> s, p, d, m;
  for (const RECTL& piece : pieces) {
    if (RectEmpty(piece)) continue;
    if (FastPiece(job, piece, fg, bg, useMask)) continue;
    LONG w = piece.right - piece.left, h = piece.bottom - piece.top;
    LONG sx = job.srcAt.x + (piece.left - job.rcl.left), sy = job.srcAt.y + (piece.top - job.rcl.top);
    LONG mx = job.maskAt.x + (piece.left - job.rcl.left), my = job.maskAt.y + (piece.top - job.rcl.top);
    s.assign(static_cast<size_t>(w), 0);
    // A solid colour is the same for every row, so it is filled in once per piece; a tiled pattern
    // is refilled for each row below.
    p.assign(static_cast<size_t>(w), needP && job.pat->solid ? job.pat->color : 0);
    d.assign(static_cast<size_t>(w), 0);
    m.assign(static_cast<size_t>(w), 1);
    for (LONG i = 0; i < h; ++i) {
      LONG y = piece.top + i;
      if (needS) {
        ReadRow(job.src, sx, sy + i, w, s.data());
        // Source pixels must be in the target's colours before the ROP combines them with the
        // destination bits.
        TranslateRow(job.pxlo, s.data(), w);
      }
      // The pattern is looked up by target position, so neighbouring pieces continue the same
      // tiling.
      if (needP && !job.pat->solid)
        for (LONG k = 0; k < w; ++k) p[k] = job.pat->At(piece.left + k, y);
      if (needD) ReadRow(job.dst, piece.left, y, w, d.data());
      if (useMask) ReadRow(job.mask, mx, my + i, w, m.data());
      // d is both input and output. Any nonzero mask value selects fg, zero selects bg.
      if (useMask)
        for (LONG k = 0; k < w; ++k) d[k] = Rop3(m[k] ? fg : bg, p[k], s[k], d[k]) & dmask;
      else
        RopRow(fg, p.data(), s.data(), d.data(), w, dmask);
      WriteRow(job.dst, piece.left, y, w, d.data());
    }
  }
}

void FillSpans(SURFOBJ* dst, const std::vector<Span>& spans, const CLIPOBJ* pco, const RECTL& limit,
               const Pattern& pat, uint8_t rop3) {
  RECTL box = limit;
  std::vector<RECTL> clip;
  bool complex = pco != nullptr && pco->iDComplexity == DC_COMPLEX;
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) box = Intersect(box, pco->rclBounds);
  // The clip rectangles are cut to the box once, before the loop, instead of once per span.
  if (complex) clip = ClipPieces(pco, box, box);
  BlitJob job;
  job.dst = dst;
  job.pat = &pat;
  job.rop4 = static_cast<ROP4>(rop3) | (static_cast<ROP4>(rop3) << 8);
  std::vector<RECTL> pieces;
  for (const Span& sp : spans) {
    // A span covers x0 up to but not including x1, on the single row y.
    RECTL r = Intersect(RECTL{sp.x0, sp.y, sp.x1, sp.y + 1}, box);
    if (RectEmpty(r)) continue;
    if (!complex) {
      pieces.push_back(r);
      continue;
    }
    for (const RECTL& c : clip) {
      // Only clip rectangles that cross this row matter; the bottom edge is exclusive. One span
      // may yield several pieces.
      if (c.top > sp.y || c.bottom <= sp.y) continue;
      RECTL q = Intersect(r, c);
      if (!RectEmpty(q)) pieces.push_back(q);
    }
  }
  // All pieces lie inside the box and go out in a single run.
  job.rcl = box;
  RunBlit(job, pieces);
}

}  // namespace plat::gdi
