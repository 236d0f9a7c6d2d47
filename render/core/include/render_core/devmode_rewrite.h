// The job settings the renderer fixes in its own copy of the DEVMODE when a
// device is enabled (after the merge, before the page geometry).
#pragma once

#include "render_core/driver_pdev.h"

#define FINISHING_BOOKLET 1
#define FINISHING_FIT_TO_OUTPUT 2

#define LAYOUT_RIGHT_TO_LEFT 0x0002u
#define LAYOUT_TWO_PAGES_PER_SIDE 0x0020u
#define BANDAREA_BINDING_ON 0x0010
#define DETAIL_DRIVER_SCALING 0x0001u
#define PAPER_CUSTOM 256
#define PAPER_CUSTOM_FIXED 263
#define PAPER_CUSTOM_USER 264

// A proof of one copy is a normal job.
void ResolveJobType(DriverDevmode* dm);
// Anything but a colour job on a colour DEVMODE prints monochrome (8).
void ResolveColorMode(DriverDevmode* dm);
// Fit to the output paper: the page paper becomes the output paper when
// none is set; the driver scales; no grid, no binding margin.
void ApplyFitLayout(DriverDevmode* dm);
// Booklet: short-edge duplex, a 1 x 2 or 2 x 2 grid and its page order.
void ApplyBookletLayout(DriverDevmode* dm);
// Paper ids of no listed paper (256, above 355) become the custom ids.
void MapCustomPaperIds(DriverDevmode* dm);
// All of the above in order, then the vertical resolution from wResolution.
void RewriteJobDevmode(DriverPdev* pdev);
