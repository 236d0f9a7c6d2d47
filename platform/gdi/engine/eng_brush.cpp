// Brush objects: the driver's realization on request, and the engine's own.
#include <cstdlib>

#include "engine.h"

namespace plat::gdi {
namespace {

// Callers hold a pointer to the embedded bo, and this cast back to the whole Brush holds only
// while bo is its first member.
Brush* BrushOf(const BRUSHOBJ* pbo) {
  return reinterpret_cast<Brush*>(const_cast<BRUSHOBJ*>(pbo));
}

// Clears the driver's view in pvRbrush along with the owned pointer, and lowers the live count
// only if there was something to free.
void FreeRealization(Brush* b) {
  if (b->realization != nullptr) {
    std::free(b->realization);
    b->realization = nullptr;
    b->bo.pvRbrush = nullptr;
    --g_liveRealizations;
  }
}

}  // namespace

// The caller owns the result and must release it through DeleteBrushObject, which also frees any
// realization.
BRUSHOBJ* CreateBrushObject(const BrushDesc& desc) {
  if (!AllocationAllowed()) return nullptr;
  auto* b = new Brush;
  b->desc = desc;
  b->bo.iSolidColor = desc.iSolidColor;
  b->bo.flColorType = desc.flColorType;
  return &b->bo;
}

// The target must be set before BRUSHOBJ_pvGetRbrush can ask the driver for a realization; the
// brush does not own the surface.
void SetBrushTarget(BRUSHOBJ* pbo, SURFOBJ* psoTarget) {
  if (pbo != nullptr) BrushOf(pbo)->target = psoTarget;
}

const BrushDesc* BrushDescription(const BRUSHOBJ* pbo) {
  return pbo ? &BrushOf(pbo)->desc : nullptr;
}

void DeleteBrushObject(BRUSHOBJ* pbo) {
  if (pbo == nullptr) return;
  Brush* b = BrushOf(pbo);
  FreeRealization(b);
  delete b;
}

bool EnginePattern(BRUSHOBJ* pbo, const POINTL* org, Pattern* out) {
  if (pbo == nullptr) return false;
  *out = Pattern{};
  if (org) out->org = *org;
  // 0xFFFFFFFF marks a brush that is not solid; any other value is the colour itself.
  if (pbo->iSolidColor != 0xFFFFFFFF) {
    out->color = pbo->iSolidColor;
    return true;
  }
  const BrushDesc& d = BrushOf(pbo)->desc;
  const SURFOBJ* pat = d.psoPattern;
  // Without readable pattern pixels the brush degrades to its fallback colour and still succeeds.
  if (pat == nullptr || pat->pvScan0 == nullptr) {
    out->color = d.iFallbackColor;
    return true;
  }
  out->solid = false;
  out->cx = pat->sizlBitmap.cx;
  out->cy = pat->sizlBitmap.cy;
  out->pixels.resize(static_cast<size_t>(out->cx) * out->cy);
  for (LONG y = 0; y < out->cy; ++y) {
    uint32_t* row = out->pixels.data() + static_cast<size_t>(y) * out->cx;
    ReadRow(pat, 0, y, out->cx, row);
    // Pixels are translated once here, so the blit loops can use them as they are.
    TranslateRow(d.pxlo, row, out->cx);
  }
  return true;
}

}  // namespace plat::gdi

using namespace plat::gdi;

PLATAPI PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  if (pbo == nullptr || !AllocationAllowed()) return nullptr;
  // At least one byte is requested, so a size of 0 still gives a distinct pointer.
  void* p = std::calloc(1, cj ? cj : 1);
  if (p == nullptr) return nullptr;
  Brush* b = BrushOf(pbo);
  // The old realization goes only after the new allocation has succeeded; on failure it stays in
  // place.
  FreeRealization(b);
  b->realization = p;
  b->bo.pvRbrush = p;
  ++g_liveRealizations;
  return p;
}

PLATAPI PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (pbo == nullptr) return nullptr;
  if (pbo->pvRbrush != nullptr) return pbo->pvRbrush;
  Brush* b = BrushOf(pbo);
  SURFOBJ* target = b->target;
  if (target == nullptr || target->hdev == nullptr) return nullptr;
  auto realize = DriverFn<PFN_DrvRealizeBrush>(DeviceFunction(target->hdev, INDEX_DrvRealizeBrush));
  if (realize == nullptr || DriverHookActive(target->hdev, INDEX_DrvRealizeBrush)) return nullptr;
  BOOL ok;
  {
    // The scope marks the hook as running, so a nested request from inside the driver returns null
    // above instead of recursing.
    DriverHookScope scope(target->hdev, INDEX_DrvRealizeBrush);
    ok = realize(pbo, target, b->desc.psoPattern, b->desc.psoMask, b->desc.pxlo, b->desc.iHatch);
  }
  // The driver's return value only says whether it worked; the realization itself is read from
  // pvRbrush, which BRUSHOBJ_pvAllocRbrush sets.
  return ok ? pbo->pvRbrush : nullptr;
}

PLATAPI ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
  if (pbo == nullptr) return 0xFFFFFFFF;
  return pbo->iSolidColor;
}
