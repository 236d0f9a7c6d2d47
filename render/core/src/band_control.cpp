// The bands of a page: where each band lies on the page, the flush of a
// finished band and its output.
#include "band_internal.h"
#include "render_core/imposition.h"
#include "render_core/pjl.h"

using namespace banding;

namespace {

bool TurnBit(const DriverPdev* pdev, int bit) {
  return (pdev->devmode.wPageTurn & (1 << bit)) != 0;
}

// Units of 8 dots (a part unit counts whole), limited to what is left of the page.
DWORD ExtentUnits(const DriverPdev* pdev, LONG dots) {
  LONG limit = (PageExtent(pdev) + 7) / 8;
  LONG units = (dots + 7) / 8;
  if (units > limit) units = limit;
  return units < 0 ? 0 : DWORD(units);
}

// The page's lines are all out: a flush has nothing left to write and the
// page must not be closed a second time.
bool PageDone(const DriverPdev* pdev) {
  return LONG(pdev->cDoneUnits) * 8 >= PageExtent(pdev);
}

BOOL EraseBand(DriverPdev* pdev) {
  RECTL all = {0, 0, pdev->cxBand, pdev->cyBand};
  return EraseBandRect(pdev->psoBand, &all, 0xFFFFFF);
}

}  // namespace

BOOL BeginBandedPage(DriverPdev* pdev, POINTL* pptl) {
  const BOOL firstPage = pdev->cPagesOut == 0 && (pdev->dwJobFlags & JOB_PJL_HEADER_SENT) == 0;
  if (firstPage) pdev->dwJobFlags |= JOB_PJL_HEADER_SENT;
  if (pdev->devmode.dm.dmDuplex != DMDUP_SIMPLEX && pdev->dwDuplexSide == 0) BackSideTurn(pdev);
  ImposePageStart(pdev, firstPage);

  pdev->cDoneUnits = 0;
  pdev->xBandOrigin = pdev->yBandOrigin = 0;
  if (!VerticalBands(pdev)) {
    if (TurnBit(pdev, 0)) {
      // Bands run upwards; the first band is drawn twice, only its second
      // drawing goes out.
      pdev->yBandOrigin = pdev->cyPageArea - pdev->cyBand;
      pdev->cBandUnits = 0;
    } else {
      pdev->cBandUnits = ExtentUnits(pdev, pdev->cyBand);
    }
  } else {
    if (!TurnBit(pdev, 1)) {
      pdev->xBandOrigin = pdev->cxPageArea - pdev->cxBand;
      pdev->cBandUnits = 0;
    } else {
      pdev->cBandUnits = ExtentUnits(pdev, pdev->cxBand);
    }
  }
  if (pdev->xBandOrigin < 0) pdev->xBandOrigin = 0;
  if (pdev->yBandOrigin < 0) pdev->yBandOrigin = 0;
  pptl->x = pdev->xBandOrigin;
  pptl->y = pdev->yBandOrigin;
  return TRUE;
}

BOOL NextBandBanding(DriverPdev* pdev, POINTL* pptl) {
  if (!FlushBand(pdev)) return FALSE;
  const DWORD current = pdev->cBandUnits;
  pdev->cDoneUnits += current;
  const bool vertical = VerticalBands(pdev);
  const LONG extent = PageExtent(pdev);
  LONG origin = vertical ? pdev->xBandOrigin : pdev->yBandOrigin;
  LONG size;
  if (current == 0) {
    size = extent - origin;
  } else if (!vertical) {
    size = pdev->cyBand;
    origin += TurnBit(pdev, 0) ? -pdev->cyBand : pdev->cyBand;
  } else {
    size = pdev->cxBand;
    origin += TurnBit(pdev, 1) ? pdev->cxBand : -pdev->cxBand;
  }
  if (current != 0 && origin < 0) {
    size += origin;  // the last band upwards or leftwards holds what is left
    origin = 0;
  }
  LONG left = extent - LONG(pdev->cDoneUnits) * 8;
  if (size > left) size = left;
  pdev->cBandUnits = size > 0 ? (DWORD(size) + 7) / 8 : 0;
  if (vertical)
    pdev->xBandOrigin = origin;
  else
    pdev->yBandOrigin = origin;
  pptl->x = pdev->xBandOrigin;
  pptl->y = pdev->yBandOrigin;

  if (PageDone(pdev)) {
    pptl->x = pptl->y = -1;
    ResetPublicResolution(pdev);
    if (!FlushOrFail(pdev)) return FALSE;
  }
  return EraseBand(pdev);
}

BOOL FlushBand(DriverPdev* pdev) {
  if (EngCheckAbort(pdev->psoBand)) {
    WriteAbortRecord(pdev);
    return FALSE;
  }
  if (pdev->cBandUnits == 0 || PageDone(pdev)) return TRUE;
  return OutputBand(pdev, FALSE);
}

BOOL OutputBand(DriverPdev* pdev, BOOL fSheetComplete) {
  if (!PdevTagsGood(pdev)) return FALSE;
  const bool nup = NupActive(pdev);
  BOOL complete = !nup || fSheetComplete;
  if (nup && !fSheetComplete) {
    BOOL ok = TwoBit(pdev) ? ConvertBandToSheet2bpp(pdev, pdev->psoBand, &complete)
                           : ConvertBandToSheet(pdev, pdev->psoBand, &complete);
    if (!ok) return FALSE;
  }
  // Without colour data nothing is converted, so no page is started either.
  if (pdev->ahTransform[0] == nullptr) return TRUE;
  if (complete) {
    BOOL headerNow = FALSE;
    if ((pdev->dwJobFlags & JOB_FIRST_PAGE) != 0 && pdev->cPagesOut == 0) {
      if (!WritePjlJobHeader(pdev)) return FALSE;
      pdev->dwJobFlags |= JOB_PJL_HEADER_SENT;
      headerNow = TRUE;
    }
    pdev->dwJobFlags &= ~JOB_FIRST_PAGE;
    if ((nup || pdev->cDoneUnits == 0) && !BeginPageOutput(pdev, headerNow)) return FALSE;
  }
  BOOL result;
  if (!nup)
    result = TwoBit(pdev) ? ConvertBandToPlanes2bpp(pdev, pdev->psoBand)
                          : ConvertBandToPlanes(pdev, pdev->psoBand);
  else if (complete)
    result = OutputNupSheet(pdev);
  else
    return TRUE;
  if ((pdev->dwJobFlags & JOB_BANDING_SURFACE) != 0 || !result) return result;
  return EndPageOutput(pdev);
}
