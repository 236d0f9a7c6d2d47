// Stand-ins for what the device lifecycle calls but is not built yet. They
// are weak so the real definitions replace them.
#include "render_core/pdev_enable.h"
