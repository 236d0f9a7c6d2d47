// English templates and bitmaps of saved driver settings, setting groups, watermark records.
// Lists its resource entries in ENU_DIALOGS_SETTINGS (each ending in a comma).
#pragma once

#include "platform/windows.h"

#define ENU_DIALOGS_SETTINGS
