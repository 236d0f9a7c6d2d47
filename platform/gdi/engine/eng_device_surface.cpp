// Drawing on a device-managed surface: through an engine bitmap handed to
// the driver's DrvCopyBits (or DrvBitBlt when DrvCopyBits is the caller).
#include "engine.h"

namespace plat::gdi {

BOOL DrawOnDevice(SURFOBJ* dev, CLIPOBJ* pco, const RECTL& bounds, bool needsDest,
                  const std::function<BOOL(SURFOBJ* window, const RECTL& limit)>& draw) {
  RECTL b = Intersect(Ordered(bounds), SurfaceBounds(dev));
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) b = Intersect(b, pco->rclBounds);
  if (RectEmpty(b)) return TRUE;
  HDEV hdev = dev->hdev;
  auto copyBits = DriverFn<PFN_DrvCopyBits>(HookedFunction(dev, INDEX_DrvCopyBits));
  auto bitBlt = DriverFn<PFN_DrvBitBlt>(HookedFunction(dev, INDEX_DrvBitBlt));
  if (copyBits != nullptr && DriverHookActive(hdev, INDEX_DrvCopyBits)) copyBits = nullptr;
  if (bitBlt != nullptr && DriverHookActive(hdev, INDEX_DrvBitBlt)) bitBlt = nullptr;
  if (copyBits == nullptr && bitBlt == nullptr) return FALSE;

  ULONG fmt = BitsPerPixel(dev->iBitmapFormat) ? dev->iBitmapFormat : BMF_24BPP;
  ULONG bpp = BitsPerPixel(fmt);
  if (bpp < 8) b.left &= ~7;  // whole bytes on the left edge of the window
  SIZEL size{b.right - b.left, b.bottom - b.top};
  HSURF hsurf = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, fmt, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr));
  if (hsurf == nullptr) return FALSE;
  SURFOBJ* tmp = EngLockSurface(hsurf);
  RECTL whole{0, 0, size.cx, size.cy};
  FillRect(tmp, whole, FormatMask(fmt));
  if (needsDest && copyBits != nullptr) {
    // The device's pixels, when the driver can give them; else paper white.
    POINTL from{b.left, b.top};
    DriverHookScope scope(hdev, INDEX_DrvCopyBits);
    copyBits(tmp, dev, nullptr, nullptr, &whole, &from);
  }
  // The window addresses the bitmap in device coordinates; draw stays in b.
  SURFOBJ window = *tmp;
  window.hsurf = nullptr;
  window.hdev = nullptr;
  window.sizlBitmap = dev->sizlBitmap;
  window.pvScan0 = static_cast<uint8_t*>(tmp->pvScan0) - static_cast<ptrdiff_t>(b.top) * tmp->lDelta -
                   static_cast<ptrdiff_t>(b.left) * bpp / 8;
  BOOL ok = draw(&window, b);
  if (ok) {
    RECTL dst = b;
    POINTL src{0, 0};
    if (copyBits != nullptr) {
      DriverHookScope scope(hdev, INDEX_DrvCopyBits);
      ok = copyBits(dev, tmp, pco, nullptr, &dst, &src);
    } else {
      DriverHookScope scope(hdev, INDEX_DrvBitBlt);
      ok = bitBlt(dev, tmp, nullptr, pco, nullptr, &dst, &src, nullptr, nullptr, nullptr, 0xCCCC);
    }
  }
  EngUnlockSurface(tmp);
  EngDeleteSurface(hsurf);
  return ok;
}

}  // namespace plat::gdi
