// Settings rewritten in the device's DEVMODE at enable.
#include "render_core/devmode_rewrite.h"

namespace {

// Rewrites the device's settings in place so that job type, colour mode, layout and paper ids
// agree with each other. RewriteJobDevmode fixes the order, and the fit and booklet steps each act
// only under their own finishing mode. Paper ids are mapped after ApplyFitLayout because that step
// may copy the page's paper into the output paper, and the copied id needs mapping too.
bool UnlistedPaperId(LONG id) {
  return id > 355 || id == PAPER_CUSTOM;
}

}  // namespace

void ResolveJobType(DriverDevmode* dm) {
  if (dm->UDwJobType == 1 && dm->dm.dmCopies == 1) dm->UDwJobType = 0;
}

void ResolveColorMode(DriverDevmode* dm) {
  // Colour survives only when the private mode and the public dmColor both ask for it; every other
  // combination becomes 8.
  if (dm->wColorMode != 1 || dm->dm.dmColor != DMCOLOR_COLOR) dm->wColorMode = 8;
}

void ApplyFitLayout(DriverDevmode* dm) {
  if (dm->UDdwFinishingMode != FINISHING_FIT_TO_OUTPUT) return;
  // With no output paper chosen, the page's own paper becomes the output paper, custom width and
  // length included.
  if ((dm->dwFitFlags & FIT_TO_OUTPUT_PAPER) == 0) {
    dm->dwFitFlags |= FIT_TO_OUTPUT_PAPER;
    dm->dwOutputPaper = dm->dm.dmPaperSize;
    dm->wOutputCustomWidth = dm->dm.dmPaperWidth;
    dm->wOutputCustomLength = dm->dm.dmPaperLength;
  }
  dm->wBandArea &= ~BANDAREA_BINDING_ON;
  dm->wDetailFlags |= DETAIL_DRIVER_SCALING;
  dm->dwNupColumns = 1;
  dm->dwNupRows = 1;
}

void ApplyBookletLayout(DriverDevmode* dm) {
  if (dm->UDdwFinishingMode != FINISHING_BOOKLET) return;
  // Short-edge duplex in effect, whether or not the caller named it, so
  // that the sheet's two sides are told apart.
  dm->dm.dmFields |= DM_DUPLEX;
  dm->dm.dmDuplex = DMDUP_HORIZONTAL;
  dm->dwNupRows = 2;
  bool twoPerSide = (dm->dwLayoutFlags & LAYOUT_TWO_PAGES_PER_SIDE) != 0;
  // The page count must equal rows times columns: 2 x 2 for four pages, 2 x 1 for two.
  dm->dwNupPages = twoPerSide ? 4 : 2;
  dm->dwNupColumns = twoPerSide ? 2 : 1;
  dm->UDdwPageBorder = 0;

  bool landscape = dm->dm.dmOrientation == DMORIENT_LANDSCAPE;
  if ((dm->dwLayoutFlags & LAYOUT_RIGHT_TO_LEFT) == 0) {
    dm->wNoLandDirect = 0;
    dm->wPortDirect = 0;
    dm->dwNupOrder = 0x20001;
  } else if (!landscape) {
    dm->wNoLandDirect = 0;
    dm->wPortDirect = 0;
    dm->dwNupOrder = twoPerSide ? 0x20001 : 0x20004;
  } else {
    dm->dwNupOrder = 0x20004;
    dm->wNoLandDirect = 1;
    dm->wPortDirect = 1;
  }
  if ((dm->wBandArea & BANDAREA_BINDING_ON) != 0) dm->wBandArea = 0x12;
}

void MapCustomPaperIds(DriverDevmode* dm) {
  // An id such as 400 lies above 355 and becomes one of the two custom ids, picked by whether the
  // user chose the paper.
  if ((dm->dwFitFlags & FIT_TO_OUTPUT_PAPER) != 0 && UnlistedPaperId(dm->dwOutputPaper))
    dm->dwOutputPaper = (dm->dwFitFlags & FIT_OUTPUT_CHOSEN) ? PAPER_CUSTOM_USER : PAPER_CUSTOM_FIXED;
  if (UnlistedPaperId(dm->dm.dmPaperSize))
    dm->dm.dmPaperSize = dm->UDfUserDefPaper != 0 ? PAPER_CUSTOM_USER : PAPER_CUSTOM_FIXED;
}

void RewriteJobDevmode(DriverPdev* pdev) {
  DriverDevmode* dm = &pdev->devmode;
  ResolveJobType(dm);
  ResolveColorMode(dm);
  ApplyFitLayout(dm);
  ApplyBookletLayout(dm);
  MapCustomPaperIds(dm);
  dm->dm.dmYResolution = SHORT(pdev->wResolution);
}
