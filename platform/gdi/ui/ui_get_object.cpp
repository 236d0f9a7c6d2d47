// GetObjectW: the logical record of a font, pen, brush, bitmap (a DIB
// section's DIBSECTION when the buffer takes it) or palette.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "ui_draw.h"

namespace plat::gdi::ui {
namespace {

// Answers what a GDI handle describes: it copies the logical record into the caller's buffer, or
// gives the record's size when the buffer is null. Palettes are tried first, then the client's
// object table by kind. A map beside that table remembers the header of each bitmap noted as a DIB
// section, and that note decides whether a bitmap can answer with a DIBSECTION. One lock guards
// the map.
std::mutex g_lock;
std::map<HGDIOBJ, BITMAPINFOHEADER>& Sections() {
  static auto* m = new std::map<HGDIOBJ, BITMAPINFOHEADER>;
  return *m;
}

int Copy(const void* src, int size, int c, void* pv) {
  if (!pv) return size;
  // A short buffer gets the record's leading bytes: c = 10 against a 60-byte LOGPEN-like record
  // would copy and return 10.
  int n = std::min(c, size);
  if (n <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(pv, src, size_t(n));
  return n;
}

}  // namespace

void NoteDibSection(HGDIOBJ h, const BITMAPINFOHEADER& header) {
  std::lock_guard<std::mutex> guard(g_lock);
  Sections()[h] = header;
}

void ForgetDibSection(HGDIOBJ h) {
  std::lock_guard<std::mutex> guard(g_lock);
  Sections().erase(h);
}

bool DibSectionHeader(HGDIOBJ h, BITMAPINFOHEADER* out) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Sections().find(h);
  if (it == Sections().end()) return false;
  *out = it->second;
  return true;
}

}  // namespace plat::gdi::ui

using namespace plat::gdi::ui;
namespace client = plat::gdi::client;

PLATAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  if (pv && c <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With a null output this gives the entry count, and 0 for a handle that is no palette, which
  // sends the call on to the object table.
  if (WORD n = WORD(GetPaletteEntries(HPALETTE(h), 0, 0, nullptr))) return Copy(&n, sizeof n, c, pv);
  client::GdiObject* o = client::ObjectOf(HGDIOBJ(h));
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case client::ObjKind::Font:
      return Copy(&o->font, sizeof(LOGFONTW), c, pv);
    case client::ObjKind::Pen: {
      LOGPEN lp{UINT(o->pen.style & PS_STYLE_MASK), POINT{o->pen.width, 0}, o->pen.color};
      return Copy(&lp, sizeof lp, c, pv);
    }
    case client::ObjKind::Brush: {
      LOGBRUSH lb{o->brush.style, o->brush.color, o->brush.hatch};
      return Copy(&lb, sizeof lb, c, pv);
    }
    case client::ObjKind::Bitmap: {
      const Dib* d = o->bitmap.get();
      BITMAPINFOHEADER header{};
      bool section = DibSectionHeader(HGDIOBJ(h), &header);
      WORD bpp = d->format == BMF_1BPP ? 1 : d->format == BMF_32BPP ? 32 : 24;
      // Without a section, rows are padded to 16 bits: 10 pixels at 24 bpp are 240 bits, (240 +
      // 15) / 16 = 15 words, 30 bytes.
      BITMAP bm{0,
                d->cx,
                d->cy,
                section ? d->stride : ((d->cx * bpp + 15) / 16) * 2,
                1,
                bpp,
                section ? const_cast<BYTE*>(d->bits.data()) : nullptr};
      // A null buffer learns the larger size; a buffer too short for a DIBSECTION gets the plain
      // BITMAP.
      if (section && (!pv || c >= int(sizeof(DIBSECTION)))) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih = header;
        return Copy(&ds, sizeof ds, c, pv);
      }
      return Copy(&bm, sizeof bm, c, pv);
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}
