// The super-colour module. The driver loads it only to hand its handle to
// the colour module's super-colour entry points; it exports nothing.
#include "platform/windows.h"
