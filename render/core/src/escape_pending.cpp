// Stand-ins for the halftone set builder and the brush cache, which are not
// built yet. They are weak so the real definitions replace them.
#include "render_core/escape.h"

