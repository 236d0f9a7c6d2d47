// UI drawing's side door for tests and tools: the font families the machine
// reports, and live counts of the UI drawing objects.
#pragma once

#include <string>
#include <vector>

#include "platform/windows.h"

namespace plat::gdi {

struct FontFamilyEntry {
  std::u16string face;
  BYTE charSet = 0;         // ANSI_CHARSET, SYMBOL_CHARSET, ...
  BYTE pitchAndFamily = 0;  // FF_* | *_PITCH
  DWORD fontType = 0x0004;  // TRUETYPE_FONTTYPE
};
// The families EnumFontFamiliesExW reports, in order; an empty list brings
// back the default (the families of a Western Windows machine).
PLATAPI_CPP void SetFontFamilies(std::vector<FontFamilyEntry> families);

// Makes the screen a 256-colour palette display (RC_PALETTE, a system
// palette that realized palettes fill) or true colour again (false, the
// default); either way the system palette starts afresh.
PLATAPI_CPP void SetPaletteDisplay(bool on);

struct UiGdiCounts {
  size_t regions = 0;
  size_t palettes = 0;  // the default palette left out
  size_t objects = 0;   // pens, brushes, fonts and bitmaps, stock ones made so far included
  size_t dcs = 0;       // DCs of every kind
};
PLATAPI_CPP UiGdiCounts LiveUiGdiObjects();

}  // namespace plat::gdi
