// 's15Fixed16' arrays and the 'chad' chromatic adaptation tag.
#include <cstring>
#include <new>

#include "icc/icc_tags.h"
#include "reader.h"
#include "tag_io.h"

using icc_internal::TagReader;

// Holds s15Fixed16 numbers as floats, decodes them from memory or a file and encodes them again.
// The chromatic class reads the same array as a 3x3 matrix. After nine values are loaded,
// setPcsWhite must run to derive the conversion matrices, because reading or setting values does
// not refresh them. Until then a new object converts with identity matrices. BradfordAdaptation
// supplies the white point step that toPCS and fromPCS chain with the tag's own matrix.
ICC_ttpS15Fixed16Array::~ICC_ttpS15Fixed16Array() {
  delete[] values;
}

uint32_t ICC_ttpS15Fixed16Array::read(const void* memory, int fd, uint32_t tagSize) {
  if (tagSize < 8 || tagSize % 4 != 0) return 0;
  // Eight bytes hold the signature and the reserved word, so a tagSize of 44 leaves 36 bytes, or n
  // = 9.
  uint32_t n = (tagSize - 8) / 4;
  if (n > icc::kMaxEntries) return 0;
  TagReader r(memory, fd, tagSize);
  uint32_t sig;
  if (!r.u32(sig) || sig != icc::kTypeSf32) return 0;
  type = sig;
  if (!r.u32(reserved)) return 0;
  float* fresh = n ? new (std::nothrow) float[n] : nullptr;
  if (n && !fresh) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!r.s15(fresh[i])) {
      delete[] fresh;
      return 0;
    }
  }
  // The old array goes away after the whole new one has decoded, so a failed read keeps the
  // previous values, count and size.
  delete[] values;
  values = fresh;
  count = int32_t(n);
  size = tagSize;
  return tagSize;
}

int ICC_ttpS15Fixed16Array::setValues(int32_t n, const float* v) {
  if (n < 0 || uint32_t(n) > icc::kMaxEntries) return 1;
  float* fresh = n ? new (std::nothrow) float[n] : nullptr;
  if (n && !fresh) return 1;
  // Copying before the old array is freed lets v point into values itself.
  if (n) std::memcpy(fresh, v, sizeof(float) * size_t(n));
  delete[] values;
  values = fresh;
  count = n;
  type = icc::kTypeSf32;
  reserved = 0;
  size = uint32_t(4 * n + 8);
  return 0;
}

// The caller frees the returned array with delete[]. A size that disagrees with count gives
// nullptr; nine values need 44.
uint8_t* ICC_ttpS15Fixed16Array::serialize(uint32_t* byteCount) {
  if (byteCount) *byteCount = 0;
  if (size == 0 || size != uint32_t(4 * count + 8)) return nullptr;
  uint8_t* out = new (std::nothrow) uint8_t[size]();
  if (!out) return nullptr;
  writeTypeHeader(out);
  for (int32_t i = 0; i < count; ++i) WriteS15Fixed16(values[i], out + 8 + 4 * i);
  if (byteCount) *byteCount = size;
  return out;
}

int ICC_ttpS15Fixed16Array::writeFile(const char* path) {
  int fd = icc_internal::CreateTagFile(path);
  if (fd < 0) return 1;
  icc_internal::CloseTagFile(fd);
  return 0;
}

int ICC_ttpS15Fixed16Array::copyArrayTo(ICC_ttpS15Fixed16Array& other) const {
  if (&other == this) return 0;
  float* fresh = count ? new (std::nothrow) float[count] : nullptr;
  if (count && !fresh) return 1;
  if (count) std::memcpy(fresh, values, sizeof(float) * size_t(count));
  delete[] other.values;
  other.values = fresh;
  other.count = count;
  other.type = type;
  other.size = size;
  return 0;
}

// 'chad' ----------------------------------------------------------------------------

namespace {
const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double kBradford[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
}  // namespace

ICC_ttpS15Fixed16Chromatic::ICC_ttpS15Fixed16Chromatic()
    : defaultWhite{icc::kD50X, icc::kD50Y, icc::kD50Z}, sourceWhite{icc::kD50X, icc::kD50Y, icc::kD50Z} {
  std::memcpy(chadMatrix, kIdentity, sizeof kIdentity);
  std::memcpy(chadInverse, kIdentity, sizeof kIdentity);
  std::memcpy(toPcsAdaptation, kIdentity, sizeof kIdentity);
  std::memcpy(fromPcsAdaptation, kIdentity, sizeof kIdentity);
}

ICC_ttpS15Fixed16Chromatic::~ICC_ttpS15Fixed16Chromatic() = default;

// Returns 1 with the matrices unchanged unless the array holds exactly nine values forming an
// invertible matrix.
int ICC_ttpS15Fixed16Chromatic::setPcsWhite(const float w[3]) {
  if (count != 9) return 1;
  // The tag holds the matrix row by row, as every 3x3 matrix here.
  double m[9], inv[9];
  for (int i = 0; i < 9; ++i) m[i] = values[i];
  if (InvertMatrix3x3Double(m, inv)) return 1;
  for (int i = 0; i < 9; ++i) {
    chadMatrix[i] = float(m[i]);
    chadInverse[i] = float(inv[i]);
  }
  // Undoing the tag's matrix on the PCS white gives the source white. With an identity matrix it
  // equals w, and the adaptation is then identity up to rounding.
  float s[4] = {w[0], w[1], w[2], 0};
  ApplyMatrix3x3(chadInverse, s, 1);
  std::memcpy(sourceWhite, s, sizeof sourceWhite);
  BradfordAdaptation(sourceWhite, w, toPcsAdaptation, fromPcsAdaptation);
  return 0;
}

void ICC_ttpS15Fixed16Chromatic::toPCS(float* samples, int n) const {
  ApplyMatrix3x3(chadInverse, samples, n);
  ApplyMatrix3x3(toPcsAdaptation, samples, n);
}

// Undoes toPCS, so the inverse matrices run in the opposite order; matrix products do not commute.
void ICC_ttpS15Fixed16Chromatic::fromPCS(float* samples, int n) const {
  ApplyMatrix3x3(fromPcsAdaptation, samples, n);
  ApplyMatrix3x3(chadMatrix, samples, n);
}

void ICC_ttpS15Fixed16Chromatic::applyInverse(float* samples, int n) const {
  ApplyMatrix3x3(chadInverse, samples, n);
}

int ICC_ttpS15Fixed16Chromatic::copyTo(ICC_ttpS15Fixed16Chromatic& other) const {
  if (&other == this) return 0;
  // The one step that can fail goes first, so other is still intact when 1 is returned.
  if (copyArrayTo(other)) return 1;
  std::memcpy(other.defaultWhite, defaultWhite, sizeof defaultWhite);
  std::memcpy(other.sourceWhite, sourceWhite, sizeof sourceWhite);
  std::memcpy(other.chadMatrix, chadMatrix, sizeof chadMatrix);
  std::memcpy(other.chadInverse, chadInverse, sizeof chadInverse);
  std::memcpy(other.toPcsAdaptation, toPcsAdaptation, sizeof toPcsAdaptation);
  std::memcpy(other.fromPcsAdaptation, fromPcsAdaptation, sizeof fromPcsAdaptation);
  return 0;
}

// Builds inverse(k) * diag * k: both whites go to cone space, where the channels are scaled by
// destination over source. S = {1, 1, 1} and D = {2, 2, 2} give three ratios of 2, hence twice the
// identity.
int BradfordAdaptation(const float S[3], const float D[3], float matrix[9], float inverse[9],
                       const double* cone) {
  const double* k = cone ? cone : kBradford;
  double kinv[9];
  if (InvertMatrix3x3Double(k, kinv)) return 1;
  double s[3], d[3];
  for (int r = 0; r < 3; ++r) {
    s[r] = k[3 * r] * S[0] + k[3 * r + 1] * S[1] + k[3 * r + 2] * S[2];
    d[r] = k[3 * r] * D[0] + k[3 * r + 1] * D[1] + k[3 * r + 2] * D[2];
  }
  // These are the divisors of diag; matrix and inverse are still unwritten here.
  if (s[0] == 0 || s[1] == 0 || s[2] == 0) return 1;
  double diag[9] = {d[0] / s[0], 0, 0, 0, d[1] / s[1], 0, 0, 0, d[2] / s[2]};
  double t[9], m[9], mi[9];
  MultiplyMatrix3x3(diag, k, t);
  MultiplyMatrix3x3(kinv, t, m);
  int result = InvertMatrix3x3Double(m, mi);
  for (int i = 0; i < 9; ++i) {
    matrix[i] = float(m[i]);
    inverse[i] = float(mi[i]);
  }
  return result;
}
