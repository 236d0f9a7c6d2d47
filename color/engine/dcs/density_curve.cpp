// Natural cubic-spline density curves and their 256-entry tables.
#include "color_dcs/density_curve.h"

#include <cmath>

#include "color_dcs/density_model.h"

namespace dcs {

// Keeps up to 256 (x, y) nodes, runs a natural cubic spline through them and samples it at 256
// even steps. Changing nodes only raises two stale flags: Evaluate solves the spline when next
// asked, and Table rebuilds the samples through the virtual BuildTable. The response and target
// curves override that step to reshape the samples and stop them from falling, while the
// adjustment curve keeps the plain spline.
void DensityCurve::SetNodes(int count, const float* x, const float* y) {
  if (count < 0) count = 0;
  if (count > kMaxNodes) count = kMaxNodes;
  count_ = count;
  for (int i = 0; i < count; ++i) {
    x_[i] = x[i];
    y_[i] = y[i];
  }
  splineStale_ = tableStale_ = true;
}

void DensityCurve::SetNode(int i, float x, float y) {
  if (i < 0 || i >= count_) return;
  x_[i] = x;
  y_[i] = y;
  splineStale_ = tableStale_ = true;
}

void DensityCurve::PrepareSpline() {
  // Cleared before the early returns, so those cases count as prepared too; the zeroed y2_ then
  // removes the cubic term in Evaluate and leaves straight lines.
  splineStale_ = false;
  for (int i = 0; i < count_; ++i) y2_[i] = 0.0f;
  if (count_ < 3) return;
  for (int i = 0; i + 1 < count_; ++i)
    if (!(x_[i + 1] > x_[i])) return;  // no spline over repeated nodes: straight pieces
  float u[kMaxNodes] = {};
  // Natural spline: second derivative 0 at both ends.
  for (int i = 1; i < count_ - 1; ++i) {
    // Forward elimination of a tridiagonal system: y2_ holds the elimination factor and u the
    // right side until the backward pass. Nodes (0, 0), (0.5, 1), (1, 0) give sig 0.5, p 2, slope
    // -4 and u -12, so y2_ ends as 0, -12, 0.
    const float sig = (x_[i] - x_[i - 1]) / (x_[i + 1] - x_[i - 1]);
    const float p = sig * y2_[i - 1] + 2.0f;
    y2_[i] = (sig - 1.0f) / p;
    const float slope = (y_[i + 1] - y_[i]) / (x_[i + 1] - x_[i]) - (y_[i] - y_[i - 1]) / (x_[i] - x_[i - 1]);
    u[i] = (6.0f * slope / (x_[i + 1] - x_[i - 1]) - sig * u[i - 1]) / p;
  }
  y2_[count_ - 1] = 0.0f;
  for (int k = count_ - 2; k >= 0; --k) y2_[k] = y2_[k] * y2_[k + 1] + u[k];
}

float DensityCurve::Evaluate(float x) {
  if (count_ == 0) return 0.0f;
  if (splineStale_) PrepareSpline();
  // Negated so that an x that is no number also takes the first node.
  if (!(x > x_[0])) return y_[0];
  if (x >= x_[count_ - 1]) return y_[count_ - 1];
  int lo = 0;
  int hi = count_ - 1;
  while (hi - lo > 1) {
    const int k = (hi + lo) >> 1;
    if (x_[k] > x)
      hi = k;
    else
      lo = k;
  }
  const float h = x_[hi] - x_[lo];
  if (h == 0.0f) return 0.0f;
  const float a = (x_[hi] - x) / h;
  const float b = (x - x_[lo]) / h;
  return a * y_[lo] + b * y_[hi] + ((a * a * a - a) * y2_[lo] + (b * b * b - b) * y2_[hi]) * (h * h) / 6.0f;
}

const float* DensityCurve::Table() {
  if (tableStale_) {
    BuildTable();
    tableStale_ = false;
  }
  return table_;
}

void DensityCurve::BuildTable() {
  for (int j = 0; j < 256; ++j) table_[j] = Evaluate(float(j) / 255.0f);
}

// Works upward, so a dip takes the entry before it: 0.3, 0.2 becomes 0.3, 0.3. The lower bound
// comes last and wins if entry 255 lies below entry 0.
void DensityCurve::MakeMonotone() {
  for (int j = 1; j < 255; ++j) {
    float v = table_[j];
    if (v < table_[j - 1]) v = table_[j - 1];
    if (v > table_[255]) v = table_[255];
    if (v < table_[0]) v = table_[0];
    table_[j] = v;
  }
}

namespace {

float InitialY(int i) {
  return 0.1f + 1.4f * float(i) / 15.0f;
}

}  // namespace

ResponseCurve::ResponseCurve() {
  float x[kNodeCount];
  float y[kNodeCount];
  for (int i = 0; i < kNodeCount; ++i) {
    x[i] = float(kNodeLevels[i]) / 255.0f;
    y[i] = InitialY(i);
  }
  SetNodes(kNodeCount, x, y);
}

void ResponseCurve::LoadBytes(const uint8_t* bytes) {
  for (int i = 0; i < kNodeCount; ++i) SetY(i, float(bytes[i] * 0.01));
}

void ResponseCurve::LoadDensities(const double* y) {
  for (int i = 0; i < kNodeCount; ++i) SetY(i, float(y[i]));
}

void ResponseCurve::BuildTable() {
  DensityCurve::BuildTable();
  MakeMonotone();
}

TargetCurve::TargetCurve() {
  float x[kNodeCount];
  float y[kNodeCount];
  for (int i = 0; i < kNodeCount; ++i) {
    x[i] = float(17 * i) / 255.0f;
    y[i] = InitialY(i);
  }
  SetNodes(kNodeCount, x, y);
}

void TargetCurve::LoadBytes(const uint8_t* bytes) {
  for (int i = 0; i < kNodeCount; ++i) SetY(i, float(bytes[i] * 0.01));
  mode_[0] = bytes[16];
  mode_[1] = bytes[17];
  mode_[2] = bytes[18] > bytes[17] ? bytes[18] : bytes[17];
  mode_[3] = bytes[19];
  tableStale_ = true;
}

void TargetCurve::SetRange(float lo, float hi) {
  lo_ = lo;
  hi_ = hi;
  tableStale_ = true;
}

void TargetCurve::BuildTable() {
  DensityCurve::BuildTable();
  if (mode_[0] != 0) {
    // Re-fit through the range ends and the levels start..end of the table.
    const int end = LastY() > hi_ && mode_[2] > 204 ? 204 : mode_[2];
    // Capping end at 204 can put it below the start level, so start follows it down. At most 256
    // nodes result, as with levels 1..254 plus both range ends, which just fills x and y.
    const int start = mode_[1] > end ? end : mode_[1];
    float x[kMaxNodes];
    float y[kMaxNodes];
    int n = 0;
    if (start != 0) {
      x[n] = 0.0f;
      y[n++] = lo_;
    }
    for (int c = start; c <= end; ++c) {
      x[n] = float(c) / 255.0f;
      y[n++] = table_[c];
    }
    if (end != 255) {
      x[n] = 1.0f;
      y[n++] = hi_;
    }
    // A second curve does the re-fit so that this curve's own nodes survive for the next rebuild.
    refit_.SetNodes(n, x, y);
    for (int j = 0; j < 256; ++j) table_[j] = refit_.Evaluate(float(j) / 255.0f);
  } else {
    const float first = FirstY();
    const float last = LastY();
    if (last - first >= 0.0001f)
      for (int j = 0; j < 256; ++j) table_[j] = lo_ + (table_[j] - first) * (hi_ - lo_) / (last - first);
  }
  MakeMonotone();
}

AdjustCurve::AdjustCurve() {
  const float x[5] = {0.0f, 51.0f / 255.0f, 128.0f / 255.0f, 204.0f / 255.0f, 1.0f};
  const float y[5] = {};
  SetNodes(5, x, y);
}

void AdjustCurve::Shape(const int32_t steps[3], float lo, float hi) {
  lo_ = lo;
  hi_ = hi;
  // The end nodes stay 0, so the adjustment vanishes there. Step 2 at level 51 with hi 1.5 gives
  // 0.342 * 0.0375 * 2, about 0.026.
  for (int k = 1; k <= 3; ++k) SetY(k, std::pow(X(k), 2.0f / 3.0f) * 0.025f * hi * float(steps[k - 1]));
}

}  // namespace dcs
