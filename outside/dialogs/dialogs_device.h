// English templates and bitmaps of the device options, support, environment and about pages.
// Lists its resource entries in ENU_DIALOGS_DEVICE (each ending in a comma).
#pragma once

#include "platform/windows.h"

#define ENU_DIALOGS_DEVICE
