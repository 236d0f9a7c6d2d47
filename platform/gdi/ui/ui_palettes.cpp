// Logical palettes: made, selected into DCs (whose PALETTEINDEX colours
// they resolve), read and written; the system palette of a palette
// display. The screen has true colour unless a test makes it a 256-colour
// palette display: then realizing a palette takes free system entries and
// GetNearestColor answers the system palette's nearest colour. Pixels are
// drawn in true colour either way.
#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <set>

#include "platform/internal/gdi_ui_host.h"
#include "ui_draw.h"

namespace plat::gdi::ui {

// Keeps logical palettes as heap objects whose address serves as the handle, beside a simulated
// system palette they are realized into. A handle counts only while the map holds it, so lookups
// go through the map instead of casting. SelectPalette puts a palette into a DC, RealizePalette
// copies its colours to the system palette while the palette display is on, and GetNearestColor
// then matches against those. One lock guards the map and the system palette; it is not recursive,
// so code holding it must not call PaletteOf, Add or PaletteDisplay.
struct Palette {
  std::vector<PALETTEENTRY> entries;
};

namespace {

std::mutex g_lock;
std::map<HPALETTE, Palette*>& Palettes() {
  static auto* m = new std::map<HPALETTE, Palette*>;
  return *m;
}

// The lock covers the lookup alone; the object stays owned by its map entry and lives until
// DeletePalette frees it.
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
  // Built once, on first use. Add takes g_lock in here, so the first call must come while the lock
  // is free.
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

// The system palette: the static colours at both ends, the middle filled
// by realized palettes in order.
constexpr UINT kSystemSize = 256, kStaticHalf = 10;
// Entries below used and the last ten hold colours; those from used up to index 245 are free.
// Callers of the functions that touch this hold g_lock.
struct SystemPalette {
  bool on = false;
  std::array<PALETTEENTRY, kSystemSize> entries{};
  UINT used = kStaticHalf;  // next free middle entry
  // Palettes realized since the last reset, by address; the pointers are compared, never followed.
  std::set<const void*> realized;
};

SystemPalette& System() {
  static auto* s = new SystemPalette;
  return *s;
}

// Needs 20 static colours: 0 to 9 go to the same indices, 10 to 19 go to 246 to 255. Starting from
// a fresh object also forgets which palettes were realized, so they can be realized again.
void ResetSystemPalette(bool on, const std::vector<PALETTEENTRY>& statics) {
  SystemPalette& sp = System();
  sp = SystemPalette{};
  sp.on = on;
  for (UINT i = 0; i < kStaticHalf; ++i) {
    sp.entries[i] = statics[i];
    sp.entries[kSystemSize - kStaticHalf + i] = statics[kStaticHalf + i];
  }
}

// Compares colours and ignores flags, looking at the filled entries only, so the free middle can't
// match.
bool InSystem(const PALETTEENTRY& e) {
  const SystemPalette& sp = System();
  auto same = [&](const PALETTEENTRY& s) {
    return s.peRed == e.peRed && s.peGreen == e.peGreen && s.peBlue == e.peBlue;
  };
  for (UINT i = 0; i < sp.used; ++i)
    if (same(sp.entries[i])) return true;
  for (UINT i = kSystemSize - kStaticHalf; i < kSystemSize; ++i)
    if (same(sp.entries[i])) return true;
  return false;
}

// Entries of a logical palette the system palette lacks take free middle
// entries; PC_RESERVED and PC_NOCOLLAPSE entries always take their own.
UINT Realize(const Palette& p) {
  SystemPalette& sp = System();
  UINT mapped = 0;
  // A palette realized before adds nothing and reports 0, so repeated calls don't use up the
  // middle.
  if (!sp.realized.insert(&p).second) return 0;  // its entries are there already
  for (const PALETTEENTRY& e : p.entries) {
    // A PC_EXPLICIT entry holds an index into the hardware palette, not a colour, so there is
    // nothing to place.
    if (e.peFlags & PC_EXPLICIT) continue;
    bool own = e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE);
    if (!own && InSystem(e)) continue;
    // The middle has 246 - 10 = 236 places; once they are taken, the palette's remaining entries
    // are left out and don't count as mapped.
    if (sp.used >= kSystemSize - kStaticHalf) break;
    sp.entries[sp.used++] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
    ++mapped;
  }
  return mapped;
}

// Smallest squared RGB distance wins, and the strict comparison keeps the earlier entry on a tie.
// With the static colours alone, (100, 0, 0) is 10000 from black and 28 * 28 = 784 from (128, 0,
// 0), which is returned.
COLORREF NearestSystemColor(COLORREF c) {
  const SystemPalette& sp = System();
  COLORREF best = 0;
  long bestD = -1;
  auto consider = [&](const PALETTEENTRY& e) {
    long dr = long(e.peRed) - GetRValue(c), dg = long(e.peGreen) - GetGValue(c),
         db = long(e.peBlue) - GetBValue(c);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) best = RGB(e.peRed, e.peGreen, e.peBlue), bestD = d;
  };
  for (UINT i = 0; i < sp.used; ++i) consider(sp.entries[i]);
  for (UINT i = kSystemSize - kStaticHalf; i < kSystemSize; ++i) consider(sp.entries[i]);
  return best;
}

}  // namespace

bool PaletteDisplay() {
  std::lock_guard<std::mutex> guard(g_lock);
  return System().on;
}

bool DeletePalette(HGDIOBJ h) {
  if (HPALETTE(h) == DefaultPalette()) return true;  // stock: never goes
  Palette* p;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Palettes().find(HPALETTE(h));
    if (it == Palettes().end()) return false;
    p = it->second;
    Palettes().erase(it);
    // Forgotten together with the handle, since a later palette may be allocated at the same
    // address and would be taken for already realized. The colours it placed stay in the system
    // palette.
    System().realized.erase(p);
  }
  delete p;
  return true;
}

size_t LivePaletteCount() {
  // Makes sure the stock palette is in the map before the lock is taken; the subtraction below
  // then leaves it out of the count.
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
  // Refusing an empty palette lets a count of 0 from GetPaletteEntries mean that the handle is no
  // palette.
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
  Dc* dc = client::DcOf(hdc);
  if (!dc) return GDI_ERROR;
  if (!dc->palette || dc->palette == StockPalette()) return 0;
  // PaletteOf takes the lock itself, so it has to run before the guard below.
  Palette* p = PaletteOf(dc->palette);
  std::lock_guard<std::mutex> guard(g_lock);
  return p && System().on ? Realize(*p) : 0;
}

PLATAPI UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT start, UINT n, LPPALETTEENTRY out) {
  if (!client::DcOf(hdc)) return 0;
  std::lock_guard<std::mutex> guard(g_lock);
  const SystemPalette& sp = System();
  if (!sp.on) return 0;
  if (!out) return kSystemSize;
  if (start >= kSystemSize) return 0;
  // Clamped to the end of the table: start 250 with n 20 copies 6 entries.
  UINT k = std::min<UINT>(n, kSystemSize - start);
  std::copy_n(sp.entries.begin() + start, k, out);
  return k;
}

// The colour the display shows: itself on a true-colour display, the
// nearest system palette colour on a palette display. Palette indices go
// through the DC's palette first.
PLATAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
  Dc* dc = client::DcOf(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF c = color & 0xFFFFFF;
  // A high byte of 1 marks a PALETTEINDEX colour, with the index in the low 16 bits. It is
  // resolved before the guard because GetPaletteEntries locks too; an index past the palette's end
  // gives CLR_INVALID.
  if ((color >> 24) == 0x01) {
    PALETTEENTRY pe{};
    HPALETTE pal = dc->palette ? dc->palette : StockPalette();
    if (GetPaletteEntries(pal, color & 0xFFFF, 1, &pe) != 1) return CLR_INVALID;
    c = RGB(pe.peRed, pe.peGreen, pe.peBlue);
  }
  std::lock_guard<std::mutex> guard(g_lock);
  return System().on ? NearestSystemColor(c) : c;
}

namespace plat::gdi {

void SetPaletteDisplay(bool on) {
  // Copied out first, as both calls here take the lock that the reset needs held.
  const std::vector<PALETTEENTRY> statics = PaletteOf(DefaultPalette())->entries;
  std::lock_guard<std::mutex> guard(g_lock);
  ResetSystemPalette(on, statics);
}

}  // namespace plat::gdi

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

// Same distance rule as NearestSystemColor, but over the logical palette and answering the index,
// the lowest one on a tie.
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
