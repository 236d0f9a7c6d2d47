// The BRUSHOBJ GDI hands a driver for one drawing call: solid colours in
// the device's format (dithered through DrvDitherColor when the device asks
// for it), hatches and patterns as pattern surfaces with their translation.
#pragma once

#include "client.h"

namespace plat::gdi::client {

struct PlayBrush {
  BRUSHOBJ* pbo = nullptr;
  HSURF pattern = nullptr;
  XLATEOBJ* pxlo = nullptr;
  // fore/back: colours of the 0 and 1 bits of hatches and mono patterns.
  PlayBrush(const Target& t, const BrushAttrs& attrs, COLORREF fore, COLORREF back);
  ~PlayBrush();
  PlayBrush(const PlayBrush&) = delete;
  PlayBrush& operator=(const PlayBrush&) = delete;
};

}  // namespace plat::gdi::client
