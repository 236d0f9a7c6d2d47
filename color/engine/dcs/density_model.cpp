// Density model and its least-squares fits.
#include "color_dcs/density_model.h"

#include <cmath>
#include <cstring>

#include "color_tables/cmdt_layout.h"

namespace dcs {

// Turns seven measured patch densities of a plane into sixteen node densities. LoadReference fills
// the plane's basis, reference densities and weights, which FitPlane needs; FitPlane then corrects
// the patches, interpolates the nodes between them and fits each half of the nodes as a weighted
// sum of up to three basis shapes. The further the measurement strays from the reference, the
// harder lambda pulls the fit towards the reference, up to a cap. The steps hand their results on
// through DensityPlane, so their order matters.
const double kMeasureWeight[kNodeCount] = {1.0, 0.5, 0.5, 1.0, 0.5, 1.0, 0.5, 1.0,
                                           0.5, 1.0, 0.5, 0.5, 1.0, 0.5, 0.5, 1.0};
// The two half weights mirror each other: a fit counts its own nodes fully and those of the other
// half less and less with distance, so both fits share the nodes near the middle.
const double kLowHalfWeight[kNodeCount] = {1,    1,    1,   1,   1,   1,    1,    1,
                                           0.98, 0.85, 0.5, 0.2, 0.1, 0.05, 0.03, 0.01};
const double kHighHalfWeight[kNodeCount] = {0.01, 0.03, 0.05, 0.1, 0.2, 0.5, 0.85, 0.98,
                                            1,    1,    1,    1,   1,   1,   1,    1};

namespace {

double F64(const uint8_t* table, size_t offset) {
  double v;
  std::memcpy(&v, table + offset, sizeof v);
  return v;
}

float F32(const uint8_t* table, size_t offset) {
  float v;
  std::memcpy(&v, table + offset, sizeof v);
  return v;
}

int Index(double v) {
  // Clamped before the conversion, since a double outside the range of int has no defined result
  // there; the negated test also sends a NaN to 0.
  if (!(v >= 0.0)) return 0;
  return v > 255.0 ? 255 : int(v);
}

// A node number from the table: truncated into 1..5.
int NodeLimit(float v) {
  if (!(v >= 1.0f)) return 1;
  return v > 5.0f ? 5 : int(v);
}

}  // namespace

void CorrectForFilter(const uint8_t* convert, int plane, const double measured[kPatchCount],
                      double corrected[kPatchCount]) {
  const double d0 = measured[0];
  const double range = measured[6] - d0;
  // Curve A is looked up by the position between the first and last patch, curve B by the density
  // in hundredths. With d0 0.1 and range 1.4, density 0.45 reads entry 64 of A and entry 45 of B.
  auto relative = [&](double d) { return range > 0.0 ? Index((d - d0) * 255.0 / range + 0.5) : 0; };
  auto absolute = [](double d) { return Index(d * 100.0 + 0.5); };
  auto curveA = [&](int i, int at) {
    return double(convert[cmdt::kConvertA + 1792 * size_t(plane) + 256 * size_t(i) + size_t(at)]);
  };
  auto curveB = [&](int i, int at) {
    return double(convert[cmdt::kConvertB + 1792 * size_t(plane) + 256 * size_t(i) + size_t(at)]);
  };
  const size_t limits = cmdt::kConvertLimits + 16 * size_t(plane);
  const int nodeLo = NodeLimit(F32(convert, limits));
  int nodeHi = NodeLimit(F32(convert, limits + 4));
  if (nodeHi < nodeLo) nodeHi = nodeLo;
  const double gain = F32(convert, limits + 8);
  const double tolerance = F32(convert, limits + 12);

  double sum = 0.0;
  for (int i = nodeLo; i <= nodeHi; ++i) {
    const double v = curveA(i, relative(measured[i])) * range / 255.0;
    const double w = curveB(i, absolute(measured[i])) * 0.01 - d0;
    sum += v > 0.0001 && w > 0.0001 ? w / v : 1.0;
  }
  // An average ratio of 1.2 with gain 0.5 gives 1.1, which a tolerance of 0.05 then cuts to 1.05.
  double scale = 1.0 + (sum / (nodeHi - nodeLo + 1) - 1.0) * gain;
  if (scale < 1.0 - tolerance) scale = 1.0 - tolerance;
  if (scale > 1.0 + tolerance) scale = 1.0 + tolerance;

  for (int i = 0; i < kPatchCount; ++i) {
    const double a = F32(convert, cmdt::kConvertBlend + 28 * size_t(plane) + 4 * size_t(i));
    corrected[i] = a * curveB(i, absolute(measured[i])) * 0.01 +
                   (1.0 - a) * (curveA(i, relative(measured[i])) * scale * range / 255.0 + d0);
  }
}

void InterpolateNodes(const double corrected[kPatchCount], double y[kNodeCount]) {
  for (int p = 0; p < kPatchCount; ++p) y[kPatchNodes[p]] = corrected[p];
  for (int p = 0; p + 1 < kPatchCount; ++p) {
    const int from = kPatchNodes[p];
    const int to = kPatchNodes[p + 1];
    for (int k = from + 1; k < to; ++k)
      y[k] = y[from] + (y[to] - y[from]) * double(k - from) / double(to - from);
  }
}

bool RegularisationWeight(const double y[kNodeCount], const double t[kNodeCount], double gain,
                          double threshold, double* lambda) {
  double e = 0.0;
  for (int node : kPatchNodes) {
    if (t[node] == 0.0 || !std::isfinite(t[node])) return false;
    const double deviation = std::fabs((y[node] - t[node]) / t[node]);
    if (deviation > e) e = deviation;
  }
  if (e < threshold) {
    *lambda = 0.0;
  } else {
    // Deviation 0.15 over threshold 0.05 with gain 100 gives 1. A NaN fails the comparison below
    // and takes the cap of 10.
    const double l = gain * (e - threshold) * (e - threshold);
    *lambda = l < 10.0 ? l : 10.0;
  }
  return std::isfinite(*lambda);
}

bool SolveGaussJordan(double n[3][3], double b[3], int size, double c[3]) {
  double scale = 0.0;
  // The largest diagonal entry makes the pivot limit relative, so uniformly small weights do not
  // count as singular.
  for (int i = 0; i < size; ++i) scale = std::fmax(scale, std::fabs(n[i][i]));
  for (int col = 0; col < size; ++col) {
    const double pivot = n[col][col];
    // No row exchanges: a vanishing pivot means no answer from this system.
    if (!std::isfinite(pivot) || std::fabs(pivot) <= 1e-12 * scale || pivot == 0.0) return false;
    for (int j = 0; j < size; ++j) n[col][j] /= pivot;
    b[col] /= pivot;
    for (int row = 0; row < size; ++row) {
      if (row == col) continue;
      const double f = n[row][col];
      for (int j = 0; j < size; ++j) n[row][j] -= f * n[col][j];
      b[row] -= f * b[col];
    }
  }
  for (int i = 0; i < size; ++i)
    if (!std::isfinite(b[i])) return false;
  for (int i = 0; i < size; ++i) c[i] = b[i];
  return true;
}

bool FitHalf(DensityPlane* plane, int half) {
  const double(*B)[kNodeCount] = plane->basis[half];
  const double* g = half == 0 ? kLowHalfWeight : kHighHalfWeight;
  auto zero = [&](int row) {
    for (int k = 0; k < kNodeCount; ++k)
      if (B[row][k] != 0.0) return false;
    return true;
  };
  // An all-zero shape would give a zero pivot and lose the whole half, so it is left out along
  // with any shape after it, and their coefficients stay 0.
  const int count = zero(1) ? 1 : (zero(2) ? 2 : 3);
  const double lambda = plane->lambda;

  double n[3][3] = {};
  double b[3] = {};
  // Normal equations of the weighted least squares: each node pulls towards y with its measurement
  // weight and towards t with lambda times w1. All sixteen nodes count here, though only the
  // half's own eight are written.
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count; ++j)
      for (int k = 0; k < kNodeCount; ++k)
        n[i][j] += (kMeasureWeight[k] + lambda * plane->w1[k]) * g[k] * B[i][k] * B[j][k];
    for (int k = 0; k < kNodeCount; ++k)
      b[i] += (kMeasureWeight[k] * plane->y[k] + lambda * plane->w1[k] * plane->t[k]) * g[k] * B[i][k];
  }
  double c[3] = {};
  if (!SolveGaussJordan(n, b, count, c)) return false;
  for (int i = 0; i < 3; ++i) plane->c[i] = c[i];

  const int first = half == 0 ? 0 : 8;
  for (int k = first; k < first + 8; ++k) {
    const double base = c[0] * B[0][k];
    // A local copy, so the limit acts on this node alone and plane->c keeps the solved value. A
    // base of 0.002 holds a second term of -0.5 to -0.2.
    double c1 = c[1];
    // The second shape may not outweigh the first a hundred times.
    if (std::fabs(c1 * B[1][k]) > 100.0 * std::fabs(base))
      c1 = std::copysign(std::fabs(100.0 * base / B[1][k]), c1);
    plane->result[k] = base + c1 * B[1][k] + c[2] * B[2][k];
  }
  return true;
}

void FloorNodes(double result[kNodeCount]) {
  if (result[0] < 0.0) result[0] = 0.0;
  for (int k = 1; k < kNodeCount; ++k)
    if (result[k] < result[0]) result[k] = result[0];
}

void RemoveOutliers(double result[kNodeCount]) {
  double before[kNodeCount];
  std::memcpy(before, result, sizeof before);
  for (int k = 1; k < kNodeCount - 1; ++k) {
    // Peaks and dips are judged on the copy, distances on values already changed: a run of 0.1,
    // 0.5, 0.3, 0.6 from node 0 becomes 0.1, 0.3, 0.3, 0.6.
    const double down = before[k] - before[k - 1];
    const double up = before[k + 1] - before[k];
    if (!((down > 0.0 && up < 0.0) || (down < 0.0 && up > 0.0))) continue;
    const double toPrevious = std::fabs(result[k] - result[k - 1]);
    const double toNext = std::fabs(result[k + 1] - result[k]);
    result[k] = toPrevious < toNext ? result[k - 1] : result[k + 1];
  }
}

void LoadReference(const uint8_t* datarf, int plane, int32_t counter, DensityPlane* out) {
  const size_t set = counter >= 0 && counter < cmdt::kRefDataSets ? size_t(counter) : 0;
  for (int half = 0; half < 2; ++half) {
    const size_t base = (half == 0 ? cmdt::kRefLowBasis : cmdt::kRefHighBasis) +
                        cmdt::kRefPlaneStride * size_t(plane) + cmdt::kRefSetStride * set;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < kNodeCount; ++k)
        out->basis[half][r][k] = F64(datarf, base + 128 * size_t(r) + 8 * size_t(k));
  }
  // This record depends on the plane alone; only the basis above changes with the data set.
  const size_t record = cmdt::kRefPlaneRecord + cmdt::kRefRecordStride * size_t(plane);
  double r[kNodeCount];
  for (int k = 0; k < kNodeCount; ++k) {
    out->t[k] = F64(datarf, record + 8 * size_t(k));
    r[k] = F64(datarf, record + 128 + 8 * size_t(k));
  }
  // Scales the weights so that node 0 has weight 1: 4, 2 becomes 1, 0.5. A zero first weight
  // leaves them as read.
  for (int k = 0; k < kNodeCount; ++k) out->w1[k] = r[0] != 0.0 ? r[k] / r[0] : r[k];
  out->lambdaGain = F64(datarf, record + 256);
  out->lambdaThreshold = F64(datarf, record + 264);
}

void FitPlane(const uint8_t* convert, int planeIndex, DensityPlane* plane) {
  CorrectForFilter(convert, planeIndex, plane->measured, plane->corrected);
  InterpolateNodes(plane->corrected, plane->y);
  std::memcpy(plane->result, plane->y, sizeof plane->result);
  if (RegularisationWeight(plane->y, plane->t, plane->lambdaGain, plane->lambdaThreshold, &plane->lambda)) {
    // A half whose system is singular keeps the interpolated nodes.
    FitHalf(plane, 0);
    FitHalf(plane, 1);
  } else {
    plane->lambda = 0.0;
  }
  // Must come before the floor, where a NaN would fail the comparisons and pass through.
  for (int k = 0; k < kNodeCount; ++k)
    if (!std::isfinite(plane->result[k])) plane->result[k] = plane->y[k];
  FloorNodes(plane->result);
  RemoveOutliers(plane->result);
}

}  // namespace dcs
