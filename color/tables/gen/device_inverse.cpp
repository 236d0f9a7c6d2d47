// Inversion of a table's printer through its separation.
#include "device_inverse.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cmdt_design {

namespace {

// Solves the 3 x 3 system a x = b (a symmetric positive definite after damping).
bool Solve3(double a[3][3], double b[3], double x[3]) {
  // Gauss-Jordan elimination with row pivoting. It overwrites a and b, so callers must pass copies
  // they can lose; false means no usable pivot, and x is then unset.
  for (int c = 0; c < 3; ++c) {
    int p = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    if (std::fabs(a[p][c]) < 1e-300) return false;
    if (p != c) {
      for (int k = 0; k < 3; ++k) std::swap(a[c][k], a[p][k]);
      std::swap(b[c], b[p]);
    }
    // Clearing the column above the pivot as well as below leaves a diagonal matrix, so no back
    // substitution is needed.
    for (int r = 0; r < 3; ++r) {
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      for (int k = 0; k < 3; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  for (int i = 0; i < 3; ++i) x[i] = b[i] / a[i][i];
  return true;
}

}  // namespace

void DeviceForward::Lab(const double u[3], double lab[3]) const {
  double cmyk[4];
  // A fixedBlack of zero or more makes u the first three inks directly; a negative one sends u
  // through the separation, which supplies all four.
  if (fixedBlack >= 0.0) {
    const double direct[4] = {u[0], u[1], u[2], fixedBlack};
    std::copy(direct, direct + 4, cmyk);
  } else {
    printer_model::Separate(sep, u, cmyk);
  }
  printer_model::CoverageToLab(printer, cmyk, lab);
}

// Squared distance, so the 1e-8 stopping limit in InvertDevice means a Lab distance of 1e-4.
double LabCost(const double lab[3], const double target[3]) {
  double c = 0.0;
  for (int i = 0; i < 3; ++i) c += (lab[i] - target[i]) * (lab[i] - target[i]);
  return c;
}

// Damped least squares (Levenberg-Marquardt). On entry u is the starting guess and must be set; it
// is overwritten only by steps that lower the cost, so the result is never worse than the start.
void InvertDevice(const DeviceForward& f, const double target[3], double u[3]) {
  double lab[3];
  f.Lab(u, lab);
  double cost = LabCost(lab, target);
  double mu = 1e-3;
  for (int iter = 0; iter < 60 && cost > 1e-8; ++iter) {
    double jac[3][3];
    for (int k = 0; k < 3; ++k) {
      double v[3] = {u[0], u[1], u[2]};
      // The probe steps towards the middle, so it stays within 0 to 1 even at u = 1. Dividing by
      // the signed h keeps the slope's sign right.
      const double h = v[k] > 0.5 ? -1e-5 : 1e-5;
      v[k] += h;
      double l2[3];
      f.Lab(v, l2);
      for (int i = 0; i < 3; ++i) jac[i][k] = (l2[i] - lab[i]) / h;
    }
    double jtj[3][3];
    double jtr[3];
    for (int a = 0; a < 3; ++a) {
      jtr[a] = 0.0;
      for (int i = 0; i < 3; ++i) jtr[a] -= jac[i][a] * (lab[i] - target[i]);
      for (int b = 0; b < 3; ++b) {
        jtj[a][b] = 0.0;
        for (int i = 0; i < 3; ++i) jtj[a][b] += jac[i][a] * jac[i][b];
      }
    }
    bool improved = false;
    for (int attempt = 0; attempt < 12 && !improved; ++attempt) {
      double m[3][3];
      double rhs[3] = {jtr[0], jtr[1], jtr[2]};
      // Damping scales with the diagonal; the 1e-6 keeps a pivot above zero when an input has no
      // effect on Lab.
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) m[a][b] = jtj[a][b] + (a == b ? mu * (jtj[a][a] + 1e-6) : 0.0);
      double step[3];
      if (!Solve3(m, rhs, step)) {
        mu *= 10.0;
        continue;
      }
      double next[3];
      // The cost is judged after clamping, so the step accepted is the one really taken.
      for (int k = 0; k < 3; ++k) next[k] = std::clamp(u[k] + step[k], 0.0, 1.0);
      double nlab[3];
      f.Lab(next, nlab);
      const double ncost = LabCost(nlab, target);
      if (ncost < cost) {
        const double gain = cost - ncost;
        std::copy(next, next + 3, u);
        // lab must stay in step with u, because the next Jacobian takes its differences from it.
        std::copy(nlab, nlab + 3, lab);
        cost = ncost;
        mu = std::max(mu / 4.0, 1e-9);
        improved = true;
        // Stops once progress is negligible: at a cost of 100, a gain below about 1e-4.
        if (gain < 1e-10 + 1e-6 * cost) return;
      } else {
        // A larger mu shortens the next attempt and turns it towards steepest descent; the
        // Jacobian is reused.
        mu *= 8.0;
      }
    }
    if (!improved) return;
  }
}

}  // namespace cmdt_design
