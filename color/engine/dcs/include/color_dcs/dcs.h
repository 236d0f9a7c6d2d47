// Tone curves from the printer's sensor densities: the request record, the
// export that answers it and the road to the colour table library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// Request of DCS_GetGammaResource2 (little-endian, packed).
#pragma pack(push, 1)
struct DCSGammaParams {
  uint16_t xResolution;
  uint16_t yResolution;
  uint8_t tableType;
  uint8_t pad[3];
  int32_t kind;
  int32_t keepFull;
  int32_t curveSet;
  int32_t adjustPlane0[3];
  int32_t adjustPlane1[3];
  int32_t adjustPlane2[3];
  int32_t adjustPlane3[3];
  int32_t tableType2;
};
#pragma pack(pop)
static_assert(sizeof(DCSGammaParams) == 72);
static_assert(offsetof(DCSGammaParams, tableType) == 4);
static_assert(offsetof(DCSGammaParams, kind) == 8);
static_assert(offsetof(DCSGammaParams, keepFull) == 12);
static_assert(offsetof(DCSGammaParams, curveSet) == 16);
static_assert(offsetof(DCSGammaParams, adjustPlane0) == 20);
static_assert(offsetof(DCSGammaParams, adjustPlane1) == 32);
static_assert(offsetof(DCSGammaParams, adjustPlane2) == 44);
static_assert(offsetof(DCSGammaParams, adjustPlane3) == 56);
static_assert(offsetof(DCSGammaParams, tableType2) == 68);

// Four 256-byte tone curves, plane p at 256 * p.
inline constexpr size_t kDCSGammaTablesSize = 1024;

// 0 success, 3 missing argument, -1 unusable density text or no density
// unit. Straight ramps are written on every failure that has an output.
DLLEXPORT int WINAPI DCS_GetGammaResource2(const DCSGammaParams* params, const char* densities,
                                           uint8_t* tables);

extern "C" {
typedef void* (*DcsGetInstFn)(void);
typedef void (*DcsDelInstFn)(void* instance);
typedef const void* (*DcsGetFilterFn)(void* instance, int32_t selector);
typedef const void* (*DcsGetDensityFn)(void* instance, int32_t tableType, int32_t resolutionIndex,
                                       int32_t kind, int32_t tableType2);
}

// The colour table library's exports the density unit calls.
struct DcsTableExports {
  DcsGetInstFn getinst = nullptr;
  DcsDelInstFn delinst = nullptr;
  DcsGetFilterFn stGetFILTERCONF = nullptr;
  DcsGetDensityFn stGetDATARF_C = nullptr;
  DcsGetDensityFn stGetCONVERT = nullptr;
  DcsGetDensityFn stGetGRADATDENSITY = nullptr;
  DcsGetDensityFn stGetTARGETDENSITY = nullptr;
};

// Exports the density unit uses instead of loading the library (NULL: load
// it from the module's colour table library path).
void DcsSetTableOverride(const DcsTableExports* exports);
