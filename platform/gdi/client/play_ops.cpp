// One recorded op into the driver or the engine: the DDI objects in target
// coordinates, the driver's hook when the surface hooks the call, else the
// Eng* call of the same name.
#include <algorithm>
#include <cstring>

#include "client.h"
#include "fill_region.h"
#include "play_brush.h"

namespace plat::gdi::client {
namespace {

// PlayOp picks one of four players by op kind, and each player turns the recorded op into
// short-lived DDI objects, makes the call and frees them before it returns. The op stays in page
// coordinates and is never changed, so it can be played again for another band; whatever goes to
// the driver is shifted by t.dx and t.dy first. Paths have one more route: when a hooked driver
// lacks the capability or returns failure, the shape is reduced to rectangles and goes through
// PaintRegion. A true result also covers ops that had nothing to show.
constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);

// Takes page coordinates to target coordinates. For a band that starts at page row 1000, dy is
// -1000, so a rectangle with top 1200 lands on surface row 200.
RECTL Moved(RECTL r, LONG dx, LONG dy) {
  return RECTL{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Edges may coincide: right and bottom are exclusive on both sides, so a rectangle equal to the
// limit still counts as inside.
bool Inside(const RECTL& r, const RECTL& limit) {
  return r.left >= limit.left && r.top >= limit.top && r.right <= limit.right && r.bottom <= limit.bottom;
}

// Mirrored stretches are recorded with left > right or top > bottom. Without the swap, the overlap
// test in Shows would find them empty and drop them.
RECTL Ordered(RECTL r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Something of r (page coordinates, either order) lies inside the op's
// bounds and the target: a call that would draw nothing never reaches the
// driver.
bool Shows(const Target& t, const DrawOp& op, const RECTL& r) {
  const RECTL a = Ordered(r), &b = op.bounds;
  // The limit is in target coordinates, so the offset is taken off to compare it in page
  // coordinates: limit top 0 with dy -1000 becomes page row 1000.
  const LONG left = std::max({a.left, b.left, t.limit.left - t.dx});
  const LONG top = std::max({a.top, b.top, t.limit.top - t.dy});
  const LONG right = std::min({a.right, b.right, t.limit.right - t.dx});
  const LONG bottom = std::min({a.bottom, b.bottom, t.limit.bottom - t.dy});
  return left < right && top < bottom;
}

// The DC's clip is the page: trivial when the op lies inside the target,
// else the target's limit.
struct Clip {
  CLIPOBJ* pco;
  Clip(const Target& t, const RECTL& bounds) {
    RECTL b = Moved(bounds, t.dx, t.dy);
    // An op at page rows 950 to 1050 on a band with dy -1000 covers rows -50 to 50. That is
    // outside the limit, so the clip becomes the limit itself and cuts the upper part.
    pco = Inside(b, t.limit) ? CreateTrivialClip(b) : CreateClip(&t.limit, 1, nullptr);
  }
  ~Clip() { DeleteClip(pco); }
};

// A Dib as a surface the driver can read.
struct DibSurface {
  // Both stay null for a null dib, which stands for an absent source or mask. Callers therefore
  // compare with the op's own pointer to tell "none" from "could not be created".
  HSURF hsurf = nullptr;
  SURFOBJ* pso = nullptr;
  explicit DibSurface(const Dib* dib) {
    if (!dib) return;
    // The bitmap is laid over the Dib's own bits rather than a copy, so the Dib has to outlive
    // this object. The cast is there because the call takes a non-const pointer.
    hsurf = HSURF(EngCreateBitmap(SIZEL{dib->cx, dib->cy}, dib->stride, dib->format, BMF_TOPDOWN,
                                  const_cast<BYTE*>(dib->bits.data())));
    pso = hsurf ? EngLockSurface(hsurf) : nullptr;
  }
  ~DibSurface() {
    // The lock is released before the surface under it is deleted; the reverse order would delete
    // a surface still in use.
    if (pso) EngUnlockSurface(pso);
    if (hsurf) EngDeleteSurface(hsurf);
  }
};

// Gives the driver's entry point with its proper type. A null result is what sends the callers on
// to their next choice, in the end the Eng* call.
template <class F>
F Hooked(const Target& t, ULONG index) {
  return DriverFn<F>(HookedFunction(t.pso, index));
}

// ---- Paths -------------------------------------------------------------------

PATHOBJ* BuildPath(const DrawOp& op, LONG dx, LONG dy, bool flatten) {
  // Kinds in op.path are 0 for move, 1 for line, 3 for close, and otherwise Bezier points. The
  // caller owns the returned path and frees it with DeletePath; null means no path could be made.
  PATHOBJ* ppo = CreatePath();
  if (!ppo) return nullptr;
  // The offset is converted to fixed point before it is added, so the fractional part of each
  // recorded point survives the move.
  FIX fx = LTOFX(dx), fy = LTOFX(dy);
  bool curves = false;
  for (size_t i = 0; i < op.path.size();) {
    const PathPoint& p = op.path[i];
    POINTFIX pt{p.pt.x + fx, p.pt.y + fy};
    if (p.kind == 0) {
      PathMoveTo(ppo, pt);
      ++i;
    } else if (p.kind == 3) {
      PathCloseFigure(ppo);
      ++i;
    } else {
      std::vector<POINTFIX> run;
      BYTE kind = p.kind;
      // Neighbouring points of one kind are sent as a single call. The inner loop advances i
      // itself, which is why the outer loop has no increment.
      while (i < op.path.size() && op.path[i].kind == kind) {
        run.push_back(POINTFIX{op.path[i].pt.x + fx, op.path[i].pt.y + fy});
        ++i;
      }
      if (kind == 1) {
        PathLinesTo(ppo, run.data(), ULONG(run.size()));
      } else {
        curves = true;
        // Beziers take three points per segment, so an incomplete tail is left out: a run of 7
        // points passes 6.
        PathBeziersTo(ppo, run.data(), ULONG(run.size() / 3 * 3));
      }
    }
  }
  // Flattening yields a second path object. The curved one is deleted here, so the caller still
  // has just one path to free.
  if (curves && flatten) {
    PATHOBJ* flat = CreateFlattenedPath(ppo);
    DeletePath(ppo);
    return flat;
  }
  return ppo;
}

// la.pstyle points into the style vector, so the two travel together and must live until the
// stroke call is over. A plain copy would still point at the first object's vector.
struct LineStyle {
  LINEATTRS la{};
  std::vector<FLOAT_LONG> style;
};

void MakeLineAttrs(const PenAttrs& pen, LineStyle* out) {
  LINEATTRS& la = out->la;
  bool geometric = pen.Geometric();
  if (geometric) {
    la.fl = LA_GEOMETRIC;
    // elWidth is a union: geometric pens fill the float member, cosmetic ones the integer member
    // below. A width of 0 is raised to 1.
    la.elWidth.e = FLOATL(std::max<LONG>(pen.width, 1));
    DWORD join = pen.style & PS_JOIN_MASK, cap = pen.style & PS_ENDCAP_MASK;
    la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
    la.eMiterLimit = 10.0f;
  } else {
    la.elWidth.l = 1;
  }
  // Dash patterns in pixels for cosmetic pens, in pen widths for geometric ones.
  static const DWORD kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
                     kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  std::vector<DWORD> lengths;
  switch (pen.style & PS_STYLE_MASK) {
    case PS_DASH:
      lengths.assign(std::begin(kDash), std::end(kDash));
      break;
    case PS_DOT:
      lengths.assign(std::begin(kDot), std::end(kDot));
      break;
    case PS_DASHDOT:
      lengths.assign(std::begin(kDashDot), std::end(kDashDot));
      break;
    case PS_DASHDOTDOT:
      lengths.assign(std::begin(kDashDotDot), std::end(kDashDotDot));
      break;
    case PS_ALTERNATE:
      if (!geometric) la.fl |= LA_ALTERNATE;
      break;
    case PS_USERSTYLE:
      lengths = pen.user;
      break;
  }
  // No lengths means a solid line: cstyle and pstyle stay zero and LA_STYLED is not set.
  // PS_ALTERNATE also leaves here, with only its own flag on cosmetic pens.
  if (lengths.empty()) return;
  la.fl |= LA_STYLED;
  for (DWORD len : lengths) {
    FLOAT_LONG v;
    // Stock patterns scale with a geometric pen, user lengths are taken as given. PS_DASH at width
    // 6 gives 18 * 6 / 3 = 36 on and 6 * 6 / 3 = 12 off.
    if (geometric)
      v.e = FLOATL(len) * ((pen.style & PS_STYLE_MASK) == PS_USERSTYLE ? 1.0f : la.elWidth.e / 3.0f);
    else
      v.l = LONG(len);
    out->style.push_back(v);
  }
  // The pointer is taken only after the last push_back, since growth may move the vector's
  // storage.
  la.cstyle = ULONG(out->style.size());
  la.pstyle = out->style.data();
}

// GDI's own road for a fill the driver does not take: the filled pixels'
// scan-line rectangles as a complex clip, painted with the brush.
bool PaintRegion(const Target& t, std::vector<RECTL> rects, BRUSHOBJ* pbo) {
  // A shape that covers no pixels is a success, not a failure.
  if (rects.empty()) return true;
  CLIPOBJ* pco = CreateClip(rects.data(), ULONG(rects.size()), &t.limit);
  if (!pco) return false;
  POINTL org{t.dx, t.dy};
  BOOL ok;
  if (auto paint = Hooked<PFN_DrvPaint>(t, INDEX_DrvPaint)) {
    DriverHookScope scope(t.pso->hdev, INDEX_DrvPaint);
    ok = paint(t.pso, pco, pbo, &org, kCopyPen);
  } else if (auto blt = Hooked<PFN_DrvBitBlt>(t, INDEX_DrvBitBlt)) {
    // Without DrvPaint the same fill is a pattern-only blit: 0xF0F0 is PATCOPY for both mask
    // values, so no source or mask is passed. The rectangle is the clip's bounds, and the clip
    // restricts the painting to the region.
    DriverHookScope scope(t.pso->hdev, INDEX_DrvBitBlt);
    RECTL r = pco->rclBounds;
    ok = blt(t.pso, nullptr, nullptr, pco, nullptr, &r, nullptr, nullptr, pbo, &org, 0xF0F0);
  } else {
    ok = EngPaint(t.pso, pco, pbo, &org, kCopyPen);
  }
  DeleteClip(pco);
  return ok != FALSE;
}

// Three cases: hooked with the fill mode supported goes to the driver, and to PaintRegion if that
// returns FALSE; hooked without the mode goes straight to PaintRegion; not hooked goes to
// EngFillPath, whose answer is final.
bool FillPath(const Target& t, const DrawOp& op, BRUSHOBJ* pbo) {
  FLONG caps = t.dev->devInfo.flGraphicsCaps;
  FLONG mode = op.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  bool modeOk = (caps & (mode == FP_WINDINGMODE ? GCAPS_WINDINGFILL : GCAPS_ALTERNATEFILL)) != 0;
  auto fill = Hooked<PFN_DrvFillPath>(t, INDEX_DrvFillPath);
  Clip clip(t, op.bounds);
  POINTL org{t.dx, t.dy};
  if (fill && modeOk) {
    // A driver without GCAPS_BEZIERS gets line segments only. The engine call below is given the
    // curves as they are.
    PATHOBJ* ppo = BuildPath(op, t.dx, t.dy, (caps & GCAPS_BEZIERS) == 0);
    BOOL ok;
    {
      DriverHookScope scope(t.pso->hdev, INDEX_DrvFillPath);
      ok = fill(t.pso, ppo, clip.pco, pbo, &org, kCopyPen, mode);
    }
    DeletePath(ppo);
    if (ok) return true;
  } else if (!fill) {
    PATHOBJ* ppo = BuildPath(op, t.dx, t.dy, false);
    BOOL ok = EngFillPath(t.pso, ppo, clip.pco, pbo, &org, kCopyPen, mode);
    DeletePath(ppo);
    return ok != FALSE;
  }
  return PaintRegion(t, FillRegion(op, t, false), pbo);
}

// Same three-way choice as FillPath, but the deciding capability is GCAPS_GEOMETRICWIDE and it
// matters only for geometric pens. Cosmetic lines are offered to any driver that hooks the call.
bool StrokePath(const Target& t, const DrawOp& op, BRUSHOBJ* pbo) {
  FLONG caps = t.dev->devInfo.flGraphicsCaps;
  LineStyle ls;
  MakeLineAttrs(op.pen, &ls);
  bool wide = (ls.la.fl & LA_GEOMETRIC) != 0;
  auto stroke = Hooked<PFN_DrvStrokePath>(t, INDEX_DrvStrokePath);
  Clip clip(t, op.bounds);
  POINTL org{t.dx, t.dy};
  if (stroke && (!wide || (caps & GCAPS_GEOMETRICWIDE))) {
    PATHOBJ* ppo = BuildPath(op, t.dx, t.dy, (caps & GCAPS_BEZIERS) == 0);
    BOOL ok;
    {
      DriverHookScope scope(t.pso->hdev, INDEX_DrvStrokePath);
      ok = stroke(t.pso, ppo, clip.pco, nullptr, pbo, &org, &ls.la, kCopyPen);
    }
    DeletePath(ppo);
    if (ok) return true;
  } else if (!stroke) {
    PATHOBJ* ppo = BuildPath(op, t.dx, t.dy, false);
    BOOL ok = EngStrokePath(t.pso, ppo, clip.pco, nullptr, pbo, &org, &ls.la, kCopyPen);
    DeletePath(ppo);
    return ok != FALSE;
  }
  // A wide line the driver cannot draw is widened into its filled pixels.
  return PaintRegion(t, StrokeRegion(op, t, ls.la), pbo);
}

bool PlayPath(const Target& t, const DrawOp& op) {
  bool ok = true;
  // The fill goes first so that the outline lies on top of it. If the fill fails, the outline is
  // not tried.
  if (op.fill) {
    PlayBrush brush(t, op.brush, op.fore, op.back);
    ok = brush.pbo && FillPath(t, op, brush.pbo);
  }
  if (op.stroke && ok) {
    BrushAttrs solid;
    solid.color = op.pen.color;
    PlayBrush brush(t, solid, op.pen.color, op.back);
    ok = brush.pbo && StrokePath(t, op, brush.pbo);
  }
  return ok;
}

// ---- Blits -------------------------------------------------------------------

bool UsesPattern(ROP4 rop4) {
  // In a ROP3 the high nibble holds the results for pattern bit 1, the low nibble for pattern bit
  // 0; equal nibbles mean the pattern has no effect. 0xCC gives C and C, so no brush; 0xF0 gives F
  // and 0, so a brush.
  BYTE f = BYTE(rop4), b = BYTE(rop4 >> 8);
  return ((f >> 4) & 0x0F) != (f & 0x0F) || ((b >> 4) & 0x0F) != (b & 0x0F);
}

XLATEOBJ* SourceXlate(const Target& t, const Dib* src, COLORREF zero, COLORREF one) {
  // A monochrome source has no colours of its own here: 0 bits take the first colour and 1 bits
  // the second, as device values. PlayBlt and PlayStretch pass the text and the background colour.
  if (src->format == BMF_1BPP) {
    ULONG table[2] = {DeviceColor(t.dev, t.pso, zero), DeviceColor(t.dev, t.pso, one)};
    const ULONG colors[2] = {zero, one};
    return CreateXlateFromTable(table, 2, colors);
  }
  bool indexed = t.pso->iBitmapFormat <= BMF_8BPP;
  return CreateXlate(nullptr, indexed ? t.dev->devInfo.hpalDefault : nullptr);
}

bool PlayBlt(const Target& t, const DrawOp& op) {
  if (!Shows(t, op, op.dst)) return true;
  Clip clip(t, op.bounds);
  RECTL dst = Moved(op.dst, t.dx, t.dy);
  DibSurface src(op.source.get());
  DibSurface mask(op.mask.get());
  // This check stands before the translation is created, because xlo is freed by hand at the end
  // and an early return after it would leak it.
  if ((op.source && !src.pso) || (op.mask && !mask.pso)) return false;
  XLATEOBJ* xlo = op.source ? SourceXlate(t, op.source.get(), op.textColor, op.bkColor) : nullptr;
  bool pattern = UsesPattern(op.rop4);
  PlayBrush brush(t, pattern ? op.brush : BrushAttrs{}, op.fore, op.back);
  BRUSHOBJ* pbo = pattern ? brush.pbo : nullptr;
  POINTL srcAt = op.srcAt, maskAt = op.maskAt, org{t.dx, t.dy};
  BOOL ok;
  // DrvCopyBits has no parameter for a ROP, mask or brush, so it can serve only a plain unmasked
  // source copy. Everything else needs DrvBitBlt or the engine.
  if (op.rop4 == 0xCCCC && op.source && !op.mask && Hooked<PFN_DrvCopyBits>(t, INDEX_DrvCopyBits)) {
    DriverHookScope scope(t.pso->hdev, INDEX_DrvCopyBits);
    ok = Hooked<PFN_DrvCopyBits>(t, INDEX_DrvCopyBits)(t.pso, src.pso, clip.pco, xlo, &dst, &srcAt);
  } else if (auto blt = Hooked<PFN_DrvBitBlt>(t, INDEX_DrvBitBlt)) {
    DriverHookScope scope(t.pso->hdev, INDEX_DrvBitBlt);
    ok = blt(t.pso, src.pso, mask.pso, clip.pco, xlo, &dst, op.source ? &srcAt : nullptr,
             op.mask ? &maskAt : nullptr, pbo, &org, op.rop4);
  } else {
    ok = EngBitBlt(t.pso, src.pso, mask.pso, clip.pco, xlo, &dst, op.source ? &srcAt : nullptr,
                   op.mask ? &maskAt : nullptr, pbo, &org, op.rop4);
  }
  if (xlo) DeleteXlate(xlo);
  return ok != FALSE;
}

bool PlayStretch(const Target& t, const DrawOp& op) {
  // A source without width or height has nothing to stretch and counts as done.
  if (!Shows(t, op, op.dst) || op.src.left == op.src.right || op.src.top == op.src.bottom) return true;
  Clip clip(t, op.bounds);
  RECTL dst = Moved(op.dst, t.dx, t.dy);
  RECTL srcRect = op.src;
  DibSurface src(op.source.get());
  if (!src.pso) return false;
  XLATEOBJ* xlo = SourceXlate(t, op.source.get(), op.textColor, op.bkColor);
  POINTL org{t.dx, t.dy};
  BOOL ok;
  // DrvStretchBlt carries no ROP, hence the 0xCCCC test. A driver that hooks only DrvStretchBltROP
  // gets source copies through that call too.
  if (op.rop4 == 0xCCCC && Hooked<PFN_DrvStretchBlt>(t, INDEX_DrvStretchBlt)) {
    DriverHookScope scope(t.pso->hdev, INDEX_DrvStretchBlt);
    ok = Hooked<PFN_DrvStretchBlt>(t, INDEX_DrvStretchBlt)(t.pso, src.pso, nullptr, clip.pco, xlo, nullptr,
                                                           &org, &dst, &srcRect, nullptr, COLORONCOLOR);
  } else if (auto rop = Hooked<PFN_DrvStretchBltROP>(t, INDEX_DrvStretchBltROP)) {
    PlayBrush brush(t, op.brush, op.fore, op.back);
    DriverHookScope scope(t.pso->hdev, INDEX_DrvStretchBltROP);
    ok = rop(t.pso, src.pso, nullptr, clip.pco, xlo, nullptr, &org, &dst, &srcRect, nullptr, COLORONCOLOR,
             brush.pbo, op.rop4);
  } else if (op.rop4 == 0xCCCC) {
    ok = EngStretchBlt(t.pso, src.pso, nullptr, clip.pco, xlo, nullptr, &org, &dst, &srcRect, nullptr,
                       COLORONCOLOR);
  } else {
    PlayBrush brush(t, op.brush, op.fore, op.back);
    ok = EngStretchBltROP(t.pso, src.pso, nullptr, clip.pco, xlo, nullptr, &org, &dst, &srcRect, nullptr,
                          COLORONCOLOR, brush.pbo, op.rop4);
  }
  DeleteXlate(xlo);
  return ok != FALSE;
}

// ---- Text --------------------------------------------------------------------

bool PlayText(const Target& t, const DrawOp& op) {
  // Text whose box is clipped away is not drawn, nor an empty opaque box.
  const bool opaque = op.opaque && Shows(t, op, op.opaqueRect);
  const bool glyphs = !op.glyphs.empty() && Shows(t, op, op.textBox);
  if (!glyphs && !opaque) return true;
  Clip clip(t, op.bounds);
  std::vector<HGLYPH> hg;
  std::vector<POINTL> at;
  // The handles and positions are parallel arrays: entry i of both describes one glyph. The run
  // below points into them, so they are complete before it is set up.
  for (const Glyph& g : op.glyphs) {
    hg.push_back(g.hg);
    at.push_back(POINTL{g.at.x + t.dx, g.at.y + t.dy});
  }
  BrushAttrs fore, back;
  fore.color = op.textColor;
  back.color = op.bkColor;
  PlayBrush foreBrush(t, fore, op.textColor, op.bkColor);
  PlayBrush backBrush(t, back, op.bkColor, op.bkColor);
  RECTL opaqueBox = Moved(op.opaqueRect, t.dx, t.dy);
  POINTL org{t.dx, t.dy};
  bool opaqueByDriver = (t.dev->devInfo.flGraphicsCaps & GCAPS_OPAQUERECT) != 0;
  auto textOut = Hooked<PFN_DrvTextOut>(t, INDEX_DrvTextOut);
  // A device that takes no opaque rectangle gets it as a pattern blit
  // first, as does an opaque box whose text is clipped away.
  if (opaque && (!glyphs || (textOut && !opaqueByDriver))) {
    // The box keeps page coordinates because PlayBlt adds the offset itself; passing opaqueBox
    // would shift it twice.
    DrawOp box;
    box.kind = OpKind::Blt;
    box.dst = box.bounds = op.opaqueRect;
    box.rop4 = 0xF0F0;
    box.brush = back;
    box.fore = box.back = op.bkColor;
    if (!PlayBlt(t, box)) return false;
  }
  if (!glyphs) return true;
  GlyphRunDesc run;
  run.pfo = FaceFontObject(op.face.get());
  run.glyphs = hg.data();
  run.positions = at.data();
  run.count = ULONG(hg.size());
  run.rclBkGround = Moved(op.textBox, t.dx, t.dy);
  run.flAccel = SO_HORIZONTAL;
  STROBJ* pstro = CreateStr(run);
  if (!pstro) return false;
  // The rectangle goes along with the text only if it was not blitted above, so it is painted
  // once: by the driver when it has GCAPS_OPAQUERECT, or by EngTextOut when text is not hooked.
  RECTL* prclOpaque = opaque && (!textOut || opaqueByDriver) ? &opaqueBox : nullptr;
  BOOL ok;
  if (textOut) {
    DriverHookScope scope(t.pso->hdev, INDEX_DrvTextOut);
    ok = textOut(t.pso, pstro, run.pfo, clip.pco, nullptr, prclOpaque, foreBrush.pbo, backBrush.pbo, &org,
                 kCopyPen);
  } else {
    ok = EngTextOut(t.pso, pstro, run.pfo, clip.pco, nullptr, prclOpaque, foreBrush.pbo, backBrush.pbo, &org,
                    kCopyPen);
  }
  DeleteStr(pstro);
  return ok != FALSE;
}

}  // namespace

bool PlayOp(const Target& t, const DrawOp& op) {
  switch (op.kind) {
    case OpKind::Path:
      return PlayPath(t, op);
    case OpKind::Blt:
      return PlayBlt(t, op);
    case OpKind::Stretch:
      return PlayStretch(t, op);
    case OpKind::Text:
      return PlayText(t, op);
  }
  return false;
}

// Gives other files the op's path with curves kept. The caller frees it with DeletePath.
PATHOBJ* BuildOpPath(const DrawOp& op, LONG dx, LONG dy) {
  return BuildPath(op, dx, dy, false);
}

}  // namespace plat::gdi::client
