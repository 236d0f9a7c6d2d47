// Layout of the page records: plane selector, page width word, plane codes,
// the plane's image header, and the small records of a page.
#include <cstring>

#include "page_records_internal.h"
#include "render_core/spool.h"

using namespace page_records;

// Rows follow PlaneCodeRow. A four-plane page picks the column by plane number, a black-only page
// by PLANE_CODE_ONE_PLANE; the caller then ORs the duplex side into the code.
const DWORD PlaneCodeTable[PLANE_CODE_ROWS][5] = {
    {0x0D, 0x0D, 0x10, 0x14, 0x10},  // 300 dpi
    {0x0D, 0x0D, 0x10, 0x14, 0x10},  // 600 dpi and 300 dpi doubled
    {0x14, 0x14, 0x0C, 0x14, 0x0C},  // fine
    {0x0D, 0x0D, 0x10, 0x14, 0x0C},  // two bits per pixel
};

namespace page_records {

BOOL SpoolRecord(DriverPdev* pdev, const BYTE* pRecord, DWORD cb) {
  DWORD written = 0;
  return SpoolWrite(pdev, pRecord, cb, &written) && !OutputFailed(pdev);
}

}  // namespace page_records

// Mode and table row are chosen together so that they agree. The resolution is tested first, then
// two-bit output, then the fine mode, so two-bit output wins when both bits are set. pRow may be
// null.
DWORD PageRasterMode(const DriverPdev* pdev, PlaneCodeRow* pRow) {
  DWORD mode;
  PlaneCodeRow row;
  if (pdev->wResolution == 300) {
    const bool doubled = Doubled300(pdev);
    mode = doubled ? RASTER_MODE_600 : RASTER_MODE_300;
    row = doubled ? PLANE_CODES_600 : PLANE_CODES_300;
  } else if (TwoBitOutput(pdev)) {
    // The screen number sits above the low four bits: 2 gives 33.
    mode = 16 * pdev->n2bppScreens + 1;
    row = PLANE_CODES_2BPP;
  } else if ((pdev->wResMode & RESMODE_600_FINE) != 0) {
    mode = RASTER_MODE_FINE;
    row = PLANE_CODES_FINE;
  } else {
    mode = RASTER_MODE_600;
    row = PLANE_CODES_600;
  }
  if (pdev->fCompress) mode |= RASTER_MODE_JBIG;
  if (pRow != nullptr) *pRow = row;
  return mode;
}

DWORD PageWidthWord(const DriverPdev* pdev) {
  const bool turned = (pdev->devmode.wPageTurn & 0x3) == 0x3;
  LONG width = pdev->cxRaster;
  if (pdev->wResolution == 300) {
    // The 300-dpi amounts are half of the 600-dpi ones, and doubling comes after them. A raster of
    // 2400 with flag 0x40 gives 2707, doubled 5414, which equals 4800 + 614. At 300 dpi both flags
    // add up; otherwise flag 0x40 hides flag 0x80.
    if (pdev->fPaperFlag40) width += 307;
    if (pdev->fPaperFlag80) width += turned ? 35 : -35;
    if (Doubled300(pdev)) width *= 2;
  } else if (pdev->fPaperFlag40) {
    width += 614;
  } else if (pdev->fPaperFlag80) {
    width += turned ? 70 : -70;
  }
  return DWORD(width);
}

void BuildPlaneBih(DWORD xd, DWORD yd, BYTE bih[JBIGMOD_BIH_SIZE]) {
  bih[0] = 0;  // DL
  bih[1] = 0;  // D
  bih[2] = 1;  // P
  bih[3] = 0;
  PutWordBE(bih + 4, xd);
  PutWordBE(bih + 8, yd);
  PutWordBE(bih + 12, 256);  // L0
  bih[16] = 16;              // MX
  bih[17] = 0;               // MY
  bih[18] = 0;               // order
  bih[19] = 0x48;            // LRLTWO | TPBON
}

DWORD JbigImageLines(const DriverPdev* pdev) {
  if (TwoBitOutput(pdev)) return pdev->cPageLinesRounded;
  // A negative height counts as zero; cast directly it would become a huge line count.
  const DWORD lines = DWORD(pdev->cyRaster > 0 ? pdev->cyRaster : 0);
  if ((pdev->wResMode & RESMODE_600_FINE) != 0 || Doubled300(pdev)) return lines * 2;
  return lines;
}

BOOL WritePlaneHeader(DriverPdev* pdev, DWORD dwSelector, DWORD dwPlaneCode) {
  const DWORD plane = SELECTOR_PLANE(dwSelector);
  // The plane number is checked before the encoder is opened with it, and a document whose output
  // has failed gets no more headers.
  if (plane >= PLANE_COUNT || OutputFailed(pdev)) return FALSE;
  BYTE record[PLANE_HEADER_RECORD_SIZE];
  PutWordBE(record + 0, PLANE_HEADER_RECORD_SIZE);
  PutWordBE(record + 4, RECORD_PLANE_HEADER);
  PutWordBE(record + 8, 16);
  PutWordBE(record + 12, dwSelector);
  PutWordBE(record + 16, PageWidthWord(pdev));
  PutWordBE(record + 20, 0);
  // The plane code is the one word stored low byte first: 0x0D becomes 0D 00 00 00.
  PutWordLE(record + 24, dwPlaneCode);
  PutWordBE(record + 28, JBIGMOD_BIH_SIZE);
  // The image header is part of the record even when the page is not compressed.
  BuildPlaneBih(pdev->cxPlane, pdev->cPageLinesRounded, record + 32);
  if (!SpoolRecord(pdev, record, sizeof record)) return FALSE;
  if (!pdev->fCompress) return TRUE;
  // The encoder writes past the buffer: what the buffer holds goes first.
  if (!OpenJbigEncoder(pdev, plane, BYTE(dwPlaneCode))) return FALSE;
  return SpoolFlush(pdev);
}

BOOL WriteMediaNameRecord(DriverPdev* pdev, const char* pszName) {
  const size_t cch = pszName != nullptr ? strlen(pszName) : 0;
  // A missing, empty or overlong name writes nothing and still succeeds, so the page goes on
  // without the record. The bound also keeps the copy inside the fixed buffer.
  if (cch < 1 || cch > MEDIA_NAME_MAX_CHARS) return TRUE;
  BYTE record[MEDIA_NAME_HEADER_SIZE + MEDIA_NAME_MAX_CHARS];
  // The length covers header and characters, without a terminating zero.
  PutWordBE(record + 0, MEDIA_NAME_HEADER_SIZE + DWORD(cch));
  PutWordBE(record + 4, RECORD_MEDIA_NAME);
  PutWordBE(record + 8, 1);
  PutWordBE(record + 12, DWORD(cch));
  memcpy(record + MEDIA_NAME_HEADER_SIZE, pszName, cch);
  return SpoolRecord(pdev, record, MEDIA_NAME_HEADER_SIZE + DWORD(cch));
}
