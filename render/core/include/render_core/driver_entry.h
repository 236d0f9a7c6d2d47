// The rendering driver's exports, its DDI hooks and the process-wide state.
#pragma once

#include "platform/winddi.h"
#include "platform/windows.h"

// Process-wide: set by DllMain, and the driver path by every DrvEnablePDEV.
extern HMODULE g_hDriverModule;
extern CRITICAL_SECTION g_DriverLock;
extern OSVERSIONINFOW g_OsVersion;
// One buffer for the whole process: enabling a second device overwrites the path that the first
// one stored. It holds at most MAX_PATH - 1 characters and the terminator.
extern WCHAR g_wszDriverPath[MAX_PATH];

// Engine version and the driver version handed back.
#define RENDER_DDI_VERSION 0x20000u
// Matches the hooks declared below from DrvEnablePDEV to DrvPaint. DllMain, DrvQueryDriverInfo,
// DrvEnableDriver and DrvDisableDriver are not in the 25, so a hook added or dropped changes this
// number together with the table.
#define RENDER_HOOK_COUNT 25u

// Hooks associated with the band bitmap and banding device surface, and
// with the device surface of the plane mode.
#define RENDER_HOOKS_BANDING 0x243Bu
// Differs from the banding value by 0xC0, which is HOOK_FILLPATH (0x40) plus
// HOOK_STROKEANDFILLPATH (0x80). On the banding surfaces GDI therefore fills paths itself and
// breaks them down into simpler calls.
#define RENDER_HOOKS_DEVICE 0x24FBu

// The hook table in the order handed to GDI.
const DRVFN* RenderHookTable();

extern "C" {
// Runs under the loader lock, so loading other modules or waiting on threads from here can
// deadlock.
BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
// GDI calls this before any hook in the table, because pded is how it learns the version, the hook
// count and the table address.
BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
VOID APIENTRY DrvDisableDriver();

// The returned handle comes back as dhpdev in the later device calls, and null tells GDI that the
// enable failed.
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                              ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                              LPWSTR pwszDeviceName, HANDLE hDriver);
VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
// Both devices exist during this call, so document state can move from the old one to the new
// before GDI disables the old.
BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev);
HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev);
VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev);
ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
BOOL APIENTRY DrvStartPage(SURFOBJ* pso);
BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL APIENTRY DrvSendPage(SURFOBJ* pso);
// GDI sets ED_ABORTDOC in fl when the document was cancelled rather than finished.
BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl);
BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
// On entry the band just drawn is complete. On return pptl holds the next band's origin, or (-1,
// -1) to end the page.
BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl);
BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4);
BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                            POINTL* pptlMask, ULONG iMode);
BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                               RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
// GDI calls this when a drawing hook asks for a brush's realization through BRUSHOBJ_pvGetRbrush,
// not as a drawing step of its own.
BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                              XLATEOBJ* pxlo, ULONG iHatch);
BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc);
BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                          MIX mix, FLONG flOptions);
BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                   POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG APIENTRY DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
}
