// English templates and bitmaps of printer events, capabilities, installed options.
// Lists its resource entries in ENU_DIALOGS_CORE (each ending in a comma).
#pragma once

#include "platform/windows.h"

#define ENU_DIALOGS_CORE
