// Grey profiles: one tone curve between the grey channel and the PCS.
#include "icc/icc_profile.h"
#include "prf_internal.h"

using icc_internal::ReadRequiredTag;

// Converts between one grey channel and the PCS through a single tone curve, or through tables for
// intents 0 and 2 when present. load insists on the white point and the curve, which the curve
// path needs. Samples stay four floats wide throughout, with grey in the first.
int ICC_prfMono::load(ICC_IdentifyTag& d, const uint8_t* p, int fd) {
  loadCommonTags(d, p, fd);
  if (!wtpt) return 1;
  if (ReadRequiredTag(grayTRC, d, 1, p, fd) == 0) return 1;
  ReadRequiredTag(cprt, d, 3, p, fd);
  return 0;
}

void ICC_prfMono::grayToPCS(float* s, int n, uint32_t pcs) {
  grayTRC.evaluate(s, n, 4);
  if (pcs == icc::kSigLab) {
    // With a Lab PCS the curve gives L*/100.
    for (int i = 0; i < n; ++i, s += 4) {
      s[0] *= 100.0f;
      s[1] = s[2] = s[3] = 0;
    }
    return;
  }
  float w[3];
  pcsWhite(w);
  for (int i = 0; i < n; ++i, s += 4) {
    float g = s[0];
    // Grey scales the white point, so the result stays neutral: 0.5 with white (0.96, 1, 0.82)
    // gives (0.48, 0.5, 0.41).
    s[0] = g * w[0];
    s[1] = g * w[1];
    s[2] = g * w[2];
    s[3] = 0;
  }
}

void ICC_prfMono::pcsToGray(float* s, int n, uint32_t pcs) {
  float* p = s;
  for (int i = 0; i < n; ++i, p += 4) {
    // Only lightness survives: L* 50 becomes 0.5, and for XYZ the Y value is taken as it is.
    p[0] = pcs == icc::kSigLab ? p[0] / 100.0f : p[1];
    p[1] = p[2] = p[3] = 0;
  }
  // Uses s because p has moved past the last sample.
  grayTRC.evaluateInverse(s, n, 4);
}

void ICC_prfMono::toPCS(uint32_t in, float* s, int n, uint32_t pcs, int intent) {
  switch (intent) {
    case 0:
      if (a2b0)
        a2b0->evaluate(in, s, n, pcs);
      else
        grayToPCS(s, n, pcs);
      break;
    case 1:
      grayToPCS(s, n, pcs);
      break;
    case 2:
      if (a2b2)
        a2b2->evaluate(in, s, n, pcs);
      else
        grayToPCS(s, n, pcs);
      break;
    case 3:
      grayToPCS(s, n, pcs);
      if (wtpt) inXYZ(pcs, s, n, [&](float* x, int k) { wtpt->toAbsolute(x, k); });
      break;
    default:
      grayToPCS(s, n, pcs);
      return;
  }
  if (chad) inXYZ(pcs, s, n, [&](float* x, int k) { chad->toPCS(x, k); });
  // Other intents returned above, so this covers 0 to 2. Intent 3 stays unclipped, since absolute
  // values may differ from the PCS white.
  if (intent <= 2 && pcs == icc::kSigXYZ) {
    if (wtpt)
      wtpt->clipToWhite(s, n);
    else
      ClipToD50(s, n);
  }
}

void ICC_prfMono::fromPCS(uint32_t pcs, float* s, int n, uint32_t out, int intent) {
  // Chad is undone first because toPCS applied it after the curve or table.
  if (chad) inXYZ(pcs, s, n, [&](float* x, int k) { chad->fromPCS(x, k); });
  switch (intent) {
    case 0:
      if (b2a0)
        b2a0->evaluateSnapWhite(pcs, s, n, out);
      else
        pcsToGray(s, n, pcs);
      break;
    case 2:
      if (b2a2)
        b2a2->evaluateSnapWhite(pcs, s, n, out);
      else
        pcsToGray(s, n, pcs);
      break;
    case 3:
      if (wtpt) inXYZ(pcs, s, n, [&](float* x, int k) { wtpt->fromAbsolute(x, k); });
      pcsToGray(s, n, pcs);
      break;
    default:
      pcsToGray(s, n, pcs);
      break;
  }
}
