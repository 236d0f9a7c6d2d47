// The built-in width-factor tables and the choice of screen set by
// resolution mode.
#include "render_core/driver_pdev.h"
#include "render_core/halftone.h"

// Maps the device's resolution and mode bits to one of five modes, and each mode to a built-in
// screen set for colour and one for mono. Choosing a set also stores the matching width-factor
// table in the device record, so the two stay paired. Both point at shared globals, which the
// device's own sets are copied from and which must not be freed.
const DWORD g_adwColor300WidthFactors[8] = {2, 2, 1, 1, 2, 2, 1, 1};
const DWORD g_adwColor2bppWidthFactors[8] = {2, 2, 1, 2, 2, 2, 1, 2};
const DWORD g_adwColorFineWidthFactors[8] = {2, 2, 1, 5, 2, 2, 1, 4};
const DWORD g_adwColorDefaultWidthFactors[8] = {2, 2, 1, 1, 2, 2, 1, 1};
const DWORD g_adwMono300WidthFactors[8] = {1, 1, 1, 1, 1, 1, 1, 1};
const DWORD g_adwMono2bppWidthFactors[8] = {1, 1, 1, 2, 1, 1, 1, 2};
const DWORD g_adwMonoFineWidthFactors[8] = {1, 1, 1, 1, 1, 1, 1, 1};
const DWORD g_adwMonoDefaultWidthFactors[8] = {1, 1, 1, 1, 1, 1, 1, 1};

namespace {

enum ScreenMode { kMode300, kMode2bpp600, kMode2bpp1200, kModeFine, kModeDefault };

ScreenMode ModeOf(const DriverPdev* pdev) {
  const WORD res = pdev->wResolution, mode = pdev->wResMode;
  // The first match wins. 300 dpi with RESMODE_300_DOUBLED set fails here and, matching no later
  // test, ends in the default mode.
  if (res == 300 && (mode & RESMODE_300_DOUBLED) == 0) return kMode300;
  if (res == 600 && (mode & RESMODE_2BPP) != 0) return kMode2bpp600;
  // 1200 dpi two-bit has a set of its own: the default sizes in cell indexes.
  if (res == 1200 && (mode & RESMODE_2BPP) != 0) return kMode2bpp1200;
  // Reached at 600 dpi only when RESMODE_2BPP is clear, so two-bit wins when both bits are set.
  if (res == 600 && (mode & RESMODE_600_FINE) != 0) return kModeFine;
  return kModeDefault;
}

}  // namespace

const HalftoneSet* SelectHalftoneScreens(DriverPdev* pdev) {
  switch (ModeOf(pdev)) {
    case kMode300:
      pdev->pColorWidthFactors = g_adwColor300WidthFactors;
      return &g_htsColor300;
    case kMode2bpp600:
      pdev->pColorWidthFactors = g_adwColor2bppWidthFactors;
      return &g_htsColor2bpp;
    case kMode2bpp1200:
      pdev->pColorWidthFactors = g_adwColorDefaultWidthFactors;
      return &g_htsColor1200TwoBit;
    case kModeFine:
      pdev->pColorWidthFactors = g_adwColorFineWidthFactors;
      return &g_htsColorFine;
    case kModeDefault:
      break;
  }
  pdev->pColorWidthFactors = g_adwColorDefaultWidthFactors;
  return &g_htsColorDefault;
}

const HalftoneSet* SelectMonoHalftoneScreens(DriverPdev* pdev) {
  switch (ModeOf(pdev)) {
    case kMode300:
      pdev->pMonoWidthFactors = g_adwMono300WidthFactors;
      return &g_htsMono300;
    case kMode2bpp600:
      pdev->pMonoWidthFactors = g_adwMono2bppWidthFactors;
      return &g_htsMono2bpp;
    case kMode2bpp1200:
      pdev->pMonoWidthFactors = g_adwMonoDefaultWidthFactors;
      return &g_htsMono1200TwoBit;
    case kModeFine:
      pdev->pMonoWidthFactors = g_adwMonoFineWidthFactors;
      return &g_htsMonoFine;
    case kModeDefault:
      break;
  }
  pdev->pMonoWidthFactors = g_adwMonoDefaultWidthFactors;
  return &g_htsMonoDefault;
}

// One used screen with a level table is enough to make the whole set two-bit. The answer decides
// whether BuildOne has level rows re-picked or thresholds remapped.
bool HalftoneSetIsTwoBit(const HalftoneSet* pSet) {
  for (const HalftoneScreen& s : pSet->screen)
    if (s.cx != 0 && s.pLevelTable != nullptr && s.nLevels != 0) return true;
  return false;
}
