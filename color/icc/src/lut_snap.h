// White snapping shared by the LUT tag types.
#pragma once

#include <cstdint>

namespace icc_internal {

// The white of the output space when the pair of spaces has a snapping window.
bool WhiteWindow(uint32_t inputSpace, uint32_t outputSpace, float white[4]);
bool InWhiteWindow(uint32_t inputSpace, const float* sample);

// Samples inside the window become the white; the others are converted by
// one(sample pointer, count). Pairs without a window are converted as a batch.
template <typename One>
void SnapWhite(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace, One one) {
  float white[4];
  if (!WhiteWindow(inputSpace, outputSpace, white)) {
    one(samples, count);
    return;
  }
  for (int i = 0; i < count; ++i) {
    float* s = samples + 4 * i;
    if (InWhiteWindow(inputSpace, s)) {
      for (int c = 0; c < 4; ++c) s[c] = white[c];
    } else {
      one(s, 1);
    }
  }
}

}  // namespace icc_internal
