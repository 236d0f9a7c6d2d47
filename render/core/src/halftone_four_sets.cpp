// The device's four screen sets from a tone table: colour and mono, each
// upright and turned by the page's rotation.
#include "render_core/driver_pdev.h"
#include "render_core/escape.h"
#include "render_core/halftone.h"

namespace {

// Rebuilds the device's four owned screen sets. Old copies are released first, the shared sources
// are then chosen for the current resolution, and each copy goes through this helper, which sends
// sets with level tables to CopyHalftoneSet and plain threshold sets to BuildHalftoneMatrices.
BOOL BuildOne(DriverPdev* pdev, const HalftoneSet* src, HalftoneSet* dst, const BYTE* tone, DWORD turn,
              DWORD cx, DWORD lines) {
  if (HalftoneSetIsTwoBit(src)) return CopyHalftoneSet(pdev, src, dst, tone, turn, cx, lines);
  return BuildHalftoneMatrices(dst, src, tone, turn, cx, lines);
}

void FreeFour(DriverPdev* pdev) {
  FreeHalftoneMatrices(&pdev->htColor);
  FreeHalftoneMatrices(&pdev->htColorTurned);
  FreeHalftoneMatrices(&pdev->htMono);
  FreeHalftoneMatrices(&pdev->htMonoTurned);
  pdev->n2bppScreens = 0;
}

}  // namespace

BOOL BuildFourHalftoneSets(DriverPdev* pdev, const BYTE* pToneTable, DWORD dwTurn) {
  if (pdev == nullptr || pToneTable == nullptr || dwTurn > 3) return FALSE;
  FreeFour(pdev);
  const HalftoneSet* color = SelectHalftoneScreens(pdev);
  const HalftoneSet* mono = SelectMonoHalftoneScreens(pdev);
  const DWORD cx = pdev->cxPlane, lines = pdev->cPageLinesRounded;
  // The upright sets pass zero sizes because turn 0 copies the rows straight. The chain stops at
  // the first failure, and the cleanup below then also releases the sets already built.
  const BOOL ok = BuildOne(pdev, color, &pdev->htColor, pToneTable, 0, 0, 0) &&
                  BuildOne(pdev, color, &pdev->htColorTurned, pToneTable, dwTurn, cx, lines) &&
                  BuildOne(pdev, mono, &pdev->htMono, HT_TONE_SHIFT_ONLY, 0, 0, 0) &&
                  BuildOne(pdev, mono, &pdev->htMonoTurned, HT_TONE_SHIFT_ONLY, dwTurn, cx, lines);
  if (!ok) FreeFour(pdev);
  return ok;
}
