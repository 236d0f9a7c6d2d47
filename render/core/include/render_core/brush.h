// Realized brushes and the cache of solid-colour brush tiles.
//
// A RealizedBrush is one allocation: the 128-byte header below, then the
// pattern rows, the palette copy, the eight tile blocks, a copy of the mask
// surface description and the mask bits. Tile blocks 0..3 are cyan,
// magenta, yellow and black of the first tile set; 4..7 the same planes of
// the second set (graphics black printed in CMYK). A tile is screen height
// rows of (width factor x screen width) pixels, 1 or 2 bits a pixel, every
// row starting on a new byte, the first pixel in the top bit(s).
#pragma once

#include <cstddef>

#include "render_core/driver_pdev.h"

// Plane-use flags of a brush (the same bits the colour module reports).
#define BRUSH_INK_C 0x02u
#define BRUSH_INK_M 0x04u
#define BRUSH_INK_Y 0x08u
#define BRUSH_INK_K 0x10u

// iHatch flags of an internal solid colour: dither it; print it as the
// special black (every block full).
#define BRUSH_DITHER_COLOR 0x80000000u
#define BRUSH_SPECIAL_BLACK 0x40000000u

#define BRUSH_TILE_BLOCKS 8
#define BRUSH_CACHE_ENTRIES 128
#define BRUSH_CACHE_NO_KEY 0xFFFFFFFFu

struct RealizedBrush {
  BRUSHOBJ* pbo;  // null for internal brushes
  SURFOBJ* psoTarget;
  SURFOBJ* psoPattern;  // or null
  SURFOBJ* psoMask;     // the mask description copied into the brush, or null
  DWORD dwColor;        // iHatch without the special-black bit; bits 0-23 RGB
  DWORD cbPatternRow;
  DWORD cxPattern;
  DWORD cyPattern;  // made positive
  DWORD iPatternFormat;
  DWORD fPatternFlags;  // the pattern surface's flags with BMF_TOPDOWN
  DWORD cbMaskRow;
  DWORD cPalette;
  DWORD dwPaletteOffset;
  DWORD adwOffset[BRUSH_TILE_BLOCKS + 1];  // tile blocks, then the mask bits (or the tiles' end)
  BYTE abInk[BRUSH_TILE_BLOCKS];           // level of each tile block, 0 = no ink
  DWORD fPlanes;                           // BRUSH_INK_*
  DWORD dwTilesEnd;                        // offset just past the last tile block
  DWORD adwReserved[2];
};
static_assert(sizeof(RealizedBrush) == 128);
static_assert(offsetof(RealizedBrush, dwColor) == 32 && offsetof(RealizedBrush, adwOffset) == 68 &&
              offsetof(RealizedBrush, abInk) == 104 && offsetof(RealizedBrush, fPlanes) == 112);

struct BrushCacheEntry {
  DWORD dwKey;  // colour, BRUSH_CACHE_NO_KEY when never used
  DWORD dwPad;
  BYTE* apBlock[BRUSH_TILE_BLOCKS];  // owned copies of the tile blocks
  BYTE abInk[BRUSH_TILE_BLOCKS];
  DWORD acbBlock[BRUSH_TILE_BLOCKS];
  DWORD fPlanes;
};
static_assert(sizeof(BrushCacheEntry) == 120);

struct BrushCache {
  DWORD cUsed;
  DWORD cHits;
  DWORD cMisses;
  DWORD cLookups;
  BrushCacheEntry* apOrder[BRUSH_CACHE_ENTRIES];  // most recently used first
  BrushCacheEntry entries[BRUSH_CACHE_ENTRIES];
};
static_assert(sizeof(BrushCache) == 16400);

// A new empty cache (every key BRUSH_CACHE_NO_KEY, every block null) from
// global memory, or null.
BrushCache* CreateBrushCache();
// Frees every block of the entries in use; the cache is empty afterwards.
void BrushCacheClear(BrushCache* cache);
// Clears the cache and frees it; null is allowed.
void FreeBrushCache(BrushCache* cache);
// On a hit copies the entry's blocks, ink levels and plane-use flags into
// the brush, moves the entry to the front and returns TRUE.
BOOL BrushCacheLookup(DWORD color, BrushCache* cache, RealizedBrush* brush);
// Stores the brush's tiles under the colour; TRUE when the least recently
// used entry had to be reused.
BOOL BrushCacheInsert(DWORD color, BrushCache* cache, const RealizedBrush* brush,
                      const DWORD acbBlock[BRUSH_TILE_BLOCKS]);

// Realizes a brush for the target surface's device. With a brush object the
// brush is allocated through it, attached, and returned; without one it is
// an internal brush that replaces (and frees) the device's pSolidBrush. Null
// on failure.
RealizedBrush* RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                            XLATEOBJ* pxlo, ULONG iHatch);

// Byte size of a tile block of a realized brush.
DWORD BrushBlockSize(const RealizedBrush* brush, int block);
// First byte of a tile block (null when the block is empty).
inline BYTE* BrushBlock(const RealizedBrush* brush, int block) {
  if (BrushBlockSize(brush, block) == 0) return nullptr;
  return reinterpret_cast<BYTE*>(const_cast<RealizedBrush*>(brush)) + brush->adwOffset[block];
}

// Empties the device's brush cache and forgets its cached solid brush.
void EmptyBrushCache(DriverPdev* pdev);
// Frees the device's brush cache and solid brush and nulls both.
void FreeBrushes(DriverPdev* pdev);

// Tile of one plane: rows = screen height, bytes a row = width factor x
// screen width / 8 (1 bit) or / 4 (2 bits); 0 for a screen that takes no part.
DWORD BrushTileRowBytes(const HalftoneScreen* screen, DWORD widthFactor, BOOL twoBit);
DWORD BrushTileSize(const HalftoneScreen* screen, DWORD widthFactor, BOOL twoBit);
// Fills a tile of BrushTileSize bytes at ink level v: 1 bit where the
// threshold is below v; 2 bits from the level table row v at the cell index.
// A screen the colour module would skip leaves the tile empty.
void FillBrushTile(BYTE* tile, const HalftoneScreen* screen, DWORD widthFactor, BOOL twoBit, BYTE v);
