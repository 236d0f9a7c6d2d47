// The source blits of the four engines: the colour module converts and
// halftones the source, straight into the page planes for a plain copy in
// sheet orientation, otherwise into conversion planes that are turned to
// the sheet and merged with the page by the operation pair. One template
// over bits a pixel and plane set.
#include <algorithm>
#include <cstring>
#include <utility>

#include "render_core/color_calls.h"
#include "render_core/draw_hooks.h"
#include "render_core/halftone.h"
#include "render_core/imposition.h"
#include "render_raster/engine_kind.h"
#include "render_raster/plane_turn.h"
#include "render_raster/raster_engines.h"
#include "render_raster/rop_engine.h"
#include "render_raster/source_blit.h"
#include "render_raster/source_turn.h"

namespace {

bool Doubled300(const DriverPdev* pdev) {
  return pdev->wResolution == 300 && (pdev->wResMode & RESMODE_300_DOUBLED) != 0;
}
bool Fine600(const DriverPdev* pdev) {
  return (pdev->wResMode & RESMODE_600_FINE) != 0;
}
bool PageTurned(const DriverPdev* pdev) {
  return pdev->fLandscapeTurn != 0 || (pdev->devmode.wPageTurn & PAGE_TURN_BITS) == PAGE_TURN_BITS;
}

LONG AbsLong(LONG v) {
  return v < 0 ? -v : v;
}

void Normalize(RECTL* r) {
  if (r->right < r->left) std::swap(r->left, r->right);
  if (r->bottom < r->top) std::swap(r->top, r->bottom);
}

// Conversion planes: one plane a page plane of the engine (C, M, Y, K or K
// alone), cRows rows of cbRow bytes each, one block; indexed by page plane.
struct ConversionPlanes {
  BYTE* bits = nullptr;
  LONG cx = 0, cRows = 0, cbRow = 0;
  int first = 0;
  BYTE* Plane(int p) const { return bits + size_t(p - first) * size_t(cbRow) * size_t(cRows); }
  size_t PlaneBytes() const { return size_t(cbRow) * size_t(cRows); }
};

// The screens are phased at the target rectangle's top-left: the module
// counts thresholds from the destination's left and top, so every piece of
// a target (clip pieces, stretch pieces) continues one dither.

// The piece of work of one call.
struct SourceBlit {
  DriverPdev* pdev;
  SURFOBJ* psoSrc;
  XLATEOBJ* pxlo;
  ULONG bpp;
  RECTL rcSrc;       // in the bits handed to the module
  RECTL rcSrcOrig;   // in the source surface
  const void* bits;  // what the module reads
  BYTE* copy24;      // 24-bit copy of an odd-stride source
  BitmapInfo1064 info;
  DWORD pair;
  DWORD flags;
  // A 1-bit source without mask under a code that inverts X: its colours
  // are inverted before the conversion and X is taken as it comes.
  bool invertColors;
};

// Bytes 0 and 2 of each entry exchanged: red-low palette entries as
// RGBQUADs and back.
void SwapRedBlue(ULONG* pal, ULONG n) {
  for (ULONG i = 0; i < n; ++i)
    pal[i] = (pal[i] & 0xFF00FF00u) | ((pal[i] >> 16) & 0xFF) | ((pal[i] & 0xFF) << 16);
}

// The colours of a 24-bit copy inverted, as the palette of the 1-bit
// source it came from would be.
void InvertCopy(BYTE* rows, LONG stride, LONG w, LONG h) {
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = rows + size_t(y) * size_t(stride);
    for (LONG i = 0; i < 3 * w; ++i) row[i] = BYTE(~row[i]);
  }
}

// Step 4: the source's own bits, or a 24-bit copy for an odd stride.
bool PrepareSourceBits(SourceBlit* b) {
  SURFOBJ* pso = b->psoSrc;
  BITMAPINFOHEADER& h = b->info.header;
  if (HasNonStandardStride(pso, b->pxlo)) {
    const LONG w = std::min(pso->sizlBitmap.cx - b->rcSrc.left, b->rcSrc.right - b->rcSrc.left);
    const LONG hgt = std::min(pso->sizlBitmap.cy - b->rcSrc.top, b->rcSrc.bottom - b->rcSrc.top);
    if (w <= 0 || hgt <= 0) return false;
    const LONG stride = (3 * w + 3) & ~3;
    b->copy24 = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(stride) * SIZE_T(hgt)));
    if (b->copy24 == nullptr) return false;
    memset(b->copy24, 0xFF, size_t(stride) * size_t(hgt));
    if (b->bpp == 24) {
      for (LONG y = 0; y < hgt; ++y)
        memcpy(b->copy24 + size_t(y) * stride,
               static_cast<const BYTE*>(pso->pvScan0) + ptrdiff_t(b->rcSrc.top + y) * pso->lDelta +
                   3 * b->rcSrc.left,
               size_t(3 * w));
    } else {
      const POINTL at{b->rcSrc.left, b->rcSrc.top};
      const SIZEL size{w, hgt};
      FetchSourceRgb(pso, b->copy24, b->pxlo, &at, b->bpp, &size);
      if (b->invertColors) InvertCopy(b->copy24, stride, w, hgt);
    }
    h.biWidth = w;
    h.biHeight = -hgt;
    h.biSizeImage = DWORD(stride) * DWORD(hgt);
    b->bpp = 24;
    b->bits = b->copy24;
    b->rcSrc = {0, 0, w, hgt};
    return true;
  }
  const LONG hgt = AbsLong(pso->sizlBitmap.cy);
  h.biWidth = pso->sizlBitmap.cx;
  h.biHeight = pso->lDelta > 0 ? -hgt : hgt;
  h.biSizeImage = DWORD(AbsLong(pso->lDelta)) * DWORD(hgt);
  // Bottom-up rows start at the last scan line in memory.
  b->bits = pso->lDelta > 0 ? pso->pvScan0
                            : static_cast<const BYTE*>(pso->pvScan0) + ptrdiff_t(hgt - 1) * pso->lDelta;
  return true;
}

// Step 9: header, palette or bit-field masks. XO_SRCPALETTE answers the
// palette's own entries, red in the low byte; the header wants RGBQUADs.
// The translation vector holds device colours, already in that order.
void FillHeader(SourceBlit* b) {
  BITMAPINFOHEADER& h = b->info.header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biPlanes = 1;
  h.biBitCount = WORD(b->bpp);
  h.biCompression = (b->flags & BLIT_PRIVATE_RGB) != 0 ? COLORCONV_BI_DRIVER : 0;
  ULONG* pal = b->info.palette;
  if (b->bpp <= 8 && b->pxlo != nullptr) {
    const ULONG n = 1u << b->bpp;
    if (b->bpp == 1 && b->pdev->fRawDatatype != 0 && b->pxlo->pulXlate != nullptr)
      memcpy(pal, b->pxlo->pulXlate, sizeof(ULONG) * std::min<ULONG>(n, b->pxlo->cEntries));
    else
      SwapRedBlue(pal, XLATEOBJ_cGetPalette(b->pxlo, XO_SRCPALETTE, n, pal));
    if ((b->flags & BLIT_SWAP_PALETTE_RB) != 0) SwapRedBlue(pal, n);
    h.biClrUsed = n;
  } else if (b->bpp == 16 || b->bpp == 32) {
    if (b->pxlo != nullptr) XLATEOBJ_cGetPalette(b->pxlo, XO_SRCBITFIELDS, 3, pal);
    h.biCompression = BI_BITFIELDS;
  }
  // NOT SRCCOPY of a 1-bit source: the palette is inverted instead of X
  // (a 24-bit copy had its colours inverted already).
  if (b->bpp == 1 && b->invertColors)
    for (int i = 0; i < 2; ++i) pal[i] = ~pal[i];
}

// Steps 7 and 14: a source of black and white only.
bool SourceBlackAndWhite(const SourceBlit& b) {
  if (b.pair != 0x2020) return false;
  if (b.bpp == 24) return IsSourceBlackAndWhite(b.psoSrc, b.pxlo) != 0;
  if (b.psoSrc->iBitmapFormat != BMF_1BPP || b.pxlo == nullptr) return false;
  const ULONG c0 = XLATEOBJ_iXlate(b.pxlo, 0) & 0xFFFFFF, c1 = XLATEOBJ_iXlate(b.pxlo, 1) & 0xFFFFFF;
  return (c0 == 0 && c1 == 0xFFFFFF) || (c1 == 0 && (c0 == 0xFFFFFF || c0 == 0));
}

// The source pixel's colour is RGB black (step 11's rules).
bool SourceBlack(const SourceBlit& b, LONG x, LONG y) {
  const bool raw1 = b.psoSrc->iBitmapFormat == BMF_1BPP && b.pxlo == nullptr;
  BYTE rgb[4] = {0, 0, 0, 0};
  const POINTL at{x, y};
  const SIZEL one{1, 1};
  XLATEOBJ* xlo = b.psoSrc->iBitmapFormat == BMF_24BPP ? nullptr : b.pxlo;
  FetchSourceRgb(b.psoSrc, rgb, xlo, &at, PixelBits(b.psoSrc->iBitmapFormat), &one);
  const ULONG v = rgb[0] | (ULONG(rgb[1]) << 8) | (ULONG(rgb[2]) << 16);
  return raw1 ? v == 1 : v == 0;
}

// Step 11: source pixels of RGB black are full ink in every conversion
// plane.
template <int Bpp>
void MarkBlackPixels(const SourceBlit& b, const ConversionPlanes& cp, const RECTL& dst, LONG w, LONG h) {
  using P = PixelLayout<Bpp>;
  constexpr BYTE kFull = BYTE(((1u << Bpp) - 1) << (8 - Bpp));
  const LONG dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  const LONG sw = b.rcSrcOrig.right - b.rcSrcOrig.left, sh = b.rcSrcOrig.bottom - b.rcSrcOrig.top;
  if (dw == 0 || dh == 0) return;
  for (LONG y = 0; y < h; ++y) {
    const LONG sy = b.rcSrcOrig.top + LONG((2 * int64_t(y - dst.top) + 1) * sh / (2 * int64_t(dh)));
    for (LONG x = 0; x < w; ++x) {
      const LONG sx = b.rcSrcOrig.left + LONG((2 * int64_t(x - dst.left) + 1) * sw / (2 * int64_t(dw)));
      if (!SourceBlack(b, sx, sy)) continue;
      for (int p = cp.first; p < 4; ++p)
        cp.Plane(p)[size_t(y) * cp.cbRow + size_t(P::ByteOf(x))] |= BYTE(kFull >> P::BitOffset(x));
    }
  }
}

// Step 14: black-and-white SRCAND puts the same ink in all four planes.
void BlackAndWhiteInk(DriverPdev* pdev, const ConversionPlanes& cp) {
  pdev->fPlanesDrawn = 1;
  const WORD flags = WORD(pdev->devmode.wColorFlags);
  BYTE* k = cp.Plane(3);
  const size_t n = cp.PlaneBytes();
  if ((flags & 0x0002) != 0 && (flags & 0x0020) == 0)
    for (int p = 0; p < 3; ++p) OrBytes(k, cp.Plane(p), DWORD(n));
  for (int p = 0; p < 3; ++p) memcpy(cp.Plane(p), k, n);
}

// Eight bits of a conversion row from bit b on (most significant first);
// bits outside [0, nBits) read as 0.
inline BYTE ConversionByte(const BYTE* row, LONG b, LONG nBits) {
  if (b >= 0 && b + 8 <= nBits) {
    const int s = int(b & 7);
    if (s == 0) return row[b >> 3];
    return BYTE((row[b >> 3] << s) | (row[(b >> 3) + 1] >> (8 - s)));
  }
  BYTE x = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const LONG i = b + bit;
    if (i >= 0 && i < nBits && ((row[i >> 3] >> (7 - (i & 7))) & 1) != 0) x |= BYTE(0x80 >> bit);
  }
  return x;
}

// Step 15: conversion bits merged into the page over the sheet piece; the
// conversion planes' pixel (0, 0) lies at origin on the sheet. Both bits of
// a two-bit pixel are merged alike, bit by bit.
template <int Bpp>
void MergePlanes(DriverPdev* pdev, const ConversionPlanes& cp, POINTL origin, const RECTL& sheet,
                 const MaskStream* mask, DWORD pair, bool paletteInverted) {
  using P = PixelLayout<Bpp>;
  const DWORD cb = pdev->cbPlaneLine;
  const int dstBit = P::BitOffset(sheet.left);
  const SpanGeometry g = MakeSpanGeometry<Bpp>(sheet.left, sheet.right);
  const DWORD fg = pair >> 8, bg = pair & 0xFF;
  const bool invF = (fg & OP_INVERT_X) != 0 && !paletteInverted;
  const bool invB = (bg & OP_INVERT_X) != 0 && !paletteInverted;
  const LONG nBits = cp.cx * Bpp;
  for (int p = cp.first; p < 4; ++p) {
    BYTE* plane = PagePlane(pdev, p);
    if (plane == nullptr) continue;
    for (LONG y = sheet.top, k = 0; y < sheet.bottom; ++y, ++k) {
      const LONG row = y - origin.y;
      if (row < 0 || row >= cp.cRows) continue;
      const BYTE* conv = cp.Plane(p) + size_t(row) * cp.cbRow;
      BYTE* d = plane + size_t(y) * cb + g.first;
      if (mask == nullptr && fg == OP_SRC_COPY && bg == OP_SRC_COPY) {
        // Plain copy: only the shift.
        for (LONG j = 0; j < g.n; ++j) {
          const BYTE em = j == 0 ? g.L : (j == g.n - 1 ? g.R : BYTE(0xFF));
          if (em == 0) continue;
          const BYTE x = ConversionByte(conv, ((g.first + j) * P::kPerByte - origin.x) * Bpp, nBits);
          d[j] = BYTE((em & x) | (~em & d[j]));
        }
        continue;
      }
      const AlignedMaskRow m(mask != nullptr ? *mask : MaskStream{}, k, dstBit);
      for (LONG j = 0; j < g.n; ++j) {
        const BYTE em = j == 0 ? g.L : (j == g.n - 1 ? g.R : BYTE(0xFF));
        if (em == 0) continue;
        const BYTE x = ConversionByte(conv, ((g.first + j) * P::kPerByte - origin.x) * Bpp, nBits);
        const BYTE mb = mask != nullptr ? m[j] : BYTE(0xFF);
        // X' is formed here, so the codes are evaluated without bit 6.
        const BYTE r = BYTE((mb & EvalOp(fg & ~OP_INVERT_X, invF ? BYTE(~x) : x, d[j])) |
                            (~mb & EvalOp(bg & ~OP_INVERT_X, invB ? BYTE(~x) : x, d[j])));
        d[j] = BYTE((em & r) | (~em & d[j]));
      }
    }
  }
}

}  // namespace

HANDLE ChooseTransform(const DriverPdev* pdev, ULONG bpp, bool blackAndWhite) {
  const int base = pdev->nAnoto != 0 && pdev->wAnotoMode == 1 ? 3 : 0;
  if (bpp != 1 && !blackAndWhite) return pdev->ahTransform[base];
  if (GraphicsBlackInCmyk(pdev) && (pdev->dwPlaneFlags & 0x10001u) == PLANE_GRAPHICS_BLACK_CMYK &&
      pdev->ahTransform[base + 2] != nullptr)
    return pdev->ahTransform[base + 2];
  return pdev->ahTransform[base + 1];
}

ULONG PixelBits(ULONG iFormat) {
  static const ULONG kBits[] = {0, 1, 4, 8, 16, 24, 32};
  return iFormat >= BMF_1BPP && iFormat <= BMF_32BPP ? kBits[iFormat] : 0;
}

DWORD OrBytes(BYTE* dst, const BYTE* src, DWORD cb) {
  DWORD i = 0;
  for (; i + 4 <= cb; i += 4) {
    DWORD a, s;
    memcpy(&a, dst + i, 4);
    memcpy(&s, src + i, 4);
    a |= s;
    memcpy(dst + i, &a, 4);
  }
  for (; i < cb; ++i) dst[i] |= src[i];
  return cb;
}

namespace {

template <class K>
BOOL BlitSource(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask, DWORD pair, DWORD flags) {
  constexpr int kBpp = K::kBpp;
  // A device-managed source (the plane-mode device surface) has no bits
  // to read.
  if (psoTrg == nullptr || psoSrc == nullptr || psoSrc->pvScan0 == nullptr) return FALSE;
  DriverPdev* pdev = PdevFromSurface(psoTrg);
  const ULONG bpp = PixelBits(psoSrc->iBitmapFormat);
  if (pdev == nullptr || bpp == 0) return FALSE;
  if (pair < 0x100 || (pair & 0xFF) == 0 || (pair & 0x8080) != 0) return FALSE;
  if ((pair >> 8) != (pair & 0xFF) && psoMask == nullptr) return FALSE;
  if (prclTrg == nullptr || prclSrc == nullptr || prclPiece == nullptr) return TRUE;

  SourceBlit b{};
  b.pdev = pdev;
  b.psoSrc = psoSrc;
  b.pxlo = pxlo;
  b.bpp = bpp;
  b.rcSrc = b.rcSrcOrig = *prclSrc;
  b.pair = pair;
  b.flags = flags;
  b.invertColors = bpp == 1 && psoMask == nullptr && ((pair >> 8) & OP_INVERT_X) != 0;
  const bool turned = (flags & BLIT_SOURCE_TURNED) != 0;
  const bool direct = pair == PAIR_SRCCOPY && psoMask == nullptr && (turned || !PageTurned(pdev));
  // Mono engines have no black-and-white step.
  const bool bw = !K::kMono && SourceBlackAndWhite(b);
  if (!PrepareSourceBits(&b)) return TRUE;
  FillHeader(&b);
  const HANDLE hTransform = K::kMono ? pdev->ahTransform[0] : ChooseTransform(pdev, bpp, bw);
  HalftoneSet* screens = turned ? K::Screens(pdev) : K::TurnedScreens(pdev);
  pdev->fInkPlanes |= K::kDrawInk;

  if (direct) {
    RECTL trg = *prclTrg, piece = *prclPiece;
    MapRectToSheetUnclamped(pdev, &trg);
    MapRectToSheetUnclamped(pdev, &piece);
    OutputPlaneSet set;
    PagePlaneSet<K>(pdev, &set);
    SetHalftonePhase(screens, std::min(trg.left, trg.right), std::min(trg.top, trg.bottom));
    pdev->fInkPlanes |=
        ConvertToPlanes<K>(pdev, hTransform, b.bits, &b.info.header, &b.rcSrc, &trg, &set, &piece, screens);
    if (b.copy24 != nullptr) GlobalFree(b.copy24);
    return TRUE;
  }

  // Conversion rectangles: in sheet coordinates for a turned source, else
  // in page coordinates scaled like the sheet (one-bit planes only).
  RECTL trg = *prclTrg, piece = *prclPiece;
  if (turned) {
    MapRectToSheetUnclamped(pdev, &trg);
    MapRectToSheet(pdev, &piece);
  } else if (kBpp == 1) {
    const bool landscape = pdev->fLandscapeTurn != 0;
    const LONG sx = Doubled300(pdev) || (Fine600(pdev) && landscape) ? 2 : 1;
    const LONG sy = Doubled300(pdev) || (Fine600(pdev) && !landscape) ? 2 : 1;
    trg = {trg.left * sx, trg.top * sy, trg.right * sx, trg.bottom * sy};
    piece = {piece.left * sx, piece.top * sy, piece.right * sx, piece.bottom * sy};
  }
  const LONG w = AbsLong(piece.right - piece.left), h = AbsLong(piece.bottom - piece.top);
  ConversionPlanes cp;
  cp.first = K::kFirstPlane;
  cp.cx = w;
  cp.cRows = h;
  cp.cbRow = kBpp == 1 ? ((((w + 3) & ~3) + 7) >> 3) : ((w + 3) & ~3) / 4;
  cp.bits = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(K::kPlanes) * cp.PlaneBytes()));
  if (cp.bits == nullptr || w == 0 || h == 0) {
    if (cp.bits != nullptr) GlobalFree(cp.bits);
    if (b.copy24 != nullptr) GlobalFree(b.copy24);
    return TRUE;
  }
  const LONG px = std::min(piece.left, piece.right), py = std::min(piece.top, piece.bottom);
  RECTL rel = {trg.left - px, trg.top - py, trg.right - px, trg.bottom - py};
  RECTL dst = {0, 0, w, h};
  OutputPlaneSet set;
  ConversionPlaneSet<K>(&set, cp.bits, w, h, cp.cbRow);
  SetHalftonePhase(screens, std::min(trg.left, trg.right), std::min(trg.top, trg.bottom));
  pdev->fInkPlanes |=
      ConvertToPlanes<K>(pdev, hTransform, b.bits, &b.info.header, &b.rcSrc, &rel, &set, &dst, screens);
  if (pair == 0x1616 || pair == 0x5454) MarkBlackPixels<kBpp>(b, cp, rel, w, h);

  // The merge runs over the piece on the sheet: a turned source's planes
  // were made for the mapped piece already; others are turned to it.
  RECTL sheet = turned ? piece : *prclPiece;
  Normalize(&sheet);
  if (!turned) {
    MapRectToSheet(pdev, &sheet);
    BYTE* t = kBpp == 1 ? RotateBits(pdev, cp.bits, w, h, &sheet, DWORD(K::kPlanes))
                        : RotateBits2bpp(pdev, cp.bits, w, h, &sheet, DWORD(K::kPlanes));
    if (t == nullptr) {
      GlobalFree(cp.bits);
      if (b.copy24 != nullptr) GlobalFree(b.copy24);
      return TRUE;
    }
    cp.bits = t;
    constexpr LONG kPerByte = PixelLayout<kBpp>::kPerByte;
    if (pdev->fLandscapeTurn != 0) {
      cp.cx = h;
      cp.cbRow = (h + kPerByte - 1) / kPerByte;
      cp.cRows = (w + kPerByte - 1) & ~(kPerByte - 1);
    } else {
      cp.cbRow = (w + kPerByte - 1) / kPerByte;
    }
  }

  MaskStream mask{};
  BYTE* ownedMask = nullptr;
  bool maskOk = true;
  if (psoMask != nullptr) {
    POINTL org = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
    org.x += std::min(prclPiece->left, prclPiece->right) - std::min(prclTrg->left, prclTrg->right);
    org.y += std::min(prclPiece->top, prclPiece->bottom) - std::min(prclTrg->top, prclTrg->bottom);
    maskOk = K::FetchMask(pdev, psoMask, org, sheet, &mask, &ownedMask);
  }
  if (bw) BlackAndWhiteInk(pdev, cp);
  const POINTL origin{sheet.left, sheet.top};
  if (maskOk && ClipToPlanes(pdev, &sheet)) {
    mask.xBit += kBpp * (sheet.left - origin.x);
    mask.rowSkip += sheet.top - origin.y;
    MergePlanes<kBpp>(pdev, cp, origin, sheet, psoMask != nullptr ? &mask : nullptr, pair, b.invertColors);
  }
  if (ownedMask != nullptr) GlobalFree(ownedMask);
  GlobalFree(cp.bits);
  if (b.copy24 != nullptr) GlobalFree(b.copy24);
  return TRUE;
}

}  // namespace

BOOL BlitSource1bppColor(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                         RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask, BRUSHOBJ*, DWORD pair,
                         DWORD flags) {
  return BlitSource<Color1bpp>(psoTrg, psoSrc, psoMask, pxlo, prclTrg, prclSrc, prclPiece, pptlMask, pair,
                               flags);
}

BOOL BlitSource2bppColor(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                         RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask, BRUSHOBJ*, DWORD pair,
                         DWORD flags) {
  return BlitSource<Color2bpp>(psoTrg, psoSrc, psoMask, pxlo, prclTrg, prclSrc, prclPiece, pptlMask, pair,
                               flags);
}

BOOL BlitSource1bppMono(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                        RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask, BRUSHOBJ*, DWORD pair,
                        DWORD flags) {
  return BlitSource<Mono1bpp>(psoTrg, psoSrc, psoMask, pxlo, prclTrg, prclSrc, prclPiece, pptlMask, pair,
                              flags);
}

BOOL BlitSource2bppMono(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                        RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask, BRUSHOBJ*, DWORD pair,
                        DWORD flags) {
  return BlitSource<Mono2bpp>(psoTrg, psoSrc, psoMask, pxlo, prclTrg, prclSrc, prclPiece, pptlMask, pair,
                              flags);
}
