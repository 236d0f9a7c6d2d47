// Exports of the colour table library.
#include <new>

#include "color_tables/cmdt.h"
#include "table_manager.h"

namespace {

// Only the live instance is used: a pointer already passed to delinst (or
// never returned by getinst) reads nothing and frees nothing.
const CMS_TableManager* Live(const CMS_TableManager* inst) {
  // The pointer is only compared with the cached one, never dereferenced, so a stale value can be
  // tested here. Every export that takes an instance passes through this check before touching a
  // member.
  return inst != nullptr && inst == CachedTableManager() ? inst : nullptr;
}

// The resolution index comes from the caller unclamped; outside 0..3 there
// is no table for it.
bool ValidResolution(INT resolutionIndex) {
  return resolutionIndex >= 0 && resolutionIndex <= 3;
}

// Shared lookup behind the four density exports, which differ only in the table family they pass
// as which. The resolution is checked before DensityEntry turns the four selectors into an index,
// so a bad one gives null and no array access.
const BYTE* Density(CMS_TableManager* inst, DensityKind which, INT tableType, INT resolutionIndex, INT kind,
                    INT tableType2) {
  const CMS_TableManager* m = Live(inst);
  if (m == nullptr || !ValidResolution(resolutionIndex)) return nullptr;
  return m->density[which][DensityEntry(tableType, resolutionIndex, kind, tableType2)];
}

}  // namespace

// Creates the instance on the first call and returns the cached one afterwards, so all callers
// share it. If allocation fails, null is stored and returned, and callers must check for it.
DLLEXPORT CMS_TableManager* getinst(void) {
  CMS_TableManager* inst = CachedTableManager();
  if (inst == nullptr) {
    inst = new (std::nothrow) CMS_TableManager();
    SetCachedTableManager(inst);
  }
  return inst;
}

// Null or a pointer other than the cached instance is ignored. Because the instance is shared, one
// call ends it for every holder.
DLLEXPORT void delinst(CMS_TableManager* inst) {
  if (Live(inst) == nullptr) return;
  delete inst;
}

DLLEXPORT const BYTE* stGetOTHERTBL(CMS_TableManager* inst) {
  const CMS_TableManager* m = Live(inst);
  return m != nullptr ? m->other : nullptr;
}

DLLEXPORT const BYTE* stGetCCMPARAM(CMS_TableManager* inst, INT selector) {
  const CMS_TableManager* m = Live(inst);
  if (m == nullptr) return nullptr;
  // Selectors 1 and 2 share the second block; any other value, negative ones included, falls back
  // to the first.
  return m->ccmParam[selector == 1 || selector == 2 ? 1 : 0];
}

DLLEXPORT const BYTE* stGetBKTBL(CMS_TableManager* inst, INT index) {
  const CMS_TableManager* m = Live(inst);
  if (m == nullptr) return nullptr;
  // Indexes 0 to 2 pick their own table and everything else gets the fourth, so -1 and 7 both
  // return black[3] and the array is never overrun.
  return m->black[index >= 0 && index <= 2 ? index : 3];
}

DLLEXPORT const BYTE* stGetCCMLUT(CMS_TableManager* inst, INT tableType, INT resolutionIndex, INT lutKind,
                                  INT lutFlag, INT inkMode, INT tableType2) {
  const CMS_TableManager* m = Live(inst);
  if (m == nullptr || !ValidResolution(resolutionIndex)) return nullptr;
  // Ink mode 3 alone selects the first set of tables; every other mode uses the second. The
  // remaining selectors only choose the entry within that set.
  return m->lut[inkMode == 3 ? 0 : 1][LutEntry(tableType, resolutionIndex, lutKind, lutFlag, tableType2)];
}

// The selector has no effect: one filter table serves every value.
DLLEXPORT const BYTE* stGetFILTERCONF(CMS_TableManager* inst, INT /*selector*/) {
  const CMS_TableManager* m = Live(inst);
  return m != nullptr ? m->filter : nullptr;
}

DLLEXPORT const BYTE* stGetDATARF_C(CMS_TableManager* inst, INT tableType, INT resolutionIndex, INT kind,
                                    INT tableType2) {
  return Density(inst, kDensityReference, tableType, resolutionIndex, kind, tableType2);
}

DLLEXPORT const BYTE* stGetCONVERT(CMS_TableManager* inst, INT tableType, INT resolutionIndex, INT kind,
                                   INT tableType2) {
  return Density(inst, kDensityConvert, tableType, resolutionIndex, kind, tableType2);
}

DLLEXPORT const BYTE* stGetGRADATDENSITY(CMS_TableManager* inst, INT tableType, INT resolutionIndex, INT kind,
                                         INT tableType2) {
  return Density(inst, kDensityGradation, tableType, resolutionIndex, kind, tableType2);
}

DLLEXPORT const BYTE* stGetTARGETDENSITY(CMS_TableManager* inst, INT tableType, INT resolutionIndex, INT kind,
                                         INT tableType2) {
  return Density(inst, kDensityTarget, tableType, resolutionIndex, kind, tableType2);
}
