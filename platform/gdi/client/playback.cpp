// A recorded page into the driver: DrvStartPage, then the band loop on a
// banding surface (each op moved by the band origin and clipped to the band
// and the page) or the ops once on the device surface, then DrvSendPage.
#include <algorithm>

#include "client.h"

namespace plat::gdi::client {
namespace {

RECTL Intersect(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

// An empty rectangle meets nothing.
bool Overlaps(const RECTL& a, const RECTL& b) {
  return a.left < a.right && a.top < a.bottom && a.left < b.right && b.left < a.right && a.top < b.bottom &&
         b.top < a.bottom;
}

RECTL PageRect(const Device* dev, const SURFOBJ* pso) {
  LONG cx = dev->gdiInfo.ulHorzRes ? LONG(dev->gdiInfo.ulHorzRes) : pso->sizlBitmap.cx;
  LONG cy = dev->gdiInfo.ulVertRes ? LONG(dev->gdiInfo.ulVertRes) : pso->sizlBitmap.cy;
  return RECTL{0, 0, cx, cy};
}

// The page's ops into one target; ops outside it are skipped. An op the
// driver fails is lost alone: the rest of the page still plays.
void PlayInto(const Target& t, const std::vector<DrawOp>& ops) {
  RECTL onPage{t.limit.left - t.dx, t.limit.top - t.dy, t.limit.right - t.dx, t.limit.bottom - t.dy};
  for (const DrawOp& op : ops)
    if (Overlaps(op.bounds, onPage)) PlayOp(t, op);
}

bool PlayBands(Device* dev, SURFOBJ* pso, const std::vector<DrawOp>& ops) {
  auto startBanding = DriverFn<PFN_DrvStartBanding>(dev->Fn(INDEX_DrvStartBanding));
  auto nextBand = DriverFn<PFN_DrvNextBand>(dev->Fn(INDEX_DrvNextBand));
  if (!startBanding || !nextBand) return false;
  RECTL page = PageRect(dev, pso);
  POINTL org{0, 0};
  if (!startBanding(pso, &org)) return false;
  while (org.x != -1 || org.y != -1) {
    RECTL band{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    RECTL pageInBand{page.left - org.x, page.top - org.y, page.right - org.x, page.bottom - org.y};
    Target t{dev, pso, -org.x, -org.y, Intersect(band, pageInBand), true};
    if (t.limit.left < t.limit.right && t.limit.top < t.limit.bottom) PlayInto(t, ops);
    if (!nextBand(pso, &org)) return false;
  }
  return true;
}

}  // namespace

bool PlayPage(Dc* dc) {
  Device* dev = dc->device.get();
  SURFOBJ* pso = dev ? DeviceSurface(dev) : nullptr;
  if (!pso) return false;
  auto startPage = DriverFn<PFN_DrvStartPage>(dev->Fn(INDEX_DrvStartPage));
  auto sendPage = DriverFn<PFN_DrvSendPage>(dev->Fn(INDEX_DrvSendPage));
  if (startPage && !startPage(pso)) return false;
  if (SurfaceIsBanding(pso)) {
    if (!PlayBands(dev, pso, dc->page)) return false;
  } else {
    RECTL whole{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    PlayInto(Target{dev, pso, 0, 0, Intersect(whole, PageRect(dev, pso)), false}, dc->page);
  }
  return !sendPage || sendPage(pso);
}

}  // namespace plat::gdi::client
