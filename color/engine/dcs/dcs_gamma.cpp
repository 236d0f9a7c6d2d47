// DCS_Gamma: target and response curve sets, adjustment and the inversion
// into tone curves.
#include <cmath>
#include <cstring>

#include "color_dcs/density_curve.h"

namespace dcs {

// Inverts a printing response into tone curves: for each input level it finds the output level
// whose response lies nearest the target, the higher index winning a tie. Load must come first, as
// it fills the curves and resets the choices. Select, SetForce255 and Adjust then mark the cached
// result stale only if they change something, and Output recomputes it when stale.
int NearestIndex(const float table[256], float v) {
  int best = 0;
  float bestDistance = std::fabs(table[0] - v);
  for (int k = 1; k < 256; ++k) {
    const float d = std::fabs(table[k] - v);
    if (d <= bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

DCS_Gamma::DCS_Gamma() = default;

// Fits each target set to the span of its own response: set A to the gradation curves, set B to
// the fitted ones.
void DCS_Gamma::SetTargetRanges() {
  for (int p = 0; p < 4; ++p) {
    targetsA_[p].SetRange(gradation_[p].FirstY(), gradation_[p].LastY());
    targetsB_[p].SetRange(fitted_[p].FirstY(), fitted_[p].LastY());
  }
}

void DCS_Gamma::Load(const uint8_t* targetDensity, const uint8_t* gradationDensity,
                     const double fitted[4][16]) {
  for (int p = 0; p < 4; ++p) {
    gradation_[p].LoadBytes(gradationDensity + 16 * p);
    targetsA_[p].LoadBytes(targetDensity + 20 * p);
    fitted_[p].LoadDensities(fitted[p]);
    targetsB_[p].LoadBytes(targetDensity + 20 * p);
  }
  // Needs the response curves loaded, since it reads their end points.
  SetTargetRanges();
  // Only the pointer is kept. Adjust reads these bytes again, so they must still be readable then.
  targetTable_ = targetDensity;
  // The default is the pair that Select chooses for a nonzero curveSet.
  currentTargets_ = targetsB_;
  currentResponse_ = fitted_;
  force255_ = false;
  std::memset(steps_, 0, sizeof steps_);
  resultValid_ = false;
}

void DCS_Gamma::Select(int32_t curveSet) {
  TargetCurve* targets = curveSet == 0 ? targetsA_ : targetsB_;
  ResponseCurve* response = curveSet == 0 ? gradation_ : fitted_;
  if (targets != currentTargets_ || response != currentResponse_) resultValid_ = false;
  currentTargets_ = targets;
  currentResponse_ = response;
}

void DCS_Gamma::SetForce255(int32_t keepFull) {
  if (keepFull != 0 && keepFull != 1) return;
  if (force255_ != (keepFull == 1)) resultValid_ = false;
  force255_ = keepFull == 1;
}

void DCS_Gamma::Adjust(const int32_t steps[4][3]) {
  if (targetTable_ == nullptr) return;
  bool changed = false;
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 3; ++k) {
      // Clamped before the comparison, so a request of 5 is stored as 3 and a later 3 or 7 counts
      // as no change.
      const int32_t s = steps[p][k] < -3 ? -3 : (steps[p][k] > 3 ? 3 : steps[p][k]);
      if (s != steps_[p][k]) changed = true;
      steps_[p][k] = s;
    }
  if (!changed) return;
  // Both sets are reshaped, so a later Select needs no new Adjust.
  for (int set = 0; set < 2; ++set)
    for (int p = 0; p < 4; ++p) {
      TargetCurve& target = Target(set, p);
      // Reloading the original bytes makes steps absolute; otherwise a second call would add to
      // the first.
      target.LoadBytes(targetTable_ + 20 * p);
      AdjustCurve& adjust = adjust_[p];
      adjust.Shape(steps_[p], target.FirstY(), target.LastY());
      for (int i = 0; i < target.Count(); ++i) {
        float v = target.Y(i) + adjust.Evaluate(target.X(i));
        if (v < adjust.Lo()) v = adjust.Lo();
        if (v > adjust.Hi()) v = adjust.Hi();
        target.SetY(i, v);
      }
    }
  SetTargetRanges();
  resultValid_ = false;
}

void DCS_Gamma::Compute() {
  for (int p = 0; p < 4; ++p) {
    TargetCurve& target = currentTargets_[p];
    const float* wanted = target.Table();
    const float* response = currentResponse_[p].Table();
    uint8_t* out = result_ + 256 * p;
    // If a density of 0.50 is wanted and the response is 0.40 at level 99 and 0.52 at level 100,
    // the entry becomes 100.
    for (int j = 0; j < 256; ++j) out[j] = uint8_t(NearestIndex(response, wanted[j]));
    if (target.Mode(3) != 0) {
      // The level that best reaches the target's last value becomes the ceiling for the whole
      // curve.
      const int top = NearestIndex(response, target.LastY());
      for (int j = 0; j < 256; ++j)
        if (out[j] > top) out[j] = uint8_t(top);
    }
    // The two lowest entries are zero whatever the search found.
    out[0] = 0;
    out[1] = 0;
    // Comes after the ceiling, so full output survives it at entry 255.
    if (force255_) out[255] = 255;
  }
  resultValid_ = true;
}

void DCS_Gamma::Output(uint8_t tables[1024]) {
  if (!resultValid_) Compute();
  std::memcpy(tables, result_, sizeof result_);
}

}  // namespace dcs
