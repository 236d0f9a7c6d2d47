// DEVINFO: capabilities, default font, dither format and palette.
#include <cstring>

#include "render_core/page_geometry.h"

namespace {

// Jobs laid out by the driver (booklet, fitted output) and some device
// settings need GDI's journal; every other job may skip it.
bool MayDontJournal(const DriverDevmode& dm) {
  return dm.UDdwFinishingMode != 1 && dm.UDdwFinishingMode != 2 && dm.lDeviceInfo400 == 0 &&
         (dm.wReserved472 & 0x0001) == 0 && (dm.wDetailFlags & 0x8000) == 0;
}

// The face name holds LF_FACESIZE units with its terminator.
void SetDefaultFont(const DriverPdev* pdev, LOGFONTW* lf) {
  if (pdev->wszDefaultFont[0] == 0) return;
  DWORD units = pdev->cbDefaultFont / sizeof(WCHAR);
  if (units > LF_FACESIZE - 1) units = LF_FACESIZE - 1;
  DWORD n = 0;
  while (n < units && pdev->wszDefaultFont[n] != 0) {
    lf->lfFaceName[n] = pdev->wszDefaultFont[n];
    ++n;
  }
  lf->lfFaceName[n] = 0;
  lf->lfCharSet = DEFAULT_CHARSET;
}

}  // namespace

BOOL FillDevInfo(DriverPdev* pdev, ULONG cjDevInfo, DEVINFO* pdi) {
  DEVINFO di;
  memset(&di, 0, sizeof di);
  di.flGraphicsCaps = RENDER_GCAPS;
  if (MayDontJournal(pdev->devmode)) di.flGraphicsCaps |= RENDER_GCAPS_DONTJOURNAL;
  SetDefaultFont(pdev, &di.lfDefaultFont);
  di.iDitherFormat = BMF_24BPP;
  di.cxDither = USHORT(pdev->cxDither);
  di.cyDither = USHORT(pdev->cyDither);

  if (pdev->hpalDefault != nullptr) EngDeletePalette(pdev->hpalDefault);
  pdev->hpalDefault = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  if (pdev->hpalDefault == nullptr) return FALSE;
  di.hpalDefault = pdev->hpalDefault;

  if (pdi != nullptr) memcpy(pdi, &di, cjDevInfo < sizeof di ? cjDevInfo : sizeof di);
  return TRUE;
}
