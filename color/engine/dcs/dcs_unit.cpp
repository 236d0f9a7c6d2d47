// The density unit: its colour table library and the density tables.
#include "color_dcs/dcs_unit.h"

#include <cstring>
#include <new>

#include "ccm/ccm_tables.h"
#include "color_tables/cmdt_layout.h"

namespace {

// Keeps the single density unit and its link to the colour table library. GetInstance creates the
// unit, binds seven functions from an override or a loaded library, and reads the default
// densities. LoadDensityTables later fits the four planes to the stored measurements and hands the
// curves to the gamma object. Library instances are held only for the length of one read or load,
// while the module stays loaded until the unit is deleted.
CMS_DCSCU* g_unit = nullptr;
// While set, Bind uses this table instead of loading a library. Only the pointer is kept, so the
// table must still exist when a unit is created.
const DcsTableExports* g_override = nullptr;

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
  // Through the generic function type, as an export's real type is ours to know.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

// Values outside 0..3 become type 0.
int32_t ClampTableType(int32_t v) {
  return v >= 0 && v <= 3 ? v : 0;
}

// Everything except 0 and 2 becomes kind 1.
int32_t ClampKind(int32_t v) {
  return v == 0 || v == 2 ? v : 1;
}

}  // namespace

void DcsSetTableOverride(const DcsTableExports* exports) {
  g_override = exports;
}

void WriteIdentityRamps(uint8_t* tables) {
  if (tables == nullptr) return;
  // Fills 4 x 256 = 1024 bytes, each entry equal to its index, so applying a ramp changes nothing.
  for (int p = 0; p < 4; ++p)
    for (int j = 0; j < 256; ++j) tables[256 * p + j] = uint8_t(j);
}

CMS_DCSCU* CMS_DCSCU::GetInstance() {
  if (g_unit != nullptr) return g_unit;
  CMS_DCSCU* unit = new (std::nothrow) CMS_DCSCU();
  if (unit == nullptr) return nullptr;
  g_unit = unit;
  if (!unit->Bind()) {
    // The destructor also clears g_unit and frees a module that was loaded, so a failed bind
    // leaves nothing behind and the next call tries again.
    delete unit;
    return nullptr;
  }
  // Has no result to check: without default densities the unit is still returned.
  unit->ReadFilterConfiguration();
  return unit;
}

CMS_DCSCU::~CMS_DCSCU() {
  if (colorDataModule != nullptr) FreeLibrary(colorDataModule);
  if (g_unit == this) g_unit = nullptr;
}

bool CMS_DCSCU::Bind() {
  if (g_override != nullptr) {
    // Copied by value, with no module loaded, so the destructor has none to free.
    exports = *g_override;
  } else {
    const char* path = CcmTableLibraryPath();
    if (path[0] == '\0') return false;
    colorDataModule = LoadLibraryA(path);
    if (colorDataModule == nullptr) return false;
    exports.getinst = Export<DcsGetInstFn>(colorDataModule, "getinst");
    exports.delinst = Export<DcsDelInstFn>(colorDataModule, "delinst");
    exports.stGetFILTERCONF = Export<DcsGetFilterFn>(colorDataModule, "stGetFILTERCONF");
    exports.stGetDATARF_C = Export<DcsGetDensityFn>(colorDataModule, "stGetDATARF_C");
    exports.stGetCONVERT = Export<DcsGetDensityFn>(colorDataModule, "stGetCONVERT");
    exports.stGetGRADATDENSITY = Export<DcsGetDensityFn>(colorDataModule, "stGetGRADATDENSITY");
    exports.stGetTARGETDENSITY = Export<DcsGetDensityFn>(colorDataModule, "stGetTARGETDENSITY");
  }
  // A single missing function fails the bind, which lets later code call them without checking.
  return exports.getinst && exports.delinst && exports.stGetFILTERCONF && exports.stGetDATARF_C &&
         exports.stGetCONVERT && exports.stGetGRADATDENSITY && exports.stGetTARGETDENSITY;
}

// The library's default densities stand in the slots until a text is read.
void CMS_DCSCU::ReadFilterConfiguration() {
  void* inst = exports.getinst();
  if (inst == nullptr) return;
  const uint8_t* filter = static_cast<const uint8_t*>(exports.stGetFILTERCONF(inst, 0));
  if (filter != nullptr) {
    for (int p = 0; p < 4; ++p)
      for (int i = 0; i < 7; ++i) {
        float v;
        // The slots are consecutive floats, seven to a plane: plane 2, value 3 is 7 * 2 + 3 = 17
        // floats after the first. memcpy avoids relying on the table's alignment.
        std::memcpy(&v, filter + 4 * (cmdt::kFilterDensityFirst + 7 * p + i), sizeof v);
        model.planes[p].measured[i] = v;
      }
  }
  // Released at once: the values are copied, and an instance left behind
  // would outlive the library when the unit frees it.
  exports.delinst(inst);
}

// The unit's measured densities and counters must be stored before this call, because the fit
// starts from them. Returns 0, or -1 if the instance or one of the four tables is missing.
int LoadDensityTables(CMS_DCSCU* unit, int32_t tableType, int32_t resolutionIndex, int32_t kind,
                      int32_t curveSet, int32_t keepFull, int32_t tableType2) {
  const DcsTableExports& x = unit->exports;
  void* inst = x.getinst();
  if (inst == nullptr) return -1;
  // Out-of-range choices are replaced here, before they reach the library; the resolution index is
  // passed on as given.
  const int32_t type = ClampTableType(tableType);
  const int32_t type2 = ClampTableType(tableType2);
  const int32_t k = ClampKind(kind);
  auto datarf = static_cast<const uint8_t*>(x.stGetDATARF_C(inst, type, resolutionIndex, k, type2));
  auto gradation = static_cast<const uint8_t*>(x.stGetGRADATDENSITY(inst, type, resolutionIndex, k, type2));
  auto target = static_cast<const uint8_t*>(x.stGetTARGETDENSITY(inst, type, resolutionIndex, k, type2));
  auto convert = static_cast<const uint8_t*>(x.stGetCONVERT(inst, type, resolutionIndex, k, type2));
  int result = -1;
  if (datarf != nullptr && gradation != nullptr && target != nullptr && convert != nullptr) {
    dcs::DensityModel& model = unit->model;
    model.convert = convert;
    double fitted[4][16];
    for (int p = 0; p < 4; ++p) {
      // The order matters within a plane: the reference is loaded, the fit uses it, and the result
      // is then copied into the 4 x 16 block that gamma.Load takes.
      dcs::LoadReference(datarf, p, unit->counters[p], &model.planes[p]);
      dcs::FitPlane(convert, p, &model.planes[p]);
      std::memcpy(fitted[p], model.planes[p].result, sizeof fitted[p]);
    }
    unit->gamma.Load(target, gradation, fitted);
    // Select and SetForce255 must follow Load, which sets both choices back to their defaults.
    unit->gamma.Select(curveSet);
    unit->gamma.SetForce255(keepFull);
    result = 0;
  }
  // Reached with or without the tables, so an instance that was obtained is released on both
  // paths.
  x.delinst(inst);
  return result;
}
