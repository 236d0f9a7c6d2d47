// Text in the plane mode: the string's glyphs rendered into a 1-bit mask,
// which paints the foreground brush through the driver's own blit, so that
// text follows the brush, ROP and plane rules of every other drawing.
#include "render_core/draw_hooks.h"
#include "render_core/driver_entry.h"
#include "render_core/plane_mode.h"

namespace {

// dwPlaneFlags while text output blits.
constexpr DWORD kPlaneFlagText = 0x1u;

// Cuts r down to b in place. Right and bottom are exclusive, so rectangles that merely touch give
// false, and r may then be left inverted.
bool Intersect(RECTL* r, const RECTL& b) {
  if (b.left > r->left) r->left = b.left;
  if (b.top > r->top) r->top = b.top;
  if (b.right < r->right) r->right = b.right;
  if (b.bottom < r->bottom) r->bottom = b.bottom;
  return r->left < r->right && r->top < r->bottom;
}

// The text mask: zero-filled memory under a 1-bit engine bitmap, locked.
class TextMask {
 public:
  // Stops at the first failure, which leaves pso_ null, so callers test get() before use. The span
  // is widened to multiples of 32 columns: text from 37 to 101 gives xLeft 32, cx 96 and xPoint 5.
  TextMask(DriverPdev* pdev, const RECTL& text) : span_(TextMaskColumns(text.left, text.right)) {
    origin_ = {span_.xLeft, text.top};
    const LONG cy = text.bottom - text.top;
    const SIZE_T cb = SIZE_T(span_.cx / 8) * SIZE_T(cy);
    // GPTR zeroes the memory, which is needed because glyphs are ORed in and untouched bits must
    // read as no ink.
    bits_ = GlobalAlloc(GPTR, cb);
    if (bits_ == nullptr) return;
    // With cx a multiple of 32 the stride is a multiple of 4 bytes: 12 for 96 columns.
    hbm_ = EngCreateBitmap(SIZEL{span_.cx, cy}, span_.cx / 8, BMF_1BPP, BMF_TOPDOWN, bits_);
    if (hbm_ == nullptr) return;
    pso_ = EngLockSurface(reinterpret_cast<HSURF>(hbm_));
    if (pso_) pso_->dhpdev = reinterpret_cast<DHPDEV>(pdev);
  }
  // Undoes the constructor in reverse; the bits go last because the bitmap lies on them.
  ~TextMask() {
    if (pso_) EngUnlockSurface(pso_);
    if (hbm_) EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
    if (bits_) GlobalFree(bits_);
  }
  TextMask(const TextMask&) = delete;
  TextMask& operator=(const TextMask&) = delete;

  SURFOBJ* get() const { return pso_; }
  LONG xPoint() const { return span_.xPoint; }
  // A page rectangle in mask coordinates.
  RECTL ToMask(const RECTL& r) const {
    // The result may be negative or reach past the mask; OrGlyphBits does the clipping.
    return RECTL{r.left - origin_.x, r.top - origin_.y, r.right - origin_.x, r.bottom - origin_.y};
  }

 private:
  TextMaskSpan span_;
  POINTL origin_ = {};
  HGLOBAL bits_ = nullptr;
  HBITMAP hbm_ = nullptr;
  SURFOBJ* pso_ = nullptr;
};

// Where the string's glyphs go, one after the other: fixed increments step
// from the first glyph's position, otherwise each glyph has its own.
class GlyphWalk {
 public:
  explicit GlyphWalk(const STROBJ* pstro) : flAccel_(pstro->flAccel), ulCharInc_(pstro->ulCharInc) {}
  POINTL At(const GLYPHPOS& gp) {
    // With increments just the first glyph's ptl is read: a start at x = 100 and a step of 12
    // gives 100, 112, 124.
    if (first_ || !Incremental()) pos_ = gp.ptl;
    first_ = false;
    return pos_;
  }
  // Has to run once after every At, even for a glyph outside the clip, or the following glyphs
  // land in the wrong place.
  void Advance(const GLYPHBITS* pgb) {
    if (!Incremental()) return;
    const bool horizontal = (flAccel_ & SO_HORIZONTAL) != 0;
    LONG inc = LONG(ulCharInc_);
    // An increment of 0 gets this far under SO_CHAR_INC_EQUAL_BM_BASE, where the step is the
    // glyph's own bitmap width or height. It is replaced before the sign is reversed.
    if (inc == 0) inc = horizontal ? pgb->sizlBitmap.cx : pgb->sizlBitmap.cy;
    if (flAccel_ & SO_REVERSED) inc = -inc;
    if (horizontal) pos_.x += inc;
    if (flAccel_ & SO_VERTICAL) pos_.y += inc;
  }

 private:
  bool Incremental() const { return ulCharInc_ != 0 || (flAccel_ & SO_CHAR_INC_EQUAL_BM_BASE) != 0; }
  FLONG flAccel_;
  ULONG ulCharInc_;
  POINTL pos_ = {};
  bool first_ = true;
};

// With a font object the image is asked for one glyph at a time, and the caller has used it before
// asking for the next. Without one it comes from the position's own pgdf.
const GLYPHBITS* GlyphImage(FONTOBJ* pfo, const GLYPHPOS& gp) {
  if (pfo != nullptr) {
    HGLYPH hg = gp.hg;
    GLYPHDATA* pgd = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&pgd)) != 1 || pgd == nullptr)
      return nullptr;
    return pgd->gdf.pgb;
  }
  return gp.pgdf ? gp.pgdf->pgb : nullptr;
}

// Every glyph of the string ORed into the mask where it meets the clip
// rectangle. FALSE when a glyph image cannot be had.
BOOL DrawGlyphsInRect(STROBJ* pstro, FONTOBJ* pfo, const RECTL& clip, const TextMask& mask) {
  // Lives outside the lambda, so the position carries over from one enumerated batch to the next.
  GlyphWalk walk(pstro);
  const RECTL clipM = mask.ToMask(clip);
  auto draw = [&](GLYPHPOS* pgp, ULONG c) {
    for (ULONG i = 0; i < c; ++i) {
      const GLYPHBITS* pgb = GlyphImage(pfo, pgp[i]);
      if (pgb == nullptr) return false;
      const POINTL at = walk.At(pgp[i]);
      // ptlOrigin leads from the pen position to the bitmap's upper left corner; g is still in
      // page coordinates.
      RECTL g = {at.x + pgb->ptlOrigin.x, at.y + pgb->ptlOrigin.y, 0, 0};
      g.right = g.left + pgb->sizlBitmap.cx;
      g.bottom = g.top + pgb->sizlBitmap.cy;
      const RECTL gM = mask.ToMask(g);
      OrGlyphBits(pgb->aj, &clipM, mask.get(), &gM);
      walk.Advance(pgb);
    }
    return true;
  };
  if (pstro->pgp != nullptr) return draw(pstro->pgp, pstro->cGlyphs) ? TRUE : FALSE;
  // Restarts the enumeration, because DrawGlyphs walks the whole string again for each clip
  // rectangle.
  STROBJ_vEnumStart(pstro);
  BOOL more;
  do {
    ULONG c = 0;
    GLYPHPOS* pgp = nullptr;
    more = STROBJ_bEnum(pstro, &c, &pgp);
    // An empty batch is skipped; a count without positions is a failure.
    if (c != 0 && (pgp == nullptr || !draw(pgp, c))) return FALSE;
  } while (more);
  return TRUE;
}

// The glyphs under every clip rectangle.
BOOL DrawGlyphs(STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, const RECTL& text, const TextMask& mask) {
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return DrawGlyphsInRect(pstro, pfo, text, mask);
  if (pco->iDComplexity == DC_RECT) return DrawGlyphsInRect(pstro, pfo, pco->rclBounds, mask);
  struct {
    ULONG c;
    RECTL arcl[50];
  } batch;
  // Any order of rectangles will do: a glyph that crosses several is ORed in piece by piece, and
  // setting a bit twice changes nothing.
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    // The buffer holds 50 rectangles, so the count is capped there; longer clips arrive in further
    // batches.
    for (ULONG i = 0; i < batch.c && i < 50; ++i)
      if (!DrawGlyphsInRect(pstro, pfo, batch.arcl[i], mask)) return FALSE;
  } while (more);
  return TRUE;
}

BOOL BlitAsText(DriverPdev* pdev, SURFOBJ* pso, SURFOBJ* psoMask, CLIPOBJ* pco, RECTL* prcl, POINTL* pptlMask,
                BRUSHOBJ* pbo, POINTL* pptlOrg, ROP4 rop4) {
  // DrvBitBlt reads its state from the pdev, so the flag is raised just around the call and
  // dropped again whether or not it succeeds.
  pdev->dwPlaneFlags |= kPlaneFlagText;
  const BOOL ok = DrvBitBlt(pso, nullptr, psoMask, pco, nullptr, prcl, nullptr, pptlMask, pbo, pptlOrg, rop4);
  pdev->dwPlaneFlags &= ~kPlaneFlagText;
  return ok;
}

// An all-zero rectangle ends the list of extra rectangles.
bool IsZeroRect(const RECTL& r) {
  return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

}  // namespace

// Draws the string into a 1-bit mask the size of its clipped background, then paints in layers:
// the opaque rectangle, the text through the mask, and the extra rectangles. A failure at any step
// returns FALSE at once, and layers already painted stay.
BOOL RenderTextViaGlyphBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                              RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                              MIX mix) {
  if (!IsDeviceSurface(pso) || pstro == nullptr) return FALSE;
  DriverPdev* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) return FALSE;
  RECTL text = pstro->rclBkGround;
  if (pco != nullptr && !Intersect(&text, pco->rclBounds)) return FALSE;
  if (text.left >= text.right || text.top >= text.bottom) return FALSE;

  TextMask mask(pdev, text);
  if (mask.get() == nullptr) return FALSE;
  // The mask is finished before the first blit, so a glyph that cannot be had leaves the page
  // untouched.
  if (!DrawGlyphs(pstro, pfo, pco, text, mask)) return FALSE;

  // Painted before the text, which it would otherwise cover. A mix of 0x0D0D becomes ROP 0xF0F0, a
  // plain fill with pboOpaque.
  if (prclOpaque != nullptr && pboOpaque != nullptr &&
      !BlitAsText(pdev, pso, nullptr, pco, prclOpaque, nullptr, pboOpaque, pptlOrg, OpaqueRopFromMix(mix)))
    return FALSE;

  const bool overprintBlack =
      pboFore != nullptr && pboFore->iSolidColor == 0 && (pdev->devmode.UDfOverPrint & 1) != 0;
  // The low byte applies where the mask is 1, the high byte where it is 0. AA leaves the page as
  // it is, F0 puts down the brush, and A0 ANDs the brush with what is already there.
  const ROP4 rop4 = overprintBlack ? 0xAAA0 : 0xAAF0;
  // Skips the columns added to reach a multiple of 32; the mask's first row is already the text's
  // top.
  POINTL maskAt = {mask.xPoint(), 0};
  if (!BlitAsText(pdev, pso, mask.get(), pco, &text, &maskAt, pboFore, pptlOrg, rop4)) return FALSE;
  // Underlines and strike-outs: filled with the foreground brush.
  const ROP4 fill = (rop4 & 0xFFu) << 8 | (rop4 & 0xFFu);
  // There is no mask here, so both halves of the ROP are alike: 0xAAF0 turns into 0xF0F0 and
  // 0xAAA0 into 0xA0A0.
  for (RECTL* r = prclExtra; r != nullptr && !IsZeroRect(*r); ++r)
    if (!BlitAsText(pdev, pso, nullptr, pco, r, nullptr, pboFore, pptlOrg, fill)) return FALSE;
  return TRUE;
}
