// DrvQueryDriverInfo, DrvEnableDriver and DrvDisableDriver: what GDI asks of
// the DLL before any device exists.
#include "driverdata/model_cache.h"
#include "render_core/driver_entry.h"

namespace {

// Through void (*)(): GDI calls each entry with its own signature.
#define HOOK(index, fn) \
  { index, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn)) }

const DRVFN kHooks[RENDER_HOOK_COUNT] = {
    HOOK(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    HOOK(INDEX_DrvResetPDEV, DrvResetPDEV),
    HOOK(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    HOOK(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    HOOK(INDEX_DrvEnableSurface, DrvEnableSurface),
    HOOK(INDEX_DrvDisableSurface, DrvDisableSurface),
    HOOK(INDEX_DrvDitherColor, DrvDitherColor),
    HOOK(INDEX_DrvStartPage, DrvStartPage),
    HOOK(INDEX_DrvStartDoc, DrvStartDoc),
    HOOK(INDEX_DrvSendPage, DrvSendPage),
    HOOK(INDEX_DrvEndDoc, DrvEndDoc),
    HOOK(INDEX_DrvStartBanding, DrvStartBanding),
    HOOK(INDEX_DrvNextBand, DrvNextBand),
    HOOK(INDEX_DrvBitBlt, DrvBitBlt),
    HOOK(INDEX_DrvStretchBlt, DrvStretchBlt),
    HOOK(INDEX_DrvStretchBltROP, DrvStretchBltROP),
    HOOK(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    HOOK(INDEX_DrvCopyBits, DrvCopyBits),
    HOOK(INDEX_DrvStrokePath, DrvStrokePath),
    HOOK(INDEX_DrvFillPath, DrvFillPath),
    HOOK(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    HOOK(INDEX_DrvTextOut, DrvTextOut),
    HOOK(INDEX_DrvEscape, DrvEscape),
    HOOK(INDEX_DrvDrawEscape, DrvDrawEscape),
    HOOK(INDEX_DrvPaint, DrvPaint),
};

#undef HOOK

}  // namespace

const DRVFN* RenderHookTable() {
  return kHooks;
}

DLLEXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE || pcbNeeded == nullptr) return FALSE;
  *pcbNeeded = sizeof(DWORD);
  if (pBuffer == nullptr || cbBuf < sizeof(DWORD)) return FALSE;
  *static_cast<DWORD*>(pBuffer) = TRUE;
  return TRUE;
}

DLLEXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (iEngineVersion < RENDER_DDI_VERSION || cj < sizeof(DRVENABLEDATA) || pded == nullptr) return FALSE;
  pded->iDriverVersion = RENDER_DDI_VERSION;
  pded->c = RENDER_HOOK_COUNT;
  pded->pdrvfn = const_cast<DRVFN*>(kHooks);
  return TRUE;
}

// The model-record table goes without the lock: GDI unloads the driver
// only when no device of it is left.
DLLEXPORT VOID APIENTRY DrvDisableDriver() {
  FreeModelRecordTable();
}
