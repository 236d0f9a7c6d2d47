// Density curves (natural cubic splines sampled into 256 entries) and the
// curve sets that turn target and response densities into tone curves.
#pragma once

#include <cstdint>

namespace dcs {

class DensityCurve {
 public:
  static constexpr int kMaxNodes = 256;

  DensityCurve() = default;
  virtual ~DensityCurve() = default;

  // Replaces all nodes (x ascending in 0..1); the table goes stale.
  void SetNodes(int count, const float* x, const float* y);
  void SetNode(int i, float x, float y);
  void SetY(int i, float y) { SetNode(i, x_[i], y); }
  int Count() const { return count_; }
  float X(int i) const { return x_[i]; }
  float Y(int i) const { return y_[i]; }
  float FirstY() const { return y_[0]; }
  float LastY() const { return y_[count_ - 1]; }

  // Spline value at x; the ends hold their y outside the nodes.
  float Evaluate(float x);
  // The 256 samples at j / 255, rebuilt when stale.
  const float* Table();

 protected:
  // Fills table_ from the spline; the kinds reshape it.
  virtual void BuildTable();
  void PrepareSpline();
  // Entries 1..254 non-decreasing and between entries 0 and 255.
  void MakeMonotone();

  int count_ = 0;
  float x_[kMaxNodes] = {};
  float y_[kMaxNodes] = {};
  float y2_[kMaxNodes] = {};
  float table_[256] = {};
  bool splineStale_ = true;
  bool tableStale_ = true;
};

// Gradation and fitted responses: 16 nodes at the density node levels.
class ResponseCurve : public DensityCurve {
 public:
  ResponseCurve();
  // Node i takes density bytes[i] / 100 or the given doubles.
  void LoadBytes(const uint8_t* bytes);
  void LoadDensities(const double* y);

 protected:
  void BuildTable() override;
};

// Target densities: 16 nodes at steps of 17, a range and four mode bytes.
class TargetCurve : public DensityCurve {
 public:
  TargetCurve();
  // Node i from bytes[i] / 100, mode bytes from bytes 16..19.
  void LoadBytes(const uint8_t* bytes);
  void SetRange(float lo, float hi);
  float Lo() const { return lo_; }
  float Hi() const { return hi_; }
  uint8_t Mode(int i) const { return mode_[i]; }

 protected:
  void BuildTable() override;

 private:
  float lo_ = 0.1f;
  float hi_ = 1.5f;
  uint8_t mode_[4] = {1, 51, 255, 0};
  DensityCurve refit_;
};

// Adjustment of a target: 5 nodes, three signed steps.
class AdjustCurve : public DensityCurve {
 public:
  AdjustCurve();
  // Shapes nodes 1..3 from the steps for a target of range lo..hi.
  void Shape(const int32_t steps[3], float lo, float hi);
  float Lo() const { return lo_; }
  float Hi() const { return hi_; }

 private:
  float lo_ = 0.08f;
  float hi_ = 1.5f;
};

// The curve part of the density unit.
class DCS_Gamma {
 public:
  DCS_Gamma();
  virtual ~DCS_Gamma() = default;

  // Builds every set from the library's target and gradation densities and
  // the fitted nodes of the density model.
  void Load(const uint8_t* targetDensity, const uint8_t* gradationDensity, const double fitted[4][16]);
  // 0: targets against the gradation; other: targets against the fit.
  void Select(int32_t curveSet);
  // 1 on, 0 off, anything else leaves it.
  void SetForce255(int32_t keepFull);
  // Three steps per plane, clamped to -3..3; reshapes both target sets.
  void Adjust(const int32_t steps[4][3]);
  // The four tone curves, plane p at 256 * p.
  void Output(uint8_t tables[1024]);

  TargetCurve& Target(int set, int plane) { return set == 0 ? targetsA_[plane] : targetsB_[plane]; }
  ResponseCurve& Gradation(int plane) { return gradation_[plane]; }
  ResponseCurve& Fitted(int plane) { return fitted_[plane]; }
  bool ResultValid() const { return resultValid_; }

 private:
  void Compute();
  void SetTargetRanges();

  TargetCurve targetsA_[4];
  TargetCurve targetsB_[4];
  ResponseCurve gradation_[4];
  ResponseCurve fitted_[4];
  AdjustCurve adjust_[4];
  TargetCurve* currentTargets_ = targetsB_;
  ResponseCurve* currentResponse_ = fitted_;
  bool force255_ = false;
  const uint8_t* targetTable_ = nullptr;
  int32_t steps_[4][3] = {};
  uint8_t result_[1024] = {};
  bool resultValid_ = false;
};

// Index of the entry nearest to v in a non-decreasing table; among equally
// near entries the highest index.
int NearestIndex(const float table[256], float v);

}  // namespace dcs
