// The tone-curve export of the colour management module and its body.
#include <cstring>

#include "color_dcs/dcs.h"
#include "color_dcs/dcs_unit.h"
#include "color_dcs/density_text.h"

// Turns a text of measured densities and the job parameters into four 256-byte tone curves. The
// measurements are stored in the unit first, then the tables are loaded and fitted to them, then
// the adjustments are applied and the curves written. Once tables is not null, every return leaves
// it filled, with identity ramps where no curve was computed. The result is 3 for a null argument,
// -1 for a failure and 0 otherwise.
int GetGammaResource(CMS_DCSCU* unit, const DCSGammaParams* params, const char* densities, uint8_t* tables) {
  if (tables == nullptr) return 3;
  if (params == nullptr || densities == nullptr) {
    WriteIdentityRamps(tables);
    return 3;
  }
  // Kind 3 asks for identity ramps, so this is a success and needs neither a unit nor a readable
  // text.
  if (params->kind == 3) {
    WriteIdentityRamps(tables);
    return 0;
  }
  dcs::SensorDensities read;
  if (unit == nullptr || !dcs::ParseSensorDensityText(densities, &read)) {
    WriteIdentityRamps(tables);
    return -1;
  }
  for (int p = 0; p < 4; ++p) {
    std::memcpy(unit->model.planes[p].measured, read.density[p], sizeof read.density[p]);
    unit->counters[p] = read.counter[p];
  }
  const int resolution = GetResolutionIndex(params->xResolution, params->yResolution);
  if (LoadDensityTables(unit, params->tableType, resolution, params->kind, params->curveSet, params->keepFull,
                        params->tableType2) != 0) {
    WriteIdentityRamps(tables);
    return -1;
  }
  int32_t steps[4][3];
  std::memcpy(steps[0], params->adjustPlane0, sizeof steps[0]);
  std::memcpy(steps[1], params->adjustPlane1, sizeof steps[1]);
  std::memcpy(steps[2], params->adjustPlane2, sizeof steps[2]);
  std::memcpy(steps[3], params->adjustPlane3, sizeof steps[3]);
  // Must follow the load, which resets the steps and supplies the target table they reshape.
  unit->gamma.Adjust(steps);
  unit->gamma.Output(tables);
  return 0;
}

DLLEXPORT int WINAPI DCS_GetGammaResource2(const DCSGammaParams* params, const char* densities,
                                           uint8_t* tables) {
  // Without an output there is nothing to answer into; no unit is made.
  if (tables == nullptr) return 3;
  CMS_DCSCU* unit = CMS_DCSCU::GetInstance();
  if (unit == nullptr) {
    WriteIdentityRamps(tables);
    return -1;
  }
  const int result = GetGammaResource(unit, params, densities, tables);
  // Deleting the unit frees its library and clears the shared pointer, so the next call starts
  // afresh.
  delete unit;
  return result;
}
