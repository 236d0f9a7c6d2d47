// Making, preparing and freeing the context of a pattern-brush fill.
#include <cstring>

#include "render_core/brush.h"
#include "render_core/draw_hooks.h"
#include "render_core/halftone.h"
#include "render_raster/brush_fill.h"
#include "render_raster/brush_prepare.h"
#include "render_raster/pattern_tile.h"
#include "render_raster/raster_engines.h"
#include "render_raster/rop_ops.h"
#include "render_raster/source_blit.h"

namespace {

// Builds what a pattern fill needs: the realized brush, its prepared pattern and mask, copies of
// both repeated across the bounds, and a bitmap header describing the result. The calls run
// CreateBrushFill, PrepareBrushFill, the fill itself, then FreeBrushFill; preparing again with
// other bounds reuses the pattern and renews only the repeats and header. Where nothing was
// repeated, psoRepeated and psoRepeatedMask point at the prepared surfaces themselves, so freeing
// compares pointers first. A brush not yet realized is realized here only if it has no solid
// colour.
RealizedBrush* FillBrushOf(BRUSHOBJ* pbo) {
  if (pbo->pvRbrush != nullptr) return static_cast<RealizedBrush*>(pbo->pvRbrush);
  if (pbo->iSolidColor == 0xFFFFFFFFu) return static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
  return nullptr;
}

// Step 3: a pattern, pattern or no-operand codes, and the brush's own mask
// wherever the codes differ.
bool FillPairAcceptable(const RealizedBrush* brush, DWORD pair) {
  if (brush->cxPattern == 0 || brush->cyPattern == 0) return false;
  // The high byte is the code where the mask is set and the low byte the code elsewhere; neither
  // may be 0.
  if (pair < 0x100 || (pair & 0xFF) == 0) return false;
  // Each code needs bit 3 or bit 7: 0x5A passes through bit 3 and 0x96 through bit 7, while 0x55
  // has neither and is refused.
  if (((pair >> 8) & 0x88) == 0 || (pair & 0x88) == 0) return false;
  return (pair >> 8) == (pair & 0xFF) || brush->psoMask != nullptr;
}

void FreeRepeated(BrushFillContext* ctx) {
  if (ctx->psoRepeated != nullptr && ctx->psoRepeated != ctx->psoPattern) FreeTiledSurface(ctx->psoRepeated);
  if (ctx->psoRepeatedMask != nullptr && ctx->psoRepeatedMask != ctx->psoMask)
    FreeTiledSurface(ctx->psoRepeatedMask);
  // Pointing back at the prepared surfaces leaves no stale pointer and makes a second call
  // harmless.
  ctx->psoRepeated = ctx->psoPattern;
  ctx->psoRepeatedMask = ctx->psoMask;
}

// Step 5: the prepared surfaces repeated across the bounds; rows are not
// repeated.
void RepeatAcross(const DriverPdev* pdev, BrushFillContext* ctx, const RECTL& bounds) {
  FreeRepeated(ctx);
  const LONG w = ctx->psoPattern->sizlBitmap.cx;
  if (w <= 0) return;
  const bool doubled = pdev->wResolution == 300 && (pdev->wResMode & RESMODE_300_DOUBLED) != 0;
  const int64_t left = doubled ? 2 * int64_t(bounds.left) : bounds.left;
  const int64_t right = doubled ? 2 * int64_t(bounds.right) : bounds.right;
  // Rounds up the tiles needed from the tile edge at or before left. With w = 32, left = 100 and
  // right = 300 the phase is 4, so (32 + 300 + 4 - 100 - 1) / 32 = 7 tiles, 224 pixels for the 204
  // required.
  const int64_t count = (w + right + FloorMod(LONG(left), DWORD(w)) - left - 1) / w;
  if (count <= 1 || count > 0x10000) return;
  const SIZEL repeat{LONG(count), 1};
  SURFOBJ* pattern = TilePatternSurface(ctx->psoPattern, &repeat);
  // Failure here is not an error: the single pattern stays in use and the fill takes more pieces.
  if (pattern == nullptr) return;
  ctx->psoRepeated = pattern;
  if (ctx->psoMask == nullptr) return;
  SURFOBJ* mask = TilePatternSurface(ctx->psoMask, &repeat);
  if (mask == nullptr) {
    // The pattern's repeat is dropped too, so that pattern and mask keep matching widths.
    FreeRepeated(ctx);
    return;
  }
  ctx->psoRepeatedMask = mask;
}

// Step 6: the header of the repeated pattern with the brush's palette or
// colour masks.
bool FillHeader(BrushFillContext* ctx) {
  if (ctx->pInfo == nullptr) {
    ctx->pInfo = static_cast<BitmapInfo1064*>(GlobalAlloc(GPTR, sizeof(BitmapInfo1064)));
    if (ctx->pInfo == nullptr) return false;
  }
  BitmapInfo1064* info = ctx->pInfo;
  memset(info, 0, sizeof *info);
  const SURFOBJ* rep = ctx->psoRepeated;
  const RealizedBrush* brush = ctx->brush;
  BITMAPINFOHEADER& h = info->header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = rep->sizlBitmap.cx;
  // A negative height marks a top-down bitmap, which is what a positive lDelta means.
  h.biHeight = rep->lDelta > 0 ? -rep->sizlBitmap.cy : rep->sizlBitmap.cy;
  h.biPlanes = 1;
  h.biBitCount = WORD(ctx->cBitsPerPixel);
  h.biSizeImage = rep->cjBits;
  const BYTE* palette = reinterpret_cast<const BYTE*>(brush) + brush->dwPaletteOffset;
  if (ctx->cBitsPerPixel <= 8) {
    const DWORD n = brush->cPalette < 256 ? brush->cPalette : 256;
    memcpy(info->palette, palette, size_t(n) * 4);
    h.biClrUsed = n;
  } else if (ctx->cBitsPerPixel == 16 || ctx->cBitsPerPixel == 32) {
    // Three DWORD colour masks take the place of the palette.
    if (brush->cPalette >= 3) memcpy(info->palette, palette, 12);
    h.biCompression = BI_BITFIELDS;
  }
  return true;
}

}  // namespace

const BYTE* SurfaceBitsBase(const SURFOBJ* pso) {
  const BYTE* scan0 = static_cast<const BYTE*>(pso->pvScan0);
  if (pso->lDelta >= 0) return scan0;
  // With a negative lDelta the top row lies highest in memory. For 8 rows of -4 bytes the base is
  // 28 bytes below pvScan0.
  return scan0 + ptrdiff_t(pso->sizlBitmap.cy - 1) * pso->lDelta;
}

BrushFillContext* CreateBrushFill() {
  // The zeroed memory matters: PrepareBrushFill takes null members as not made yet.
  return static_cast<BrushFillContext*>(GlobalAlloc(GPTR, sizeof(BrushFillContext)));
}

BOOL PrepareBrushFill(SURFOBJ* psoTrg, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair, BrushFillContext* ctx,
                      const RECTL* prclBounds) {
  if (psoTrg == nullptr || pbo == nullptr) return FALSE;
  DriverPdev* pdev = PdevFromSurface(psoTrg);
  if (pdev == nullptr) return FALSE;
  RealizedBrush* brush = FillBrushOf(pbo);
  if (brush == nullptr) return FALSE;
  const ULONG bpp = PixelBits(brush->iPatternFormat);
  if (!FillPairAcceptable(brush, pair)) return FALSE;
  // Without a context the call only answers whether this brush and pair can be filled.
  if (ctx == nullptr) return TRUE;

  if (ctx->brush == nullptr) ctx->brush = brush;
  ctx->cBitsPerPixel = bpp;
  // Made once per context, so a later call with another brush origin keeps the first phase.
  if (ctx->psoPattern == nullptr) {
    ctx->psoPattern = PrepareBrushPattern(pdev, ctx->brush, pptlBrush);
    if (ctx->psoPattern == nullptr) return FALSE;
    if (ctx->brush->psoMask != nullptr) ctx->psoMask = PrepareBrushMask(pdev, ctx->brush, pptlBrush);
    ctx->psoRepeated = ctx->psoPattern;
    ctx->psoRepeatedMask = ctx->psoMask;
  }
  if (prclBounds == nullptr) return TRUE;
  RepeatAcross(pdev, ctx, *prclBounds);
  return FillHeader(ctx) ? TRUE : FALSE;
}

void FreeBrushFill(BrushFillContext* ctx) {
  if (ctx == nullptr) return;
  if (ctx->pInfo != nullptr) GlobalFree(ctx->pInfo);
  // The repeats go first, since they are told apart by comparison with the two surfaces freed
  // next.
  FreeRepeated(ctx);
  FreePreparedSurface(ctx->brush, ctx->psoMask);
  FreePreparedSurface(ctx->brush, ctx->psoPattern);
  GlobalFree(ctx);
}
