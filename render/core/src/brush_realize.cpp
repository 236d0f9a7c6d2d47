// Brush realization: a colour turned into ink levels by the colour module
// and, per plane, a tile of the plane's screen filled at that level; the
// pattern, palette and mask of a GDI brush are carried along.
#include <cstring>

#include "render_core/brush.h"
#include "render_core/driver_entry.h"
#include "render_core/plane_geometry.h"

namespace {

constexpr size_t kMaskSurfaceSize = sizeof(SURFOBJ);
constexpr DWORD kRgbMask = 0x00FFFFFFu;

// Everything the size and layout of one brush depend on.
struct BrushLayout {
  // The Plan functions fill this before any memory is taken; TotalSize and SetOffsets then derive
  // the allocation and the positions in it from the same numbers.
  DriverPdev* pdev = nullptr;
  const HalftoneSet* screens = nullptr;
  const DWORD* factors = nullptr;
  bool mono = false;
  BOOL twoBit = FALSE;
  int cSets = 1;
  DWORD cxPattern = 0, cyPattern = 0, cbPatternRow = 0, cbPattern = 0;
  bool convertPattern = false;  // 16 and 32 bits become 24
  DWORD cPalette = 0;
  DWORD cyMask = 0, cbMaskRow = 0, cbMaskBits = 0;
  DWORD acbBlock[BRUSH_TILE_BLOCKS] = {};
  size_t cbTotal = 0;
};

// A device surface carries the device pointer in its own handle; other surfaces reach it through
// dhpdev.
DriverPdev* PdevOfTarget(const SURFOBJ* pso) {
  if (pso == nullptr) return nullptr;
  if (pso->iType == STYPE_DEVICE) return reinterpret_cast<DriverPdev*>(pso->dhsurf);
  return reinterpret_cast<DriverPdev*>(pso->dhpdev);
}

// Graphics black printed in CMYK needs a second set of tiles.
int TileSetCount(const DriverPdev* pdev) {
  // A set is four blocks in the order C, M, Y, K, set s starting at block 4 * s. With one set the
  // second keeps size 0.
  const DriverDevmode& dm = pdev->devmode;
  if ((dm.wColorFlags & COLORFLAG_GRAPHICS_BLACK_CMYK) == 0) return 1;
  return (dm.wColorMatchMode == 0 || (dm.wColorFlags & COLORFLAG_BLACK_FROM_MODULE) != 0) ? 2 : 1;
}

bool UsesMonoScreens(const DriverPdev* pdev) {
  // The colour screens are used only in colour mode 1, and not when wAnotoMode is 2.
  return pdev->devmode.wColorMode != 1 || pdev->wAnotoMode == 2;
}

DWORD WidthFactor(const DWORD* factors, int plane) {
  return factors != nullptr && factors[plane] != 0 ? factors[plane] : 1;
}

DWORD AbsDword(LONG v) {
  // Negating as unsigned keeps the most negative LONG defined; it becomes 0x80000000.
  return v < 0 ? DWORD(0) - DWORD(v) : DWORD(v);
}

// Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which gives 32 bytes. The
// product is formed in 64 bits so that a wide row cannot wrap.
DWORD AlignedRowBytes(DWORD cx, DWORD bpp) {
  return DWORD(((uint64_t(cx) * bpp + 31) / 32) * 4);
}

// Bits a pixel of the brush's copy of a pattern; false for formats a brush
// cannot carry.
bool PatternBits(ULONG format, DWORD* bpp, bool* convert) {
  *convert = false;
  switch (format) {
    case BMF_1BPP:
      *bpp = 1;
      return true;
    case BMF_4BPP:
      *bpp = 4;
      return true;
    case BMF_8BPP:
      *bpp = 8;
      return true;
    case BMF_24BPP:
      *bpp = 24;
      return true;
    case BMF_16BPP:
    case BMF_32BPP:
      *bpp = 24;
      *convert = true;
      return true;
    default:
      return false;
  }
}

bool PlanTiles(BrushLayout* L) {
  DriverPdev* pdev = L->pdev;
  L->cSets = TileSetCount(pdev);
  L->mono = UsesMonoScreens(pdev);
  L->screens = L->mono ? &pdev->htMono : &pdev->htColor;
  L->factors = L->mono ? pdev->pMonoWidthFactors : pdev->pColorWidthFactors;
  L->twoBit = (pdev->wResMode & RESMODE_2BPP) != 0;
  // Both sets use the same four screens and factors, so corresponding blocks have equal sizes.
  for (int s = 0; s < L->cSets; ++s)
    for (int p = 0; p < 4; ++p)
      L->acbBlock[4 * s + p] = BrushTileSize(&L->screens->screen[p], WidthFactor(L->factors, p), L->twoBit);
  return true;
}

bool PlanPattern(BrushLayout* L, const SURFOBJ* psoPattern, const XLATEOBJ* pxlo) {
  if (psoPattern != nullptr) {
    DWORD bpp = 0;
    if (!PatternBits(psoPattern->iBitmapFormat, &bpp, &L->convertPattern)) return false;
    L->cxPattern = AbsDword(psoPattern->sizlBitmap.cx);
    L->cyPattern = AbsDword(psoPattern->sizlBitmap.cy);
    L->cbPatternRow = AlignedRowBytes(L->cxPattern, bpp);
    const uint64_t cb = uint64_t(L->cbPatternRow) * L->cyPattern;
    // Two 32-bit factors can exceed a DWORD, so the size is checked in 64 bits before it is
    // narrowed; a pattern this large gives no brush.
    if (cb > 0x7FFFFFFFu) return false;
    L->cbPattern = DWORD(cb);
  }
  // Counted even without a pattern. Only a translation that exposes its table contributes entries;
  // otherwise the palette is empty.
  if (pxlo != nullptr && (pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr)
    L->cPalette = pxlo->cEntries;
  return true;
}

bool PlanMask(BrushLayout* L, const SURFOBJ* psoMask) {
  if (psoMask == nullptr) return true;
  L->cyMask = AbsDword(psoMask->sizlBitmap.cy);
  L->cbMaskRow = AlignedRowBytes(AbsDword(psoMask->sizlBitmap.cx), 1);
  const uint64_t cb = uint64_t(L->cbMaskRow) * L->cyMask;
  if (cb > 0x7FFFFFFFu) return false;
  L->cbMaskBits = DWORD(cb);
  return true;
}

// Header, pattern, palette, tiles, mask description, mask bits; the mask
// description starts on an 8-byte boundary because it holds pointers.
void SetOffsets(RealizedBrush* brush, const BrushLayout& L, bool withMask) {
  // Parts are laid end to end, so an empty block shares its offset with the next one and
  // BrushBlockSize can get each size by subtraction. TotalSize has to follow the same order and
  // rounding, or the last parts would run past the allocation.
  size_t at = sizeof(RealizedBrush) + L.cbPattern;
  brush->dwPaletteOffset = DWORD(at);
  at += size_t(L.cPalette) * 4;
  for (int b = 0; b < BRUSH_TILE_BLOCKS; ++b) {
    brush->adwOffset[b] = DWORD(at);
    at += L.acbBlock[b];
  }
  brush->dwTilesEnd = DWORD(at);
  if (withMask) {
    // Rounds up to a multiple of 8: 1001 becomes 1008, and 1008 stays.
    at = (at + 7) & ~size_t(7);
    brush->psoMask = reinterpret_cast<SURFOBJ*>(reinterpret_cast<BYTE*>(brush) + at);
    at += kMaskSurfaceSize;
  }
  // The entry after the last tile is where the mask bits start, not where the tiles end;
  // dwTilesEnd keeps that other position.
  brush->adwOffset[BRUSH_TILE_BLOCKS] = DWORD(at);
}

size_t TotalSize(const BrushLayout& L, bool withMask) {
  size_t cb = sizeof(RealizedBrush) + L.cbPattern + size_t(L.cPalette) * 4;
  for (DWORD b : L.acbBlock) cb += b;
  if (withMask) cb = ((cb + 7) & ~size_t(7)) + kMaskSurfaceSize + L.cbMaskBits;
  return cb;
}

// One colour through the colour module; the level of each channel is its
// low byte, and a channel that is not 0 marks its plane as inked.
bool TranslateRgb(const DriverPdev* pdev, int slot, COLORTYPE out, BYTE r, BYTE g, BYTE b, BYTE ink[4],
                  DWORD* pfInked) {
  if (pdev->pfnTranslateColors == nullptr) return false;
  COLOR in = {};
  // Multiplying by 257 repeats the byte in both halves of the word, so 0x80 becomes 0x8080 and 255
  // reaches the full 65535.
  in.rgb.red = WORD(r * 257);
  in.rgb.green = WORD(g * 257);
  in.rgb.blue = WORD(b * 257);
  COLOR res = {};
  if (!pdev->pfnTranslateColors(pdev->ahTransform[slot], &in, 1, COLOR_RGB, &res, out)) return false;
  const WORD channel[4] = {res.cmyk.cyan, res.cmyk.magenta, res.cmyk.yellow, res.cmyk.black};
  *pfInked = 0;
  for (int p = 0; p < 4; ++p) {
    ink[p] = BYTE(channel[p]);
    if (channel[p] != 0) *pfInked |= BRUSH_INK_C << p;
  }
  return true;
}

void FillBlock(RealizedBrush* brush, const BrushLayout& L, int block, BYTE v) {
  // The low two bits of the block number give the plane, so block 6 is plane 2 of the second set
  // and takes the same screen as block 2.
  const int p = block & 3;
  FillBrushTile(BrushBlock(brush, block), &L.screens->screen[p], WidthFactor(L.factors, p), L.twoBit, v);
}

bool MonoInk(RealizedBrush* brush, const BrushLayout& L, DWORD rgb) {
  const DriverPdev* pdev = L.pdev;
  const DWORD r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  // The weights add up to 256, so white stays 255 and gives level 0. Pure red gives 77 * 255 >> 8
  // = 76 and a black level of 179.
  const BYTE y = BYTE((77 * r + 151 * g + 28 * b) >> 8);
  BYTE level = BYTE(255 - y);
  const DriverDevmode& dm = pdev->devmode;
  // With no toner saving and both adjustments at 128 the level is used directly. Otherwise the
  // grey goes through the colour module as equal red, green and blue, and only the black channel
  // of the answer is kept.
  if (dm.UDTonerSave != 0 || dm.UDDarkness != 128 || dm.UDContrast != 128) {
    BYTE ink[4];
    DWORD inked;
    if (!TranslateRgb(pdev, 1, COLOR_CMYK, y, y, y, ink, &inked)) return false;
    level = ink[3];
  }
  brush->abInk[3] = level;
  if (level != 0) brush->fPlanes |= BRUSH_INK_K;
  // Only the black block is filled; the other tiles stay zero from AllocateBrush.
  FillBlock(brush, L, 3, level);
  return true;
}

// Solid black without the colour module or the cache. Each block is filled with ones and each
// level is 255, yet only the black plane is marked as inked.
void SpecialBlackInk(RealizedBrush* brush) {
  for (int b = 0; b < BRUSH_TILE_BLOCKS; ++b) {
    const DWORD cb = BrushBlockSize(brush, b);
    if (cb != 0) memset(BrushBlock(brush, b), 0xFF, cb);
    brush->abInk[b] = 255;
  }
  brush->fPlanes |= BRUSH_INK_K;
}

bool ColorInk(RealizedBrush* brush, const BrushLayout& L, DWORD rgb) {
  DriverPdev* pdev = L.pdev;
  // A hit restores tiles, levels and plane bits together, so nothing is left to compute. Entries
  // are found by colour and checked only for block sizes, so they hold only while screens and
  // transforms stay the same; EmptyBrushCache drops them.
  if (BrushCacheLookup(rgb, pdev->pBrushCache, brush)) return true;
  const bool anoto = pdev->nAnoto != 0 && pdev->wAnotoMode == 1;
  for (int s = 0; s < L.cSets; ++s) {
    // The first and second set use transforms 1 and 2, or 4 and 5 in the anoto case.
    const int slot = anoto ? 4 + s : 1 + s;
    BYTE ink[4];
    DWORD inked;
    if (!TranslateRgb(pdev, slot, s == 0 ? COLOR_CMYK : COLOR_5_CHANNEL, BYTE(rgb), BYTE(rgb >> 8),
                      BYTE(rgb >> 16), ink, &inked))
      return false;
    // Collected over the sets: a plane counts as inked when either set puts ink on it.
    brush->fPlanes |= inked;
    for (int p = 0; p < 4; ++p) {
      brush->abInk[4 * s + p] = ink[p];
      FillBlock(brush, L, 4 * s + p, ink[p]);
    }
  }
  // Reached only when all sets were translated, so a failed colour never enters the cache. The
  // brush is already complete, and the result of the insertion does not matter to it.
  BrushCacheInsert(rgb, pdev->pBrushCache, brush, L.acbBlock);
  return true;
}

// Copies the whole surface description, then redirects its pointers to the brush's own bits, so
// that the mask can be read after the caller's surface is gone.
void CopyMask(RealizedBrush* brush, const BrushLayout& L, const SURFOBJ* psoMask) {
  SURFOBJ* m = brush->psoMask;
  memcpy(m, psoMask, kMaskSurfaceSize);
  BYTE* bits = reinterpret_cast<BYTE*>(brush) + brush->adwOffset[BRUSH_TILE_BLOCKS];
  m->pvBits = bits;
  m->pvScan0 = bits;
  // The copy is stored top-down with a positive stride. The loop below walks the original by its
  // signed stride, which turns a bottom-up mask over.
  m->lDelta = LONG(L.cbMaskRow);
  m->cjBits = L.cbMaskBits;
  m->fjBitmap |= BMF_TOPDOWN;
  brush->cbMaskRow = L.cbMaskRow;
  // A mask without readable bits still gets its description; its bits stay zero.
  if (psoMask->pvScan0 == nullptr) return;
  const DWORD cb = L.cbMaskRow < AbsDword(psoMask->lDelta) ? L.cbMaskRow : AbsDword(psoMask->lDelta);
  for (DWORD y = 0; y < L.cyMask; ++y)
    memcpy(bits + size_t(y) * L.cbMaskRow,
           static_cast<const BYTE*>(psoMask->pvScan0) + ptrdiff_t(y) * psoMask->lDelta, cb);
}

void ConvertPatternRow(BYTE* out, const BYTE* in, DWORD cx, ULONG format, XLATEOBJ* pxlo) {
  for (DWORD x = 0; x < cx; ++x) {
    ULONG v = 0;
    if (format == BMF_16BPP) {
      // Copied bytewise because a row need not be aligned for a WORD or ULONG.
      WORD w;
      memcpy(&w, in + 2 * size_t(x), 2);
      v = w;
    } else {
      memcpy(&v, in + 4 * size_t(x), 4);
    }
    // Colours are translated here because the 24-bit result no longer holds the original pixel
    // values. Patterns in the other formats are copied untranslated.
    const ULONG c = XLATEOBJ_iXlate(pxlo, v);
    out[3 * x] = BYTE(c);
    out[3 * x + 1] = BYTE(c >> 8);
    out[3 * x + 2] = BYTE(c >> 16);
  }
}

void CopyPattern(RealizedBrush* brush, const BrushLayout& L, const SURFOBJ* psoPattern, XLATEOBJ* pxlo) {
  // This keeps a pointer to the caller's surface, not a copy; the pixels are what is copied,
  // directly behind the brush header.
  brush->psoPattern = const_cast<SURFOBJ*>(psoPattern);
  brush->cbPatternRow = L.cbPatternRow;
  brush->cxPattern = L.cxPattern;
  brush->cyPattern = L.cyPattern;
  // Has to name the format of the stored rows, which is 24 bits for converted patterns whatever
  // the source was.
  brush->iPatternFormat = L.convertPattern ? BMF_24BPP : psoPattern->iBitmapFormat;
  brush->fPatternFlags = DWORD(psoPattern->fjBitmap) | BMF_TOPDOWN;
  if (psoPattern->pvScan0 == nullptr) return;
  BYTE* out = reinterpret_cast<BYTE*>(brush) + sizeof(RealizedBrush);
  const DWORD cbIn = AbsDword(psoPattern->lDelta);
  for (DWORD y = 0; y < L.cyPattern; ++y) {
    const BYTE* in = static_cast<const BYTE*>(psoPattern->pvScan0) + ptrdiff_t(y) * psoPattern->lDelta;
    BYTE* row = out + size_t(y) * L.cbPatternRow;
    if (L.convertPattern)
      ConvertPatternRow(row, in, L.cxPattern, psoPattern->iBitmapFormat, pxlo);
    else
      memcpy(row, in, L.cbPatternRow < cbIn ? L.cbPatternRow : cbIn);
  }
}

void CopyPalette(RealizedBrush* brush, const BrushLayout& L, const XLATEOBJ* pxlo) {
  brush->cPalette = L.cPalette;
  if (L.cPalette != 0)
    memcpy(reinterpret_cast<BYTE*>(brush) + brush->dwPaletteOffset, pxlo->pulXlate, size_t(L.cPalette) * 4);
}

RealizedBrush* AllocateBrush(BRUSHOBJ* pbo, size_t cb) {
  if (cb > 0x7FFFFFFFu) return nullptr;
  void* p = pbo != nullptr ? BRUSHOBJ_pvAllocRbrush(pbo, ULONG(cb)) : GlobalAlloc(GPTR, cb);
  // The zeros are relied on: plane bits are only ever ORed in, and unfilled tiles and missing mask
  // or pattern bits are left as they are.
  if (p != nullptr) memset(p, 0, cb);
  return static_cast<RealizedBrush*>(p);
}

void DiscardBrush(BRUSHOBJ* pbo, RealizedBrush* brush) {
  if (pbo != nullptr)
    pbo->pvRbrush = nullptr;  // GDI frees what it allocated
  else if (brush != nullptr)
    GlobalFree(brush);
}

// Ink levels and tiles by the kind of colour.
bool FillInk(RealizedBrush* brush, const BrushLayout& L, ULONG iHatch) {
  const DWORD rgb = brush->dwColor & kRgbMask;
  // Monochrome is decided first, so the special black flag has no effect there.
  if (L.mono) return MonoInk(brush, L, rgb);
  if ((iHatch & BRUSH_SPECIAL_BLACK) != 0) {
    SpecialBlackInk(brush);
    return true;
  }
  return ColorInk(brush, L, rgb);
}

// The order matters: sizes are planned before the allocation, and the offsets are set before any
// ink, because the tile fills and the cache find their blocks through them. A colour failure
// discards the brush, so no half-filled one is returned.
RealizedBrush* BuildBrush(DriverPdev* pdev, BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                          SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch) {
  BrushLayout L;
  L.pdev = pdev;
  if (!PlanTiles(&L) || !PlanPattern(&L, psoPattern, pxlo) || !PlanMask(&L, psoMask)) return nullptr;
  RealizedBrush* brush = AllocateBrush(pbo, TotalSize(L, psoMask != nullptr));
  if (brush == nullptr) return nullptr;
  brush->pbo = pbo;
  brush->psoTarget = psoTarget;
  // The special black flag is removed from the stored colour, which is why FillInk also gets
  // iHatch itself.
  brush->dwColor = iHatch & ~BRUSH_SPECIAL_BLACK;
  SetOffsets(brush, L, psoMask != nullptr);
  if (!FillInk(brush, L, iHatch)) {
    DiscardBrush(pbo, brush);
    return nullptr;
  }
  if (psoMask != nullptr) CopyMask(brush, L, psoMask);
  if (psoPattern != nullptr) CopyPattern(brush, L, psoPattern, pxlo);
  CopyPalette(brush, L, pxlo);
  if (pbo != nullptr) pbo->pvRbrush = brush;
  return brush;
}

}  // namespace

DWORD BrushBlockSize(const RealizedBrush* brush, int block) {
  if (brush == nullptr || block < 0 || block >= BRUSH_TILE_BLOCKS) return 0;
  // The last block ends at dwTilesEnd, since the following offset may lie beyond the mask
  // description. With a last tile at 1000 and tiles ending at 1064 the size is 64, wherever the
  // mask bits begin.
  const DWORD end = block + 1 < BRUSH_TILE_BLOCKS ? brush->adwOffset[block + 1] : brush->dwTilesEnd;
  return end - brush->adwOffset[block];
}

// Without a BRUSHOBJ the result becomes the device's internal solid brush, owned by the device and
// released by FreeBrushes. With one, the memory belongs to GDI.
RealizedBrush* RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                            XLATEOBJ* pxlo, ULONG iHatch) {
  DriverPdev* pdev = PdevOfTarget(psoTarget);
  if (pdev == nullptr) return nullptr;
  RealizedBrush* brush = BuildBrush(pdev, pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
  if (pbo == nullptr) {
    // The previous solid brush is freed even when the new one failed, and pSolidBrush is then
    // null. A pointer from an earlier call without a BRUSHOBJ must not be used after this.
    if (pdev->pSolidBrush != nullptr) GlobalFree(pdev->pSolidBrush);
    pdev->pSolidBrush = brush;
  }
  return brush;
}

DLLEXPORT BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                        SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch) {
  // A null brush object would make RealizeBrush replace the internal solid brush, so it is refused
  // here.
  if (pbo == nullptr) return FALSE;
  return RealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch) != nullptr;
}
