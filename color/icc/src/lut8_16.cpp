// lut8 ('mft1') and lut16 ('mft2') tags.
#include <cstring>
#include <new>

#include "icc/icc_lut.h"
#include "lut_snap.h"
#include "reader.h"

using icc_internal::TagReader;

// Reads, builds, writes out and evaluates the two older table tags, which chain a matrix, input
// curves, a colour grid and output curves. Reading or creating sets the geometry, precision and
// size that the other methods rely on. Evaluation encodes samples into the table's range, runs
// them through the stages in place and decodes the result. Serializing emits the parts in the same
// order in which reading expects them.
ICC_ttpLut8_16::~ICC_ttpLut8_16() = default;

// Returns the bytes used, or 0 on failure. Header values stay in locals until the size check has
// passed, but a failure in a later table leaves the object partly replaced, so it should not be
// used after a 0.
uint32_t ICC_ttpLut8_16::read(const void* memory, int fd, uint32_t tagSize) {
  TagReader r(memory, fd, tagSize);
  uint32_t sig;
  if (!r.u32(sig) || (sig != icc::kTypeMft1 && sig != icc::kTypeMft2)) return 0;
  uint32_t res;
  uint8_t geom[4];
  if (!r.u32(res) || !r.read(geom, 4)) return 0;
  const int in = geom[0], out = geom[1], grid = geom[2];
  if (in > 4 || out > 4) return 0;
  float m[12];
  for (int i = 0; i < 9; ++i)
    if (!r.s15(m[i])) return 0;
  // The tag stores only the 3 by 3 part, so the three offsets are cleared.
  m[9] = m[10] = m[11] = 0;
  int p, inEntries, outEntries;
  if (sig == icc::kTypeMft2) {
    uint16_t a, b;
    if (!r.u16(a) || !r.u16(b)) return 0;
    p = 2;
    inEntries = a;
    outEntries = b;
  } else {
    p = 1;
    // This tag type has no entry-count fields; its curves have 256 entries per channel.
    inEntries = outEntries = 256;
  }
  // 48 bytes for the 8-bit type and 52 for the 16-bit one, which adds two entry counts.
  const uint32_t header = r.pos();
  if (inEntries > int(icc::kMaxEntries) || outEntries > int(icc::kMaxEntries) || grid > icc::kMaxGridPoints)
    return 0;
  // Every part must lie inside the tag's bytes before any is read.
  uint8_t gridAll[16] = {};
  for (int i = 0; i < in; ++i) gridAll[i] = uint8_t(grid);
  long long clutEntries = ICC_subLookupTable::EntryCount(in, out, gridAll);
  if (clutEntries < 0) return 0;
  // For an 8-bit tag with three inputs, three outputs and 17 nodes per axis, this is 768 + 14739 +
  // 768 = 16275 bytes. The 64-bit arithmetic keeps large counts from wrapping before the
  // comparison.
  long long need = (long long)p * ((long long)in * inEntries + clutEntries + (long long)out * outEntries);
  if (need > r.remaining()) return 0;

  type = sig;
  reserved = res;
  inputCount = uint8_t(in);
  outputCount = uint8_t(out);
  std::memcpy(matrix, m, sizeof matrix);
  precision = p;
  int a = inputTables.read(r.memoryHere(), r.fd(), inEntries, p, in);
  if (a == 0 || !r.skip(uint32_t(a))) return 0;
  int b = clut.readLut(r.memoryHere(), r.fd(), in, out, grid, p);
  if (b == 0 || !r.skip(uint32_t(b))) return 0;
  int c = outputTables.read(r.memoryHere(), r.fd(), outEntries, p, out);
  if (c == 0 || !r.skip(uint32_t(c))) return 0;
  // Set from what was consumed, not from tagSize, so trailing bytes in the tag are not counted.
  size = header + uint32_t(a + b + c);
  return size;
}

int ICC_ttpLut8_16::writeFile(const char*) {
  return 0;
}

// Any p other than 1 builds the 16-bit type. The matrix and curves start as identity and the grid
// starts at zero, so its nodes must be filled before the tag gives useful colours. On failure of a
// table or the size limit, size becomes 0, which makes serialize return null.
int ICC_ttpLut8_16::create(int p, int inputs, int outputs, int gridPoints) {
  if (inputs < 1 || inputs > 4 || outputs < 1 || outputs > 4) return 1;
  if (p == 1) {
    type = icc::kTypeMft1;
    precision = 1;
  } else {
    type = icc::kTypeMft2;
    precision = 2;
  }
  reserved = 0;
  inputCount = uint8_t(inputs);
  outputCount = uint8_t(outputs);
  const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  std::memcpy(matrix, identity, sizeof matrix);
  if (inputTables.createIdentity(precision, inputs, 2) ||
      outputTables.createIdentity(precision, outputs, 2) || clut.create(p, inputs, outputs, gridPoints)) {
    size = 0;
    return 1;
  }
  long long n = (long long)precision *
                    (outputTables.getEntryCount() + inputTables.getEntryCount() + clut.getEntryCount()) +
                48 + (precision == 2 ? 4 : 0);
  if (n > 0x7fffffff) {
    size = 0;
    return 1;
  }
  size = uint32_t(n);
  return 0;
}

// The caller owns the returned array and frees it with delete[]. Null comes with a byte count of
// 0.
uint8_t* ICC_ttpLut8_16::serialize(uint32_t* byteCount) {
  if (byteCount) *byteCount = size;
  if (size == 0) return nullptr;
  long long need = (long long)precision *
                       (outputTables.getEntryCount() + inputTables.getEntryCount() + clut.getEntryCount()) +
                   48 + (precision == 2 ? 4 : 0);
  // The buffer is allocated from size but filled from the tables, so the two must agree or the
  // writes would not fit. A table resized after size was set ends here.
  if (need != size) {
    if (byteCount) *byteCount = 0;
    return nullptr;
  }
  uint8_t* out = new (std::nothrow) uint8_t[size]();
  if (!out) {
    if (byteCount) *byteCount = 0;
    return nullptr;
  }
  writeTypeHeader(out);
  out[8] = inputCount;
  out[9] = outputCount;
  // The tag has one grid-size byte for all axes, so axis 0 stands for the others.
  out[10] = clut.getGridPoints(0);
  out[11] = 0;
  // Nine values of four bytes fill offsets 12 to 47; the matrix offsets have no place in the tag.
  for (int i = 0; i < 9; ++i) WriteS15Fixed16(matrix[i], out + 12 + 4 * i);
  uint8_t* p = out + 48;
  // The entry counts precede the tables in the 16-bit type only, matching the order in read.
  if (precision == 2) {
    WriteBigEndian16(p, uint16_t(inputTables.getEntriesPerChannel()));
    WriteBigEndian16(p + 2, uint16_t(outputTables.getEntriesPerChannel()));
    p += 4;
  }
  p += inputTables.serialize(p);
  p += clut.serialize(p);
  outputTables.serialize(p);
  return out;
}

// The matrix applies to XYZ input only and runs before encoding, while the samples are not yet in
// table range. With precision 0 the samples are left untouched.
void ICC_ttpLut8_16::evaluate(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) {
  if (precision == 0) return;
  if (inputSpace == icc::kSigXYZ) applyMatrix(samples, count);
  EncodeLutInput(inputSpace, samples, count, precision, kLutLegacy);
  inputTables.evaluate(samples, count);
  clut.evaluate(inputSpace, samples, count);
  outputTables.evaluate(samples, count);
  DecodeLutOutput(outputSpace, samples, count, precision, kLutLegacy);
}

void ICC_ttpLut8_16::evaluateSnapWhite(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) {
  // Passes the ordinary evaluation as a callback with both colour spaces bound, so the snapping
  // code needs no knowledge of this tag type.
  icc_internal::SnapWhite(inputSpace, samples, count, outputSpace,
                          [&](float* s, int n) { evaluate(inputSpace, s, n, outputSpace); });
}

// Runs the grid alone, without matrix or curves, but with the same encoding and decoding as the
// full evaluation.
void ICC_ttpLut8_16::evaluateClut(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) {
  if (precision == 0) return;
  EncodeLutInput(inputSpace, samples, count, precision, kLutLegacy);
  clut.evaluate(inputSpace, samples, count);
  DecodeLutOutput(outputSpace, samples, count, precision, kLutLegacy);
}

int ICC_ttpLut8_16::copyTo(ICC_ttpLut8_16& other) const {
  if (&other == this) return 0;
  // Copying stops at the first failure, so after a 1 the target may hold a mix of new tables and
  // old geometry and should not be evaluated.
  if (clut.copyTo(other.clut) || inputTables.copyTo(other.inputTables) ||
      outputTables.copyTo(other.outputTables))
    return 1;
  other.inputCount = inputCount;
  other.outputCount = outputCount;
  other.precision = precision;
  other.type = type;
  other.size = size;
  std::memcpy(other.matrix, matrix, sizeof matrix);
  return 0;
}
