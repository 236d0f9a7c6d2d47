// Releasing a device record.
#pragma once

#include "render_core/driver_pdev.h"

// Frees the strings and blobs the escapes delivered, then the record.
void FreePdev(DriverPdev* pdev);
