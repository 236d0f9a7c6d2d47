// Test module called by ordinal: two exports listed with ordinals 1 and 2
// (the second under another name than the first), a third without one.
#include "platform/windows.h"

DLLEXPORT int First(void) {
  return 1;
}
DLLEXPORT int Second(void) {
  return 2;
}
DLLEXPORT int Unlisted(void) {
  return 3;
}

extern "C" __attribute__((visibility("default")))
const PLAT_EXPORT_ORDINAL PlatExportOrdinals[] = {{1, "First"}, {2, "Second"}, {0, nullptr}};
