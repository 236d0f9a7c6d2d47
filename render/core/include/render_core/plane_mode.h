// The plane mode's own pieces: the page test and post-processing before a
// page goes out, the blit hooks' helpers, and the text mask.
#pragma once

#include "render_core/driver_pdev.h"

// TRUE when every plane whose ink bit is set in fInkPlanes holds only zero
// bytes over cb bytes; planes without ink are not read.
BOOL IsPageBlank(DriverPdev* pdev, const BYTE* pC, const BYTE* pM, const BYTE* pY, const BYTE* pK, DWORD cb);
// Clears cyan, magenta and yellow under solid composite black over cb bytes
// of lines cbPlaneLine apart (one and two bits a pixel).
void ThinFourColorBlack(DriverPdev* pdev, BYTE* pC, BYTE* pM, BYTE* pY, BYTE* pK, DWORD cb);
void ThinFourColorBlack2bpp(DriverPdev* pdev, BYTE* pC, BYTE* pM, BYTE* pY, BYTE* pK, DWORD cb);

// Cuts the target by a clip rectangle; the points advance by what is cut
// off at the left and top. FALSE (and an empty result) when nothing is left.
BOOL IntersectClipRect(RECTL* prclOut, const RECTL* prclTrg, const RECTL* prclClip, POINTL* pptlSrc,
                       POINTL* pptlSecond);
// Fills a locked 1-bit mask of the source's size: 1 where the (translated)
// source value is 0 with fInvert, non-zero without. A 1-bit source is copied
// as it stands (inverted with fInvert).
void BuildSourceMask(SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, BOOL fInvert);
// Every (translated) source pixel is 0x000000 or 0xFFFFFF.
BOOL IsSourceBlackAndWhite(SURFOBJ* psoSrc, XLATEOBJ* pxlo);
// A 24-bit source with a translation that changes colours.
BOOL IsTranslated24BppSource(SURFOBJ* psoSrc, XLATEOBJ* pxlo);

// ORs the part of a 1-bit glyph image (rows of (width + 7) / 8 bytes) at
// prclGlyph that lies in prclClip into a 1-bit surface, at any alignment.
void OrGlyphBits(const BYTE* pjGlyph, const RECTL* prclClip, SURFOBJ* psoMask, const RECTL* prclGlyph);

// The text mask's columns: the text's left edge down and its right edge up
// to multiples of 32 pixels (floor for negative x).
struct TextMaskSpan {
  LONG xLeft;   // first mask column on the page
  LONG cx;      // mask width, a multiple of 32
  LONG xPoint;  // text left - xLeft: the mask point, 0..31
};
TextMaskSpan TextMaskColumns(LONG left, LONG right);
// ROP4 of an opaque rectangle from a mix: high byte from bits 8-11, low
// byte from bits 0-3.
ROP4 OpaqueRopFromMix(MIX mix);

// ROP4 0xB8B8 and 0xE2E2 on the device surface: the brush where the source
// is black (0xB8B8) or not black (0xE2E2), the destination elsewhere, as a
// masked brush blit. FALSE when the mask cannot be made.
BOOL BlitBrushThroughSource(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                            POINTL* pptlSrc, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
inline bool IsSourceChoiceRop(ROP4 rop4) {
  return rop4 == 0xB8B8 || rop4 == 0xE2E2;
}
// A copy out of the device surface: the target rectangle becomes white.
BOOL CopyFromDeviceSurface(SURFOBJ* psoDest, RECTL* prclDest);
