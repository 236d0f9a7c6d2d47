// Matrix/TRC profiles: three tone curves and a 3x3 matrix to XYZ.
#include <cmath>
#include <new>

#include "icc/icc_profile.h"
#include "prf_internal.h"

using icc::Sig;
using icc_internal::ReadRequiredTag;

// Converts between RGB-style device values and XYZ with three tone curves and a 3x3 matrix, using
// tables instead for intents 0 and 2 when present. load and build fill the curves and colorants
// and finish with makeMatrix, whose result they return, so a matrix that cannot be inverted fails
// the whole profile. Both matrices must exist before any conversion runs. Device to PCS goes
// curves, matrix, white point, chad; the other direction reverses this.
int ICC_prf3ComMat::makeMatrix() {
  float c[3][3];
  rXYZ.getValue(0, c[0]);
  gXYZ.getValue(0, c[1]);
  bXYZ.getValue(0, c[2]);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) matrix[row * 3 + col] = c[col][row];
  return InvertMatrix3x3(matrix, inverseMatrix);
}

int ICC_prf3ComMat::load(ICC_IdentifyTag& d, const uint8_t* p, int fd) {
  loadCommonTags(d, p, fd);
  if (!wtpt) return 1;
  if (!ReadRequiredTag(rXYZ, d, 1, p, fd) || !ReadRequiredTag(gXYZ, d, 2, p, fd) ||
      !ReadRequiredTag(bXYZ, d, 3, p, fd) || !ReadRequiredTag(rTRC, d, 4, p, fd) ||
      !ReadRequiredTag(gTRC, d, 5, p, fd) || !ReadRequiredTag(bTRC, d, 6, p, fd))
    return 1;
  ReadRequiredTag(cprt, d, 8, p, fd);
  return makeMatrix();
}

// Samples are four floats apart, so starting at s, s + 1 and s + 2 with stride 4 sends each
// channel through its own curve. The curves must run first because the matrix expects linear
// values.
void ICC_prf3ComMat::deviceToXYZ(float* s, int n) {
  rTRC.evaluate(s, n, 4);
  gTRC.evaluate(s + 1, n, 4);
  bTRC.evaluate(s + 2, n, 4);
  ApplyMatrix3x3(matrix, s, n);
}

void ICC_prf3ComMat::xyzToDevice(float* s, int n) {
  ApplyMatrix3x3(inverseMatrix, s, n);
  rTRC.evaluateInverse(s, n, 4);
  gTRC.evaluateInverse(s + 1, n, 4);
  bTRC.evaluateInverse(s + 2, n, 4);
}

void ICC_prf3ComMat::toPCS(uint32_t in, float* s, int n, uint32_t pcs, int intent) {
  switch (intent) {
    case 0:
      if (a2b0)
        a2b0->evaluate(in, s, n, pcs);
      else
        deviceToXYZ(s, n);
      break;
    case 1:
      // Intent 1 uses the curves and matrix even if a2b1 was loaded.
      deviceToXYZ(s, n);
      break;
    case 2:
      if (a2b2)
        a2b2->evaluate(in, s, n, pcs);
      else
        deviceToXYZ(s, n);
      break;
    case 3:
      deviceToXYZ(s, n);
      if (wtpt) wtpt->toAbsolute(s, n);
      break;
    default:
      deviceToXYZ(s, n);
      // An intent outside 0 to 3 returns before the chad step.
      return;
  }
  if (chad) chad->toPCS(s, n);
}

void ICC_prf3ComMat::fromPCS(uint32_t pcs, float* s, int n, uint32_t out, int intent) {
  // White point and chad work directly on the samples here, without the Lab round trip that inXYZ
  // makes in the other classes.
  if (chad) chad->fromPCS(s, n);
  switch (intent) {
    case 0:
      if (b2a0)
        b2a0->evaluate(pcs, s, n, out);
      else
        xyzToDevice(s, n);
      break;
    case 2:
      if (b2a2)
        b2a2->evaluate(pcs, s, n, out);
      else
        xyzToDevice(s, n);
      break;
    case 3:
      if (wtpt) wtpt->fromAbsolute(s, n);
      xyzToDevice(s, n);
      break;
    default:
      xyzToDevice(s, n);
      break;
  }
}

// Replaces 256 table entries in place with their curve output and writes nine matrix entries as
// 16.16 fixed point.
int ICC_prf3ComMat::getTrcTable(uint16_t* table, int channel, int32_t* out) {
  ICC_supCurve* trc = channel == 0 ? &rTRC : channel == 1 ? &gTRC : channel == 2 ? &bTRC : nullptr;
  if (!trc || !table || !out) return 1;
  for (int i = 0; i < 256; ++i) {
    float s[4] = {table[i] / 65535.0f, 0, 0, 0};
    trc->evaluate(s, 1, 4);
    float r = s[0];
    // The negated test also sends NaN to 0. Other values are truncated: 0.5 gives 32767.5, stored
    // as 32767.
    table[i] = !(r > 0) ? 0 : r >= 1 ? 65535 : uint16_t(r * 65535.0f);
  }
  for (int i = 0; i < 9; ++i) {
    float c = matrix[i];
    // Negative, NaN or values of 2 and above fail the call, by which time the table has already
    // been rewritten.
    if (!(c >= 0 && c < 2)) return 1;
    // Rounds up: 0.1 times 65536 is about 6553.6, stored as 6554.
    out[i] = int32_t(std::ceil(c * 65536.0f));
  }
  return 0;
}

int ICC_prf3ComMat::build(const DisplayProfileTags& t) {
  if (!t.rXYZ.getType() || !t.gXYZ.getType() || !t.bXYZ.getType() || !t.rTRC.getType() || !t.gTRC.getType() ||
      !t.bTRC.getType() || !t.cprt.getType() || !t.wtpt.getType() || !t.desc.getType())
    return 1;
  if (copyCommon(t.desc, t.wtpt, t.cprt, t.chad)) return 1;
  if (t.rXYZ.copyTo(rXYZ) || t.gXYZ.copyTo(gXYZ) || t.bXYZ.copyTo(bXYZ)) return 1;
  if (t.rTRC.copyTo(rTRC) || t.gTRC.copyTo(gTRC) || t.bTRC.copyTo(bTRC)) return 1;
  // Has to come last, as it reads the colorants just copied.
  return makeMatrix();
}

int ICC_prf3ComMat::serialize(TagList& list) {
  if (!desc || !desc->getType() || !wtpt || !wtpt->getType() || !cprt.getType() || !rXYZ.getType() ||
      !gXYZ.getType() || !bXYZ.getType() || !rTRC.getType() || !gTRC.getType() || !bTRC.getType())
    return 1;
  PendingTags p;
  bool ok = p.add(Sig('d', 'e', 's', 'c'), *desc) && p.add(Sig('w', 't', 'p', 't'), *wtpt) &&
            p.add(Sig('c', 'p', 'r', 't'), cprt) && p.add(Sig('r', 'X', 'Y', 'Z'), rXYZ) &&
            p.add(Sig('g', 'X', 'Y', 'Z'), gXYZ) && p.add(Sig('b', 'X', 'Y', 'Z'), bXYZ) &&
            p.add(Sig('r', 'T', 'R', 'C'), rTRC) && p.add(Sig('g', 'T', 'R', 'C'), gTRC) &&
            p.add(Sig('b', 'T', 'R', 'C'), bTRC);
  // Optional tags are skipped when absent or untyped; a present one that yields no bytes fails the
  // whole call.
  if (ok && mfgDesc && mfgDesc->getType()) ok = p.add(Sig('d', 'm', 'n', 'd'), *mfgDesc);
  if (ok && modelDesc && modelDesc->getType()) ok = p.add(Sig('d', 'm', 'd', 'd'), *modelDesc);
  if (ok && chad && chad->getType()) ok = p.add(Sig('c', 'h', 'a', 'd'), *chad);
  ok = ok && collectLuts(p, true) && collectLuts(p, false);
  if (!ok) return 1;
  return p.finish(list);
}
