// Fonts, glyph runs (STROBJ) and EngTextOut: glyph masks in the foreground
// brush over an optional opaque rectangle.
#include <algorithm>

#include "engine.h"

namespace plat::gdi {
namespace {

// Wraps glyph producers as fonts and glyph runs as STROBJs, and draws runs. CreateStr asks the
// producer for each glyph's bits up front; FONTOBJ_cGetGlyphs fetches those still lacking when
// EngTextOut enumerates the run. EngTextOut first collects all glyphs with their positions and
// then draws from that list, so a glyph that cannot be fetched fails the call before a pixel
// changes. Enumeration position lives in the Str, so a run serves one enumeration at a time.
struct Font {
  FONTOBJ fo{};
  GlyphBitsProducer producer = nullptr;
  void* context = nullptr;
  GLYPHDATA data{};
};

// pos and defs back the pointers handed out through so and STROBJ_bEnum, which stay good until
// DeleteStr. so has to remain the first member for StrOf.
struct Str {
  STROBJ so{};
  std::vector<GLYPHPOS> pos;
  std::vector<GLYPHDEF> defs;
  size_t next = 0;
};

// The cast works because fo is the first member, so both share one address. pfo must come from
// CreateFontObject.
Font* FontOf(FONTOBJ* pfo) {
  return reinterpret_cast<Font*>(pfo);
}
Str* StrOf(STROBJ* pstro) {
  return reinterpret_cast<Str*>(pstro);
}

GLYPHBITS* GlyphBitsOf(FONTOBJ* pfo, HGLYPH hg) {
  Font* f = pfo ? FontOf(pfo) : nullptr;
  return f && f->producer ? f->producer(f->context, hg) : nullptr;
}

}  // namespace

FONTOBJ* CreateFontObject(GlyphBitsProducer producer, void* context, ULONG cxMax, FLONG flFontType) {
  if (!AllocationAllowed()) return nullptr;
  auto* f = new Font;
  f->producer = producer;
  f->context = context;
  f->fo.iUniq = 1;
  f->fo.cxMax = cxMax;
  f->fo.flFontType = flFontType;
  return &f->fo;
}

void DeleteFontObject(FONTOBJ* pfo) {
  delete FontOf(pfo);
}

STROBJ* CreateStr(const GlyphRunDesc& desc) {
  if (!AllocationAllowed()) return nullptr;
  auto* s = new Str;
  // Both arrays get their full size before addresses are taken; growing defs later would leave the
  // pgdf pointers dangling.
  s->pos.resize(desc.count);
  s->defs.resize(desc.count);
  for (ULONG i = 0; i < desc.count; ++i) {
    // Null when there is no producer or it has no bits for the glyph. EngTextOut then tries again
    // through FONTOBJ_cGetGlyphs.
    s->defs[i].pgb = GlyphBitsOf(desc.pfo, desc.glyphs[i]);
    s->pos[i].hg = desc.glyphs[i];
    s->pos[i].pgdf = &s->defs[i];
    s->pos[i].ptl = desc.positions[i];
  }
  s->so.cGlyphs = desc.count;
  s->so.flAccel = desc.flAccel;
  s->so.ulCharInc = desc.ulCharInc;
  s->so.rclBkGround = desc.rclBkGround;
  // A null pgp tells STROBJ_bEnum that it may split the run into batches.
  s->so.pgp = desc.withPositionArray && desc.count > 0 ? s->pos.data() : nullptr;
  return &s->so;
}

void DeleteStr(STROBJ* pstro) {
  delete StrOf(pstro);
}

}  // namespace plat::gdi

using namespace plat::gdi;

PLATAPI VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro) {
  if (pstro) StrOf(pstro)->next = 0;
}

PLATAPI BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  if (pstro == nullptr || pc == nullptr || ppgpos == nullptr) return FALSE;
  Str* s = StrOf(pstro);
  size_t left = s->pos.size() - std::min(s->next, s->pos.size());
  size_t batch = left;
  // A run with its position array comes whole; one without comes in batches.
  if (pstro->pgp == nullptr && Switches().strBatch != 0) batch = std::min<size_t>(left, Switches().strBatch);
  *pc = static_cast<ULONG>(batch);
  *ppgpos = batch ? s->pos.data() + s->next : nullptr;
  s->next += batch;
  // TRUE means that more glyphs follow, so the batch must be used on FALSE too. Five glyphs in
  // batches of 2 come as 2 TRUE, 2 TRUE, 1 FALSE; an empty run gives a count of 0, a null pointer
  // and FALSE.
  return s->next < s->pos.size() ? TRUE : FALSE;
}

PLATAPI ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                          PVOID* ppvGlyph) {
  if (pfo == nullptr || iMode != FO_GLYPHBITS || cGlyph != 1 || phg == nullptr || ppvGlyph == nullptr)
    return 0;
  if (Switches().glyphFailure) return 0;
  GLYPHBITS* gb = GlyphBitsOf(pfo, *phg);
  if (gb == nullptr) return 0;
  Font* f = FontOf(pfo);
  // The result lives in the font's single data slot, so the next successful fetch on this font
  // overwrites it. EngTextOut takes the bits pointer out at once for that reason.
  f->data = GLYPHDATA{};
  f->data.gdf.pgb = gb;
  f->data.hg = *phg;
  f->data.rclInk = RECTL{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + gb->sizlBitmap.cx,
                         gb->ptlOrigin.y + gb->sizlBitmap.cy};
  *ppvGlyph = &f->data;
  return 1;
}

namespace {

// Draws one glyph mask with the foreground pattern and mix.
void DrawGlyph(SURFOBJ* target, const GLYPHBITS* gb, POINTL at, CLIPOBJ* pco, const RECTL& limit,
               const Pattern& fore, uint8_t rop3) {
  if (gb->sizlBitmap.cx <= 0 || gb->sizlBitmap.cy <= 0) return;
  SURFOBJ mask{};
  mask.sizlBitmap = gb->sizlBitmap;
  mask.pvBits = mask.pvScan0 = const_cast<BYTE*>(gb->aj);
  // Mask rows are packed to whole bytes, top row first: a glyph 10 pixels wide has 2 bytes per
  // row.
  mask.lDelta = (gb->sizlBitmap.cx + 7) / 8;
  mask.iBitmapFormat = BMF_1BPP;
  BlitJob job;
  job.dst = target;
  job.mask = &mask;
  // ptlOrigin is the offset from the glyph position to the mask's upper left corner. Position
  // (100,50) with origin (1,-9) and size 6 by 9 covers (101,41) to (107,50).
  job.rcl = RECTL{at.x + gb->ptlOrigin.x, at.y + gb->ptlOrigin.y, at.x + gb->ptlOrigin.x + gb->sizlBitmap.cx,
                  at.y + gb->ptlOrigin.y + gb->sizlBitmap.cy};
  job.maskAt = POINTL{0, 0};
  job.pat = &fore;
  // Set mask bits get the text mix; 0xAA leaves the destination alone where bits are clear.
  job.rop4 = static_cast<ROP4>(rop3) | (0xAAu << 8);
  RunBlit(job, ClipPieces(pco, job.rcl, limit));
}

}  // namespace

PLATAPI BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                 RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                 MIX mix) {
  if (pso == nullptr || pstro == nullptr) return FALSE;
  Pattern fore, opaque;
  // Patterns are resolved before enumeration, so a brush that cannot be used fails the call early.
  if (!EnginePattern(pboFore, pptlOrg, &fore)) return FALSE;
  if (prclOpaque != nullptr && !EnginePattern(pboOpaque, pptlOrg, &opaque)) return FALSE;
  uint8_t rop3 = Rop3FromR2(mix & 0xFF);
  RECTL bounds = pstro->rclBkGround;
  if (prclOpaque) {
    // bounds grows to cover all that will be drawn. It matters for the device route, which passes
    // it to DrawOnDevice; a bitmap is limited by its own surface.
    RECTL o = Ordered(*prclOpaque);
    bounds = RECTL{std::min(bounds.left, o.left), std::min(bounds.top, o.top),
                   std::max(bounds.right, o.right), std::max(bounds.bottom, o.bottom)};
  }
  // Glyphs whose bits lie outside the text box still draw: widen by them.
  std::vector<std::pair<const GLYPHBITS*, POINTL>> glyphs;
  bool fixedPitch = pstro->ulCharInc != 0 || (pstro->flAccel & SO_CHAR_INC_EQUAL_BM_BASE);
  STROBJ_vEnumStart(pstro);
  BOOL more;
  do {
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(pstro, &c, &gp);
    for (ULONG i = 0; i < c; ++i) {
      const GLYPHBITS* gb = gp[i].pgdf ? gp[i].pgdf->pgb : nullptr;
      if (gb == nullptr) {
        HGLYPH hg = gp[i].hg;
        PVOID pv = nullptr;
        // Also reached with a null pfo when a glyph came without bits, since the fetch then
        // returns 0.
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) != 1) return FALSE;
        gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
      }
      // Fixed-pitch runs: only the first position counts, the rest advance.
      POINTL at = gp[i].ptl;
      if (fixedPitch && !glyphs.empty()) {
        const GLYPHBITS* prev = glyphs.back().first;
        bool vertical = (pstro->flAccel & SO_VERTICAL) != 0;
        // Without ulCharInc the step is the previous glyph's bitmap width, or its height for
        // vertical text. A start at x = 10 with an increment of 8 gives 10, 18, 26, and with
        // SO_REVERSED 10, 2, -6.
        LONG inc = pstro->ulCharInc != 0 ? static_cast<LONG>(pstro->ulCharInc)
                                         : (vertical ? prev->sizlBitmap.cy : prev->sizlBitmap.cx);
        if (pstro->flAccel & SO_REVERSED) inc = -inc;
        at = glyphs.back().second;
        (vertical ? at.y : at.x) += inc;
      }
      glyphs.emplace_back(gb, at);
      RECTL g{at.x + gb->ptlOrigin.x, at.y + gb->ptlOrigin.y, at.x + gb->ptlOrigin.x + gb->sizlBitmap.cx,
              at.y + gb->ptlOrigin.y + gb->sizlBitmap.cy};
      bounds = RECTL{std::min(bounds.left, g.left), std::min(bounds.top, g.top),
                     std::max(bounds.right, g.right), std::max(bounds.bottom, g.bottom)};
    }
  } while (more);
  // Rewind, so that a later enumeration of the same run begins at its first glyph.
  STROBJ_vEnumStart(pstro);
  // The list ends at a rectangle whose four fields are all 0. One that is merely empty, such as
  // 5,5,5,5, does not end it.
  for (RECTL* r = prclExtra; r && !(r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0); ++r) {
    RECTL o = Ordered(*r);
    bounds = RECTL{std::min(bounds.left, o.left), std::min(bounds.top, o.top),
                   std::max(bounds.right, o.right), std::max(bounds.bottom, o.bottom)};
  }
  // Draws in layers: the opaque rectangle, then the glyphs, then the extra rectangles. Glyphs
  // drawn earlier would be covered by the opaque fill.
  auto draw = [&](SURFOBJ* target, const RECTL& limit) -> BOOL {
    if (prclOpaque) {
      BlitJob job;
      job.dst = target;
      job.rcl = Ordered(*prclOpaque);
      job.pat = &opaque;
      // Both bytes are the pattern copy, so the background is filled whatever the text mix is.
      job.rop4 = 0xF0F0;
      RunBlit(job, ClipPieces(pco, job.rcl, limit));
    }
    for (auto& g : glyphs) DrawGlyph(target, g.first, g.second, pco, limit, fore, rop3);
    if (prclExtra) {
      // Underlines and strike-outs: rectangles up to an empty one.
      for (RECTL* r = prclExtra; !(r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0); ++r) {
        BlitJob job;
        job.dst = target;
        job.rcl = Ordered(*r);
        job.pat = &fore;
        // Equal bytes make the ROP independent of a mask, and none is set here.
        job.rop4 = static_cast<ROP4>(rop3) | (static_cast<ROP4>(rop3) << 8);
        RunBlit(job, ClipPieces(pco, job.rcl, limit));
      }
    }
    return TRUE;
  };
  if (IsDevice(pso)) return DrawOnDevice(pso, pco, bounds, true, draw);
  return draw(pso, SurfaceBounds(pso));
}
