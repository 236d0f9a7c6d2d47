// Surfaces of a device and the hooks that make and release them.
#include "render_core/surfaces.h"

#include "render_core/band_bitmap.h"
#include "render_core/driver_entry.h"
#include "render_core/page_planes.h"

namespace {

// Creates and releases the surface that GDI draws a page on: a band bitmap with a banding device
// surface, or one device surface backed by page planes, as PdevEngineBanding decides. Enabling
// toggles the turn, sizes the N-up cells, allocates memory and then creates the surfaces. The turn
// is a toggle kept in the pdev, so failing paths and disabling must undo it exactly once.
// DrvCompletePDEV has to store hdev beforehand, because the surfaces are associated with it.
LONG Columns(const DriverPdev* pdev) {
  return pdev->devmode.dwNupColumns > 0 ? pdev->devmode.dwNupColumns : 1;
}
LONG Rows(const DriverPdev* pdev) {
  return pdev->devmode.dwNupRows > 0 ? pdev->devmode.dwNupRows : 1;
}

// A sheet fed turned turns the page once more for the life of the surface.
void TurnForFeed(DriverPdev* pdev) {
  if (pdev->fFeedTurned) pdev->fLandscapeTurn ^= 1;
}

void SetBandingCells(DriverPdev* pdev) {
  if ((pdev->fNup & NUP_ACTIVE) == 0) {
    pdev->cxCell = pdev->cxSurface = pdev->cxPageArea;
    pdev->cyCell = pdev->cySurface = pdev->cyPageArea;
    return;
  }
  LONG cols = Columns(pdev), rows = Rows(pdev);
  bool landscape = pdev->fLandscapeTurn != 0;
  // cxPrintable and cyPrintable serve the turned feed, the raster sizes the straight one. Fed
  // turned with the landscape turn set, a 4800 x 6800 printable area on 2 columns and 1 row gives
  // cells of 2400 x 6800.
  if (pdev->fFeedTurned) {
    pdev->cxCell = landscape ? pdev->cxPrintable / cols : pdev->cyPrintable / rows;
    pdev->cyCell = landscape ? pdev->cyPrintable / rows : pdev->cxPrintable / cols;
  } else {
    pdev->cxCell = landscape ? pdev->cRasterLines / rows : pdev->cRasterWidth / cols;
    pdev->cyCell = landscape ? pdev->cRasterWidth / cols : pdev->cRasterLines / rows;
  }
  // Built from the cells, so the remainder of the division is dropped: 4801 pixels in 2 columns
  // make cells of 2400 and a surface of 4800.
  pdev->cxSurface = pdev->cxCell * cols;
  pdev->cySurface = pdev->cyCell * rows;
}

void SetDeviceCells(DriverPdev* pdev) {
  if ((pdev->fNup & NUP_ACTIVE) == 0) {
    pdev->cxCell = pdev->cxPageArea;
    pdev->cyCell = pdev->cyPageArea;
    return;
  }
  LONG cols = Columns(pdev), rows = Rows(pdev);
  bool landscape = pdev->fLandscapeTurn != 0;
  // TurnForFeed has already mixed the feed into fLandscapeTurn, so equality here means that the
  // page was not turned before that toggle.
  if (landscape == (pdev->fFeedTurned != 0)) {
    pdev->cxCell = pdev->cxPrintable / cols;
    pdev->cyCell = pdev->cyPrintable / rows;
  } else {
    pdev->cxCell = pdev->cyPrintable / rows;
    pdev->cyCell = pdev->cxPrintable / cols;
  }
}

// Copes with a half-built set, as each handle is tested first. The surface is unlocked before it
// is deleted, and the band bits go last because the bitmap lies on them.
void ReleaseBandingObjects(DriverPdev* pdev) {
  if (pdev->psoBand) EngUnlockSurface(pdev->psoBand);
  if (pdev->hsurfBand) EngDeleteSurface(pdev->hsurfBand);
  if (pdev->hsurfBandingDevice) EngDeleteSurface(pdev->hsurfBandingDevice);
  pdev->psoBand = nullptr;
  pdev->hsurfBand = nullptr;
  pdev->hsurfBandingDevice = nullptr;
  pdev->dwJobFlags &= ~JOB_BANDING_SURFACE;
  FreeBandBits(pdev);
}

// The 24-bit band bitmap on the band bits, erased to white.
BOOL MakeBandBitmap(DriverPdev* pdev) {
  // Rows are cxBand * 3 bytes with no padding, so whatever reads pBandBits must step by the same
  // amount.
  SIZEL size{pdev->cxBand, pdev->cyBand};
  pdev->hsurfBand = reinterpret_cast<HSURF>(
      EngCreateBitmap(size, pdev->cxBand * 3, BMF_24BPP, BMF_TOPDOWN, pdev->pBandBits));
  if (pdev->hsurfBand == nullptr || !EngAssociateSurface(pdev->hsurfBand, pdev->hdev, RENDER_HOOKS_BANDING))
    return FALSE;
  pdev->psoBand = EngLockSurface(pdev->hsurfBand);
  if (pdev->psoBand == nullptr) return FALSE;
  pdev->psoBand->dhpdev = reinterpret_cast<DHPDEV>(pdev);
  RECTL all{0, 0, pdev->cxBand, pdev->cyBand};
  EngEraseSurface(pdev->psoBand, &all, 0xFFFFFF);
  return EngMarkBandingSurface(pdev->hsurfBand);
}

BOOL MakeBandingDevice(DriverPdev* pdev) {
  // Set before the surface exists; if creation fails, ReleaseBandingObjects clears it again.
  pdev->dwJobFlags |= JOB_BANDING_SURFACE;
  SIZEL size{pdev->cxBand, pdev->cyBand};
  pdev->hsurfBandingDevice = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
  if (pdev->hsurfBandingDevice == nullptr) return FALSE;
  // Whole units of 8 lines: 6807 raster lines give 850 and the last 7 are not counted.
  pdev->cBandUnits = DWORD(pdev->cRasterLines / 8);
  return EngAssociateSurface(pdev->hsurfBandingDevice, pdev->hdev, RENDER_HOOKS_BANDING) &&
         EngMarkBandingSurface(pdev->hsurfBandingDevice);
}

}  // namespace

HSURF EnableBandingSurface(DriverPdev* pdev) {
  if (!PdevTagsGood(pdev)) return nullptr;
  // Must come before SetBandingCells, which reads the toggled fLandscapeTurn.
  TurnForFeed(pdev);
  SetBandingCells(pdev);
  bool nup = (pdev->fNup & NUP_ACTIVE) != 0;
  // Page planes are allocated here for N-up alone, after the cells have been sized.
  if (nup && !AllocatePagePlanes(pdev, TRUE)) {
    TurnForFeed(pdev);
    return nullptr;
  }
  // The order matters: the bitmap needs the band bits. The chain stops at the first failure, and
  // the cleanup copes with whatever was made by then.
  if (!AllocateBandBits(pdev) || !MakeBandBitmap(pdev) || !MakeBandingDevice(pdev)) {
    ReleaseBandingObjects(pdev);
    FreeDevicePlanes(pdev);
    TurnForFeed(pdev);
    return nullptr;
  }
  // GDI gets the device surface; the band bitmap stays internal, reached through hsurfBand and
  // psoBand.
  return pdev->hsurfBandingDevice;
}

HSURF EnableDeviceSurface(DriverPdev* pdev) {
  if (!PdevTagsGood(pdev)) return nullptr;
  TurnForFeed(pdev);
  SetDeviceCells(pdev);
  if (!AllocatePagePlanes(pdev, FALSE)) {
    TurnForFeed(pdev);
    return nullptr;
  }
  // The surface covers one N-up cell, not the whole sheet.
  SIZEL size{pdev->cxCell, pdev->cyCell};
  // This path keeps its device surface in hsurfBand too, though there is no band bitmap behind it.
  pdev->hsurfBand = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
  if (pdev->hsurfBand == nullptr || !EngAssociateSurface(pdev->hsurfBand, pdev->hdev, RENDER_HOOKS_DEVICE)) {
    if (pdev->hsurfBand) EngDeleteSurface(pdev->hsurfBand);
    pdev->hsurfBand = nullptr;
    FreeDevicePlanes(pdev);
    TurnForFeed(pdev);
    return nullptr;
  }
  return pdev->hsurfBand;
}

void DisableBandingSurface(DriverPdev* pdev) {
  if (!PdevTagsGood(pdev)) return;
  ReleaseBandingObjects(pdev);
  // JOB_KEEP_PLANES lets the planes outlive the surface; the turn is undone in either case.
  if ((pdev->dwJobFlags & JOB_KEEP_PLANES) == 0) FreeDevicePlanes(pdev);
  // The second toggle restores the value from before enabling, provided fFeedTurned has not
  // changed in between.
  TurnForFeed(pdev);
}

void DisableDeviceSurface(DriverPdev* pdev) {
  if (!PdevTagsGood(pdev)) return;
  if (pdev->hsurfBand) EngDeleteSurface(pdev->hsurfBand);
  pdev->hsurfBand = nullptr;
  if ((pdev->dwJobFlags & JOB_KEEP_PLANES) == 0) FreeDevicePlanes(pdev);
  TurnForFeed(pdev);
}

DLLEXPORT VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  DriverPdev* pdev = reinterpret_cast<DriverPdev*>(dhpdev);
  if (PdevTagsGood(pdev)) pdev->hdev = hdev;
}

DLLEXPORT HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
  DriverPdev* pdev = reinterpret_cast<DriverPdev*>(dhpdev);
  if (!PdevTagsGood(pdev)) return nullptr;
  // DrvDisableSurface repeats this test, and it must give the same answer there, since the two
  // paths release different objects.
  return PdevEngineBanding(pdev) ? EnableBandingSurface(pdev) : EnableDeviceSurface(pdev);
}

DLLEXPORT VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
  DriverPdev* pdev = reinterpret_cast<DriverPdev*>(dhpdev);
  if (!PdevTagsGood(pdev)) return;
  if (PdevEngineBanding(pdev))
    DisableBandingSurface(pdev);
  else
    DisableDeviceSurface(pdev);
}
