// Brush patterns repeated into a larger surface.
#pragma once

#include "platform/winddi.h"
#include "platform/windows.h"

// A new surface description (a GlobalAlloc copy of pso) over new zeroed
// bits (GlobalAlloc, top-down, the packed stride of the format): the
// pattern repeated psizRepeat->cx times across and ->cy times down, or
// copied once when psizRepeat is NULL. The caller frees pvBits and the
// description with GlobalFree. NULL for another format, a count below 1 or
// without memory.
SURFOBJ* TilePatternSurface(const SURFOBJ* pso, const SIZEL* psizRepeat);

// Frees a surface made here: its bits and its description.
void FreeTiledSurface(SURFOBJ* pso);
