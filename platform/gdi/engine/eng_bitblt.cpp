// EngBitBlt, EngCopyBits, EngEraseSurface and EngPaint.
#include "engine.h"

namespace plat::gdi {
namespace {

// The pieces of rcl that the clip, the limit and the source and mask
// bitmaps all allow.
std::vector<RECTL> BlitPieces(const BlitJob& job, const CLIPOBJ* pco, const RECTL& limit) {
  RECTL allowed = limit;
  if (job.src != nullptr) {
    RECTL s = SurfaceBounds(job.src);
    // The source bounds are moved into target coordinates. With a source 0 to 10 wide, srcAt.x 4
    // and rcl.left 20, columns 16 to 26 are allowed, so a target starting at 20 is cut at 26.
    // Without this the row readers would run past the bitmap.
    allowed =
        Intersect(allowed, RECTL{s.left - job.srcAt.x + job.rcl.left, s.top - job.srcAt.y + job.rcl.top,
                                 s.right - job.srcAt.x + job.rcl.left, s.bottom - job.srcAt.y + job.rcl.top});
  }
  if (job.mask != nullptr) {
    RECTL m = SurfaceBounds(job.mask);
    allowed = Intersect(allowed,
                        RECTL{m.left - job.maskAt.x + job.rcl.left, m.top - job.maskAt.y + job.rcl.top,
                              m.right - job.maskAt.x + job.rcl.left, m.bottom - job.maskAt.y + job.rcl.top});
  }
  return ClipPieces(pco, job.rcl, allowed);
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

PLATAPI BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                                BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (psoTrg == nullptr || prclTrg == nullptr) return FALSE;
  // The low byte is the ROP3 where the mask is set, the next byte the one where it is clear.
  // 0xAAF0 gives fg 0xF0 and bg 0xAA: paint the pattern under set bits, keep the target elsewhere.
  // Equal bytes make the mask irrelevant.
  uint8_t fg = static_cast<uint8_t>(rop4 & 0xFF), bg = static_cast<uint8_t>((rop4 >> 8) & 0xFF);
  bool needMask = fg != bg;
  bool needS = RopUsesS(fg) || RopUsesS(bg);
  bool needP = RopUsesP(fg) || RopUsesP(bg);
  if (needS && (psoSrc == nullptr || pptlSrc == nullptr)) return FALSE;
  if (needMask && psoMask == nullptr) return FALSE;
  Pattern pat;
  if (needP && !EnginePattern(pbo, pptlBrush, &pat)) return FALSE;
  BlitJob job;
  // A bitmap the ROP does not use is dropped here, because BlitPieces would otherwise trim the
  // target to its bounds.
  job.src = needS ? psoSrc : nullptr;
  job.mask = needMask ? psoMask : nullptr;
  job.pxlo = pxlo;
  job.rcl = Ordered(*prclTrg);
  if (needS) job.srcAt = *pptlSrc;
  // A missing mask point means the mask is read from its top left corner.
  if (needMask) job.maskAt = pptlMask ? *pptlMask : POINTL{0, 0};
  job.pat = &pat;
  job.rop4 = rop4;
  if (needS && IsDevice(psoSrc)) return FALSE;
  if (needMask && IsDevice(psoMask)) return FALSE;
  // Shared by both roads: the target and its limit are known only at the call, so job.dst and the
  // pieces are set there. An empty set of pieces still counts as success.
  auto draw = [&](SURFOBJ* target, const RECTL& limit) -> BOOL {
    job.dst = target;
    RunBlit(job, BlitPieces(job, pco, limit));
    return TRUE;
  };
  if (IsDevice(psoTrg)) {
    // RunBlit reads the target whenever a mask is in use, so a mask counts as needing the
    // destination even if neither ROP uses D.
    bool needsDest = RopUsesD(fg) || RopUsesD(bg) || needMask;
    return DrawOnDevice(psoTrg, pco, job.rcl, needsDest, draw);
  }
  return draw(psoTrg, SurfaceBounds(psoTrg));
}

PLATAPI BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                  RECTL* prclDest, POINTL* pptlSrc) {
  if (psoDest == nullptr || psoSrc == nullptr || prclDest == nullptr || pptlSrc == nullptr) return FALSE;
  if (IsDevice(psoSrc)) {
    // Reading a device surface is the driver's own business.
    auto copy = DriverFn<PFN_DrvCopyBits>(HookedFunction(psoSrc, INDEX_DrvCopyBits));
    // The driver is asked only if it hooks the call, is not already inside it on this thread, and
    // the target is no device surface.
    if (copy == nullptr || DriverHookActive(psoSrc->hdev, INDEX_DrvCopyBits) || IsDevice(psoDest))
      return FALSE;
    DriverHookScope scope(psoSrc->hdev, INDEX_DrvCopyBits);
    return copy(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  }
  // 0xCC in both bytes is a plain source copy, so neither mask nor brush is needed.
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

PLATAPI BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  if (pso == nullptr || prcl == nullptr || IsDevice(pso)) return FALSE;
  // The colour is taken as a pixel value of the surface and cut to the bits its format holds; no
  // translation is applied.
  FillRect(pso, Intersect(Ordered(*prcl), SurfaceBounds(pso)), iColor & FormatMask(pso->iBitmapFormat));
  return TRUE;
}

PLATAPI BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  if (pso == nullptr) return FALSE;
  uint8_t rop3 = Rop3FromR2(mix & 0xFF);
  Pattern pat;
  if (RopUsesP(rop3) && !EnginePattern(pbo, pptlBrushOrg, &pat)) return FALSE;
  RECTL area = SurfaceBounds(pso);
  // The bounds of a trivial clip are ignored, as ClipPieces does.
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) area = Intersect(area, pco->rclBounds);
  BlitJob job;
  job.pat = &pat;
  // The same ROP in both bytes means that no mask is asked for.
  job.rop4 = static_cast<ROP4>(rop3) | (static_cast<ROP4>(rop3) << 8);
  job.rcl = area;
  auto draw = [&](SURFOBJ* target, const RECTL& limit) -> BOOL {
    job.dst = target;
    RunBlit(job, ClipPieces(pco, area, limit));
    return TRUE;
  };
  if (IsDevice(pso)) return DrawOnDevice(pso, pco, area, RopUsesD(rop3), draw);
  return draw(pso, SurfaceBounds(pso));
}
