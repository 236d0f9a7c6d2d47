// Density tables: reference data for the least-squares fit, filter
// conversion curves, gradation and target densities.
#include <cmath>

#include "color_tables/cmdt_layout.h"
#include "table_bytes.h"
#include "table_design.h"

namespace cmdt_gen {

namespace {

using printer_model::PrinterModel;

constexpr double kLambdaGain = 20.0;
constexpr double kLambdaThreshold = 0.2;
constexpr double kTargetDepth = 0.95;  // targets stop short of the nominal solid

// Levels run from 0 to 255, while the model takes coverage from 0 to 1.
double Density(const PrinterModel& m, int plane, double level) {
  return printer_model::SensorDensity(m, plane, level / 255.0);
}

// Basis of one data set: its response, and how the response moves with
// toner strength and with dot gain.
void Basis(const PrinterModel& m, int plane, double rows[3][16]) {
  for (int k = 0; k < 16; ++k) {
    const double level = cmdt::kNodeLevels[k];
    PrinterModel up = m;
    PrinterModel down = m;
    up.strength[plane] *= 1.05;
    down.strength[plane] *= 0.95;
    PrinterModel gainUp = m;
    PrinterModel gainDown = m;
    gainUp.dotGain[plane] += 0.02;
    gainDown.dotGain[plane] -= 0.02;
    rows[0][k] = Density(m, plane, level);
    // Central difference over the relative strength change: 1.05 - 0.95 = 0.1. The divisor must
    // follow if the factors above change, as must the 0.04 below, which spans a dot gain of +0.02
    // to -0.02.
    rows[1][k] = (Density(up, plane, level) - Density(down, plane, level)) / 0.1;
    rows[2][k] = (Density(gainUp, plane, level) - Density(gainDown, plane, level)) / 0.04;
  }
}

}  // namespace

Table BuildReference(int table) {
  Table t(cmdt::kRefSize, 0);
  const PrinterModel base = cmdt_design::DensityVariant(table);
  for (int p = 0; p < 4; ++p) {
    for (int s = 0; s < cmdt::kRefDataSets; ++s) {
      double rows[3][16];
      Basis(cmdt_design::DensityDataSet(base, s), p, rows);
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 16; ++k) {
          // A row is 16 doubles, or 128 bytes, so the three rows of a set fill 384. Row 2, node 3
          // sits 2 * 128 + 8 * 3 = 280 bytes into its set.
          const size_t at = cmdt::kRefPlaneStride * p + cmdt::kRefSetStride * s + 128 * r + 8 * k;
          PutF64(t, cmdt::kRefLowBasis + at, rows[r][k]);
          // The low and high bases receive identical rows.
          PutF64(t, cmdt::kRefHighBasis + at, rows[r][k]);
        }
    }
    // Each plane's record holds 16 base densities, then 16 doubles of 1.0 from byte 128, then the
    // two lambda constants at 256 and 264. It uses the undisturbed variant, not one of the data
    // sets.
    const size_t rec = cmdt::kRefPlaneRecord + cmdt::kRefRecordStride * p;
    for (int k = 0; k < 16; ++k) {
      PutF64(t, rec + 8 * k, Density(base, p, cmdt::kNodeLevels[k]));
      PutF64(t, rec + 128 + 8 * k, 1.0);
    }
    PutF64(t, rec + 256, kLambdaGain);
    PutF64(t, rec + 264, kLambdaThreshold);
  }
  return t;
}

// The sensor reads the model's own density scale: identity conversions.
Table BuildConvert(int /*table*/) {
  Table t(cmdt::kConvertSize, 0);
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 256; ++j) {
        // Each plane owns seven curves of 256 bytes, hence the stride of 1792; plane 1, curve 2
        // starts at 1792 + 512 = 2304. A and B hold the same ramp, so an even blend of them
        // returns the input too.
        t[cmdt::kConvertA + 1792 * p + 256 * i + j] = static_cast<uint8_t>(j);
        t[cmdt::kConvertB + 1792 * p + 256 * i + j] = static_cast<uint8_t>(j);
      }
    for (int i = 0; i < 7; ++i) PutF32(t, cmdt::kConvertBlend + 28 * p + 4 * i, 0.5);
    const double limits[4] = {1.0, 5.0, 0.5, 0.1};  // first node, last node, gain, tolerance
    for (int i = 0; i < 4; ++i) PutF32(t, cmdt::kConvertLimits + 16 * p + 4 * i, limits[i]);
  }
  return t;
}

Table BuildGradation(int table) {
  Table t(cmdt::kGradationSize, 0);
  const PrinterModel base = cmdt_design::DensityVariant(table);
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 16; ++i) t[16 * p + i] = ToByte(100.0 * Density(base, p, cmdt::kNodeLevels[i]));
  return t;
}

Table BuildTarget(int table) {
  Table t(cmdt::kTargetSize, 0);
  const PrinterModel base = cmdt_design::DensityVariant(table);
  const uint8_t mode[4] = {0x01, 0x33, 0xFF, 0x00};
  for (int p = 0; p < 4; ++p) {
    const double paper = Density(base, p, 0);
    for (int i = 0; i < 16; ++i) {
      // Only the part above paper is scaled, so step 0 stays at paper density. With paper 0.1 and
      // solid 1.5 the last step is 0.1 + 0.95 * 1.4 = 1.43. Steps are 17 levels apart and reach
      // 255 at i = 15, unlike the node levels used for gradation.
      const double d = paper + kTargetDepth * (Density(base, p, 17.0 * i) - paper);
      t[20 * p + i] = ToByte(100.0 * d);
    }
    // The four mode bytes close each 20-byte plane record and are the same for all planes.
    for (int i = 0; i < 4; ++i) t[20 * p + 16 + i] = mode[i];
  }
  return t;
}

}  // namespace cmdt_gen
