// Feeds arbitrary bytes to the sensor-density text parse, then runs what
// was read through the density model and the tone curves.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "color_dcs/density_curve.h"
#include "color_dcs/density_model.h"
#include "color_dcs/density_text.h"

namespace {

// The offset is in bytes; the caller keeps at + 4 within the table.
void PutF32(std::vector<uint8_t>& t, size_t at, float v) {
  std::memcpy(t.data() + at, &v, sizeof v);
}

// Identity conversion with an even blend.
const std::vector<uint8_t>& Convert() {
  // Built on the first call and shared by later inputs. Two sets of 4 planes with 7 ramps of 256
  // bytes fill 14336 bytes, then come 4 x 7 blend floats up to 14448 and 4 x 4 limits up to 14512.
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(14512, 0);
    for (int p = 0; p < 4; ++p) {
      for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 256; ++j) {
          t[1792 * p + 256 * i + j] = uint8_t(j);
          t[7168 + 1792 * p + 256 * i + j] = uint8_t(j);
        }
        PutF32(t, 14336 + 28 * p + 4 * i, 0.5f);
      }
      const float limits[4] = {1.0f, 5.0f, 0.5f, 0.1f};
      for (int i = 0; i < 4; ++i) PutF32(t, 14448 + 16 * p + 4 * i, limits[i]);
    }
    return t;
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The parse stops at a NUL or after 512 bytes; shorter inputs get a NUL.
  std::vector<char> text(data, data + size);
  if (size < dcs::kDensityTextLimit) text.push_back('\0');
  dcs::SensorDensities d;
  if (!dcs::ParseSensorDensityText(text.data(), &d)) return 0;

  double fitted[4][16];
  for (int p = 0; p < 4; ++p) {
    // The negated range test also catches NaN, for which both comparisons are false.
    for (double v : d.density[p])
      if (!(v >= 0.0 && v <= dcs::kDensityMax)) std::abort();
    if (d.counter[p] < 0 || d.counter[p] > dcs::kCounterMax) std::abort();
    dcs::DensityPlane plane;
    std::memcpy(plane.measured, d.density[p], sizeof plane.measured);
    for (int k = 0; k < 16; ++k) {
      // Smooth made-up bases keep the fit dependent on the measured densities alone: a level of
      // 255 gives x = 1 and a first basis of 1.48.
      const double x = dcs::kNodeLevels[k] / 255.0;
      plane.basis[0][0][k] = plane.basis[1][0][k] = 0.08 + 1.4 * x;
      plane.basis[0][1][k] = plane.basis[1][1][k] = x;
      plane.basis[0][2][k] = plane.basis[1][2][k] = x * x;
      plane.t[k] = 0.08 + 1.4 * x;
      plane.w1[k] = 1.0;
    }
    plane.lambdaGain = 20.0;
    plane.lambdaThreshold = 0.2;
    // Reads the plane's inputs, so the measured values, bases, weights and lambdas must be set
    // before it.
    dcs::FitPlane(Convert().data(), p, &plane);
    for (double v : plane.result)
      if (!std::isfinite(v)) std::abort();
    std::memcpy(fitted[p], plane.result, sizeof fitted[p]);
  }

  uint8_t gradation[64];
  uint8_t target[80];
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 16; ++i) {
      // Both node curves rise with the index; the target runs from 8 to 8 + 7 * 15 = 113, within a
      // byte.
      gradation[16 * p + i] = uint8_t(8 + dcs::kNodeLevels[i] / 2);
      target[20 * p + i] = uint8_t(8 + 7 * i);
    }
    const uint8_t mode[4] = {1, 51, 255, uint8_t(d.counter[p] & 1)};
    std::memcpy(target + 20 * p + 16, mode, 4);
  }
  // Static, so the object outlives one input; Load and the settings are repeated for each before
  // Output.
  static dcs::DCS_Gamma gamma;
  gamma.Load(target, gradation, fitted);
  // The counters' low bits serve as switches, letting the input reach both settings.
  gamma.Select(d.counter[0] & 1);
  gamma.SetForce255(d.counter[1] & 1);
  int32_t steps[4][3];
  // The subtraction makes low densities step downwards: 0 gives -5, 1.3 gives 0 and 2.0 gives 3.
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 3; ++k) steps[p][k] = int32_t(d.density[p][k] * 4.0) - 5;
  gamma.Adjust(steps);
  uint8_t curves[1024];
  gamma.Output(curves);
  for (int p = 0; p < 4; ++p) {
    // Each plane has 256 entries. The first two must be 0, and entries 2 to 254 must not fall;
    // entry 255 is not compared.
    if (curves[256 * p] != 0 || curves[256 * p + 1] != 0) std::abort();
    for (int j = 2; j < 255; ++j)
      if (curves[256 * p + j] < curves[256 * p + j - 1]) std::abort();
  }
  return 0;
}
