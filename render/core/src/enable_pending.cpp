// Stand-ins for what the device lifecycle calls but is not built yet. They
// are weak so the real definitions replace them.
#include "render_core/pdev_enable.h"

// The plane mode's page output comes with its page hooks; until then a
// partial sheet of that mode cannot be ended.
__attribute__((weak)) BOOL OutputDevicePage(DriverPdev*) {
  return FALSE;
}
