// Engine internals shared by the engine's files: object records, pixel
// rows, the blit core and the test switches.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "platform/winddi.h"

namespace plat::gdi {

// ---- Allocation accounting ----------------------------------------------------

// False when the fault hook fails this allocation.
bool AllocationAllowed();
extern std::atomic<LONG> g_liveSurfaces;
extern std::atomic<LONG> g_livePalettes;
extern std::atomic<LONG> g_liveRealizations;

struct TestSwitches {
  bool abort = false;
  bool shuffleAny = false;
  ULONG shuffleSeed = 1;
  ULONG pathBatch = 0;
  ULONG strBatch = 0;
  bool glyphFailure = false;
};
TestSwitches& Switches();

// ---- Objects ------------------------------------------------------------------

struct Surface {
  SURFOBJ so{};
  FLONG hooks = 0;
  bool banding = false;
  bool ownsBits = false;
  LONG locks = 0;
  uint32_t magic = 0;
};
Surface* SurfaceFromHandle(HSURF hsurf);
inline Surface* SurfaceOf(const SURFOBJ* pso) {
  return reinterpret_cast<Surface*>(const_cast<SURFOBJ*>(pso));
}

struct Palette {
  ULONG mode = 0;
  std::vector<ULONG> colors;  // PAL_INDEXED entries, red in the low byte
  FLONG masks[3] = {0, 0, 0};
};
const Palette* PaletteFromHandle(HPALETTE hpal);
// Pixel value of a palette to 0x00RRGGBB and back (null palette: BGR).
ULONG PaletteToRgb(const Palette* pal, ULONG value);
ULONG PaletteFromRgb(const Palette* pal, ULONG rgb);

struct Xlate {
  XLATEOBJ xo{};
  std::vector<ULONG> table;
  bool hasSrc = false, hasDst = false;
  Palette src, dst;
};

// ---- Pixels -------------------------------------------------------------------

ULONG BitsPerPixel(ULONG iFormat);
inline uint8_t* RowAt(const SURFOBJ* pso, LONG y) {
  return static_cast<uint8_t*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
}
// Pixel values of n pixels from (x, y); the surface must hold them.
void ReadRow(const SURFOBJ* pso, LONG x, LONG y, LONG n, uint32_t* out);
void WriteRow(SURFOBJ* pso, LONG x, LONG y, LONG n, const uint32_t* in);
ULONG ReadPixel(const SURFOBJ* pso, LONG x, LONG y);
void WritePixel(SURFOBJ* pso, LONG x, LONG y, ULONG v);
// A plain top-down bitmap owned by the engine for one call.
struct TempBitmap {
  std::vector<uint8_t> bits;
  SURFOBJ so{};
  TempBitmap(LONG cx, LONG cy, ULONG fmt) {
    LONG stride = static_cast<LONG>((static_cast<int64_t>(cx) * BitsPerPixel(fmt) + 31) / 32 * 4);
    bits.assign(static_cast<size_t>(stride) * cy, 0);
    so.sizlBitmap = SIZEL{cx, cy};
    so.pvBits = so.pvScan0 = bits.data();
    so.lDelta = stride;
    so.iBitmapFormat = fmt;
    so.iType = STYPE_BITMAP;
  }
};
// Fills a rectangle with one value, at memory speed for byte formats.
void FillRect(SURFOBJ* pso, const RECTL& r, ULONG value);
ULONG FormatMask(ULONG iFormat);

// Applies a translation to n values in place (null or trivial: nothing).
void TranslateRow(XLATEOBJ* pxlo, uint32_t* values, LONG n);

// ---- Rectangles ---------------------------------------------------------------

inline bool RectEmpty(const RECTL& r) {
  return r.left >= r.right || r.top >= r.bottom;
}
inline RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  return r;
}
inline RECTL Ordered(const RECTL& r) {
  RECTL o = r;
  if (o.left > o.right) std::swap(o.left, o.right);
  if (o.top > o.bottom) std::swap(o.top, o.bottom);
  return o;
}
inline RECTL SurfaceBounds(const SURFOBJ* pso) {
  return RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
}
// The pieces of rect inside the clip object and inside limit.
std::vector<RECTL> ClipPieces(const CLIPOBJ* pco, const RECTL& rect, const RECTL& limit);

// ---- Brushes ------------------------------------------------------------------

struct Brush {
  BRUSHOBJ bo{};
  BrushDesc desc;
  SURFOBJ* target = nullptr;
  void* realization = nullptr;
};

// A brush as the engine draws it, in the destination's pixel values.
struct Pattern {
  bool solid = true;
  ULONG color = 0;
  LONG cx = 0, cy = 0;
  std::vector<uint32_t> pixels;
  POINTL org{0, 0};
  uint32_t At(LONG x, LONG y) const {
    LONG px = (x - org.x) % cx, py = (y - org.y) % cy;
    if (px < 0) px += cx;
    if (py < 0) py += cy;
    return pixels[static_cast<size_t>(py) * cx + px];
  }
};
// False when the brush is missing.
bool EnginePattern(BRUSHOBJ* pbo, const POINTL* org, Pattern* out);

// ---- Raster operations ----------------------------------------------------------

inline uint32_t Rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if ((rop >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}
inline bool RopUsesP(uint8_t r) {
  return ((r >> 4) & 0x0F) != (r & 0x0F);
}
inline bool RopUsesS(uint8_t r) {
  return ((r >> 2) & 0x33) != (r & 0x33);
}
inline bool RopUsesD(uint8_t r) {
  return ((r >> 1) & 0x55) != (r & 0x55);
}
uint8_t Rop3FromR2(ULONG r2);

struct BlitJob {
  SURFOBJ* dst = nullptr;
  const SURFOBJ* src = nullptr;
  const SURFOBJ* mask = nullptr;
  XLATEOBJ* pxlo = nullptr;
  RECTL rcl{};      // destination, ordered
  POINTL srcAt{};   // source point of rcl's top left
  POINTL maskAt{};  // mask point of rcl's top left
  const Pattern* pat = nullptr;
  ROP4 rop4 = 0;
};
// Draws the job inside each piece (pieces lie inside rcl and the surface).
void RunBlit(const BlitJob& job, const std::vector<RECTL>& pieces);

// ---- Device-managed surfaces ------------------------------------------------------

// Runs draw on an engine bitmap standing for the device surface inside
// bounds (draw gets that bitmap and the limit to keep inside), then hands
// the pixels to the driver's DrvCopyBits, or DrvBitBlt when DrvCopyBits is
// the hook running. needsDest reads the device's pixels first when the
// driver can give them; else the bitmap starts white.
BOOL DrawOnDevice(SURFOBJ* dev, CLIPOBJ* pco, const RECTL& bounds, bool needsDest,
                  const std::function<BOOL(SURFOBJ* window, const RECTL& limit)>& draw);
inline bool IsDevice(const SURFOBJ* pso) {
  return pso->iType != STYPE_BITMAP || pso->pvScan0 == nullptr;
}

// Fill of spans on one row each: {y, x0, x1} with x1 exclusive.
struct Span {
  LONG y, x0, x1;
};
void FillSpans(SURFOBJ* dst, const std::vector<Span>& spans, const CLIPOBJ* pco, const RECTL& limit,
               const Pattern& pat, uint8_t rop3);

// Path internals.
struct Polyline {
  std::vector<POINTFIX> pts;
  bool closed = false;
};
std::vector<Polyline> FlattenPath(PATHOBJ* ppo);
// Scan conversion of polygons (FIX vertices) into spans inside clipBox.
BOOL FillPathOn(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                FLONG flOptions);
// A clip object over rectangles already disjoint and in bands, top to
// bottom and left to right (no union is computed).
CLIPOBJ* CreateClipFromBands(std::vector<RECTL> rects);
// The pixels of spans (any order, overlaps allowed) inside pco.
CLIPOBJ* CreateSpanClip(std::vector<Span> spans, const CLIPOBJ* pco);
std::vector<std::vector<POINTFIX>> WidenLines(const std::vector<Polyline>& lines, const LINEATTRS& la);
// Pixel box around polygons (FIX vertices), with a pixel to spare.
RECTL PolygonBounds(const std::vector<std::vector<POINTFIX>>& polys);
std::vector<Span> ScanPolygons(const std::vector<std::vector<POINTFIX>>& polys, bool winding,
                               const RECTL& clipBox);

}  // namespace plat::gdi
