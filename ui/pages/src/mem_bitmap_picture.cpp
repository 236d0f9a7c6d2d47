// Pictures of the bitmap and region controls: a bitmap resource read with
// its table bounded by the depth and the resource's size, decoded to pixels
// and drawn with magenta as the transparent colour.
#include <cstdint>
#include <cstring>

#include "ui_pages/mem_bitmap.h"

namespace {

DWORD Read32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

int LowestBit(DWORD m) {
  int n = 0;
  while (m && !(m & 1)) m >>= 1, ++n;
  return n;
}
int BitCount(DWORD m) {
  int n = 0;
  for (; m; m &= m - 1) ++n;
  return n;
}
// A field of a bit-field pixel scaled to 0..255; a mask may take all 32
// bits, so the field's top and the scaling are worked out in 64 bits.
BYTE Field(DWORD px, DWORD mask) {
  if (!mask) return 0;
  const uint64_t top = (uint64_t(1) << BitCount(mask)) - 1;
  const uint64_t v = (px & mask) >> LowestBit(mask);
  return BYTE(v * 255 / top);
}

// A bitmap of the pixels, top row first, 32 bits per pixel.
HBITMAP PixelBitmap(const std::vector<COLORREF>& px, LONG cx, LONG cy) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = cx;
  bmi.bmiHeader.biHeight = -cy;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!h || !bits) return h;
  BYTE* o = static_cast<BYTE*>(bits);
  for (size_t i = 0; i < px.size(); ++i) {
    o[i * 4] = GetBValue(px[i]);
    o[i * 4 + 1] = GetGValue(px[i]);
    o[i * 4 + 2] = GetRValue(px[i]);
    o[i * 4 + 3] = 0;
  }
  return h;
}

// A monochrome bitmap (rows padded to 16 bits) whose bit is 1 where set().
template <typename Pred>
HBITMAP MonoBitmap(const std::vector<COLORREF>& px, LONG cx, LONG cy, Pred set) {
  LONG stride = ((cx + 15) / 16) * 2;
  std::vector<BYTE> bits(size_t(stride) * size_t(cy), 0);
  for (LONG y = 0; y < cy; ++y)
    for (LONG x = 0; x < cx; ++x)
      if (set(px[size_t(y) * size_t(cx) + size_t(x)]))
        bits[size_t(y) * stride + x / 8] |= BYTE(0x80 >> (x % 8));
  return CreateBitmap(cx, cy, 1, 1, bits.data());
}

// Stretches one bitmap onto the DC with a raster operation.
void BlitBitmap(HDC hdc, HBITMAP hbm, int x, int y, int w, int h, int sx, int sy, int sw, int sh, DWORD rop) {
  if (!hbm) return;
  HDC src = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(src, hbm);
  StretchBlt(hdc, x, y, w, h, src, sx, sy, sw, sh, rop);
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(hbm);
}

bool IsLight(COLORREF c) {
  return c == RGB(255, 255, 255);
}

// Where the source is 0 the brush, where 1 the destination.
constexpr DWORD kRopBrushWhereZero = 0x00B8074A;

}  // namespace

BOOL ReadResourceDib(const void* data, DWORD size, ResourceDib* out) {
  const BYTE* p = static_cast<const BYTE*>(data);
  if (!p || !out || size < sizeof(BITMAPINFOHEADER)) return FALSE;
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biPlanes != 1) return FALSE;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 32767 || h.biHeight > 32767 || h.biHeight < -32767)
    return FALSE;
  WORD bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return FALSE;
  bool fields = h.biCompression == BI_BITFIELDS;
  if (h.biCompression != BI_RGB && !(fields && (bpp == 16 || bpp == 32))) return FALSE;

  ResourceDib d;
  d.width = h.biWidth;
  d.topDown = h.biHeight < 0;
  d.height = d.topDown ? -h.biHeight : h.biHeight;
  d.bitCount = bpp;
  d.compression = h.biCompression;
  DWORD offset = h.biSize;
  if (fields) {
    // The masks follow a plain header and lie inside the larger ones.
    DWORD at = h.biSize >= 52 ? 40 : h.biSize;
    if (at + 12 > size) return FALSE;
    for (int i = 0; i < 3; ++i) d.masks[i] = Read32(p + at + 4 * i);
    if (h.biSize < 52) offset += 12;
  } else if (bpp == 16) {
    d.masks[0] = 0x7C00, d.masks[1] = 0x03E0, d.masks[2] = 0x001F;
  } else if (bpp == 32) {
    d.masks[0] = 0xFF0000, d.masks[1] = 0xFF00, d.masks[2] = 0xFF;
  }
  // Entries stored behind the header: biClrUsed, or the full table of a
  // depth up to 8 when it is 0. Only those depths use a table; the bits
  // always follow every stored entry.
  DWORD stored = h.biClrUsed ? h.biClrUsed : (bpp <= 8 ? 1u << bpp : 0);
  if (stored > (size - offset) / sizeof(RGBQUAD)) return FALSE;
  if (bpp <= 8) {
    d.colors = reinterpret_cast<const RGBQUAD*>(p + offset);
    d.colorCount = stored < (1u << bpp) ? stored : (1u << bpp);
  }
  offset += stored * DWORD(sizeof(RGBQUAD));
  d.stride = ((d.width * bpp + 31) / 32) * 4;
  if (uint64_t(d.stride) * uint64_t(d.height) > uint64_t(size - offset)) return FALSE;
  d.bits = p + offset;
  *out = d;
  return TRUE;
}

BOOL DecodeResourceDib(const ResourceDib& dib, const PALETTEENTRY* colors, UINT colorCount,
                       std::vector<COLORREF>* pixels) {
  if (!dib.bits || !pixels) return FALSE;
  pixels->assign(size_t(dib.width) * size_t(dib.height), 0);
  for (LONG y = 0; y < dib.height; ++y) {
    const BYTE* row = dib.bits + size_t(dib.topDown ? y : dib.height - 1 - y) * size_t(dib.stride);
    COLORREF* o = pixels->data() + size_t(y) * size_t(dib.width);
    for (LONG x = 0; x < dib.width; ++x) {
      if (dib.bitCount <= 8) {
        int perByte = 8 / dib.bitCount;
        int shift = (perByte - 1 - x % perByte) * dib.bitCount;
        UINT index = (row[x / perByte] >> shift) & ((1u << dib.bitCount) - 1);
        if (colors) {
          o[x] =
              index < colorCount ? RGB(colors[index].peRed, colors[index].peGreen, colors[index].peBlue) : 0;
        } else if (index < dib.colorCount) {
          const RGBQUAD& q = dib.colors[index];
          o[x] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
      } else if (dib.bitCount == 24) {
        const BYTE* s = row + x * 3;
        o[x] = RGB(s[2], s[1], s[0]);
      } else {
        DWORD px = dib.bitCount == 16 ? DWORD(row[x * 2] | row[x * 2 + 1] << 8) : Read32(row + x * 4);
        o[x] = RGB(Field(px, dib.masks[0]), Field(px, dib.masks[1]), Field(px, dib.masks[2]));
      }
    }
  }
  return TRUE;
}

BOOL LoadPictureResource(HMODULE hModule, UINT id, HGLOBAL* phData, DWORD* pcb) {
  *phData = nullptr;
  *pcb = 0;
  HRSRC r = FindResourceW(hModule, MAKEINTRESOURCEW(id), RT_BITMAP);
  if (!r) return FALSE;
  *phData = LoadResource(hModule, r);
  *pcb = SizeofResource(hModule, r);
  return *phData != nullptr;
}

BOOL BuildPicture(const void* data, DWORD size, HPALETTE hPalette, PictureSource* out) {
  ResourceDib dib;
  if (!ReadResourceDib(data, size, &dib)) return FALSE;
  PALETTEENTRY entries[256];
  UINT n = 0;
  if (hPalette && dib.bitCount <= 8) n = GetPaletteEntries(hPalette, 0, dib.colorCount, entries);
  out->cx = dib.width;
  out->cy = dib.height;
  out->monochrome = dib.bitCount == 1;
  return DecodeResourceDib(dib, n ? entries : nullptr, n, &out->pixels);
}

BOOL BuildPictureFromObject(HBITMAP hbm, PictureSource* out) {
  BITMAP bm{};
  if (!hbm || GetObjectW(hbm, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0 || bm.bmHeight <= 0)
    return FALSE;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, hbm);
  out->cx = bm.bmWidth;
  out->cy = bm.bmHeight;
  out->monochrome = bm.bmBitsPixel == 1 && bm.bmPlanes == 1;
  out->pixels.resize(size_t(bm.bmWidth) * size_t(bm.bmHeight));
  for (LONG y = 0; y < bm.bmHeight; ++y)
    for (LONG x = 0; x < bm.bmWidth; ++x) out->pixels[size_t(y) * bm.bmWidth + x] = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return TRUE;
}

void DrawPicture(HDC hdc, const PictureSource& pic, int x, int y, int w, int h, int sx, int sy, int sw,
                 int sh, bool opaque, bool disabled) {
  if (pic.pixels.empty() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  opaque = opaque || pic.monochrome;
  auto transparent = [opaque](COLORREF c) { return !opaque && c == PICTURE_TRANSPARENT_KEY; };
  COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
  if (disabled) {
    // Embossed: the picture's shape in the highlight colour one pixel down
    // and right, then in the grey-text colour.
    auto background = [&](COLORREF c) { return transparent(c) || IsLight(c); };
    HGDIOBJ oldBrush = SelectObject(hdc, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    BlitBitmap(hdc, MonoBitmap(pic.pixels, pic.cx, pic.cy, background), x + 1, y + 1, w, h, sx, sy, sw, sh,
               kRopBrushWhereZero);
    SelectObject(hdc, GetSysColorBrush(COLOR_GRAYTEXT));
    BlitBitmap(hdc, MonoBitmap(pic.pixels, pic.cx, pic.cy, background), x, y, w, h, sx, sy, sw, sh,
               kRopBrushWhereZero);
    SelectObject(hdc, oldBrush);
  } else if (opaque) {
    BlitBitmap(hdc, PixelBitmap(pic.pixels, pic.cx, pic.cy), x, y, w, h, sx, sy, sw, sh, SRCCOPY);
  } else {
    // The mask whitens the picture's place; the picture, white where it is
    // transparent, is then ANDed in.
    BlitBitmap(hdc, MonoBitmap(pic.pixels, pic.cx, pic.cy, transparent), x, y, w, h, sx, sy, sw, sh,
               MERGEPAINT);
    std::vector<COLORREF> masked = pic.pixels;
    for (COLORREF& c : masked)
      if (transparent(c)) c = RGB(255, 255, 255);
    BlitBitmap(hdc, PixelBitmap(masked, pic.cx, pic.cy), x, y, w, h, sx, sy, sw, sh, SRCAND);
  }
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBk);
}

void BlendPicture(HDC hdc, const PictureSource& pic, int x, int y, int w, int h, int sx, int sy, int sw,
                  int sh, DWORD rop) {
  if (pic.pixels.empty() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  BlitBitmap(hdc, PixelBitmap(pic.pixels, pic.cx, pic.cy), x, y, w, h, sx, sy, sw, sh, rop);
}
