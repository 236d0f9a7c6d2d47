// Printer lookup tables: the Lab -> CMYK grid inverted from the printer
// model through the table's separation, with its gamut samples.
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "color_tables/cmdt_layout.h"
#include "device_inverse.h"
#include "table_bytes.h"
#include "table_design.h"

namespace cmdt_gen {

namespace {

using cmdt_design::DeviceForward;
using cmdt_design::LutDesign;

constexpr int kCoarse = 9;

}  // namespace

Table BuildLut(int set, int table) {
  const LutDesign design = cmdt_design::LutVariant(set, table);
  const DeviceForward f{design.sep, printer_model::Prepare(design.model)};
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
          const double cost = cmdt_design::LabCost(&coarseLab[3 * c], target);
          if (cost < bestCost) {
            bestCost = cost;
            best = c;
          }
        }
        double u[3] = {coarseU[3 * best], coarseU[3 * best + 1], coarseU[3 * best + 2]};
        cmdt_design::InvertDevice(f, target, u);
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

  auto putXyz = [&](size_t offset, const double cmyk[4]) {
    double xyz[3];
    printer_model::CoverageToXYZ(design.model, cmyk, xyz);
    for (int c = 0; c < 3; ++c) PutF32(t, offset + 4 * c, xyz[c]);
  };
  double grey[6][4];
  cmdt_design::GreyColorants(design, grey);
  for (int i = 0; i < cmdt::kLutGreyCount; ++i) putXyz(cmdt::kLutGreySamples + 12 * i, grey[i]);
  double border[150][3];
  cmdt_design::BorderSampleXYZ(design, border);
  for (int i = 0; i < cmdt::kLutBorderCount; ++i) {
    for (int c = 0; c < 3; ++c) PutF32(t, cmdt::kLutBorderSamples + 12 * i + 4 * c, border[i][c]);
  }
  return t;
}

}  // namespace cmdt_gen
