// Printer lookup tables: the Lab -> CMYK grid inverted from the printer
// model through the table's separation, with its gamut samples.
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "color_tables/cmdt_layout.h"
#include "table_bytes.h"
#include "table_design.h"

namespace cmdt_gen {

namespace {

using cmdt_design::LutDesign;

struct Forward {
  printer_model::Separation sep;
  printer_model::PreparedPrinter printer;
  void Lab(const double u[3], double lab[3]) const {
    double cmyk[4];
    printer_model::Separate(sep, u, cmyk);
    printer_model::CoverageToLab(printer, cmyk, lab);
  }
};

double Cost(const double lab[3], const double target[3]) {
  double c = 0.0;
  for (int i = 0; i < 3; ++i) c += (lab[i] - target[i]) * (lab[i] - target[i]);
  return c;
}

// Solves the 3 x 3 system a x = b (a symmetric positive definite after damping).
bool Solve3(double a[3][3], double b[3], double x[3]) {
  for (int c = 0; c < 3; ++c) {
    int p = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    if (std::fabs(a[p][c]) < 1e-300) return false;
    if (p != c) {
      for (int k = 0; k < 3; ++k) std::swap(a[c][k], a[p][k]);
      std::swap(b[c], b[p]);
    }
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

// Damped Gauss-Newton on the device cube: the device CMY whose printed
// colour is nearest (in delta E) to the target.
void Invert(const Forward& f, const double target[3], double u[3]) {
  double lab[3];
  f.Lab(u, lab);
  double cost = Cost(lab, target);
  double mu = 1e-3;
  for (int iter = 0; iter < 60 && cost > 1e-8; ++iter) {
    double jac[3][3];
    for (int k = 0; k < 3; ++k) {
      double v[3] = {u[0], u[1], u[2]};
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
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) m[a][b] = jtj[a][b] + (a == b ? mu * (jtj[a][a] + 1e-6) : 0.0);
      double step[3];
      if (!Solve3(m, rhs, step)) {
        mu *= 10.0;
        continue;
      }
      double next[3];
      for (int k = 0; k < 3; ++k) next[k] = std::clamp(u[k] + step[k], 0.0, 1.0);
      double nlab[3];
      f.Lab(next, nlab);
      const double ncost = Cost(nlab, target);
      if (ncost < cost) {
        const double gain = cost - ncost;
        std::copy(next, next + 3, u);
        std::copy(nlab, nlab + 3, lab);
        cost = ncost;
        mu = std::max(mu / 4.0, 1e-9);
        improved = true;
        if (gain < 1e-10 + 1e-6 * cost) return;
      } else {
        mu *= 8.0;
      }
    }
    if (!improved) return;
  }
}

constexpr int kCoarse = 9;

}  // namespace

Table BuildLut(int set, int table) {
  const LutDesign design = cmdt_design::LutVariant(set, table);
  const Forward f{design.sep, printer_model::Prepare(design.model)};
  Table t(cmdt::kLutSize, 0);

  // Adjustment record: the magic and no deltas.
  Put<uint32_t>(t, cmdt::kLutAdjustRecord + 64, cmdt::kCcmParamMagic);
  Put<int32_t>(t, cmdt::kLutSpecialMode, 0);
  const int n = cmdt::kLutGridPoints;
  for (int i = 0; i < n; ++i) {
    PutF32(t, cmdt::kLutAxisL + 4 * i, cmdt_design::kAxisL[i]);
    PutF32(t, cmdt::kLutAxisA + 4 * i, cmdt_design::kAxisAB[i]);
    PutF32(t, cmdt::kLutAxisB + 4 * i, cmdt_design::kAxisAB[i]);
  }

  // Starting points: a coarse sampling of the device cube.
  std::vector<double> coarseU;
  std::vector<double> coarseLab;
  for (int i = 0; i < kCoarse; ++i)
    for (int j = 0; j < kCoarse; ++j)
      for (int k = 0; k < kCoarse; ++k) {
        const double u[3] = {i / (kCoarse - 1.0), j / (kCoarse - 1.0), k / (kCoarse - 1.0)};
        double lab[3];
        f.Lab(u, lab);
        coarseU.insert(coarseU.end(), u, u + 3);
        coarseLab.insert(coarseLab.end(), lab, lab + 3);
      }

  // Each L slice is independent, so threads do not change the result.
  auto slice = [&](int il) {
    for (int ia = 0; ia < n; ++ia)
      for (int ib = 0; ib < n; ++ib) {
        const double target[3] = {cmdt_design::kAxisL[il], cmdt_design::kAxisAB[ia],
                                  cmdt_design::kAxisAB[ib]};
        size_t best = 0;
        double bestCost = 1e300;
        for (size_t c = 0; c < coarseLab.size() / 3; ++c) {
          const double cost = Cost(&coarseLab[3 * c], target);
          if (cost < bestCost) {
            bestCost = cost;
            best = c;
          }
        }
        double u[3] = {coarseU[3 * best], coarseU[3 * best + 1], coarseU[3 * best + 2]};
        Invert(f, target, u);
        double cmyk[4];
        printer_model::Separate(design.sep, u, cmyk);
        const size_t node = cmdt::kLutGrid + ((static_cast<size_t>(il) * n + ia) * n + ib) * 4;
        for (int c = 0; c < 4; ++c) t[node + c] = ToByte(cmyk[c] * 255.0);
      }
  };
  std::vector<std::thread> workers;
  const int threads = 8;
  for (int w = 0; w < threads; ++w) {
    workers.emplace_back([&, w] {
      for (int il = w; il < n; il += threads) slice(il);
    });
  }
  for (auto& w : workers) w.join();

  // Paper white and full black colorants.
  const uint8_t white[4] = {0, 0, 0, 0};
  const uint8_t black[4] = {255, 255, 255, 0};
  std::copy(white, white + 4, t.begin() + cmdt::kLutWhiteBytes);
  std::copy(black, black + 4, t.begin() + cmdt::kLutBlackBytes);

  auto putXyz = [&](size_t offset, const double u[3]) {
    double cmyk[4];
    double xyz[3];
    printer_model::Separate(design.sep, u, cmyk);
    printer_model::CoverageToXYZ(design.model, cmyk, xyz);
    for (int c = 0; c < 3; ++c) PutF32(t, offset + 4 * c, xyz[c]);
  };
  double grey[6][3];
  cmdt_design::GreyDeviceSamples(design.sep, grey);
  for (int i = 0; i < cmdt::kLutGreyCount; ++i) putXyz(cmdt::kLutGreySamples + 12 * i, grey[i]);
  double border[150][3];
  cmdt_design::BorderDeviceSamples(border);
  for (int i = 0; i < cmdt::kLutBorderCount; ++i) putXyz(cmdt::kLutBorderSamples + 12 * i, border[i]);
  return t;
}

}  // namespace cmdt_gen
