// English strings of the bitmap and region controls, user papers and custom sizes.
// Lists its resource entries in ENU_TEXTS_CONTROLS (each ending in a comma).
#pragma once

#include "platform/windows.h"

#define ENU_TEXTS_CONTROLS
