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

// Lightness node where the four-ink grey axis leaves the separation, and the
// grid nodes around the axis (a, b in -4, 0, 4) that follow it.
constexpr int kDarkAxisNode = 8;
constexpr int kAxisFirst = 11, kAxisLast = 13;

size_t NodeOffset(int il, int ia, int ib) {
  const size_t n = cmdt::kLutGridPoints;
  return cmdt::kLutGrid + ((static_cast<size_t>(il) * n + ia) * n + ib) * 4;
}

// Below kDarkAxisNode the near-grey nodes hand the black over to the full
// black row (C, M, Y full, no black): black falls linearly with lightness to
// none at the full black's lightness and C, M, Y are solved under it. Greys
// between the darkest node and the full black row then blend neutrally and
// darken steadily; heavy black there would blend lighter and brown. Nodes
// darker than the full black print it.
void ShapeDarkGreyAxis(const DeviceForward& f, Table& t) {
  double black[3];
  printer_model::CoverageToLab(f.printer, cmdt_design::kFullBlack, black);
  const float lHand = cmdt_design::kAxisL[kDarkAxisNode];
  const double kHand = t[NodeOffset(kDarkAxisNode, 12, 12) + 3] / 255.0;
  for (int il = 0; il < kDarkAxisNode; ++il) {
    const double l = cmdt_design::kAxisL[il];
    const double k = l <= black[0] ? 0.0 : kHand * (l - black[0]) / (lHand - black[0]);
    DeviceForward under = f;
    under.fixedBlack = k;
    for (int ia = kAxisFirst; ia <= kAxisLast; ++ia)
      for (int ib = kAxisFirst; ib <= kAxisLast; ++ib) {
        const size_t node = NodeOffset(il, ia, ib);
        if (l <= black[0]) {
          for (int c = 0; c < 4; ++c) t[node + c] = ToByte(cmdt_design::kFullBlack[c] * 255.0);
          continue;
        }
        const double target[3] = {l, cmdt_design::kAxisAB[ia], cmdt_design::kAxisAB[ib]};
        double u[3] = {0.95, 0.85, 0.8};
        cmdt_design::InvertDevice(under, target, u);
        for (int c = 0; c < 3; ++c) t[node + c] = ToByte(u[c] * 255.0);
        t[node + 3] = ToByte(k * 255.0);
      }
  }
}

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
  if (set == 1) ShapeDarkGreyAxis(f, t);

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
