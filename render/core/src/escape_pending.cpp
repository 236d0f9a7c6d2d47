// Stand-ins for the halftone set builder and the brush cache, which are not
// built yet. They are weak so the real definitions replace them.
#include "render_core/escape.h"

// Refuses: a tone table cannot become screens yet.
__attribute__((weak)) BOOL BuildFourHalftoneSets(DriverPdev*, const BYTE*, DWORD) {
  return FALSE;
}

// No brush is cached yet, so there is nothing to empty.
__attribute__((weak)) void EmptyBrushCache(DriverPdev*) {}
