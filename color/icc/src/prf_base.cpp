// ICC_prfBase: tags every profile class shares and the LUT-based conversions.
#include <initializer_list>
#include <new>

#include "icc/icc_profile.h"
#include "prf_internal.h"

using icc::Sig;
using icc_internal::ReadTagAt;

// Keeps the tags that the profile classes have in common and runs the table-based conversions
// between device values and the PCS. Pointers are filled by loadCommonTags when reading or by
// copyCommon when building, and a null pointer means the tag is absent. toPCS applies table, white
// point and chad in that order, and fromPCS undoes them in reverse. The object owns what its
// pointers reach, but several intent slots may hold the same table.
ICC_prfBase::~ICC_prfBase() {
  delete mfgDesc;
  delete modelDesc;
  delete desc;
  delete wtpt;
  delete chad;
  // Intent tables may share one object; each distinct one goes once.
  ICC_supLut* luts[6] = {a2b0, a2b1, a2b2, b2a0, b2a1, b2a2};
  for (int i = 0; i < 6; ++i) {
    bool seen = false;
    for (int j = 0; j < i; ++j) seen = seen || luts[j] == luts[i];
    if (!seen) delete luts[i];
  }
}

int ICC_prfBase::evaluateGamut(float*, int) {
  return 1;
}
int ICC_prfBase::samplePcsGrid(uint8_t, int, uint32_t, uint32_t, float**, int*) {
  return 1;
}
int ICC_prfBase::serialize(TagList&) {
  return 1;
}
int ICC_prfBase::getTrcTable(uint16_t*, int, int32_t*) {
  return 1;
}
// Make discards an object whose load returns nonzero, so a class created with readTags set must
// override this to be usable.
int ICC_prfBase::load(ICC_IdentifyTag&, const uint8_t*, int) {
  return 1;
}

void ICC_prfBase::printCprt(FILE* out) {
  cprt.print(out);
}

void ICC_prfBase::printDescription(FILE* out) {
  if (desc) desc->print(out);
}

namespace {
// Returns null alike for a missing tag, a failed allocation and a failed read, so callers need
// only test the pointer. The caller owns the result.
template <typename T>
T* ReadNew(const ICC_IdentifyTag& d, uint32_t sig, const uint8_t* p, int fd) {
  int i = d.findTag(sig);
  if (i < 0) return nullptr;
  T* t = new (std::nothrow) T();
  if (t && ReadTagAt(*t, d, i, p, fd) == 0) {
    delete t;
    t = nullptr;
  }
  return t;
}

// Reads the three intent tables of one direction, sharing objects whose tags
// share an offset.
void ReadIntentLuts(const ICC_IdentifyTag& d, const uint32_t sig[3], ICC_supLut* out[3], const uint8_t* p,
                    int fd) {
  int idx[3];
  for (int k = 0; k < 3; ++k) idx[k] = d.findTag(sig[k]);
  out[0] = ReadNew<ICC_supLut>(d, sig[0], p, fd);
  for (int k = 1; k < 3; ++k) {
    out[k] = nullptr;
    if (idx[k] < 0) continue;
    // If A2B2 has the offset of A2B0 while A2B1 has its own, out[2] equals out[0] and out[1] is a
    // separate object. When the first read failed, a sharing slot becomes null too, with no second
    // attempt.
    if (!d.tagsDiffer(idx[k], idx[0]))
      out[k] = out[0];
    else if (k == 2 && !d.tagsDiffer(idx[2], idx[1]))
      out[k] = out[1];
    else
      out[k] = ReadNew<ICC_supLut>(d, sig[k], p, fd);
  }
}
}  // namespace

// Returns 0 even when tags are missing, because each subclass decides which pointers it requires.
// The pointers are overwritten without a delete, so this must run on a fresh object.
int ICC_prfBase::loadCommonTags(ICC_IdentifyTag& d, const uint8_t* p, int fd) {
  mfgDesc = ReadNew<ICC_supDescription>(d, Sig('d', 'm', 'n', 'd'), p, fd);
  modelDesc = ReadNew<ICC_supDescription>(d, Sig('d', 'm', 'd', 'd'), p, fd);
  desc = ReadNew<ICC_supDescription>(d, Sig('d', 'e', 's', 'c'), p, fd);
  wtpt = ReadNew<ICC_ttpXYZMediaWhite>(d, Sig('w', 't', 'p', 't'), p, fd);
  chad = ReadNew<ICC_ttpS15Fixed16Chromatic>(d, Sig('c', 'h', 'a', 'd'), p, fd);
  const uint32_t atob[3] = {Sig('A', '2', 'B', '0'), Sig('A', '2', 'B', '1'), Sig('A', '2', 'B', '2')};
  const uint32_t btoa[3] = {Sig('B', '2', 'A', '0'), Sig('B', '2', 'A', '1'), Sig('B', '2', 'A', '2')};
  ICC_supLut* a[3];
  ICC_supLut* b[3];
  ReadIntentLuts(d, atob, a, p, fd);
  ReadIntentLuts(d, btoa, b, p, fd);
  a2b0 = a[0];
  a2b1 = a[1];
  a2b2 = a[2];
  b2a0 = b[0];
  b2a1 = b[1];
  b2a2 = b[2];
  return 0;
}

void ICC_prfBase::setPcsWhite(const float white[3]) {
  if (wtpt) wtpt->setPcsWhite(white);
  // A nonzero result drops chad, after which the conversions skip the chromatic step entirely.
  if (chad && chad->setPcsWhite(white)) {
    delete chad;
    chad = nullptr;
  }
}

// A2B tables run from device to PCS and B2A tables the other way. With 4 device channels and 3 PCS
// channels, A2B must be 4 in, 3 out and B2A 3 in, 4 out. Absent tables pass.
int ICC_prfBase::checkLutChannels(uint32_t space, uint32_t pcs) const {
  const int s = ChannelCount(space), p = ChannelCount(pcs);
  for (const ICC_supLut* t : {a2b0, a2b1, a2b2})
    if (t && (t->getInputCount() != s || t->getOutputCount() != p)) return 1;
  for (const ICC_supLut* t : {b2a0, b2a1, b2a2})
    if (t && (t->getInputCount() != p || t->getOutputCount() != s)) return 1;
  return 0;
}

int ICC_prfBase::getLutGridPoints() const {
  return b2a0 ? b2a0->getGridPoints() : 0;
}
int ICC_prfBase::getLutPrecision() const {
  return b2a0 ? b2a0->getPrecision() : 0;
}

void ICC_prfBase::pcsWhite(float out[3]) const {
  if (wtpt) {
    wtpt->getPcsWhite(out);
  } else {
    out[0] = icc::kD50X;
    out[1] = icc::kD50Y;
    out[2] = icc::kD50Z;
  }
}

void ICC_prfBase::toPCS(uint32_t in, float* s, int n, uint32_t pcs, int intent) {
  ICC_supLut* t = a2b0;
  // Intent 3 borrows the table of intent 1 and gets its absolute scaling below. A missing table
  // falls back to a2b0.
  if ((intent == 1 || intent == 3) && a2b1) t = a2b1;
  if (intent == 2 && a2b2) t = a2b2;
  if (t) t->evaluate(in, s, n, pcs);
  if (intent < 0 || intent > 3) return;
  if (intent == 3 && wtpt) inXYZ(pcs, s, n, [&](float* x, int k) { wtpt->toAbsolute(x, k); });
  if (chad) inXYZ(pcs, s, n, [&](float* x, int k) { chad->toPCS(x, k); });
}

void ICC_prfBase::fromPCS(uint32_t pcs, float* s, int n, uint32_t out, int intent) {
  // These two steps must precede the table, since toPCS applied them after it.
  if (chad) inXYZ(pcs, s, n, [&](float* x, int k) { chad->fromPCS(x, k); });
  if (intent == 3 && wtpt) inXYZ(pcs, s, n, [&](float* x, int k) { wtpt->fromAbsolute(x, k); });
  ICC_supLut* t = b2a0;
  if ((intent == 1 || intent == 3) && b2a1) t = b2a1;
  if (intent == 2 && b2a2) t = b2a2;
  if (t) t->evaluate(pcs, s, n, out);
}

// Stops at the first failure and leaves the object partly filled, so the caller has to destroy it.
// Like loadCommonTags, it expects empty pointers.
int ICC_prfBase::copyCommon(const ICC_supDescription& d, const ICC_ttpXYZ& w, const ICC_ttpText& c,
                            const ICC_ttpS15Fixed16Chromatic& ch) {
  desc = new (std::nothrow) ICC_supDescription();
  if (!desc || d.copyTo(*desc)) return 1;
  wtpt = new (std::nothrow) ICC_ttpXYZMediaWhite();
  if (!wtpt || w.copyTo(*wtpt)) return 1;
  chad = new (std::nothrow) ICC_ttpS15Fixed16Chromatic();
  if (!chad || ch.copyTo(*chad)) return 1;
  if (c.copyTo(cprt)) return 1;
  return 0;
}
