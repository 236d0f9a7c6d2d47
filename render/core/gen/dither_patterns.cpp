// Dispersed dither patterns.
#include "screen_design.h"

namespace halftone_gen {

std::vector<uint8_t> BayerPattern(int size) {
  int bits = 0;
  while ((1 << bits) < size) ++bits;
  const int64_t n = int64_t{size} * size;
  std::vector<uint8_t> p(static_cast<size_t>(n));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Recursive 2 x 2 order {0, 2; 3, 1}; the lowest coordinate bits give
      // the most significant digit, so neighbours differ most.
      int64_t index = 0;
      for (int k = 0; k < bits; ++k) {
        const int bx = (x >> k) & 1, by = (y >> k) & 1;
        index |= int64_t{((bx ^ by) << 1) | by} << (2 * (bits - 1 - k));
      }
      p[static_cast<size_t>(y) * size + x] = static_cast<uint8_t>(index * 255 / n + 1);
    }
  }
  return p;
}

}  // namespace halftone_gen
