// The renderer's side of the colour module's bitmap calls.
#include "render_core/color_calls.h"

#include <cstring>

// Prepares what the colour module's bitmap calls take and picks the stretch entry point to run.
// The header describes a 24-bit band, the plane set points at the pdev's own page planes without
// copying them, and StretchToPlanes chooses between the gray, super-colour and plain colour
// entries. Its result is the module's own return value, or 0 when the entry it needs is null.
void MakeBandBitmapHeader(LONG cx, LONG cLines, BITMAPINFOHEADER* pbih) {
  memset(pbih, 0, sizeof *pbih);
  pbih->biSize = sizeof(BITMAPINFOHEADER);
  pbih->biWidth = cx;
  // A negative height marks the rows as top-down.
  pbih->biHeight = -cLines;
  pbih->biPlanes = 1;
  pbih->biBitCount = 24;
  pbih->biCompression = COLORCONV_BI_DRIVER;
  // Rows are padded to four bytes: cx = 5 gives 15 bytes, stored as 16.
  pbih->biSizeImage = DWORD((cx * 3 + 3) & ~3) * DWORD(cLines);
}

void MakePagePlaneSet(const DriverPdev* pdev, OutputPlaneSet* pSet) {
  memset(pSet, 0, sizeof *pSet);
  pSet->cx = pdev->cxPlane;
  pSet->cLines = pdev->cPageLinesRounded;
  pSet->cbLine = pdev->cbPlaneLine;
  bool color = pdev->devmode.wColorMode == 1;
  pSet->cPlanes = color ? 4 : 1;
  bool twoBit = (pdev->wResMode & RESMODE_2BPP) != 0 && !PdevEngineBanding(pdev);
  pSet->cBitsPerPixel = twoBit ? 2 : 1;
  if (color) {
    pSet->pPlane[0] = pdev->pPlaneC;
    pSet->pPlane[1] = pdev->pPlaneM;
    pSet->pPlane[2] = pdev->pPlaneY;
  }
  // Black keeps slot 3 even when it is the only plane, so a monochrome set has cPlanes 1 with
  // slots 0 to 2 null.
  pSet->pPlane[3] = pdev->pPlaneK;
}

DWORD StretchToPlanes(DriverPdev* pdev, HANDLE hTransform, const void* pBits, const BITMAPINFOHEADER* pbih,
                      const RECTL* prclSrc, const RECTL* prclDst, const OutputPlaneSet* pPlanes,
                      const RECTL* prclClip, const HalftoneSet* pScreens) {
  if (pdev->devmode.wColorMode != 1) {
    if (pdev->pfnTranslateStretchRGBBitmapToGrayBinary == nullptr) return 0;
    return pdev->pfnTranslateStretchRGBBitmapToGrayBinary(hTransform, pBits, pbih, prclSrc, prclDst, pPlanes,
                                                          prclClip, pScreens, 0);
  }
  // Super colour needs both the module handle and the entry; with either one null the call falls
  // through to the plain colour entry.
  if (pdev->hSuperColorModule != nullptr && pdev->pfnTranslateStretchRGBBitmapToBinarySC != nullptr)
    return pdev->pfnTranslateStretchRGBBitmapToBinarySC(hTransform, pBits, pbih, prclSrc, prclDst, pPlanes,
                                                        prclClip, pScreens, 0, pdev->hSuperColorModule);
  if (pdev->pfnTranslateStretchRGBBitmapToBinary == nullptr) return 0;
  return pdev->pfnTranslateStretchRGBBitmapToBinary(hTransform, pBits, pbih, prclSrc, prclDst, pPlanes,
                                                    prclClip, pScreens, 0);
}
