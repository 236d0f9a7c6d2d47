// The tone-curve export of the colour management module.
#include "color_dcs/dcs.h"
#include "color_dcs/dcs_unit.h"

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
  delete unit;
  return result;
}
