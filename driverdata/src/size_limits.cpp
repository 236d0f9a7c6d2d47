#include <cstring>

#include "driverdata/model_cache.h"
#include "driverdata/model_record.h"

const SizeLimitRecord* GetCustomSizeLimits(const ModelCapabilityRecord* cap) {
  if (!cap) return nullptr;
  // A copy of a loaded model's record (a property sheet keeps one) has no
  // ModelRecord around it: take the loaded one by name. Only a record that
  // is not in the table is taken to lie inside its own ModelRecord.
  WCHAR name[65];
  std::memcpy(name, cap->szModelName, sizeof(name));
  name[64] = 0;
  const ModelRecord* model = FindModelRecord(name);
  if (!model) model = ModelRecordOf(cap);
  bool finisher = (cap->dwCapabilities & CAP_A3_PRINTER) && (WORD(cap->wFinisherType) & FINISHER_INSTALLED);
  return &model->aSizeLimits[finisher ? SIZE_LIMIT_FINISHER_PORTRAIT : SIZE_LIMIT_FREE_SIZE_PORTRAIT];
}

BOOL SizeFitsLimits(const SizeLimitRecord* limits, int width, int length) {
  if (!limits) return TRUE;
  return width >= limits->minWidth && width <= limits->maxWidth && length >= limits->minLength &&
         length <= limits->maxLength;
}
