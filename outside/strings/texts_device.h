// English strings of the device options, support, environment and about pages.
// Lists its resource entries in ENU_TEXTS_DEVICE (each ending in a comma).
#pragma once

#include "platform/windows.h"

#define ENU_TEXTS_DEVICE
