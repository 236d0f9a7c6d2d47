// Brush tiles: one plane's halftone screen filled at one ink level.
#include <cstring>

#include "render_core/brush.h"

namespace {

// Fills a packed halftone tile for one ink value, repeating the screen widthFactor times across
// and writing one bit or two bits per pixel. BrushTileSize and FillBrushTile share
// BrushTileRowBytes, so the buffer must be sized with the same screen, factor and depth that the
// fill gets. A screen without a usable matrix or level table leaves the tile zeroed.
bool ScreenUsable(const HalftoneScreen* s, BOOL twoBit) {
  if (s->cx == 0 || s->cy == 0 || s->pMatrix == nullptr || s->cbStride < s->cx) return false;
  return !twoBit || (s->pLevelTable != nullptr && s->nLevels != 0);
}

// A cell inks when its threshold is below v, so v = 0 inks nothing and a threshold of 255 stays
// empty at every ink value.
void FillRows1bpp(BYTE* tile, const HalftoneScreen* s, DWORD f, DWORD cbRow, BYTE v) {
  for (DWORD y = 0; y < s->cy; ++y) {
    const BYTE* thresholds = s->pMatrix + size_t(y) * s->cbStride;
    BYTE* row = tile + size_t(y) * cbRow;
    DWORD px = 0;
    for (DWORD rep = 0; rep < f; ++rep)
      for (DWORD x = 0; x < s->cx; ++x, ++px)
        if (thresholds[x] < v) row[px >> 3] |= BYTE(0x80u >> (px & 7));
  }
}

void FillRows2bpp(BYTE* tile, const HalftoneScreen* s, DWORD f, DWORD cbRow, BYTE v) {
  // One row of nLevels bytes per ink value: with 16 levels, v = 3 starts at byte 48.
  const BYTE* levels = s->pLevelTable + size_t(v) * s->nLevels;
  for (DWORD y = 0; y < s->cy; ++y) {
    const BYTE* cells = s->pMatrix + size_t(y) * s->cbStride;
    BYTE* row = tile + size_t(y) * cbRow;
    DWORD px = 0;
    for (DWORD rep = 0; rep < f; ++rep)
      for (DWORD x = 0; x < s->cx; ++x, ++px) {
        const BYTE c = cells[x];
        // A cell index past the row counts as level 0 instead of reading into another ink value's
        // row.
        const BYTE level = c < s->nLevels ? BYTE(levels[c] & 3) : 0;
        row[px >> 2] |= BYTE(level << (6 - 2 * (px & 3)));
      }
  }
}

}  // namespace

DWORD BrushTileRowBytes(const HalftoneScreen* screen, DWORD widthFactor, BOOL twoBit) {
  if (screen->cx == 0 || screen->cy == 0) return 0;
  const DWORD bits = widthFactor * screen->cx * (twoBit ? 2 : 1);
  // Rows round up to whole bytes only: 20 one-bit pixels take 3 bytes.
  return (bits + 7) / 8;
}

DWORD BrushTileSize(const HalftoneScreen* screen, DWORD widthFactor, BOOL twoBit) {
  return BrushTileRowBytes(screen, widthFactor, twoBit) * screen->cy;
}

void FillBrushTile(BYTE* tile, const HalftoneScreen* screen, DWORD widthFactor, BOOL twoBit, BYTE v) {
  const DWORD cbRow = BrushTileRowBytes(screen, widthFactor, twoBit);
  if (tile == nullptr || cbRow == 0) return;
  // The row fillers only OR bits in, so they depend on this clear.
  memset(tile, 0, size_t(cbRow) * screen->cy);
  if (!ScreenUsable(screen, twoBit)) return;
  if (twoBit)
    FillRows2bpp(tile, screen, widthFactor, cbRow, v);
  else
    FillRows1bpp(tile, screen, widthFactor, cbRow, v);
}
