// LUT-based profile classes: input, display, output and device link.
#include <new>

#include "icc/icc_profile.h"
#include "prf_internal.h"

using icc::Sig;
using icc_internal::ReadRequiredTag;

int ICC_prfInputNCL::load(ICC_IdentifyTag& d, const uint8_t* p, int fd) {
  loadCommonTags(d, p, fd);
  if (!wtpt || !a2b0) return 1;
  ReadRequiredTag(cprt, d, 3, p, fd);
  return 0;
}

int ICC_prfDisplayNCL::load(ICC_IdentifyTag& d, const uint8_t* p, int fd) {
  loadCommonTags(d, p, fd);
  // Both directions are needed here, unlike the input class, which accepts a profile with a2b0
  // alone.
  if (!wtpt || !a2b0 || !b2a0) return 1;
  ReadRequiredTag(cprt, d, 4, p, fd);
  return 0;
}

// Output ------------------------------------------------------------------------------

ICC_prfOutputColor::~ICC_prfOutputColor() {
  delete grayTRC;
}

int ICC_prfOutputColor::load(ICC_IdentifyTag& d, const uint8_t* p, int fd) {
  loadCommonTags(d, p, fd);
  // All six slots must be filled, though several may point to one table when their tags share an
  // offset.
  if (!wtpt || !a2b0 || !a2b1 || !a2b2 || !b2a0 || !b2a1 || !b2a2) return 1;
  if (ReadRequiredTag(gamt, d, 3, p, fd) == 0) return 1;
  ReadRequiredTag(cprt, d, 9, p, fd);
  int k = d.findTag(Sig('k', 'T', 'R', 'C'));
  if (k >= 0) {
    grayTRC = new (std::nothrow) ICC_supCurve();
    // The curve is optional: a failed read drops it and the profile still loads.
    if (grayTRC && icc_internal::ReadTagAt(*grayTRC, d, k, p, fd) == 0) {
      delete grayTRC;
      grayTRC = nullptr;
    }
  }
  return 0;
}

int ICC_prfOutputColor::evaluateGamut(float* samples, int count) {
  gamt.evaluate(0, samples, count, 0);
  return 0;
}

// Runs a fixed grid of 4913 PCS samples, four floats each, through fromPCS. count is set even when
// the call fails, while out is written only on success and then hands the grid to the caller.
int ICC_prfOutputColor::samplePcsGrid(uint8_t flag, int intent, uint32_t deviceSpace, uint32_t pcs,
                                      float** out, int* count) {
  if (count) *count = 4913;
  if (!out || !a2b0 || !b2a0 || flag == 0 || b2a0->getInputCount() != 3) return 1;
  float* grid = MakePcsGrid(pcs, b2a0->getPrecision());
  if (!grid) return 1;
  fromPCS(pcs, grid, 4913, deviceSpace, intent);
  // Encoding has to follow the conversion, as it works on device values; rounding then leaves
  // whole numbers in the encoded scale.
  EncodeLutInput(deviceSpace, grid, 4913, 1, kLutLegacy);
  for (int i = 0; i < 4913 * 4; ++i) grid[i] = RoundHalfUp(grid[i]);
  *out = grid;
  return 0;
}

int ICC_prfOutputColor::build(const OutputProfileTags& t) {
  if (!t.desc.getType() || !t.a2b0.getType() || !t.b2a0.getType() || !t.gamt.getType() || !t.wtpt.getType() ||
      !t.cprt.getType())
    return 1;
  if (copyCommon(t.desc, t.wtpt, t.cprt, t.chad)) return 1;
  auto copy = [](const ICC_supLut& from, ICC_supLut*& to) {
    to = new (std::nothrow) ICC_supLut();
    return to && from.copyTo(*to) == 0;
  };
  if (!copy(t.a2b0, a2b0) || !copy(t.b2a0, b2a0)) return 1;
  // An untyped optional table aliases the intent 0 table instead of being copied. The comma
  // expression yields false, meaning no failure, and the destructor deletes the shared object
  // once.
  if (t.a2b1.getType() ? !copy(t.a2b1, a2b1) : (a2b1 = a2b0, false)) return 1;
  if (t.b2a1.getType() ? !copy(t.b2a1, b2a1) : (b2a1 = b2a0, false)) return 1;
  if (t.a2b2.getType() ? !copy(t.a2b2, a2b2) : (a2b2 = a2b0, false)) return 1;
  if (t.b2a2.getType() ? !copy(t.b2a2, b2a2) : (b2a2 = b2a0, false)) return 1;
  return t.gamt.copyTo(gamt);
}

int ICC_prfOutputColor::serialize(TagList& list) {
  if (!desc || !desc->getType() || !wtpt || !wtpt->getType() || !cprt.getType() || !gamt.getType() || !a2b0 ||
      !a2b1 || !a2b2 || !b2a0 || !b2a1 || !b2a2)
    return 1;
  PendingTags p;
  // The && chain stops at the first tag that cannot be added, and nothing reaches the list before
  // finish.
  bool ok = p.add(Sig('d', 'e', 's', 'c'), *desc) && p.add(Sig('w', 't', 'p', 't'), *wtpt) &&
            p.add(Sig('c', 'p', 'r', 't'), cprt) && p.add(Sig('g', 'a', 'm', 't'), gamt);
  if (ok && mfgDesc && mfgDesc->getType()) ok = p.add(Sig('d', 'm', 'n', 'd'), *mfgDesc);
  if (ok && modelDesc && modelDesc->getType()) ok = p.add(Sig('d', 'm', 'd', 'd'), *modelDesc);
  if (ok && chad && chad->getType()) ok = p.add(Sig('c', 'h', 'a', 'd'), *chad);
  ok = ok && collectLuts(p, true) && collectLuts(p, false);
  if (!ok) return 1;
  return p.finish(list);
}

// Device link ---------------------------------------------------------------------------

int ICC_prfDeviceLink::load(ICC_IdentifyTag& d, const uint8_t* p, int fd) {
  loadCommonTags(d, p, fd);
  if (!a2b0) return 1;
  // A link without this tag still loads, but serialize refuses it while sequence has no type.
  ReadRequiredTag(sequence, d, 2, p, fd);
  ReadRequiredTag(cprt, d, 3, p, fd);
  return 0;
}

// The intent is ignored and neither wtpt nor chad is applied, so the table output is final.
void ICC_prfDeviceLink::toPCS(uint32_t in, float* s, int n, uint32_t pcs, int) {
  if (a2b0) a2b0->evaluate(in, s, n, pcs);
}

int ICC_prfDeviceLink::serialize(TagList& list) {
  if (!desc || !desc->getType() || !cprt.getType() || !a2b0 || !a2b0->getType() || !sequence.getType())
    return 1;
  PendingTags p;
  bool ok = p.add(Sig('d', 'e', 's', 'c'), *desc) && p.add(Sig('c', 'p', 'r', 't'), cprt) &&
            p.add(Sig('A', '2', 'B', '0'), *a2b0) && p.add(Sig('p', 's', 'e', 'q'), sequence);
  if (!ok) return 1;
  return p.finish(list);
}
