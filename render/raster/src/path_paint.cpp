// DrvPaint in the plane mode: a pattern blit of the clip area through
// DrvBitBlt, the mix turned into a ROP4.
#include "render_core/draw_hooks.h"
#include "render_core/driver_entry.h"
#include "render_raster/path_stroke.h"
#include "render_raster/rop_ops.h"

// By R2 code mod 16, so R2_WHITE (16) is entry 0.
const BYTE MixRop3Table[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                               0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};

DWORD PaintRop4FromMix(MIX mix) {
  return DWORD(MixRop3Table[(mix >> 8) & 15]) << 8 | MixRop3Table[mix & 15];
}

BOOL PaintViaBitBlt(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  if (pso == nullptr) return FALSE;
  RECTL rc = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  if (pco != nullptr && pco->rclBounds.top < pco->rclBounds.bottom &&
      pco->rclBounds.left < pco->rclBounds.right)
    rc = pco->rclBounds;
  const DriverPdev* pdev = PdevFromSurface(pso);
  const bool overrideRop = pdev != nullptr && (pdev->dwJobFlags & JOB_ROP_OVERRIDE) != 0;
  const DWORD rop4 = overrideRop ? PAIR_ROP_OVERRIDE : PaintRop4FromMix(mix);
  return DrvBitBlt(pso, nullptr, nullptr, pco, nullptr, &rc, nullptr, nullptr, pbo, pptlBrushOrg, rop4);
}
