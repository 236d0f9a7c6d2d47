/*
 * Checks a width and a length against inclusive bounds, where null limits accept any size.
 */
#include "driverdata/model_record.h"

BOOL SizeFitsLimits(const SizeLimitRecord* limits, int width, int length) {
  if (!limits) return TRUE;
  return width >= limits->minWidth && width <= limits->maxWidth && length >= limits->minLength &&
         length <= limits->maxLength;
}
