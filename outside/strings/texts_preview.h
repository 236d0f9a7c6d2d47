// English strings of the layout and watermark previews, booklet and poster pictures.
// Lists its resource entries in ENU_TEXTS_PREVIEW (each ending in a comma).
#pragma once

#include "platform/windows.h"

#define ENU_TEXTS_PREVIEW
