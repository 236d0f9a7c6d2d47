// The graphics engine's side door for client GDI, page playback and tests:
// how devices, clip objects, brushes, glyph runs and paths are made, how a
// surface's hooks are found, and the engine's test switches. Objects made
// here are the very structures a driver receives (each starts with its DDI
// structure); delete them with the matching Delete* call.
//
// Playback in short: CreateDevice from the driver's DRVENABLEDATA, pass
// the HDEV to DrvEnablePDEV and SetDevicePdev with its answer; the driver
// makes and associates its surfaces itself. For each drawing call of a
// page: HookedFunction(surface, INDEX_Drv...) says whether the driver takes
// it (null: draw with the Eng* call of the same name); call the driver
// inside a DriverHookScope; SetBrushTarget on every BRUSHOBJ handed over.
// Band playback moves clip objects with CreateClipOffset. Coordinates of
// paths are 28.4 (POINTFIX); pixel centres are the integer points; fills
// take left and top edges in, right and bottom edges out.
#pragma once

#include <vector>

#include "platform/winddi.h"

namespace plat::gdi {

// ---- Devices ----------------------------------------------------------------
// A device is GDI's record of one enabled PDEV: the driver's function table
// (copied from DRVENABLEDATA) and the driver's DHPDEV. EngAssociateSurface
// takes the HDEV made here; a surface associated with it reaches the
// driver's hooks through HookedFunction.

PLATAPI_CPP HDEV CreateDevice(const DRVENABLEDATA* ded);
PLATAPI_CPP void SetDevicePdev(HDEV hdev, DHPDEV dhpdev);
PLATAPI_CPP DHPDEV DevicePdev(HDEV hdev);
// The driver's entry for a DDI index, or null when the driver gave none.
PLATAPI_CPP PFN DeviceFunction(HDEV hdev, ULONG index);
PLATAPI_CPP void DeleteDevice(HDEV hdev);
// A DRVFN entry as the hook's own function type.
template <class T>
inline T DriverFn(PFN pfn) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(pfn));
}

// ---- Surfaces ---------------------------------------------------------------

// The SURFOBJ of a handle without taking a lock (null for a bad handle).
PLATAPI_CPP SURFOBJ* SurfaceObject(HSURF hsurf);
PLATAPI_CPP FLONG SurfaceHooks(const SURFOBJ* pso);
PLATAPI_CPP BOOL SurfaceIsBanding(const SURFOBJ* pso);
// Hook flag (HOOK_*) of a drawing call's DDI index; 0 for non-drawing calls.
PLATAPI_CPP FLONG HookFlagOfIndex(ULONG index);
// The driver's function for a drawing call on this surface when the surface
// hooks it (EngAssociateSurface flags) and the driver gave it; else null.
// Calls that are always the driver's (DrvRealizeBrush, DrvStartPage, ...)
// are returned whenever the driver gave them.
PLATAPI_CPP PFN HookedFunction(const SURFOBJ* pso, ULONG index);

// Marks a driver hook as running on this thread while the scope lives.
// Whoever calls a driver hook (playback, or the engine itself) holds one, so
// an Eng* call the driver makes from inside that hook never calls the same
// hook of the same device again.
class PLATAPI_CPP DriverHookScope {
 public:
  DriverHookScope(HDEV hdev, ULONG index);
  ~DriverHookScope();
  DriverHookScope(const DriverHookScope&) = delete;
  DriverHookScope& operator=(const DriverHookScope&) = delete;

 private:
  HDEV hdev_;
  ULONG index_;
};
PLATAPI_CPP bool DriverHookActive(HDEV hdev, ULONG index);

// ---- Palettes and translation -------------------------------------------------

// A translation from pixels of a source surface with palette hpalSrc to a
// destination with hpalDst. Either palette may be null: a null palette means
// the surface's natural format (BGR for 16/24/32 bpp; for 1/4/8 bpp the
// index is kept). Indexed sources get a table (XO_TABLE); equal formats are
// XO_TRIVIAL.
PLATAPI_CPP XLATEOBJ* CreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst);
// A table translation: index i of the source becomes table[i]. With
// srcColors (COLORREFs, count of them), XO_SRCPALETTE answers those: the
// colours a one-bit source's pixels stand for.
PLATAPI_CPP XLATEOBJ* CreateXlateFromTable(const ULONG* table, ULONG count, const ULONG* srcColors = nullptr);
PLATAPI_CPP void DeleteXlate(XLATEOBJ* pxlo);

// The palette's colour for an index or pixel value as 0x00RRGGBB (BGR bytes).
PLATAPI_CPP ULONG PaletteColor(HPALETTE hpal, ULONG value);

// ---- Clip objects -----------------------------------------------------------

// DC_TRIVIAL: nothing to clip; rclBounds = bounds (the drawing's extent).
PLATAPI_CPP CLIPOBJ* CreateTrivialClip(const RECTL& bounds);
// A region made of rectangles (they may overlap; the region is their
// union), optionally intersected with *limit. One rectangle gives DC_RECT,
// more DC_COMPLEX; an empty region is DC_RECT with empty rclBounds.
PLATAPI_CPP CLIPOBJ* CreateClip(const RECTL* rects, ULONG count, const RECTL* limit);
// The same region moved by (dx, dy) and intersected with *limit (band
// playback: page coordinates to band coordinates).
PLATAPI_CPP CLIPOBJ* CreateClipOffset(const CLIPOBJ* pco, LONG dx, LONG dy, const RECTL* limit);
// The disjoint rectangles of the region, top to bottom, left to right
// (for a trivial clip: its rclBounds).
PLATAPI_CPP std::vector<RECTL> ClipRects(const CLIPOBJ* pco);
PLATAPI_CPP void DeleteClip(CLIPOBJ* pco);

// ---- Brushes ----------------------------------------------------------------

struct BrushDesc {
  ULONG iSolidColor = 0xFFFFFFFF;  // in the target's format; 0xFFFFFFFF = not solid
  SURFOBJ* psoPattern = nullptr;   // pattern bitmap (kept by reference)
  SURFOBJ* psoMask = nullptr;      // 1 bpp mask of a pattern, optional
  XLATEOBJ* pxlo = nullptr;        // pattern pixels to target format, optional
  ULONG iHatch = 0xFFFFFFFF;       // HS_* for hatches, RB_DITHERCOLOR | rgb, or 0xFFFFFFFF
  FLONG flColorType = 0;
  // What the engine's own drawing uses for a pattern-less, non-solid brush
  // (RB_DITHERCOLOR without pattern): a solid colour in the target's format.
  ULONG iFallbackColor = 0;
};
PLATAPI_CPP BRUSHOBJ* CreateBrushObject(const BrushDesc& desc);
// The surface a driver realizes the brush for: BRUSHOBJ_pvGetRbrush calls
// the DrvRealizeBrush of this surface's device, once, and keeps the result.
PLATAPI_CPP void SetBrushTarget(BRUSHOBJ* pbo, SURFOBJ* psoTarget);
PLATAPI_CPP const BrushDesc* BrushDescription(const BRUSHOBJ* pbo);
// Frees the realization, if any.
PLATAPI_CPP void DeleteBrushObject(BRUSHOBJ* pbo);

// ---- Fonts and glyph runs -----------------------------------------------------

// Glyph bits of a font come from the producer; they must stay valid while
// the FONTOBJ lives.
typedef GLYPHBITS* (*GlyphBitsProducer)(void* context, HGLYPH hg);
PLATAPI_CPP FONTOBJ* CreateFontObject(GlyphBitsProducer producer, void* context, ULONG cxMax,
                                      FLONG flFontType);
PLATAPI_CPP void DeleteFontObject(FONTOBJ* pfo);

struct GlyphRunDesc {
  FONTOBJ* pfo = nullptr;
  const HGLYPH* glyphs = nullptr;
  const POINTL* positions = nullptr;  // glyph origins on the surface
  ULONG count = 0;
  RECTL rclBkGround = {};  // text box on the surface
  FLONG flAccel = 0;
  ULONG ulCharInc = 0;  // fixed pitch advance, 0 = proportional
  // With a position array the driver reads STROBJ::pgp; without one it
  // must enumerate with STROBJ_bEnum.
  bool withPositionArray = true;
};
PLATAPI_CPP STROBJ* CreateStr(const GlyphRunDesc& desc);
PLATAPI_CPP void DeleteStr(STROBJ* pstro);

// ---- Paths ------------------------------------------------------------------

PLATAPI_CPP PATHOBJ* CreatePath();
PLATAPI_CPP void PathMoveTo(PATHOBJ* ppo, POINTFIX pt);
PLATAPI_CPP void PathLinesTo(PATHOBJ* ppo, const POINTFIX* pts, ULONG count);
// count is a multiple of 3: control, control, end for each curve.
PLATAPI_CPP void PathBeziersTo(PATHOBJ* ppo, const POINTFIX* pts, ULONG count);
PLATAPI_CPP void PathCloseFigure(PATHOBJ* ppo);
PLATAPI_CPP void DeletePath(PATHOBJ* ppo);
// The path with every curve flattened into lines.
PLATAPI_CPP PATHOBJ* CreateFlattenedPath(PATHOBJ* ppo);
// A wide pen's outline as closed figures, to be filled by the winding rule
// (what GDI does for a driver without GCAPS_GEOMETRICWIDE). Width, joins
// and caps come from the LINEATTRS, the width in device pixels.
PLATAPI_CPP PATHOBJ* CreateWidenedPath(PATHOBJ* ppo, const LINEATTRS& la);
// The pixels a fill of the path covers (FP_ALTERNATEMODE or
// FP_WINDINGMODE), inside pco when given and inside limit, as a clip
// object of their scan-line rectangles (for breaking a fill into DrvPaint
// or a pattern DrvBitBlt).
PLATAPI_CPP CLIPOBJ* CreatePathClip(PATHOBJ* ppo, FLONG flOptions, const CLIPOBJ* pco, const RECTL& limit);

// ---- Abort ------------------------------------------------------------------

// EngCheckAbort asks the hook (a job's cancel state) and the test switch.
typedef BOOL (*AbortQuery)(SURFOBJ* pso, void* context);
PLATAPI_CPP void SetAbortHook(AbortQuery query, void* context);

// ---- Test switches and fault hooks ---------------------------------------------

struct EngineCounts {
  LONG surfaces;
  LONG palettes;
  LONG realizedBrushes;
};
PLATAPI_CPP EngineCounts LiveEngineObjects();
// Fails the nth engine allocation from now (1 = the next one); 0 = off.
PLATAPI_CPP void FailEngineAllocation(ULONG nth);
// EngCheckAbort answers TRUE while set.
PLATAPI_CPP void SetTestAbort(bool abort);
// CLIPOBJ_cEnumStart with CD_ANY hands the rectangles out in a shuffled
// order (seeded) while set.
PLATAPI_CPP void SetClipShuffleAny(bool shuffle, ULONG seed);
// Points per PATHOBJ_bEnum record (0 = no limit) and glyphs per
// STROBJ_bEnum batch (0 = all).
PLATAPI_CPP void SetPathEnumBatch(ULONG points);
PLATAPI_CPP void SetStrEnumBatch(ULONG glyphs);
// FONTOBJ_cGetGlyphs fails (returns 0) while set.
PLATAPI_CPP void SetGlyphFetchFailure(bool fail);
// Back to defaults (all off).
PLATAPI_CPP void ResetEngineTestSwitches();

}  // namespace plat::gdi
