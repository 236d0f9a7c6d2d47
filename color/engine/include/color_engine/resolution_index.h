// The table index of a (horizontal, vertical) resolution pair, shared by
// every caller of the colour table library.
#pragma once

#include <cstdint>

// 300x300, 600x2400 and 1200x2400 give 2; 600x1200 and 1200x1200 give 0;
// 1200x600 gives 3; any other pair gives 1.
int GetResolutionIndex(uint32_t xResolution, uint32_t yResolution);
