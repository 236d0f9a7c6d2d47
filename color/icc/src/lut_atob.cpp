// lutAtoB ('mAB ') and lutBtoA ('mBA ') tags: curves, CLUT and matrix chains.
#include <cstring>
#include <initializer_list>

#include "icc/icc_lut.h"
#include "lut_snap.h"
#include "reader.h"

using icc_internal::TagReader;

// Parses both tag layouts into curve sets, a matrix and a CLUT, then runs samples through them in
// the order that belongs to the signature. read() picks chainAtoB() or chainBtoA() as its last
// step, and evaluate() leaves samples untouched while no chain is set. Samples are four floats
// each and are converted in place. Between the stages they are on a 0 to 1 scale, which evaluate()
// sets up for Lab and XYZ input and undoes for Lab and XYZ output.
ICC_ttpLutAtoB_BtoA::~ICC_ttpLutAtoB_BtoA() = default;

// Reads n curves laid end to end and returns the bytes consumed, padding included, which read()
// adds to the tag's size.
uint32_t ICC_ttpLutAtoB_BtoA::readCurves(ICC_supCurve* curves, int n, const void* memory, int fd,
                                         uint32_t available) {
  TagReader r(memory, fd, available);
  uint32_t total = 0;
  for (int i = 0; i < n; ++i) {
    uint32_t got = curves[i].read(r.memoryHere(), r.fd(), r.remaining());
    // Each curve is padded to a four-byte boundary.
    uint32_t padded = (got + 3) & ~3u;
    // The last curve may end the data without its padding: 14 bytes read with 14 left advance by
    // 14, not by 16.
    if (padded > r.remaining()) padded = r.remaining();
    if (!r.skip(padded)) break;
    total += padded;
  }
  return total;
}

uint32_t ICC_ttpLutAtoB_BtoA::read(const void* memory, int fd, uint32_t tagSize) {
  // Cleared first, so that a read failing part way leaves evaluate() idle instead of running on a
  // mix of old and new elements.
  chain = nullptr;
  TagReader r(memory, fd, tagSize);
  uint32_t sig, res, offsets[5];
  uint8_t geom[4];
  if (!r.u32(sig) || (sig != icc::kTypeMAB && sig != icc::kTypeMBA)) return 0;
  if (!r.u32(res) || !r.read(geom, 4)) return 0;
  for (uint32_t& o : offsets)
    if (!r.u32(o)) return 0;
  const int in = geom[0], out = geom[1];
  // A sample has room for four channels, so more on either side is refused.
  if (in > 4 || out > 4) return 0;
  type = sig;
  reserved = res;
  inputCount = uint8_t(in);
  outputCount = uint8_t(out);
  // An element whose offset is zero is not read below, so without this its curves from an earlier
  // read would remain.
  for (ICC_supCurve* set : {aCurves, mCurves, bCurves})
    for (int i = 0; i < 16; ++i) set[i].clear();
  for (float& m : matrix) m = -1.0f;
  const bool atob = sig == icc::kTypeMAB;
  // The A curves follow the CLUT side that the B and M curves do not: 4 in and 3 out in a lutAtoB,
  // or 3 in and 4 out in a lutBtoA, both give 4 A curves and 3 B and M curves.
  const int outerIn = atob ? in : out;   // A curves
  const int outerOut = atob ? out : in;  // B and M curves
  // Header bytes: signature, reserved word, four geometry bytes and five offsets, 4 + 4 + 4 + 20.
  uint32_t total = 32;
  // Elements: B curves, matrix, M curves, CLUT, A curves.
  if (offsets[0]) {
    if (!r.seek(offsets[0])) return 0;
    total += readCurves(bCurves, outerOut, r.memoryHere(), r.fd(), r.remaining());
  }
  if (offsets[1]) {
    if (!r.seek(offsets[1])) return 0;
    // Read into a local array, so data that ends early does not leave the member half filled.
    float m[12];
    for (float& v : m)
      if (!r.s15(v)) return 0;
    std::memcpy(matrix, m, sizeof m);
    total += 48;
  }
  if (offsets[2]) {
    if (!r.seek(offsets[2])) return 0;
    total += readCurves(mCurves, outerOut, r.memoryHere(), r.fd(), r.remaining());
  }
  if (offsets[3]) {
    if (!r.seek(offsets[3])) return 0;
    int n = clut.readClut(r.memoryHere(), r.fd(), in, out, r.remaining());
    if (n == 0) return 0;
    total += uint32_t(n);
    precision = clut.getMaxValue() == 255 ? 1 : 2;
  }
  if (offsets[4]) {
    if (!r.seek(offsets[4])) return 0;
    total += readCurves(aCurves, outerIn, r.memoryHere(), r.fd(), r.remaining());
  }
  chain = atob ? &ICC_ttpLutAtoB_BtoA::chainAtoB : &ICC_ttpLutAtoB_BtoA::chainBtoA;
  size = total;
  return total;
}

int ICC_ttpLutAtoB_BtoA::writeFile(const char*) {
  return 0;
}

uint8_t* ICC_ttpLutAtoB_BtoA::serialize(uint32_t* byteCount) {
  if (byteCount) *byteCount = 0;
  return nullptr;
}

// The first curve decides for the whole set: if it is inactive, the set is passed over. Otherwise
// each active curve works on its own channel, stepping four floats from one sample to the next.
void ICC_ttpLutAtoB_BtoA::applyCurves(ICC_supCurve* curves, int channels, float* samples, int count) {
  if (!curves[0].getActive()) return;
  for (int c = 0; c < channels && c < 4; ++c)
    if (curves[c].getActive()) curves[c].evaluate(samples + c, count, 4);
}

// Scales the samples up to the table's largest value for the lookup and back down afterwards. The
// way in uses the input count and the way out the output count, because the lookup changes the
// number of channels.
void ICC_ttpLutAtoB_BtoA::applyClut(uint32_t inputSpace, float* samples, int count) {
  if (clut.getInputCount() == 0 || !clut.vector()) return;
  const float top = float(clut.getMaxValue());
  const int in = clut.getInputCount(), out = clut.getOutputCount();
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < in; ++c) samples[4 * i + c] *= top;
  clut.evaluate(inputSpace, samples, count);
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < out; ++c) samples[4 * i + c] /= top;
}

void ICC_ttpLutAtoB_BtoA::chainAtoB(uint32_t inputSpace, float* samples, int count) {
  applyCurves(aCurves, inputCount, samples, count);
  applyClut(inputSpace, samples, count);
  applyCurves(mCurves, outputCount, samples, count);
  if (hasMatrix()) applyMatrix(samples, count);
  applyCurves(bCurves, outputCount, samples, count);
}

// The CLUT comes late here, so the B curves, matrix and M curves still work on input channels and
// only the A curves on output channels.
void ICC_ttpLutAtoB_BtoA::chainBtoA(uint32_t inputSpace, float* samples, int count) {
  applyCurves(bCurves, inputCount, samples, count);
  if (hasMatrix()) applyMatrix(samples, count);
  applyCurves(mCurves, inputCount, samples, count);
  applyClut(inputSpace, samples, count);
  applyCurves(aCurves, outputCount, samples, count);
}

void ICC_ttpLutAtoB_BtoA::evaluate(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) {
  if (!chain) return;
  if (inputSpace == icc::kSigLab) {
    // Lab takes its 16-bit version 4 code and is then divided down to 0 to 1: L = 50 becomes
    // 32767.5 and then 0.5, a = 0 becomes 32896 and then about 0.502.
    EncodeLutInput(icc::kSigLab, samples, count, 2, kLutVersion4);
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < inputCount; ++c) samples[4 * i + c] = float(double(samples[4 * i + c]) / 65535.0);
  } else if (inputSpace == icc::kSigXYZ) {
    // PCS XYZ enters the normalised domain as its 16-bit encoding would.
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < inputCount && c < 3; ++c)
        samples[4 * i + c] = float(double(samples[4 * i + c]) * 32768.0 / 65535.0);
  }
  (this->*chain)(inputSpace, samples, count);
  if (outputSpace == icc::kSigLab) {
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < outputCount; ++c) samples[4 * i + c] = float(double(samples[4 * i + c]) * 65535.0);
    DecodeLutOutput(icc::kSigLab, samples, count, 2, kLutVersion4);
  } else if (outputSpace == icc::kSigXYZ) {
    // Inverse of the XYZ input scaling: a chain result of 1 becomes 65535 / 32768, about 1.99997.
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < outputCount && c < 3; ++c)
        samples[4 * i + c] = float(double(samples[4 * i + c]) * 65535.0 / 32768.0);
  }
}

// Lab or XYZ input with RGB, CMY or CMYK output is tested sample by sample, with one evaluate()
// call for each sample outside the window. Other pairs go through evaluate() in a single batch.
void ICC_ttpLutAtoB_BtoA::evaluateSnapWhite(uint32_t inputSpace, float* samples, int count,
                                            uint32_t outputSpace) {
  icc_internal::SnapWhite(inputSpace, samples, count, outputSpace,
                          [&](float* s, int n) { evaluate(inputSpace, s, n, outputSpace); });
}

void ICC_ttpLutAtoB_BtoA::evaluateClut(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) {
  evaluate(inputSpace, samples, count, outputSpace);
}
