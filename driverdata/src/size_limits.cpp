#include "driverdata/model_record.h"

const SizeLimitRecord* GetCustomSizeLimits(const ModelCapabilityRecord* cap) {
  if (!cap) return nullptr;
  const ModelRecord* model = ModelRecordOf(cap);
  bool finisher = (cap->dwCapabilities & CAP_A3_PRINTER) && (WORD(cap->wFinisherType) & FINISHER_INSTALLED);
  return &model->aSizeLimits[finisher ? SIZE_LIMIT_FINISHER_PORTRAIT : SIZE_LIMIT_FREE_SIZE_PORTRAIT];
}

BOOL SizeFitsLimits(const SizeLimitRecord* limits, int width, int length) {
  if (!limits) return TRUE;
  return width >= limits->minWidth && width <= limits->maxWidth && length >= limits->minLength &&
         length <= limits->maxLength;
}
