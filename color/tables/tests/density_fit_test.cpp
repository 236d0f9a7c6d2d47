// The density reference data can describe the printer it comes from: a
// printer whose toner is stronger or weaker, or whose dots spread more, is
// matched by a weighted least-squares fit in the table's basis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "color_tables/cmdt.h"
#include "color_tables/cmdt_layout.h"
#include "printer_model/printer_model.h"
#include "table_design.h"

namespace {

// Checks that three stored basis curves per ink can reproduce the sensor densities of a printer
// that has drifted. The test reads a low and a high basis from the reference table, simulates
// toner and dot gain changes with SensorDensity, fits each result with Fit, and compares the
// halves of the curve where each basis is meant to hold. ReadF64 copies the bytes, so the offset
// need not be aligned for a double.
double ReadF64(const BYTE* p, size_t offset) {
  double v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

// Fits y by the rows of the basis with weights w (normal equations, 3 x 3).
void Fit(const double basis[3][16], const double w[16], const double y[16], double fit[16]) {
  // Columns 0 to 2 hold the weighted products of the basis rows, column 3 those with y.
  double n[3][4] = {};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 16; ++k) n[i][j] += w[k] * basis[i][k] * basis[j][k];
    for (int k = 0; k < 16; ++k) n[i][3] += w[k] * basis[i][k] * y[k];
  }
  // Gauss-Jordan elimination clears each column in the other rows too, so column 3 ends up holding
  // the three coefficients. There is no pivoting: positive weights and independent basis rows keep
  // the diagonal above zero.
  for (int c = 0; c < 3; ++c) {
    const double d = n[c][c];
    for (int j = 0; j < 4; ++j) n[c][j] /= d;
    for (int r = 0; r < 3; ++r) {
      if (r == c) continue;
      const double f = n[r][c];
      for (int j = 0; j < 4; ++j) n[r][j] -= f * n[c][j];
    }
  }
  for (int k = 0; k < 16; ++k) fit[k] = n[0][3] * basis[0][k] + n[1][3] * basis[1][k] + n[2][3] * basis[2][k];
}

TEST(DensityFitTest, BasisFollowsTonerStrengthAndDotGain) {
  // The low fit counts nodes 0 to 7 fully and fades out above; gH mirrors it for nodes 8 to 15.
  const double gL[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0.98, 0.85, 0.5, 0.2, 0.1, 0.05, 0.03, 0.01};
  const double gH[16] = {0.01, 0.03, 0.05, 0.1, 0.2, 0.5, 0.85, 0.98, 1, 1, 1, 1, 1, 1, 1, 1};
  CMS_TableManager* inst = getinst();
  ASSERT_NE(inst, nullptr);
  for (int table = 0; table < 4; ++table) {
    // These selectors reach density tables 0 to 3 in turn; kind 0 lands on table 3 as the
    // fallback.
    const int res = table == 0 ? 0 : 1;
    const int kind = table == 3 ? 0 : 1;
    const BYTE* ref = stGetDATARF_C(inst, 0, res, kind, table == 2 ? 2 : 0);
    ASSERT_NE(ref, nullptr);
    for (int set : {0, 12, 24}) {
      for (int plane = 0; plane < 4; ++plane) {
        double low[3][16];
        double high[3][16];
        for (int r = 0; r < 3; ++r)
          for (int k = 0; k < 16; ++k) {
            // Sixteen doubles make a 128-byte row, three rows a 384-byte set, 25 sets a 9600-byte
            // plane. Plane 1, set 12, row 2, node 3 is at 9600 + 4608 + 256 + 24 = 14488, and its
            // high counterpart 38400 further on.
            const size_t at = 9600 * plane + 384 * set + 128 * r + 8 * k;
            low[r][k] = ReadF64(ref, at);
            high[r][k] = ReadF64(ref, 38400 + at);
          }
        for (double strength : {0.85, 1.0, 1.12}) {
          for (double gain : {-0.03, 0.0, 0.03}) {
            printer_model::PrinterModel m =
                cmdt_design::DensityDataSet(cmdt_design::DensityVariant(table), set);
            m.strength[plane] *= strength;
            m.dotGain[plane] += gain;
            double y[16];
            for (int k = 0; k < 16; ++k)
              y[k] = printer_model::SensorDensity(m, plane, cmdt::kNodeLevels[k] / 255.0);
            double fitLow[16];
            double fitHigh[16];
            Fit(low, gL, y, fitLow);
            Fit(high, gH, y, fitHigh);
            // Each fit is judged only on its fully weighted half; the faded nodes may stray.
            for (int k = 0; k < 8; ++k) {
              EXPECT_NEAR(fitLow[k], y[k], 0.01) << "table " << table << " set " << set << " plane " << plane;
              EXPECT_NEAR(fitHigh[k + 8], y[k + 8], 0.01)
                  << "table " << table << " set " << set << " plane " << plane;
            }
          }
        }
      }
    }
  }
  delinst(inst);
}

}  // namespace
