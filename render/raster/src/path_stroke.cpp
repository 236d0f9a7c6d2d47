// DrvStrokePath in the plane mode: the path walked batch by batch, every
// point rounded from 28.4 and mapped to the sheet, every segment clipped
// and painted with one style position for the whole path.
#include "render_raster/path_stroke.h"

#include "clip_enum.h"
#include "render_core/draw_hooks.h"
#include "render_core/imposition.h"

namespace {

// MapRectToSheet is affine away from its clamp of negative edges: the
// top-left corners of three unit rectangles at the origin give it whole.
struct SheetPointMap {
  POINTL origin, perX, perY;

  explicit SheetPointMap(const DriverPdev* pdev) {
    const POINTL c00 = Corner(pdev, 0, 0), c10 = Corner(pdev, 1, 0), c01 = Corner(pdev, 0, 1);
    origin = c00;
    perX = {c10.x - c00.x, c10.y - c00.y};
    perY = {c01.x - c00.x, c01.y - c00.y};
  }
  POINTL operator()(LONG x, LONG y) const {
    return {LONG(int64_t(origin.x) + int64_t(perX.x) * x + int64_t(perY.x) * y),
            LONG(int64_t(origin.y) + int64_t(perX.y) * x + int64_t(perY.y) * y)};
  }

 private:
  static POINTL Corner(const DriverPdev* pdev, LONG x, LONG y) {
    RECTL r = {x, y, x + 1, y + 1};
    MapRectToSheet(pdev, &r);
    return {r.left, r.top};
  }
};

// Where the stroke is going: the clip, the brush and the running style.
struct StrokeWalk {
  DriverPdev* pdev;
  SURFOBJ* pso;
  CLIPOBJ* pco;
  BRUSHOBJ* pbo;
  LINEATTRS* pla;
  MIX mix;
  RECTL bounds;  // clip bounds on the sheet
  LineStyleState style;
  BOOL result;

  void Segment(POINTL from, POINTL to) {
    if (pco != nullptr && pco->iDComplexity == DC_COMPLEX) {
      RECTL scratch;
      result = StrokeSegmentClipped(pdev, pso, pco, pbo, &scratch, from, to, pla, &style, mix);
    } else {
      result = StrokeSegment(pdev, pso, pbo, &bounds, from, to, pla, &style, mix);
    }
  }
};

LineStyleState FreshStyle(const LINEATTRS* pla) {
  LineStyleState st = {0, 0, 0, 0};
  if (pla != nullptr && (pla->fl & LA_STYLED) != 0 && pla->cstyle != 0 && pla->pstyle != nullptr)
    st.lUnitsLeft = pla->pstyle[0].l;
  return st;
}

RECTL SheetClipBounds(const DriverPdev* pdev, const SURFOBJ* pso, const CLIPOBJ* pco) {
  RECTL r = pco != nullptr ? pco->rclBounds : RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  MapRectToSheet(pdev, &r);
  return r;
}

// The subpaths of every batch: a new subpath's first point starts it, the
// others join on; a closed figure goes back to its first point.
void WalkPath(PATHOBJ* ppo, const SheetPointMap& map, StrokeWalk* walk) {
  bool open = false;
  POINTL first = {0, 0}, current = {0, 0};
  PATHDATA pd;
  BOOL more;
  PATHOBJ_vEnumStart(ppo);
  do {
    pd = PATHDATA{0, 0, nullptr};
    more = PATHOBJ_bEnum(ppo, &pd);
    for (ULONG i = 0; i < pd.count && pd.pptfx != nullptr; ++i) {
      const POINTL pt = map(FixToPixel(pd.pptfx[i].x), FixToPixel(pd.pptfx[i].y));
      if (i == 0 && (!open || (pd.flags & PD_BEGINSUBPATH) != 0)) {
        first = current = pt;
        open = true;
        continue;
      }
      walk->Segment(current, pt);
      current = pt;
    }
    if (open && (pd.flags & PD_CLOSEFIGURE) != 0) walk->Segment(first, current);
    if ((pd.flags & PD_ENDSUBPATH) != 0) open = false;
  } while (more);
}

}  // namespace

void MapPointToSheet(const DriverPdev* pdev, POINTL* ppt) {
  *ppt = SheetPointMap(pdev)(ppt->x, ppt->y);
}

BOOL StrokeSegmentClipped(DriverPdev* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, RECTL* prclScratch,
                          POINTL from, POINTL to, LINEATTRS* pla, LineStyleState* pstyle, MIX mix) {
  const RECTL& bounds = pco->rclBounds;
  BOOL result = TRUE;
  ClipBatch batch;
  BOOL more;
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 50);
  do {
    batch.c = 0;
    more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < batch.c && i < 50; ++i) {
      RECTL r = batch.arcl[i];
      if (r.left > bounds.right || r.top > bounds.bottom || r.right < bounds.left || r.bottom < bounds.top)
        continue;
      if (r.left < bounds.left) r.left = bounds.left;
      if (r.top < bounds.top) r.top = bounds.top;
      if (r.right > bounds.right) r.right = bounds.right;
      if (r.bottom > bounds.bottom) r.bottom = bounds.bottom;
      MapRectToSheet(pdev, &r);
      *prclScratch = r;
      result = StrokeSegment(pdev, pso, pbo, prclScratch, from, to, pla, pstyle, mix);
    }
  } while (more);
  return result;
}

BOOL StrokePathOwn(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  if (pbo == nullptr) return FALSE;
  if (mix == MIX_STROKE_NOP) return TRUE;
  const ULONG solid = pbo->iSolidColor;
  if (mix == MIX_STROKE_BLACK) pbo->iSolidColor = 0x000000;
  if (mix == MIX_STROKE_WHITE) pbo->iSolidColor = 0xFFFFFF;

  BOOL result;
  if (!IsDeviceSurface(pso)) {
    result = EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
  } else if (ppo == nullptr || pso->dhsurf == nullptr) {
    result = FALSE;
  } else {
    DriverPdev* pdev = reinterpret_cast<DriverPdev*>(pso->dhsurf);
    StrokeWalk walk{
        pdev, pso, pco, pbo, plineattrs, mix, SheetClipBounds(pdev, pso, pco), FreshStyle(plineattrs), TRUE};
    WalkPath(ppo, SheetPointMap(pdev), &walk);
    result = walk.result;
  }
  pbo->iSolidColor = solid;
  return result;
}
