// N-up: a band of a logical page converted straight onto the sheet planes
// at the page's place on the sheet; the sheet is written once its last cell
// is complete.
#include <cstring>

#include "band_internal.h"
#include "band_scale.h"
#include "band_split_2bpp.h"
#include "render_core/color_calls.h"
#include "render_core/halftone.h"
#include "render_core/imposition.h"
#include "render_core/plane_geometry.h"

using namespace banding;

namespace {

// The band's rectangle on the logical page: its origin and size, cut to the
// lines it holds.
RECTL BandRectOnPage(const DriverPdev* pdev, LONG cLines) {
  RECTL r;
  r.left = pdev->xBandOrigin;
  r.top = pdev->yBandOrigin;
  if (VerticalBands(pdev)) {
    r.right = r.left + cLines;
    r.bottom = r.top + pdev->cyBand;
  } else {
    r.right = r.left + pdev->cxBand;
    r.bottom = r.top + cLines;
  }
  return r;
}

// The band is the logical page's last; the sheet is complete with it when
// its cell is the sheet's last.
void JudgeSheet(const DriverPdev* pdev, const BandSource& src, BOOL* pfComplete) {
  *pfComplete = src.bLast && pdev->nCellIndex >= CellCount(pdev);
}

HalftoneSet* SheetScreens(DriverPdev* pdev) {
  return ColorJob(pdev) ? &pdev->htColor : &pdev->htMono;
}

OutputPlaneSet SheetPlaneSet(DriverPdev* pdev, DWORD cBits, BYTE* const planesIn[4], DWORD cbLine,
                             DWORD cLines) {
  OutputPlaneSet planes = {};
  planes.cx = pdev->cxPlane;
  planes.cLines = cLines;
  planes.cbLine = cbLine;
  planes.cPlanes = ColorJob(pdev) ? 4 : 1;
  planes.cBitsPerPixel = cBits;
  for (DWORD p = FirstPlane(pdev); p < 4; ++p) planes.pPlane[p] = planesIn[p];
  return planes;
}

// The band's pixels in sheet orientation and their rectangle on the sheet:
// as drawn, or scaled to the page's size on the sheet.
struct SheetBand {
  ScaledBand band;
  RECTL dst;
};

BOOL FetchSheetBand(DriverPdev* pdev, SURFOBJ* psoBand, SheetBand* out) {
  memset(out, 0, sizeof *out);
  if (DriverScalesNupPage(pdev)) {
    if (!FetchScaledBand(pdev, psoBand, &out->band)) return FALSE;
    out->dst = out->band.rclPage;
  } else {
    if (!FetchBandSource(pdev, psoBand, &out->band.src)) return FALSE;
    out->dst = BandRectOnPage(pdev, out->band.src.cLines);
  }
  MapRectToSheet(pdev, &out->dst);
  return TRUE;
}

}  // namespace

BOOL ConvertBandToSheet(DriverPdev* pdev, SURFOBJ* psoBand, BOOL* pfComplete) {
  *pfComplete = FALSE;
  if (pdev->ahTransform[0] == nullptr) return TRUE;
  SheetBand sheetBand;
  if (!FetchSheetBand(pdev, psoBand, &sheetBand)) return FALSE;
  const BandSource& src = sheetBand.band.src;
  JudgeSheet(pdev, src, pfComplete);
  if (src.cLines == 0) {
    ReleaseScaledBand(pdev, &sheetBand.band);
    return TRUE;
  }
  RECTL dst = sheetBand.dst;
  HalftoneSet* screens = SheetScreens(pdev);
  SetHalftonePhase(screens, dst.left, dst.top);
  BYTE* sheet[4] = {pdev->pPlaneC, pdev->pPlaneM, pdev->pPlaneY, pdev->pPlaneK};
  const OutputPlaneSet planes = SheetPlaneSet(pdev, 1, sheet, pdev->cbPlaneLine, PlaneAllocLines(pdev, TRUE));
  BITMAPINFOHEADER bih;
  MakeBandBitmapHeader(src.cx, src.cLines, &bih);
  bih.biSizeImage = DWORD(src.cLines) * DWORD(src.cbStride);
  RECTL rclSrc = {0, 0, src.cx, src.cLines};
  const DWORD r =
      StretchToPlanes(pdev, pdev->ahTransform[0], src.pBits, &bih, &rclSrc, &dst, &planes, &dst, screens);
  ReleaseScaledBand(pdev, &sheetBand.band);
  if (!ModuleOk(r)) return FALSE;
  pdev->fInkPlanes |= InkBits(r);
  return TRUE;
}

BOOL ConvertBandToSheet2bpp(DriverPdev* pdev, SURFOBJ* psoBand, BOOL* pfComplete) {
  *pfComplete = FALSE;
  if (pdev->ahTransform[0] == nullptr) return TRUE;
  if (pdev->pBandWork1 == nullptr) return FALSE;
  SheetBand sheetBand;
  if (!FetchSheetBand(pdev, psoBand, &sheetBand)) return FALSE;
  const BandSource& src = sheetBand.band.src;
  JudgeSheet(pdev, src, pfComplete);
  const RECTL dst = sheetBand.dst;
  HalftoneSet* screens = SheetScreens(pdev);
  BYTE* sheet[4] = {pdev->pPlaneC, pdev->pPlaneM, pdev->pPlaneY, pdev->pPlaneK};
  const DWORD pitch = pdev->cbPlaneLine;
  const DWORD line2 = pitch * 2;
  const DWORD sheetLines = PlaneAllocLines(pdev, TRUE);
  BOOL ok = TRUE;
  const BYTE* pSrc = src.pBits;
  LONG done = 0;
  // Pieces the scratch buffers hold; each line lands four sheet lines on.
  while (ok && done < src.cLines) {
    const LONG n =
        src.cLines - done < LONG(kLinesPer2bppPiece) ? src.cLines - done : LONG(kLinesPer2bppPiece);
    memset(pdev->pBandWork1, 0, BandWorkSize(pdev));
    BYTE* scratch[4];
    for (DWORD p = 0; p < 4; ++p) scratch[p] = pdev->pBandWork1 + size_t(p) * kLinesPer2bppPiece * line2;
    const OutputPlaneSet planes = SheetPlaneSet(pdev, 2, scratch, line2, DWORD(n));
    RECTL piece = {dst.left, 0, dst.right, n};
    SetHalftonePhase(screens, dst.left, dst.top + done);
    BITMAPINFOHEADER bih;
    MakeBandBitmapHeader(src.cx, n, &bih);
    bih.biSizeImage = DWORD(n) * DWORD(src.cbStride);
    RECTL rclSrc = {0, 0, src.cx, n};
    const DWORD r =
        StretchToPlanes(pdev, pdev->ahTransform[0], pSrc, &bih, &rclSrc, &piece, &planes, &piece, screens);
    if (!ModuleOk(r)) {
      ok = FALSE;
      break;
    }
    pdev->fInkPlanes |= InkBits(r);
    for (DWORD p = FirstPlane(pdev); p < 4; ++p) {
      if ((InkBits(r) & (2u << p)) == 0 || sheet[p] == nullptr) continue;
      for (LONG i = 0; i < n; ++i) {
        const DWORD y = DWORD(dst.top + done + i) * kBlockLinesPer2bppLine;
        if (dst.top + done + i < 0 || y + 1 >= sheetLines) continue;
        BYTE* low = sheet[p] + size_t(y) * pitch;
        Split2bppLine(scratch[p] + size_t(i) * line2, line2, low, low + pitch, dst.left, dst.right);
      }
    }
    pSrc += size_t(n) * size_t(src.cbStride);
    done += n;
  }
  ReleaseScaledBand(pdev, &sheetBand.band);
  return ok;
}
