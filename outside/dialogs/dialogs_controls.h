// English templates and bitmaps of the bitmap and region controls, user papers and custom sizes.
// Lists its resource entries in ENU_DIALOGS_CONTROLS (each ending in a comma).
#pragma once

#include "platform/windows.h"

#define ENU_DIALOGS_CONTROLS
