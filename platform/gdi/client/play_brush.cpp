// Brushes as GDI realizes them for a driver.
//
// Solid colours on a device that asks for dithering (GCAPS_COLOR_DITHER or
// GCAPS_MONO_DITHER) and exports DrvDitherColor go through it: the mode is
// DM_DEFAULT on a colour device and DM_MONOCHROME on a 1-bit one. A
// DCR_DRIVER answer becomes a cxDither x cyDither pattern surface in the
// DEVINFO's iDitherFormat whose pixels are the answered values, with a
// trivial translation (the values already are device pixels); DCR_SOLID
// keeps the first value as the solid colour; DCR_HALFTONE gets the nearest
// palette colour. With GCAPS_DITHERONREALIZE GDI asks no DrvDitherColor:
// the brush is non-solid with iHatch = RB_DITHERCOLOR | COLORREF, so the
// driver's DrvRealizeBrush dithers it itself.
#include "play_brush.h"

#include <cstring>

namespace plat::gdi::client {
namespace {

void PutPixel(SURFOBJ* pso, LONG x, LONG y, ULONG v) {
  BYTE* row = static_cast<BYTE*>(pso->pvScan0) + y * pso->lDelta;
  switch (pso->iBitmapFormat) {
    case BMF_1BPP:
      if (v & 1)
        row[x / 8] |= BYTE(0x80 >> (x % 8));
      else
        row[x / 8] &= BYTE(~(0x80 >> (x % 8)));
      break;
    case BMF_4BPP:
      row[x / 2] = BYTE(x % 2 ? (row[x / 2] & 0xF0) | (v & 0x0F) : (row[x / 2] & 0x0F) | ((v & 0x0F) << 4));
      break;
    case BMF_8BPP:
      row[x] = BYTE(v);
      break;
    case BMF_16BPP:
      std::memcpy(row + 2 * x, &v, 2);
      break;
    case BMF_24BPP:
      std::memcpy(row + 3 * x, &v, 3);
      break;
    case BMF_32BPP:
      std::memcpy(row + 4 * x, &v, 4);
      break;
  }
}

SURFOBJ* NewPattern(HSURF* out, LONG cx, LONG cy, ULONG format) {
  *out = HSURF(EngCreateBitmap(SIZEL{cx, cy}, 0, format, BMF_TOPDOWN, nullptr));
  return *out ? SurfaceObject(*out) : nullptr;
}

// 8x8 hatch: set bits are the lines.
bool HatchBit(ULONG hatch, LONG x, LONG y) {
  switch (hatch) {
    case HS_HORIZONTAL:
      return y == 7;
    case HS_VERTICAL:
      return x == 7;
    case HS_FDIAGONAL:
      return x == y;
    case HS_BDIAGONAL:
      return x + y == 7;
    case HS_CROSS:
      return x == 7 || y == 7;
    default:
      return x == y || x + y == 7;
  }
}

}  // namespace

PlayBrush::PlayBrush(const Target& t, const BrushAttrs& attrs, COLORREF fore, COLORREF back) {
  const Device* dev = t.dev;
  BrushDesc desc;
  bool indexed = t.pso->iBitmapFormat <= BMF_8BPP;
  if (attrs.style == BS_HATCHED) {
    SURFOBJ* p = NewPattern(&pattern, 8, 8, BMF_1BPP);
    if (!p) return;
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 8; ++x) PutPixel(p, x, y, HatchBit(attrs.hatch, x, y));
    ULONG table[2] = {DeviceColor(dev, t.pso, back), DeviceColor(dev, t.pso, attrs.color)};
    const ULONG colors[2] = {back, attrs.color};
    pxlo = CreateXlateFromTable(table, 2, colors);
    desc.psoPattern = p;
    desc.pxlo = pxlo;
    desc.iHatch = attrs.hatch;
    desc.iFallbackColor = table[1];
  } else if ((attrs.style == BS_PATTERN || attrs.style == BS_DIBPATTERNPT) && attrs.pattern) {
    const Dib& dib = *attrs.pattern;
    SURFOBJ* p = NewPattern(&pattern, dib.cx, dib.cy, dib.format);
    if (!p) return;
    for (LONG y = 0; y < dib.cy; ++y)
      std::memcpy(static_cast<BYTE*>(p->pvScan0) + y * p->lDelta, dib.bits.data() + size_t(y) * dib.stride,
                  size_t(std::min<LONG>(dib.stride, p->lDelta < 0 ? -p->lDelta : p->lDelta)));
    if (dib.format == BMF_1BPP) {
      ULONG table[2] = {DeviceColor(dev, t.pso, fore), DeviceColor(dev, t.pso, back)};
      const ULONG colors[2] = {fore, back};
      pxlo = CreateXlateFromTable(table, 2, colors);
    } else {
      pxlo = CreateXlate(nullptr, indexed ? dev->devInfo.hpalDefault : nullptr);
    }
    desc.psoPattern = p;
    desc.pxlo = pxlo;
  } else {
    COLORREF c = attrs.color & 0xFFFFFF;
    desc.iSolidColor = DeviceColor(dev, t.pso, c);
    FLONG caps = dev->devInfo.flGraphicsCaps;
    auto dither = DriverFn<PFN_DrvDitherColor>(dev->Fn(INDEX_DrvDitherColor));
    if ((caps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER)) && !t.banding) {
      if (caps & GCAPS_DITHERONREALIZE) {
        desc.iFallbackColor = desc.iSolidColor;
        desc.iSolidColor = 0xFFFFFFFF;
        desc.iHatch = ULONG(RB_DITHERCOLOR) | c;
      } else if (dither) {
        LONG cx = dev->devInfo.cxDither ? dev->devInfo.cxDither : 8;
        LONG cy = dev->devInfo.cyDither ? dev->devInfo.cyDither : 8;
        std::vector<ULONG> cells(size_t(cx) * cy, 0);
        ULONG mode = dev->gdiInfo.cBitsPixel == 1 ? DM_MONOCHROME : DM_DEFAULT;
        ULONG answer = dither(dev->dhpdev, mode, c, cells.data());
        if (answer == DCR_SOLID) {
          desc.iSolidColor = cells[0];
        } else if (answer == DCR_DRIVER) {
          ULONG format = dev->devInfo.iDitherFormat ? dev->devInfo.iDitherFormat : t.pso->iBitmapFormat;
          SURFOBJ* p = NewPattern(&pattern, cx, cy, format);
          if (!p) return;
          for (LONG y = 0; y < cy; ++y)
            for (LONG x = 0; x < cx; ++x) PutPixel(p, x, y, cells[size_t(y) * cx + x]);
          desc.iFallbackColor = desc.iSolidColor;
          desc.iSolidColor = 0xFFFFFFFF;
          desc.psoPattern = p;
        }
      }
    }
  }
  pbo = CreateBrushObject(desc);
  if (pbo) SetBrushTarget(pbo, t.pso);
}

PlayBrush::~PlayBrush() {
  if (pbo) DeleteBrushObject(pbo);
  if (pxlo) DeleteXlate(pxlo);
  if (pattern) EngDeleteSurface(pattern);
}

}  // namespace plat::gdi::client
