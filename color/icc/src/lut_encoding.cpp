// Conversions between colour spaces and the domain of LUT tables.
#include "icc/icc_lut.h"

namespace {
// Moves samples between colour values and the code range of LUT tables, 0 to 255 for precision 1
// and 0 to 65535 otherwise. EncodeLutInput() limits values to the range while scaling, and
// DecodeLutOutput() undoes the scaling but limits only XYZ. Both work in place on four floats a
// sample, and a round trip needs the same space, precision and form in both calls.
float Clamp(float v, float hiIn, float top, float scale) {
  if (v <= 0) return 0;
  if (v >= hiIn) return top;
  return v * scale;
}
}  // namespace

void EncodeLutInput(uint32_t space, float* s, int count, int precision, int form) {
  const bool wide = precision != 1;
  const float top = wide ? 65535.0f : 255.0f;
  for (int i = 0; i < count; ++i, s += 4) {
    if (space == icc::kSigLab) {
      float l = s[0];
      if (!wide) {
        s[0] = l <= 0 ? 0.0f : l >= 100 ? 255.0f : l * 2.55f;
        for (int c = 1; c < 3; ++c) s[c] = s[c] <= -128 ? 0.0f : s[c] >= 127 ? 255.0f : s[c] + 128.0f;
      } else if (form == kLutVersion4) {
        // Here -128 to 127 spans the full code range: 0 maps to 128 * 257 = 32896 and 127 to 255 *
        // 257 = 65535.
        s[0] = l <= 0 ? 0.0f : l >= 100 ? 65535.0f : l * 655.35f;
        for (int c = 1; c < 3; ++c)
          s[c] = s[c] <= -128 ? 0.0f : s[c] >= 127 ? 65535.0f : (s[c] + 128.0f) * 257.0f;
      } else {
        // In this form L = 100 is code 65280 and a = 0 is code 32768, so the top code stands for L
        // = 100.390625 and for a or b = 127.99609375.
        s[0] = l <= 0 ? 0.0f : l >= 100.390625f ? 65535.0f : l * 652.8f;
        for (int c = 1; c < 3; ++c)
          s[c] = s[c] <= -128 ? 0.0f : s[c] >= 127.99609375f ? 65535.0f : (s[c] + 128.0f) * 256.0f;
      }
    } else if (space == icc::kSigXYZ) {
      // A value of 1 is code 32768 or 128, which puts the top code just below 2.
      for (int c = 0; c < 3; ++c)
        s[c] = wide ? Clamp(s[c], 1.999969f, 65535.0f, 32768.0f) : Clamp(s[c], 1.992188f, 255.0f, 128.0f);
    } else {
      for (int c = 0; c < 4; ++c) s[c] = s[c] <= 0 ? 0.0f : s[c] >= 1 ? top : s[c] * top;
    }
  }
}

void DecodeLutOutput(uint32_t space, float* s, int count, int precision, int form) {
  const bool wide = precision != 1;
  const float top = wide ? 65535.0f : 255.0f;
  for (int i = 0; i < count; ++i, s += 4) {
    if (space == icc::kSigLab) {
      if (!wide) {
        s[0] = s[0] * 0.39215687f;
        s[1] = s[1] - 128.0f;
        s[2] = s[2] - 128.0f;
      } else if (form == kLutVersion4) {
        s[0] = s[0] * 0.0015259022f;
        s[1] = (s[1] - 32896.0f) / 257.0f;
        s[2] = (s[2] - 32896.0f) / 257.0f;
      } else {
        s[0] = s[0] * 0.0015318628f;
        s[1] = (s[1] - 32768.0f) / 256.0f;
        s[2] = (s[2] - 32768.0f) / 256.0f;
      }
      s[3] = 0;
    } else if (space == icc::kSigXYZ) {
      const float code = wide ? 65535.0f : 255.0f, scale = wide ? 32768.0f : 128.0f;
      const float topValue = wide ? 1.999969f : 1.992188f;
      for (int c = 0; c < 3; ++c) s[c] = s[c] >= code ? topValue : s[c] <= 0 ? 0.0f : s[c] / scale;
      s[3] = 0;
    } else if (space == icc::kSigRGB || space == icc::kSigCMY) {
      for (int c = 0; c < 3; ++c) s[c] /= top;
      s[3] = 0;
    } else if (space == icc::kSigGRAY) {
      // Grey has one channel; the other three are zeroed so that nothing from before the lookup
      // stays in the sample.
      s[0] /= top;
      s[1] = s[2] = s[3] = 0;
    } else {
      for (int c = 0; c < 4; ++c) s[c] /= top;
    }
  }
}
