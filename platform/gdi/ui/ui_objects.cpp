// What the UI side adds to the object calls: regions and palettes deleted,
// the current objects of a DC, and the screen's capabilities.
#include "platform/internal/gdi_ui_host.h"
#include "ui_draw.h"

namespace plat::gdi::ui {

bool DeleteRegion(HGDIOBJ h);
bool DeletePalette(HGDIOBJ h);
HPALETTE StockPalette();
bool PaletteDisplay();

void ForgetDibSection(HGDIOBJ h);

bool DeleteUiObject(HGDIOBJ h) {
  ForgetDibSection(h);  // a bitmap goes on to be deleted by the caller
  return DeleteRegion(h) || DeletePalette(h);
}

int ScreenCaps(const Dc* dc, int index) {
  // A 96-dpi screen of 1024 x 768 pixels, true colour unless a test makes
  // it a palette display (its bitmaps keep 32 bits).
  const Dib* bm = dc->selectedBitmap.get();
  switch (index) {
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZRES:
      return 1024;
    case VERTRES:
      return 768;
    case HORZSIZE:
      return 271;  // millimetres at 96 dpi
    case VERTSIZE:
      return 203;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case BITSPIXEL:
      return bm && bm->format == BMF_1BPP ? 1 : 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case SIZEPALETTE:
      return PaletteDisplay() ? 256 : 0;
    case NUMRESERVED:
      return PaletteDisplay() ? 20 : 0;
    case COLORRES:
      return PaletteDisplay() ? 18 : 24;
    case RASTERCAPS:
      return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (PaletteDisplay() ? RC_PALETTE : 0);
  }
  return 0;
}

}  // namespace plat::gdi::ui

using namespace plat::gdi::ui;
namespace client = plat::gdi::client;

PLATAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  Dc* dc = client::DcOf(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
      return dc->pen;
    case OBJ_BRUSH:
      return dc->brush;
    case OBJ_FONT:
      return dc->font;
    case OBJ_BITMAP:
      return dc->memoryDc ? (dc->bitmap ? dc->bitmap : DefaultBitmap()) : nullptr;
    case OBJ_PAL:
      return dc->palette ? dc->palette : StockPalette();
  }
  return nullptr;
}

namespace plat::gdi {
namespace ui {
size_t LiveRegionCount();
size_t LivePaletteCount();
}  // namespace ui

namespace client {
size_t LiveObjectCount();
size_t LiveDcCount();
}  // namespace client

UiGdiCounts LiveUiGdiObjects() {
  return UiGdiCounts{ui::LiveRegionCount(), ui::LivePaletteCount(), client::LiveObjectCount(),
                     client::LiveDcCount()};
}

}  // namespace plat::gdi
