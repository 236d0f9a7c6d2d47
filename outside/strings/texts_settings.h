// English strings of saved driver settings, setting groups, watermark records.
// Lists its resource entries in ENU_TEXTS_SETTINGS (each ending in a comma).
#pragma once

#include "platform/windows.h"

#define ENU_TEXTS_SETTINGS
