// The input is a BMP file: checked as the override file, laid out plainly
// and turned; the same bytes without the file header are checked as a
// stored DIB and drawn onto a small sheet through a colour module stand-in
// that fills every plane it is handed, line by line, to the sizes the
// plane set declares. The last input byte picks resolution, side and mode.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_root.h"
#include "platform/windows.h"
#include "render_core/overlay.h"

namespace {

constexpr LONG kWidth = 200, kLines = 96, kLine = 25;

DWORD FillPlanes(HANDLE, const void*, const BITMAPINFOHEADER*, const RECTL*, const RECTL*,
                 const OutputPlaneSet* planes, const RECTL*, const HalftoneSet*, DWORD) {
  for (BYTE* p : planes->pPlane)
    if (p != nullptr) memset(p, 0xFF, SIZE_T(planes->cLines) * planes->cbLine);
  return COLORCONV_OK | COLORCONV_INK_K;
}

void CheckFile(const uint8_t* data, size_t size) {
  OverlayDibLayout l{};
  if (!CheckOverlayFile(data, size, &l)) return;
  BYTE* plain = MakePlainOverlayDib(&l);
  if (plain == nullptr) return;
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(plain);
  const DWORD colors =
      h->biBitCount <= 8 ? (4u << h->biBitCount) : (h->biCompression == BI_BITFIELDS ? 12 : 0);
  BYTE* turned = TurnOverlay180(h, plain + 40 + colors);
  if (turned != nullptr) GlobalFree(turned);
  GlobalFree(plain);
}

void DrawStored(const uint8_t* data, size_t size) {
  if (size < 15) return;
  const uint8_t knobs = data[size - 1];
  auto* pdev = static_cast<DriverPdev*>(GlobalAlloc(GPTR, sizeof(DriverPdev)));
  auto* dib = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size - 14));
  if (pdev == nullptr || dib == nullptr) std::abort();
  memcpy(dib, data + 14, size - 14);
  pdev->pOverlayDib = dib;
  pdev->devmode.wColorMode = knobs & 1;
  pdev->devmode.dm.dmYResolution = (knobs & 2) ? 300 : 600;
  pdev->wResMode = (knobs & 4) ? RESMODE_600_FINE : ((knobs & 8) ? RESMODE_300_DOUBLED : 0);
  pdev->dwDuplexSide = (knobs & 16) ? DUPLEX_SIDE_BACK : 0;
  pdev->devmode.dm.dmDuplex = 2;
  int32_t pos[2];
  memcpy(pos, data + 6, 8);  // the file header's size and reserved words
  pdev->xOverlay = pos[0] % 400 - 100;
  pdev->yOverlay = pos[1] % 200 - 50;
  pdev->cRasterWidth = kWidth;
  pdev->cRasterLines = kLines;
  pdev->cbPlaneLine = kLine * ((knobs & 8) ? 2 : 1);
  pdev->pfnTranslateStretchRGBBitmapToBinary = FillPlanes;
  pdev->pfnTranslateStretchRGBBitmapToGrayBinary = FillPlanes;
  static BYTE threshold = 127;
  for (HalftoneScreen& s : pdev->htColor.screen) s = {1, 1, 0, 0, 1, 0, &threshold, nullptr, 0, 0};
  pdev->htMono = pdev->htColor;

  const LONG outLines = kLines * ((knobs & 12) ? 2 : 1);
  const SIZE_T cb = SIZE_T(outLines) * pdev->cbPlaneLine;
  BYTE* planes[4];
  for (BYTE*& p : planes) p = static_cast<BYTE*>(GlobalAlloc(GPTR, cb));
  const LONG cut = LONG(knobs >> 5) * 12;  // two bands, then the page
  OverlayBand(pdev, 0, cut, LONG(pdev->cbPlaneLine) * 8, planes);
  BYTE* second[4];
  for (int i = 0; i < 4; ++i)
    second[i] = planes[i] + SIZE_T(cut) * ((knobs & 12) ? 2 : 1) * pdev->cbPlaneLine;
  OverlayBand(pdev, cut, kLines, LONG(pdev->cbPlaneLine) * 8, second);
  const RECTL page{0, 0, kWidth, kLines};
  OverlayPage(pdev, &page, planes);
  for (BYTE* p : planes) GlobalFree(p);
  ReleaseOverlay(pdev);
  GlobalFree(dib);
  GlobalFree(pdev);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MakeRoot();  // no override file: the stored DIB is drawn
  CheckFile(data, size);
  DrawStored(data, size);
  return 0;
}
