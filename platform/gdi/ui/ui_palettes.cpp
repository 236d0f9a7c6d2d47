// Logical palettes: made, selected into DCs (whose PALETTEINDEX colours
// they resolve), read and written. The screen has true colour, so
// realizing maps no entry.
#include <algorithm>
#include <map>
#include <mutex>

#include "ui_draw.h"

namespace plat::gdi::ui {

struct Palette {
  std::vector<PALETTEENTRY> entries;
};

namespace {

std::mutex g_lock;
std::map<HPALETTE, Palette*>& Palettes() {
  static auto* m = new std::map<HPALETTE, Palette*>;
  return *m;
}

Palette* PaletteOf(HPALETTE h) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Palettes().find(h);
  return it == Palettes().end() ? nullptr : it->second;
}

HPALETTE Add(Palette* p) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto h = reinterpret_cast<HPALETTE>(p);
  Palettes()[h] = p;
  return h;
}

// The 20 static colours of the default palette.
HPALETTE DefaultPalette() {
  static HPALETTE h = [] {
    static const BYTE rgb[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                    {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                    {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    auto* p = new Palette;
    for (auto& c : rgb) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    return Add(p);
  }();
  return h;
}

}  // namespace

bool DeletePalette(HGDIOBJ h) {
  if (HPALETTE(h) == DefaultPalette()) return true;  // stock: never goes
  Palette* p;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Palettes().find(HPALETTE(h));
    if (it == Palettes().end()) return false;
    p = it->second;
    Palettes().erase(it);
  }
  delete p;
  return true;
}

size_t LivePaletteCount() {
  DefaultPalette();
  std::lock_guard<std::mutex> guard(g_lock);
  return Palettes().size() - 1;
}

HPALETTE StockPalette() {
  return DefaultPalette();
}

}  // namespace plat::gdi::ui

using namespace plat::gdi::ui;
namespace client = plat::gdi::client;

PLATAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new Palette;
  const PALETTEENTRY* e = lp->palPalEntry;
  p->entries.assign(e, e + lp->palNumEntries);
  return Add(p);
}

PLATAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE h, BOOL) {
  Dc* dc = client::DcOf(hdc);
  if (!dc || !PaletteOf(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HPALETTE old = dc->palette ? dc->palette : StockPalette();
  dc->palette = h;
  return old;
}

PLATAPI UINT WINAPI RealizePalette(HDC hdc) {
  return client::DcOf(hdc) ? 0 : GDI_ERROR;
}

PLATAPI UINT WINAPI GetPaletteEntries(HPALETTE h, UINT start, UINT n, LPPALETTEENTRY out) {
  Palette* p = PaletteOf(h);
  if (!p) return 0;
  if (!out) return UINT(p->entries.size());
  if (start >= p->entries.size()) return 0;
  UINT k = std::min<UINT>(n, UINT(p->entries.size()) - start);
  std::copy_n(p->entries.begin() + start, k, out);
  return k;
}

PLATAPI UINT WINAPI SetPaletteEntries(HPALETTE h, UINT start, UINT n, const PALETTEENTRY* in) {
  Palette* p = PaletteOf(h);
  if (!p || !in || h == StockPalette() || start >= p->entries.size()) return 0;
  UINT k = std::min<UINT>(n, UINT(p->entries.size()) - start);
  std::copy_n(in, k, p->entries.begin() + start);
  return k;
}

PLATAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF c) {
  Palette* p = PaletteOf(h);
  if (!p) return CLR_INVALID;
  UINT best = 0;
  long bestD = -1;
  for (UINT i = 0; i < p->entries.size(); ++i) {
    const PALETTEENTRY& e = p->entries[i];
    long dr = long(e.peRed) - GetRValue(c), dg = long(e.peGreen) - GetGValue(c),
         db = long(e.peBlue) - GetBValue(c);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) best = i, bestD = d;
  }
  return best;
}
