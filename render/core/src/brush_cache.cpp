// The cache of solid-colour brush tiles: 128 entries in most-recently-used
// order, keyed by the 24-bit colour.
#include <cstring>

#include "render_core/brush.h"

namespace {

void FreeEntryBlocks(BrushCacheEntry* e) {
  for (BYTE*& p : e->apBlock) {
    if (p != nullptr) GlobalFree(p);
    p = nullptr;
  }
}

// Moves the entry at position i of the order to the front.
void MoveToFront(BrushCache* cache, DWORD i) {
  BrushCacheEntry* e = cache->apOrder[i];
  memmove(&cache->apOrder[1], &cache->apOrder[0], i * sizeof(cache->apOrder[0]));
  cache->apOrder[0] = e;
}

// An entry serves a brush only when every block it holds can be restored
// whole into a block of the same size.
bool EntryFits(const BrushCacheEntry* e, const RealizedBrush* brush) {
  for (int b = 0; b < BRUSH_TILE_BLOCKS; ++b) {
    if (e->acbBlock[b] != BrushBlockSize(brush, b)) return false;
    if (e->acbBlock[b] != 0 && e->apBlock[b] == nullptr) return false;
  }
  return true;
}

// Gives the entry blocks of the wanted sizes, keeping those that fit.
void SizeEntryBlocks(BrushCacheEntry* e, const DWORD acbBlock[BRUSH_TILE_BLOCKS]) {
  for (int b = 0; b < BRUSH_TILE_BLOCKS; ++b) {
    if (e->apBlock[b] != nullptr && e->acbBlock[b] == acbBlock[b]) continue;
    if (e->apBlock[b] != nullptr) GlobalFree(e->apBlock[b]);
    e->apBlock[b] = acbBlock[b] != 0 ? static_cast<BYTE*>(GlobalAlloc(GPTR, acbBlock[b])) : nullptr;
    e->acbBlock[b] = acbBlock[b];
  }
}

}  // namespace

BrushCache* CreateBrushCache() {
  auto* cache = static_cast<BrushCache*>(GlobalAlloc(GPTR, sizeof(BrushCache)));
  if (cache == nullptr) return nullptr;
  for (DWORD i = 0; i < BRUSH_CACHE_ENTRIES; ++i) {
    cache->entries[i].dwKey = BRUSH_CACHE_NO_KEY;
    cache->apOrder[i] = &cache->entries[i];
  }
  return cache;
}

void BrushCacheClear(BrushCache* cache) {
  if (cache == nullptr) return;
  for (BrushCacheEntry& e : cache->entries) {
    FreeEntryBlocks(&e);
    memset(e.acbBlock, 0, sizeof(e.acbBlock));
    e.dwKey = BRUSH_CACHE_NO_KEY;
  }
  for (DWORD i = 0; i < BRUSH_CACHE_ENTRIES; ++i) cache->apOrder[i] = &cache->entries[i];
  cache->cUsed = 0;
}

void FreeBrushCache(BrushCache* cache) {
  if (cache == nullptr) return;
  BrushCacheClear(cache);
  GlobalFree(cache);
}

BOOL BrushCacheLookup(DWORD color, BrushCache* cache, RealizedBrush* brush) {
  if (cache == nullptr || brush == nullptr) return FALSE;
  ++cache->cLookups;
  for (DWORD i = 0; i < cache->cUsed; ++i) {
    BrushCacheEntry* e = cache->apOrder[i];
    if (e->dwKey != color) continue;
    if (!EntryFits(e, brush)) break;
    for (int b = 0; b < BRUSH_TILE_BLOCKS; ++b)
      if (e->acbBlock[b] != 0) memcpy(BrushBlock(brush, b), e->apBlock[b], e->acbBlock[b]);
    memcpy(brush->abInk, e->abInk, sizeof(brush->abInk));
    brush->fPlanes = e->fPlanes;
    MoveToFront(cache, i);
    ++cache->cHits;
    return TRUE;
  }
  ++cache->cMisses;
  return FALSE;
}

BOOL BrushCacheInsert(DWORD color, BrushCache* cache, const RealizedBrush* brush,
                      const DWORD acbBlock[BRUSH_TILE_BLOCKS]) {
  if (cache == nullptr || brush == nullptr) return FALSE;
  // A colour already held (an entry that could not serve) is refreshed in place.
  DWORD pos = cache->cUsed;
  for (DWORD i = 0; i < cache->cUsed; ++i)
    if (cache->apOrder[i]->dwKey == color) pos = i;
  BOOL reused = FALSE;
  if (pos == cache->cUsed) {
    if (cache->cUsed < BRUSH_CACHE_ENTRIES) {
      ++cache->cUsed;
    } else {
      pos = BRUSH_CACHE_ENTRIES - 1;
      reused = TRUE;
    }
  }
  BrushCacheEntry* e = cache->apOrder[pos];
  MoveToFront(cache, pos);
  SizeEntryBlocks(e, acbBlock);
  e->dwKey = color;
  memcpy(e->abInk, brush->abInk, sizeof(e->abInk));
  for (int b = 0; b < BRUSH_TILE_BLOCKS; ++b) {
    const DWORD cb = e->acbBlock[b] < BrushBlockSize(brush, b) ? e->acbBlock[b] : BrushBlockSize(brush, b);
    if (e->apBlock[b] != nullptr && cb != 0) memcpy(e->apBlock[b], BrushBlock(brush, b), cb);
  }
  e->fPlanes = brush->fPlanes;
  return reused;
}
