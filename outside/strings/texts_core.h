// English strings of printer events, capabilities, installed options.
// Lists its resource entries in ENU_TEXTS_CORE (each ending in a comma).
#pragma once

#include "platform/windows.h"

#define ENU_TEXTS_CORE
