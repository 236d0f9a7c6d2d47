// Sheet, feed and raster geometry of a device, from its paper and layout.
#pragma once

#include "render_core/paper_records.h"

#define PAGE_TURN_180 0x0003  // both 180-degree page-turn bits

// The whole paper geometry; FALSE when neither the job's paper nor the
// model's default paper gives a sized record.
BOOL SetupPaper(DriverPdev* pdev);
// The orientation swaps at the end of SetupPaper.
void OrientPageGeometry(DriverPdev* pdev, const PaperRecord& sheet, const PaperRecord& page);
