// Pens, brushes, fonts and bitmaps; stock objects; SelectObject and
// DeleteObject.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "../ui/ui_draw.h"
#include "client.h"

namespace plat::gdi::client {
namespace {

// Creates, selects and deletes GDI objects whose handles are simply pointers to GdiObject. The
// create functions finish in Register, which enters the pointer in one set, and ObjectOf turns a
// handle back into an object only if the set holds it. Bitmaps and pattern brushes share their
// pixels as Dib objects, which are stored as 1-bit or 24-bit rows whatever the source depth was.
// g_lock guards the set only, not the contents of the objects.
std::mutex g_lock;
// Built on first use, so it exists however early an object is registered. Callers hold g_lock.
std::set<const void*>& Live() {
  static std::set<const void*> live;
  return live;
}

HGDIOBJ Register(GdiObject* o) {
  std::lock_guard<std::mutex> guard(g_lock);
  Live().insert(o);
  return HGDIOBJ(o);
}

GdiObject* MakeStock(ObjKind kind) {
  auto* o = new GdiObject{kind};
  o->stock = true;
  Register(o);
  return o;
}

}  // namespace

// The handle is looked up by value before anything reads through it, so a null, foreign or already
// deleted handle gives null. DeleteObject ends the life of the returned pointer.
GdiObject* ObjectOf(HGDIOBJ h) {
  std::lock_guard<std::mutex> guard(g_lock);
  return Live().count(h) ? static_cast<GdiObject*>(h) : nullptr;
}

// Stock objects count too, once the first GetStockObject call has made them.
size_t LiveObjectCount() {
  std::lock_guard<std::mutex> guard(g_lock);
  return Live().size();
}

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

bool Large(size_t cb) {
  // From 4 MB up, a block holds at least two whole huge pages.
  return cb >= 2 * kHugePage;
}

}  // namespace

// The size alone decides which allocator is used, so FreePixelBytes must be given the same cb.
// Returns null on failure in both cases.
void* AllocPixelBytes(size_t cb) {
  if (!Large(cb)) return ::operator new(cb, std::nothrow);
  void* p = nullptr;
  if (posix_memalign(&p, kHugePage, cb) != 0) return nullptr;
  // Only whole huge pages are advised: of 5 MB, the first 4 MB. The result is ignored because this
  // is a hint and the memory works without it.
  madvise(p, cb & ~(kHugePage - 1), MADV_HUGEPAGE);
  return p;
}

void FreePixelBytes(void* p, size_t cb) {
  if (Large(cb))
    std::free(p);
  else
    ::operator delete(p);
}

namespace {

std::shared_ptr<Dib> MakeDib(LONG cx, LONG cy, ULONG format, bool clear) {
  if (cx <= 0 || cy <= 0 || cx > 65536 || cy > 65536) return nullptr;
  auto d = std::make_shared<Dib>();
  d->cx = cx;
  d->cy = cy;
  d->format = format;
  // Any format other than BMF_1BPP is laid out with 24 bits per pixel.
  LONG bitsPerRow = format == BMF_1BPP ? cx : cx * 24;
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, which makes 8 words or 32
  // bytes, 30 of them used.
  d->stride = ((bitsPerRow + 31) / 32) * 4;
  if (size_t(d->stride) * size_t(cy) > (size_t(1) << 31)) return nullptr;  // 2 GB at most
  if (clear)
    d->bits.assign(size_t(d->stride) * cy, 0);
  else
    d->bits.resize(size_t(d->stride) * cy);
  return d;
}

// One source row of any DIB depth into a 24-bit row.
void ConvertRow(const BYTE* s, WORD bpp, LONG cx, const RGBQUAD* pal, ULONG palCount, BYTE* o) {
  if (bpp == 24) {
    std::memcpy(o, s, size_t(cx) * 3);
    return;
  }
  for (LONG x = 0; x < cx; ++x) {
    BYTE b, g, r;
    if (bpp >= 24) {
      const BYTE* p = s + x * (bpp / 8);
      b = p[0], g = p[1], r = p[2];
    } else {
      // The leftmost pixel sits in the high bits: at 4 bits per pixel, byte 0xA5 gives index 10,
      // then 5.
      ULONG idx = bpp == 8   ? s[x]
                  : bpp == 4 ? (s[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                             : (s[x / 8] >> (7 - x % 8)) & 1;
      // An index beyond the colour table becomes black instead of reading past the table.
      RGBQUAD q = idx < palCount ? pal[idx] : RGBQUAD{0, 0, 0, 0};
      b = q.rgbBlue, g = q.rgbGreen, r = q.rgbRed;
    }
    o[x * 3] = b, o[x * 3 + 1] = g, o[x * 3 + 2] = r;
  }
}

}  // namespace

std::shared_ptr<Dib> NewDib(LONG cx, LONG cy, ULONG format) {
  return MakeDib(cx, cy, format, true);
}

// For callers that write every byte themselves; they must not count on zeroed rows or pads.
std::shared_ptr<Dib> NewDibUncleared(LONG cx, LONG cy, ULONG format) {
  return MakeDib(cx, cy, format, false);
}

std::shared_ptr<Dib> DibFromBitmapInfo(const BITMAPINFO* bmi, const void* bits, UINT startScan, UINT lines) {
  if (!bmi || !bits) return nullptr;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) return nullptr;
  WORD bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  LONG cx = h.biWidth, cy = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bool topDown = h.biHeight < 0;
  UINT first = startScan, count = lines ? lines : UINT(cy);
  // Every row given: each is written whole below, pads included.
  const bool whole = first == 0 && count >= UINT(cy);
  auto d = whole ? NewDibUncleared(cx, cy, BMF_24BPP) : NewDib(cx, cy, BMF_24BPP);
  if (!d) return nullptr;
  const RGBQUAD* pal = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(bmi) + h.biSize);
  ULONG palCount = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << bpp) : 0;
  // A biClrUsed larger than the depth can index is cut to the full table, 256 entries at 8 bits.
  if (palCount > (1u << (bpp <= 8 ? bpp : 0))) palCount = bpp <= 8 ? 1u << bpp : 0;
  LONG srcStride = ((cx * bpp + 31) / 32) * 4;
  const size_t used = size_t(cx) * 3;
  auto* src = static_cast<const BYTE*>(bits);
  for (UINT i = 0; i < count && first + i < UINT(cy); ++i) {
    UINT scan = first + i;  // scan 0 is the bottom row of a bottom-up DIB
    // With a height of 100, scan 0 of a bottom-up DIB goes to row 99 and scan 99 to row 0.
    LONG row = topDown ? LONG(scan) : cy - 1 - LONG(scan);
    BYTE* o = d->bits.data() + size_t(row) * d->stride;
    ConvertRow(src + size_t(i) * srcStride, bpp, cx, pal, palCount, o);
    // The uncleared buffer needs its pad bytes zeroed here; NewDib has already done so in the
    // other case.
    if (whole) std::memset(o + used, 0, size_t(d->stride) - used);
  }
  return d;
}

}  // namespace plat::gdi::client

using namespace plat::gdi;
using namespace plat::gdi::client;

PLATAPI HGDIOBJ WINAPI GetStockObject(int i) {
  static GdiObject* stock[9] = {};
  static std::once_flag once;
  // Built once for the whole process, so repeated calls return the same handles. Slots not
  // assigned here stay null and are returned as null.
  std::call_once(once, [] {
    stock[WHITE_BRUSH] = MakeStock(ObjKind::Brush);
    stock[WHITE_BRUSH]->brush.color = 0xFFFFFF;
    stock[BLACK_BRUSH] = MakeStock(ObjKind::Brush);
    stock[NULL_BRUSH] = MakeStock(ObjKind::Brush);
    stock[NULL_BRUSH]->brush.style = BS_NULL;
    stock[WHITE_PEN] = MakeStock(ObjKind::Pen);
    stock[WHITE_PEN]->pen.color = 0xFFFFFF;
    stock[BLACK_PEN] = MakeStock(ObjKind::Pen);
    stock[NULL_PEN] = MakeStock(ObjKind::Pen);
    stock[NULL_PEN]->pen.style = PS_NULL;
  });
  return i >= 0 && i < 9 ? HGDIOBJ(stock[i]) : nullptr;
}

PLATAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  if ((iStyle & PS_STYLE_MASK) > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new GdiObject{ObjKind::Pen};
  o->pen.style = DWORD(iStyle);
  // A negative width becomes 0. Width 1 or less keeps the requested style, while a dashed pen of
  // width 3 ends up solid and geometric.
  o->pen.width = cWidth < 0 ? 0 : cWidth;
  o->pen.color = color;
  // Wide pens draw solid.
  if (o->pen.width > 1 && (iStyle & PS_STYLE_MASK) != PS_NULL) o->pen.style = PS_SOLID | PS_GEOMETRIC;
  return HPEN(Register(o));
}

PLATAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                 const DWORD* pstyle) {
  bool geometric = (iPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
  bool user = (iPenStyle & PS_STYLE_MASK) == PS_USERSTYLE;
  // Cosmetic pens must be 1 wide. A user style needs 1 to 16 entries, and the other styles must
  // come with a count of 0.
  if (!plbrush || (!geometric && cWidth != 1) || (user && (cStyle == 0 || cStyle > 16 || !pstyle)) ||
      (!user && cStyle != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new GdiObject{ObjKind::Pen};
  o->pen.style = iPenStyle;
  o->pen.width = LONG(cWidth);
  o->pen.color = plbrush->lbColor;
  // The dash lengths are copied, so the caller's array may go away after the call.
  if (user) o->pen.user.assign(pstyle, pstyle + cStyle);
  return HPEN(Register(o));
}

PLATAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto* o = new GdiObject{ObjKind::Brush};
  o->brush.color = color & 0xFFFFFF;
  return HBRUSH(Register(o));
}

PLATAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch >= HS_DDI_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new GdiObject{ObjKind::Brush};
  o->brush.style = BS_HATCHED;
  o->brush.hatch = ULONG(iHatch);
  o->brush.color = color & 0xFFFFFF;
  return HBRUSH(Register(o));
}

PLATAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  GdiObject* b = ObjectOf(hbm);
  if (!b || b->kind != ObjKind::Bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* o = new GdiObject{ObjKind::Brush};
  o->brush.style = BS_PATTERN;
  // The brush shares the bitmap's pixels, which therefore outlive the bitmap object if it is
  // deleted first.
  o->brush.pattern = b->bitmap;
  return HBRUSH(Register(o));
}

PLATAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
  auto* bmi = static_cast<const BITMAPINFO*>(lpPackedDIB);
  if (!bmi || iUsage != DIB_RGB_COLORS || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  ULONG colors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0;
  // In a packed DIB the pixels follow the header and colour table directly: with a 40-byte header,
  // 8 bits and biClrUsed 0, they start at 40 + 256 * 4 = 1064.
  const BYTE* bits = reinterpret_cast<const BYTE*>(bmi) + h.biSize + colors * sizeof(RGBQUAD);
  auto dib = DibFromBitmapInfo(bmi, bits, 0, 0);
  if (!dib) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new GdiObject{ObjKind::Brush};
  o->brush.style = BS_DIBPATTERNPT;
  o->brush.pattern = dib;
  return HBRUSH(Register(o));
}

PLATAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new GdiObject{ObjKind::Font};
  // The request is only stored; no font file is looked up here.
  o->font = *lplf;
  return HFONT(Register(o));
}

PLATAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                                    const void* lpBits) {
  if (nPlanes != 1 || (nBitCount != 1 && nBitCount != 24 && nBitCount != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // 32-bit input is stored as 24-bit, dropping each pixel's fourth byte. NewDib also turns away
  // zero and negative sizes.
  auto dib = NewDib(nWidth, nHeight, nBitCount == 1 ? BMF_1BPP : BMF_24BPP);
  if (!dib) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (lpBits) {
    // Source rows are padded to 2 bytes, Dib rows to 4: 10 pixels at 1 bit take 2 bytes here but 4
    // in the Dib. The rows therefore have to be copied one by one.
    LONG srcStride = ((nWidth * LONG(nBitCount) + 15) / 16) * 2;
    auto* src = static_cast<const BYTE*>(lpBits);
    for (LONG y = 0; y < nHeight; ++y) {
      const BYTE* s = src + size_t(y) * srcStride;
      BYTE* d = dib->bits.data() + size_t(y) * dib->stride;
      if (nBitCount == 1) {
        std::memcpy(d, s, size_t((nWidth + 7) / 8));
      } else {
        for (LONG x = 0; x < nWidth; ++x) std::memcpy(d + 3 * x, s + x * (nBitCount / 8), 3);
      }
    }
  }
  auto* o = new GdiObject{ObjKind::Bitmap};
  o->bitmap = dib;
  return HBITMAP(Register(o));
}

PLATAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Dc* dc = DcOf(hdc);
  GdiObject* o = ObjectOf(h);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    case ObjKind::Pen:
      slot = &dc->pen;
      break;
    case ObjKind::Brush:
      slot = &dc->brush;
      break;
    case ObjKind::Font:
      slot = &dc->font;
      break;
    case ObjKind::Bitmap:
      // Only a memory DC takes a bitmap; on any other DC the selection is left as it was.
      if (!dc->memoryDc) return nullptr;
      // The DC keeps the shared pixels as well as the handle returned on the next selection, so
      // both must change together.
      dc->selectedBitmap = o->bitmap;
      // The previous bitmap comes back, as the restore idiom needs.
      return std::exchange(dc->bitmap, h);
  }
  HGDIOBJ old = *slot;
  *slot = h;
  return old;
}

PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  // UI objects are tried first, as they are deleted through this same call but not looked up in
  // the set here.
  if (ui::DeleteUiObject(ho)) return TRUE;
  GdiObject* o = ObjectOf(ho);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Stock objects are shared by the whole process, so deleting one reports success and leaves it
  // in place.
  if (o->stock) return TRUE;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // The handle leaves the set before the memory is freed, so from here on ObjectOf no longer
    // returns it.
    Live().erase(o);
  }
  delete o;
  return TRUE;
}
