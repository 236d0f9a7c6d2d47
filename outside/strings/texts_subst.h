// English strings of font substitution, overlays, setting conflicts.
// Lists its resource entries in ENU_TEXTS_SUBST (each ending in a comma).
#pragma once

#include "platform/windows.h"

#define ENU_TEXTS_SUBST
