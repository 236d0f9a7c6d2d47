// Which paper is the sheet, how it is fed and how large its raster is.
#include "render_core/setup_paper.h"

#include <cstring>

#include "render_core/devmode_rewrite.h"

namespace {

// Settles which paper a job is fed and which page it is laid out on, then derives the raster size,
// the feed direction and the page measures. SetupPaper runs the steps in a fixed order, because
// they pass results on through the pdev: SetFeed sets fFeedTurned, SetGrid may toggle
// fLandscapeTurn, and SetRaster and OrientPageGeometry read both or one of them. Sheet and page
// are fetched by different ids only when FIT_TO_OUTPUT_PAPER is set.
bool OutputCustomId(LONG id) {
  return id == 263 || id == 264 || id == 275 || id == 276 || id == 277;
}

// The record of a paper id, custom sizes applied. A paper the model does not
// list falls back to the model's default paper, so no size is left at 0.
BOOL FetchPaper(DriverPdev* pdev, int id, PaperRecord* rec, PaperSizeRecord* size) {
  // Cleared first, because wPaperId still being 0 after the lookup is the sign that the fallback
  // is needed.
  memset(rec, 0, sizeof *rec);
  *size = PaperSizeRecord{};
  GetPaperRecordForJob(nullptr, pdev->pModel, id, rec, size);
  if (rec->wPaperId == 0 && pdev->pModel != nullptr) {
    if (const PaperRecord* def = PaperRecordAtRow(pdev->pModel, -1))
      GetPaperRecordForJob(nullptr, pdev->pModel, def->wPaperId, rec, size);
  }
  ApplyCustomPaperSize(pdev, rec, size);
  // SetRaster and OrientPageGeometry use the record unchecked, so one with a zero or negative
  // measure is refused here and SetupPaper fails.
  return rec->portWidth > 0 && rec->portLength > 0 && rec->width > 0 && rec->length > 0;
}

// Without DM_ORIENTATION in dmFields the value of dmOrientation is ignored and the page counts as
// portrait.
bool Landscape(const DriverDevmode& dm) {
  return (dm.dm.dmFields & DM_ORIENTATION) != 0 && dm.dm.dmOrientation == DMORIENT_LANDSCAPE;
}

// A sheet that may be fed turned is, except A4, Letter and A5 fed long
// edge first where the model or the manual feed asks for it.
void SetFeed(DriverPdev* pdev, const PaperRecord& sheet) {
  DriverDevmode& dm = pdev->devmode;
  if ((sheet.wFlags & PAPER_FLAG_FEED_TURNED) == 0) {
    pdev->fFeedTurned = 0;
    return;
  }
  pdev->fFeedTurned = 1;
  int id = sheet.wPaperId;
  WORD model = pdev->pModel ? pdev->pModel->wModelID : 0;
  bool shortEdgeSheet = id == 1 || id == 9 || id == 13;
  // Source 4 or model 25 takes in the three ids, model 24 just id 9, and bit 0x0002 switches the
  // exception off. Returning here also skips the page turn and the booklet change below.
  if (shortEdgeSheet && (dm.wPaperCheckFlags & 0x0002) == 0 &&
      (dm.dm.dmDefaultSource == 4 || model == 25 || (model == 24 && id == 9))) {
    pdev->fFeedTurned = 0;
    return;
  }
  // Pairs with SetRaster, which clears fFeedTurned again for this same combination of flag and
  // sheet.
  if ((dm.dwFitFlags & FIT_TO_OUTPUT_PAPER) != 0 && id == 69) dm.wPageTurn ^= PAGE_TURN_180;
  if (dm.UDdwFinishingMode == FINISHING_BOOKLET) dm.wNoLandDirect = dm.wNoLandDirect ? 0 : 1;
}

void SetGrid(DriverPdev* pdev) {
  const DriverDevmode& dm = pdev->devmode;
  if (dm.UDdwFinishingMode == FINISHING_FIT_TO_OUTPUT) return;
  // A 2 x 1 grid toggles the landscape turn, so a portrait page goes from 0 to 1; a 2 x 2 grid
  // sets NUP_ACTIVE alone and leaves the turn as it was.
  if (dm.dwNupColumns != 1 || dm.dwNupRows != 1)
    pdev->fNup = dm.dwNupColumns != dm.dwNupRows ? (NUP_ACTIVE | NUP_UNEQUAL_GRID) : NUP_ACTIVE;
  if (pdev->fNup & NUP_UNEQUAL_GRID) pdev->fLandscapeTurn ^= 1;
}

// Paper measures count 300ths of an inch: a portWidth of 2480 at 600 dpi gives 600 * 2480 / 300 =
// 4960 pixels.
void SetRaster(DriverPdev* pdev, const PaperRecord& sheet) {
  LONG w = LONG(pdev->wResolution) * sheet.portWidth / 300;
  LONG h = LONG(pdev->wResolution) * sheet.portLength / 300;
  pdev->cRasterLines = pdev->fFeedTurned ? w : h;
  pdev->cRasterWidth = pdev->fFeedTurned ? h : w;
  pdev->cyPrintable = h;
  pdev->cxPrintable = w;
  // Here the printable area is turned in place of the feed. The raster lines and width were
  // computed above with the earlier fFeedTurned and keep those values, so this block has to stay
  // after them.
  if ((pdev->devmode.dwFitFlags & FIT_TO_OUTPUT_PAPER) != 0 && sheet.wPaperId == 69) {
    pdev->fFeedTurned = 0;
    pdev->cxPrintable = h;
    pdev->cyPrintable = w;
  }
  pdev->cxRaster = pdev->cRasterWidth;
  pdev->cyRaster = pdev->cRasterLines;
}

}  // namespace

void OrientPageGeometry(DriverPdev* pdev, const PaperRecord& sheet, const PaperRecord& page) {
  DriverDevmode& dm = pdev->devmode;
  if (dm.UDPrintMode != 0) {
    // Each reason asks for a half turn and two of them cancel, so just the parity counts. A sheet
    // with PAPER_FLAG_BACK_TURNED that is fed turned, with no landscape turn and wPortDirect 0,
    // has two flips and wPageTurn stays.
    int flips = 0;
    if (sheet.wFlags & PAPER_FLAG_BACK_TURNED) ++flips;
    if (pdev->fLandscapeTurn && dm.wNoLandDirect == 0) ++flips;
    if (!pdev->fLandscapeTurn && dm.wPortDirect != 0) ++flips;
    if (pdev->fFeedTurned && !pdev->fLandscapeTurn) ++flips;
    if (flips & 1) dm.wPageTurn ^= PAGE_TURN_180;
  }
  if (pdev->fLandscapeTurn) {
    pdev->wPrintWidth = page.landWidth;
    pdev->wPrintHeight = page.landLength;
    pdev->wPrintOffsetX = page.landLeft;
    pdev->wPrintOffsetY = page.landTop;
    // SetGrid has already toggled fLandscapeTurn for an unequal grid, so the swap of the paper
    // measures moves to the other branch. A landscape page on a 2 x 1 grid arrives with the turn
    // at 0 and is swapped there; a portrait one arrives with 1 and is not swapped.
    bool unequalGrid = (pdev->fNup & NUP_UNEQUAL_GRID) != 0;
    if (!unequalGrid) {
      SHORT t = pdev->wPhysWidth;
      pdev->wPhysWidth = pdev->wPhysHeight;
      pdev->wPhysHeight = t;
      t = dm.dm.dmPaperWidth;
      dm.dm.dmPaperWidth = dm.dm.dmPaperLength;
      dm.dm.dmPaperLength = t;
      LONG l = pdev->lPaperWidth;
      pdev->lPaperWidth = pdev->lPaperHeight;
      pdev->lPaperHeight = l;
    }
  } else if ((pdev->fNup & NUP_UNEQUAL_GRID) != 0) {
    SHORT t = pdev->wPhysWidth;
    pdev->wPhysWidth = pdev->wPhysHeight;
    pdev->wPhysHeight = t;
    t = dm.dm.dmPaperWidth;
    dm.dm.dmPaperWidth = dm.dm.dmPaperLength;
    dm.dm.dmPaperLength = t;
    LONG l = pdev->lPaperWidth;
    pdev->lPaperWidth = pdev->lPaperHeight;
    pdev->lPaperHeight = l;
  }
  // Other pages keep the crosswise values that SetupPaper stored, length as width and width as
  // length.
  if ((dm.dm.dmFields & DM_ORIENTATION) != 0 && dm.dm.dmOrientation == DMORIENT_PORTRAIT) {
    pdev->wTurnedPrintWidth = page.portWidth;
    pdev->wTurnedPrintHeight = page.portLength;
  }
}

// Changes the devmode in place: dmPaperSize is replaced, and wPageTurn and wNoLandDirect may be
// toggled. A second run on the same devmode can therefore give a different result.
BOOL SetupPaper(DriverPdev* pdev) {
  DriverDevmode& dm = pdev->devmode;
  int sheetId = dm.dm.dmPaperSize;
  if ((dm.dwFitFlags & FIT_TO_OUTPUT_PAPER) != 0) {
    sheetId = dm.dwOutputPaper;
    if (OutputCustomId(sheetId)) {
      dm.dm.dmPaperWidth = dm.wOutputCustomWidth;
      dm.dm.dmPaperLength = dm.wOutputCustomLength;
    }
  }
  PaperRecord sheet, page;
  PaperSizeRecord sheetSize, pageSize;
  if (!FetchPaper(pdev, sheetId, &sheet, &sheetSize)) return FALSE;
  if (!FetchPaper(pdev, dm.dm.dmPaperSize, &page, &pageSize)) return FALSE;
  pdev->lPaperWidth = pageSize.width;
  pdev->lPaperHeight = pageSize.height;

  pdev->fLandscapeTurn = Landscape(dm) ? 1 : 0;
  // Has to follow both fetches, since the page is looked up by the old dmPaperSize.
  dm.dm.dmPaperSize = sheet.wPaperId;
  SetFeed(pdev, sheet);
  pdev->fPaperFlag40 = (sheet.wFlags & 0x0040) != 0;
  pdev->fPaperFlag80 = (sheet.wFlags & 0x0080) != 0;
  SetGrid(pdev);

  pdev->wSheetPaperFlags = sheet.wFlags;
  pdev->wPhysWidth = page.width;
  pdev->wPhysHeight = page.length;
  pdev->wPrintWidth = page.portWidth;
  pdev->wPrintHeight = page.portLength;
  pdev->wPrintOffsetX = page.portLeft;
  pdev->wPrintOffsetY = page.portTop;
  pdev->wTurnedPrintWidth = page.portLength;
  pdev->wTurnedPrintHeight = page.portWidth;

  // Comes before OrientPageGeometry, because it may clear fFeedTurned, which counts as a flip
  // there.
  SetRaster(pdev, sheet);
  OrientPageGeometry(pdev, sheet, page);
  return TRUE;
}
