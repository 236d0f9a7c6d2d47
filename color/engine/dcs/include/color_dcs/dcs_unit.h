// The density unit: the colour table library, the density model and the
// curve sets of one tone-curve request.
#pragma once

#include <cstdint>

#include "color_dcs/dcs.h"
#include "color_dcs/density_curve.h"
#include "color_dcs/density_model.h"
#include "color_engine/resolution_index.h"
#include "platform/windows.h"

class CMS_DCSCU {
 public:
  // The single unit, made when there is none; NULL when it cannot be made
  // or the colour table library (or one of its exports) is missing.
  static CMS_DCSCU* GetInstance();
  virtual ~CMS_DCSCU();

  HMODULE colorDataModule = nullptr;
  DcsTableExports exports;
  dcs::DensityModel model;
  dcs::DCS_Gamma gamma;
  int32_t counters[4] = {};

 private:
  CMS_DCSCU() = default;
  bool Bind();
  void ReadFilterConfiguration();
};

// Identity ramps in the four curves.
void WriteIdentityRamps(uint8_t* tables);


// The body of DCS_GetGammaResource2 on a made unit.
int GetGammaResource(CMS_DCSCU* unit, const DCSGammaParams* params, const char* densities, uint8_t* tables);

// Fetches the four density tables, fits the model and builds the curves.
// 0, or -1 when the library has no instance or one of the tables is missing.
int LoadDensityTables(CMS_DCSCU* unit, int32_t tableType, int32_t resolutionIndex, int32_t kind,
                      int32_t curveSet, int32_t keepFull, int32_t tableType2);
