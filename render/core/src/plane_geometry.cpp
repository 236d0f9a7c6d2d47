// Plane, block and page-line geometry.
#include "render_core/plane_geometry.h"

namespace {

// Works out how large the page's bit planes are from the raster size and the resolution mode.
// SetPlaneGeometry stores plane width, bytes per line, block size and the page height in whole
// blocks in the pdev. PlaneAllocLines takes that stored height as its lower limit, so it gives a
// sound count only after SetPlaneGeometry has run.
DWORD RoundUp(DWORD v, DWORD unit) {
  return (v + unit - 1) / unit * unit;
}

bool Doubled300(const DriverPdev* pdev) {
  return pdev->wResolution == 300 && (pdev->wResMode & RESMODE_300_DOUBLED) != 0;
}

// Two bits per pixel at 600 dpi, and at 1200 dpi by the same rule: blocks
// and the JBIG image height agree for both.
DWORD PageLinesRounded(const DriverPdev* pdev) {
  DWORD cy = DWORD(pdev->cyRaster > 0 ? pdev->cyRaster : 0);
  bool twoBit = (pdev->wResMode & RESMODE_2BPP) != 0;
  if (twoBit && PdevEngineBanding(pdev)) return RoundUp(cy * 4, BLOCK_LINES);
  // Rounds before doubling, so the result is a multiple of twice BLOCK_LINES; the two-bit cases
  // multiply first and round afterwards.
  if ((pdev->wResMode & RESMODE_600_FINE) != 0 || Doubled300(pdev)) return RoundUp(cy, BLOCK_LINES) * 2;
  if (twoBit && (pdev->wResolution == 600 || pdev->wResolution == 1200)) return RoundUp(cy * 4, BLOCK_LINES);
  return RoundUp(cy, BLOCK_LINES);
}

}  // namespace

void SetPlaneGeometry(DriverPdev* pdev) {
  DriverDevmode& dm = pdev->devmode;
  pdev->cPagesOut = 0;
  pdev->cCopies = DWORD(dm.dm.dmCopies);
  bool doubled = Doubled300(pdev);
  if (doubled) dm.wDetailFlags |= DETAIL_300_DOUBLED;

  // Whole bytes per line: 4961 columns become 4968, which is 621 bytes.
  DWORD cx = RoundUp(DWORD(pdev->cxRaster > 0 ? pdev->cxRaster : 0), 8);
  pdev->cxPlane = doubled ? cx * 2 : cx;
  pdev->cbPlaneLine = pdev->cxPlane / 8;
  // Two-bit pixels double the bytes of a line but not cxPlane, so 4968 columns take 1242 bytes.
  // Under engine banding the line keeps its length and PageLinesRounded multiplies the lines by 4
  // instead.
  if ((pdev->wResMode & RESMODE_2BPP) != 0 && !PdevEngineBanding(pdev)) pdev->cbPlaneLine *= 2;
  pdev->cBlockLines = BLOCK_LINES;
  pdev->cBlockLinesUsed = 0;
  pdev->cPageLinesRounded = PageLinesRounded(pdev);

  if ((dm.wColorFlags & COLORFLAG_GRAPHICS_BLACK_CMYK) != 0 &&
      (dm.wColorMatchMode == 0 || (dm.wColorFlags & COLORFLAG_BLACK_FROM_MODULE) != 0))
    pdev->dwPlaneFlags = PLANE_GRAPHICS_BLACK_CMYK;
}

DWORD PlaneLineFactor(const DriverPdev* pdev, BOOL fBanding) {
  if ((pdev->wResMode & RESMODE_600_FINE) != 0) return 2;
  if ((pdev->wResMode & RESMODE_300_DOUBLED) != 0) return 4;
  if (fBanding && (pdev->wResMode & RESMODE_2BPP) != 0) return 4;
  return 1;
}

DWORD PlaneAllocLines(const DriverPdev* pdev, BOOL fBanding) {
  DWORD cy = DWORD(pdev->cyRaster > 0 ? pdev->cyRaster : 0);
  // Without banding one spare raster line is added before the factor, so it grows with it: a
  // factor of 2 gives two spare plane lines.
  DWORD lines = (fBanding ? cy : cy + 1) * PlaneLineFactor(pdev, fBanding);
  return lines > pdev->cPageLinesRounded ? lines : pdev->cPageLinesRounded;
}
