// Byte order, fixed point, Lab/XYZ encodings, channel counts and matrices.
#include <cmath>
#include <cstring>

#include "icc/icc_base.h"

// Converts numbers between their form in a tag and in memory, and holds the channel counts and 3x3
// matrix arithmetic. The big-endian readers and writers use shifts, so they work the same on any
// host, and the signed fixed-point pair is built on them. The swap functions reverse bytes
// unconditionally. The colour routines step through samples of four values; some fill a separate
// integer array, others rescale the floats in place.
void SwapBytes16(void* p) {
  uint8_t* b = static_cast<uint8_t*>(p);
  uint8_t t = b[0];
  b[0] = b[1];
  b[1] = t;
}

void SwapBytes32(void* p) {
  uint8_t* b = static_cast<uint8_t*>(p);
  uint8_t t0 = b[0], t1 = b[1];
  b[0] = b[3];
  b[1] = b[2];
  b[2] = t1;
  b[3] = t0;
}

uint32_t ReadBigEndian32(const void* p) {
  if (!p) return 0;
  const uint8_t* b = static_cast<const uint8_t*>(p);
  // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 does not fit
  // a signed int.
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

uint16_t ReadBigEndian16(const void* p) {
  if (!p) return 0;
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint16_t((b[0] << 8) | b[1]);
}

void WriteBigEndian32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 24);
  b[1] = uint8_t(v >> 16);
  b[2] = uint8_t(v >> 8);
  b[3] = uint8_t(v);
}

void WriteBigEndian16(void* p, uint16_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 8);
  b[1] = uint8_t(v);
}

// The most significant byte comes first, so 0x52474220 gives "RGB ". out must have room for the
// terminator as a fifth char.
void SignatureToText(uint32_t signature, char out[5]) {
  out[0] = char(signature >> 24);
  out[1] = char(signature >> 16);
  out[2] = char(signature >> 8);
  out[3] = char(signature);
  out[4] = 0;
}

float ReadS15Fixed16(const void* bytes) {
  // The cast brings back the sign: 0xFFFF0000 becomes -65536 and so -1.0.
  int32_t v = static_cast<int32_t>(ReadBigEndian32(bytes));
  return static_cast<float>(static_cast<double>(v) / 65536.0);
}

void WriteS15Fixed16(float value, void* bytes) {
  // Ceiling, not rounding: written values never fall below the float.
  float n = std::ceil(value * 65536.0f);
  // The negated test also catches NaN. A value outside the signed 32-bit range leaves the
  // destination bytes as they were: 32768.0 is turned away, while -32768.0 still fits.
  if (!(n < 2147483648.0f) || n < -2147483648.0f) return;
  WriteBigEndian32(bytes, static_cast<uint32_t>(static_cast<int32_t>(n)));
}

// The bytes 0x02 0x33 give (512 + 51) / 256 = 2.19921875.
float ReadU8Fixed8(const void* bytes) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  return static_cast<float>(b[0] * 256 + b[1]) / 256.0f;
}

float RoundHalfUp(float x) {
  // The sum is made in double because in float the largest value below 0.5 plus 0.5 rounds to 1,
  // which would turn an input that belongs to 0 into 1.
  return static_cast<float>(std::trunc(static_cast<double>(x) + 0.5));
}

// Returns 0 for a signature it does not know, so the result has to be tested before it is used as
// a divisor or a size.
uint8_t ChannelCount(uint32_t s) {
  using namespace icc;
  switch (s) {
    case kSigXYZ:
    case kSigLab:
    case kSigLuv:
    case kSigYCbr:
    case kSigYxy:
    case kSigRGB:
    case kSigHSV:
    case kSigHLS:
    case kSigCMY:
    case kSig3CLR:
      return 3;
    case kSigGRAY:
      return 1;
    case kSig2CLR:
      return 2;
    case kSigCMYK:
    case kSig4CLR:
      return 4;
    default:
      return 0;
  }
}

// Lab encodings --------------------------------------------------------------

namespace {
// Comparisons are written so that a NaN takes the low end.
uint16_t Lab16L(float l) {
  if (!(l > 0)) return 0;
  if (l >= 100) return 65535;
  // The added 0.5 makes the cast round to the nearest code: L = 20 gives 13107.5 and is stored as
  // 13107.
  return static_cast<uint16_t>(static_cast<double>(l) * 655.35 + 0.5);
}
uint16_t Lab16ab(float v) {
  if (!(v > -128)) return 0;
  if (v >= 127.99609375f) return 65535;
  // There are 256 codes to a unit, so 0 is stored as 32768. The limit above is 65535 / 256 - 128,
  // the value of the top code.
  return static_cast<uint16_t>((static_cast<double>(v) + 128.0) * 256.0 + 0.5);
}
uint8_t Lab8L(float l) {
  if (!(l > 0)) return 0;
  if (l >= 100) return 255;
  return static_cast<uint8_t>(static_cast<double>(l) * 2.55 + 0.5);
}
uint8_t Lab8ab(float v) {
  if (!(v > -128)) return 0;
  if (v >= 127) return 255;
  // Inputs below 127 stay under 255.5 here, so the cast cannot overflow a byte.
  return static_cast<uint8_t>(static_cast<double>(v) + 128.0 + 0.5);
}
}  // namespace

void EncodeLab16(const float* s, uint16_t* out, int count) {
  for (int i = 0; i < count; ++i, s += 4, out += 4) {
    out[0] = Lab16L(s[0]);
    out[1] = Lab16ab(s[1]);
    out[2] = Lab16ab(s[2]);
    out[3] = 0;
  }
}

// Uses the scales of EncodeLab16() but stays in float without rounding, so fractions of a code are
// kept. A NaN passes through here, whereas EncodeLab16() turns it into 0.
void ScaleLabTo16(float* s, int count) {
  for (int i = 0; i < count; ++i, s += 4) {
    float l = s[0];
    s[0] = l <= 0 ? 0.0f : l >= 100 ? 65535.0f : l * 655.35f;
    for (int c = 1; c < 3; ++c) {
      float v = s[c];
      s[c] = v <= -128 ? 0.0f : v >= 127.99609375f ? 65535.0f : (v + 128.0f) * 256.0f;
    }
    s[3] = 0;
  }
}

void EncodeLab8(const float* s, uint8_t* out, int count) {
  for (int i = 0; i < count; ++i, s += 4, out += 4) {
    out[0] = Lab8L(s[0]);
    out[1] = Lab8ab(s[1]);
    out[2] = Lab8ab(s[2]);
    out[3] = 0;
  }
}

void ScaleLabFrom16(float* s, int count) {
  for (int i = 0; i < count; ++i, s += 4) {
    // The factor is 100 / 65535. Nothing is clamped on the way back, and code 32768 gives a or b
    // of 0.
    s[0] = s[0] * 0.0015259022f;
    s[1] = s[1] / 256.0f - 128.0f;
    s[2] = s[2] / 256.0f - 128.0f;
    s[3] = 0;
  }
}

void DecodeLab8(const uint8_t* in, float* s, int count) {
  for (int i = 0; i < count; ++i, s += 4, in += 4) {
    s[0] = in[0] * 0.39215687f;
    s[1] = float(in[1]) - 128.0f;
    s[2] = float(in[2]) - 128.0f;
    s[3] = 0;
  }
}

// XYZ encodings ----------------------------------------------------------------

namespace {
// topValue is the largest value that can be coded, topCode its code, and scale the number of codes
// to 1.0.
struct XyzCode {
  float topCode, scale, topValue;
};
XyzCode XyzCodeFor(int precision) {
  if (precision == 2) return {65535.0f, 32768.0f, 1.999969f};
  // Any precision other than 2 gets the 8-bit limits.
  return {255.0f, 128.0f, 1.992188f};
}
}  // namespace

void DecodeXYZ(float* s, int count, int precision) {
  XyzCode k = XyzCodeFor(precision);
  for (int i = 0; i < count; ++i, s += 4) {
    for (int c = 0; c < 3; ++c) {
      float v = s[c];
      s[c] = v >= k.topCode ? k.topValue : v <= 0 ? 0.0f : v / k.scale;
    }
    s[3] = 0;
  }
}

// Inverse of DecodeXYZ(), except that the fourth float is left as it is, while DecodeXYZ() sets it
// to 0.
void EncodeXYZ(float* s, int count, int precision) {
  XyzCode k = XyzCodeFor(precision);
  for (int i = 0; i < count; ++i, s += 4) {
    for (int c = 0; c < 3; ++c) {
      float v = s[c];
      s[c] = v >= k.topValue ? k.topCode : v <= 0 ? 0.0f : v * k.scale;
    }
  }
}

// Matrices -----------------------------------------------------------------------

void ApplyMatrix3x3(const float m[9], float* s, int count) {
  for (int i = 0; i < count; ++i, s += 4) {
    // The inputs are copied out first because the results overwrite them.
    float c0 = s[0], c1 = s[1], c2 = s[2];
    s[0] = m[0] * c0 + m[1] * c1 + m[2] * c2;
    s[1] = m[3] * c0 + m[4] * c1 + m[5] * c2;
    s[2] = m[6] * c0 + m[7] * c1 + m[8] * c2;
    s[3] = 0;
  }
}

void MultiplyMatrix3x3(const double a[9], const double b[9], double out[9]) {
  // The product is collected in r, so out may be the same array as a or b.
  double r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  std::memcpy(out, r, sizeof r);
}

namespace {
template <typename T>
int Invert(const T* m, T* out) {
  T det = m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] - m[2] * m[4] * m[6] -
          m[0] * m[5] * m[7] - m[1] * m[3] * m[8];
  if (det == 0) {
    // Only a determinant of exactly 0 counts as singular. The output is then the identity, with i
    // % 4 == 0 picking elements 0, 4 and 8, and the return value 1 tells it from a real inverse.
    for (int i = 0; i < 9; ++i) out[i] = (i % 4 == 0) ? T(1) : T(0);
    return 1;
  }
  // Holds the result until every element of m has been used, so a matrix can be inverted in place.
  T r[9];
  r[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  r[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  r[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  r[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  r[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  r[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  r[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  r[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  r[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  for (int i = 0; i < 9; ++i) out[i] = r[i];
  return 0;
}
}  // namespace

int InvertMatrix3x3(const float in[9], float out[9]) {
  return Invert(in, out);
}
int InvertMatrix3x3Double(const double in[9], double out[9]) {
  return Invert(in, out);
}
