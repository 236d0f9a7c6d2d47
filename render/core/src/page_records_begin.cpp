// The start of a page in the stream: its paper and media, the page setup
// when one is due, the media name and the plane headers.
#include "page_records_internal.h"

using namespace page_records;

namespace {

constexpr LONG kFinishingBooklet = 1;
constexpr DWORD kInkCmy = COLORCONV_INK_C | COLORCONV_INK_M | COLORCONV_INK_Y;

bool CoverJob(const DriverPdev* pdev) {
  return pdev->devmode.UDCoverPrint != 0;
}

bool Booklet(const DriverPdev* pdev) {
  return pdev->devmode.UDdwFinishingMode == kFinishingBooklet;
}

// Source and media of the page: the first page of a cover job takes the
// cover's and asks for a page setup of its own. TRUE for a cover page.
BOOL ChoosePageMedia(DriverPdev* pdev, PageMediaInfo* info) {
  const DriverDevmode& dm = pdev->devmode;
  const bool cover = pdev->cPagesOut == 0 && CoverJob(pdev);
  LONG source = dm.dm.dmDefaultSource, media = dm.wMediaType;
  if (cover) {
    source = dm.wCoverSource;
    media = dm.UDCoverPrintThick;
    pdev->dwJobFlags |= JOB_RESEND_PAGE_SETUP;
  }
  info->dwSourceKind = DWORD(source);
  info->pszMediaName = "";
  MapMediaToPjl(source, media, dm.UDMPFisManual, info);
  return cover ? TRUE : FALSE;
}

bool IsCustomPaperId(DWORD id) {
  return id == 256 || id == 263 || id == 264 || (id >= 275 && id <= 277) || id >= 356;
}

// A4 fed from these sources on a sheet with paper flag 0x80 is sent as the
// custom size.
bool A4AsCustom(const DriverPdev* pdev, DWORD kind) {
  return pdev->fPaperFlag80 && pdev->devmode.dm.dmPaperSize == 9 && (kind == 1 || kind == 259 || kind == 260);
}

void ChoosePaperRow(DriverPdev* pdev, PageMediaInfo* info) {
  const DWORD id = A4AsCustom(pdev, info->dwSourceKind) ? 256 : DWORD(WORD(pdev->devmode.dm.dmPaperSize));
  info->iPaperRow = FindPjlPaperRow(id);
  info->fCustomSize = IsCustomPaperId(id) ? TRUE : FALSE;
  if (id >= 275 && id <= 277) pdev->wCustomInch = 1;
}

// After the job header, on request, and for the page after a cover page
// (after the cover's two pages in a booklet).
bool PageSetupDue(const DriverPdev* pdev, BOOL fHeaderJustWritten) {
  if (fHeaderJustWritten || (pdev->dwJobFlags & JOB_RESEND_PAGE_SETUP) != 0) return true;
  if (!CoverJob(pdev)) return false;
  return Booklet(pdev) ? pdev->cPagesOut == 2 : pdev->cPagesOut == 1;
}

// Four planes for colour pages (every banded colour page; a drawn one only
// with cyan, magenta or yellow ink), else black alone.
BOOL WritePlaneHeaders(DriverPdev* pdev) {
  PlaneCodeRow row;
  const DWORD mode = PageRasterMode(pdev, &row);
  const bool fourPlanes =
      pdev->devmode.wColorMode == 1 && (PdevEngineBanding(pdev) || (pdev->fInkPlanes & kInkCmy) != 0);
  if (!fourPlanes)
    return WritePlaneHeader(pdev, PLANE_SELECTOR(1, PLANE_BLACK, mode),
                            PlaneCodeTable[row][PLANE_CODE_ONE_PLANE] | pdev->dwDuplexSide);
  for (DWORD plane = PLANE_CYAN; plane <= PLANE_BLACK; ++plane)
    if (!WritePlaneHeader(pdev, PLANE_SELECTOR(4, plane, mode),
                          PlaneCodeTable[row][plane] | pdev->dwDuplexSide))
      return FALSE;
  return TRUE;
}

}  // namespace

BOOL BeginPageOutput(DriverPdev* pdev, BOOL fHeaderJustWritten) {
  PageMediaInfo info = {};
  const BOOL cover = ChoosePageMedia(pdev, &info);
  ChoosePaperRow(pdev, &info);
  if (PageSetupDue(pdev, fHeaderJustWritten) && !WritePjlPageSetup(pdev, &info, fHeaderJustWritten))
    return FALSE;
  pdev->dwJobFlags &= ~JOB_RESEND_PAGE_SETUP;
  pdev->fPageBlank = 1;
  if (!WriteMediaNameRecord(pdev, info.pszMediaName) || !WritePlaneHeaders(pdev)) return FALSE;
  // A duplex cover page ends its sheet: the body starts on a front side.
  const DriverDevmode& dm = pdev->devmode;
  if ((dm.dm.dmFields & DM_DUPLEX) != 0 && dm.dm.dmDuplex != 1 && cover && !Booklet(pdev))
    pdev->dwDuplexSide = 0;
  return TRUE;
}
