// What sets the four engines apart: bits a pixel (1 or 2) and the plane
// set (C, M, Y, K for colour jobs, K alone for mono ones). Every engine
// family (pattern/constant/destination blits, pattern-brush fills, source
// blits) is one template over an EngineKind.
#pragma once

#include "render_core/color_calls.h"
#include "render_core/driver_pdev.h"
#include "render_raster/raster_engines.h"
#include "render_raster/rop_engine.h"
#include "render_raster/source_blit.h"

// Mask fetches as one mask bit per plane bit (mask_stream.cpp): the 1-bit
// planes' fetch (halved or doubled by the resolution mode) and the two-bit
// planes' doubled fetch on the sheet rectangle itself. *owned is the buffer
// to free, null when the mask's own bits are used.
bool FetchMaskStream1bpp(DriverPdev* pdev, SURFOBJ* psoMask, POINTL org, const RECTL& sheet, MaskStream* ms,
                         BYTE** owned);
bool FetchMaskStream2bpp(DriverPdev* pdev, SURFOBJ* psoMask, POINTL org, const RECTL& sheet, MaskStream* ms,
                         BYTE** owned);

template <int Bpp, bool Mono>
struct EngineKind {
  static constexpr int kBpp = Bpp;
  static constexpr bool kMono = Mono;
  static constexpr int kFirstPlane = Mono ? 3 : 0;
  static constexpr int kPlanes = Mono ? 1 : 4;
  // Mono engines record their K ink themselves: their conversions report
  // nothing and their brushes' plane flags are not used.
  static constexpr DWORD kDrawInk = Mono ? 0x10u : 0u;

  // Screens in sheet orientation, and those of conversions turned after.
  static HalftoneSet* Screens(DriverPdev* pdev) { return Mono ? &pdev->htMono : &pdev->htColor; }
  static HalftoneSet* TurnedScreens(DriverPdev* pdev) {
    return Mono ? &pdev->htMonoTurned : &pdev->htColorTurned;
  }
  static const HalftoneSet* Screens(const DriverPdev* pdev) { return Mono ? &pdev->htMono : &pdev->htColor; }
  static const DWORD* Factors(const DriverPdev* pdev) {
    return Mono ? pdev->pMonoWidthFactors : pdev->pColorWidthFactors;
  }
  static bool FetchMask(DriverPdev* pdev, SURFOBJ* psoMask, POINTL org, const RECTL& sheet, MaskStream* ms,
                        BYTE** owned) {
    if constexpr (Bpp == 1)
      return FetchMaskStream1bpp(pdev, psoMask, org, sheet, ms, owned);
    else
      return FetchMaskStream2bpp(pdev, psoMask, org, sheet, ms, owned);
  }
  static BOOL FillBrush(SURFOBJ* psoTrg, XLATEOBJ* pxlo, RECTL* prcl, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        DWORD pair) {
    if constexpr (Bpp == 1 && !Mono)
      return FillBrush1bppColor(psoTrg, pxlo, prcl, pbo, pptlBrush, pair, nullptr);
    if constexpr (Bpp == 2 && !Mono)
      return FillBrush2bppColor(psoTrg, pxlo, prcl, pbo, pptlBrush, pair, nullptr);
    if constexpr (Bpp == 1 && Mono)
      return FillBrush1bppMono(psoTrg, pxlo, prcl, pbo, pptlBrush, pair, nullptr);
    if constexpr (Bpp == 2 && Mono)
      return FillBrush2bppMono(psoTrg, pxlo, prcl, pbo, pptlBrush, pair, nullptr);
  }
};

using Color1bpp = EngineKind<1, false>;
using Color2bpp = EngineKind<2, false>;
using Mono1bpp = EngineKind<1, true>;
using Mono2bpp = EngineKind<2, true>;

// Packed row bytes of a conversion plane of cx pixels, padded to 32 bits.
template <int Bpp>
inline LONG ConversionRowBytes(LONG cx) {
  return Bpp == 1 ? ((cx + 31) >> 3) & ~3 : ((cx + 15) >> 2) & ~3;
}

// The colour module's conversion of one piece: the colour forms for colour
// engines (the ink bits they report), the gray form for mono ones (its
// result is not used: 0).
template <class K>
DWORD ConvertToPlanes(DriverPdev* pdev, HANDLE hTransform, const void* pBits, const BITMAPINFOHEADER* pbih,
                      const RECTL* prclSrc, const RECTL* prclDst, const OutputPlaneSet* pSet,
                      const RECTL* prclClip, HalftoneSet* pScreens) {
  if constexpr (K::kMono) {
    if (pdev->pfnTranslateStretchRGBBitmapToGrayBinary != nullptr)
      pdev->pfnTranslateStretchRGBBitmapToGrayBinary(hTransform, pBits, pbih, prclSrc, prclDst, pSet,
                                                     prclClip, pScreens, 0);
    return 0;
  } else {
    return COLORCONV_INK_BITS &
           StretchToPlanes(pdev, hTransform, pBits, pbih, prclSrc, prclDst, pSet, prclClip, pScreens);
  }
}

// Planes of the engine for the colour module: conversion planes one after
// the other (cRows rows of cbRow bytes each), or the page planes.
template <class K>
void ConversionPlaneSet(OutputPlaneSet* set, BYTE* planes, LONG cx, LONG cRows, LONG cbRow) {
  *set = OutputPlaneSet{};
  set->cx = DWORD(cx);
  set->cLines = DWORD(cRows);
  set->cbLine = DWORD(cbRow);
  set->cPlanes = DWORD(K::kPlanes);
  set->cBitsPerPixel = DWORD(K::kBpp);
  for (int p = K::kFirstPlane; p < 4; ++p)
    set->pPlane[p] = planes + size_t(p - K::kFirstPlane) * size_t(cbRow) * size_t(cRows);
}

template <class K>
void PagePlaneSet(const DriverPdev* pdev, OutputPlaneSet* set) {
  *set = OutputPlaneSet{};
  set->cx = pdev->cxPlane;
  set->cLines = pdev->cPageLinesRounded;
  set->cbLine = pdev->cbPlaneLine;
  set->cPlanes = DWORD(K::kPlanes);
  set->cBitsPerPixel = DWORD(K::kBpp);
  for (int p = K::kFirstPlane; p < 4; ++p) set->pPlane[p] = PagePlane(pdev, p);
}
