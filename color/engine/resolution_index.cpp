/*
 * Packs both resolutions into one 32-bit key, compares it with the listed pairs and falls back to
 * 1.
 */
#include "color_engine/resolution_index.h"

int GetResolutionIndex(uint32_t x, uint32_t y) {
  const uint32_t pair = (x << 16) + y;
  auto is = [pair](uint32_t a, uint32_t b) { return pair == (a << 16) + b; };
  if (is(300, 300) || is(600, 2400) || is(1200, 2400)) return 2;
  if (is(600, 1200) || is(1200, 1200)) return 0;
  if (is(1200, 600)) return 3;
  return 1;
}
