// The printer's density report: 28 densities (four planes of seven patches,
// lightest first) and one counter per plane, comma separated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dcs {

// Bytes read at most, the terminator included.
inline constexpr size_t kDensityTextLimit = 512;
inline constexpr double kDensityMax = 2.55;
inline constexpr int32_t kCounterMax = 99999;

struct SensorDensities {
  double density[4][7];
  int32_t counter[4];
};

// Reads the text (stopping at its NUL or after kDensityTextLimit bytes).
// False, with *out untouched, when it holds fewer than 32 fields.
bool ParseSensorDensityText(const char* text, SensorDensities* out);

}  // namespace dcs
