// The printer driver as GDI drives it: DrvEnableDriver, DrvEnablePDEV with
// a 320-byte GDIINFO and a DEVINFO, DrvCompletePDEV, DrvEnableSurface, and
// the way back.
#include <cstring>

#include "client.h"

namespace plat::gdi::client {

// Brings a printer driver up and down through the function table it fills in. EnableDevice loads
// the module, gets that table or copies it from a previous device, pairs the driver's own handle
// with an engine handle, and calls DrvCompletePDEV last. The surface is left to EnableSurface,
// which needs a device that got that far. DisableDevice takes ownership and undoes the steps in
// reverse order. DeviceColor turns a COLORREF into a pixel value for the surface format, using the
// palette the driver returned in its DEVINFO.
std::unique_ptr<Device> EnableDevice(Dc* dc, const DEVMODEW* pdm, const Device* previous) {
  auto dev = std::make_unique<Device>();
  // Each device holds its own module reference, on a reset too, so the failure paths below and
  // DisableDevice each give back exactly one.
  dev->module = LoadLibraryW(dc->driverPath.c_str());
  if (!dev->module) return nullptr;
  if (previous) {
    // A reset keeps the enabled driver and its function table.
    dev->ded = previous->ded;
  } else {
    auto enableDriver = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(dev->module, "DrvEnableDriver"));
    if (!enableDriver || !enableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(DRVENABLEDATA), &dev->ded)) {
      FreeLibrary(dev->module);
      SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
      return nullptr;
    }
  }
  dev->hdev = CreateDevice(&dev->ded);
  auto enablePdev = DriverFn<PFN_DrvEnablePDEV>(dev->Fn(INDEX_DrvEnablePDEV));
  auto completePdev = DriverFn<PFN_DrvCompletePDEV>(dev->Fn(INDEX_DrvCompletePDEV));
  if (!dev->hdev || !enablePdev || !completePdev) {
    if (dev->hdev) DeleteDevice(dev->hdev);
    FreeLibrary(dev->module);
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  std::u16string name = dc->printerName;
  dev->dhpdev = enablePdev(const_cast<DEVMODEW*>(pdm), nullptr, 0, nullptr, sizeof(GDIINFO),
                           reinterpret_cast<ULONG*>(&dev->gdiInfo), sizeof(DEVINFO), &dev->devInfo, dev->hdev,
                           name.data(), dc->hPrinter);
  if (!dev->dhpdev) {
    DeleteDevice(dev->hdev);
    FreeLibrary(dev->module);
    return nullptr;
  }
  SetDevicePdev(dev->hdev, dev->dhpdev);
  if (previous) {
    // DrvResetPDEV is optional. It needs both PDEVs, so the previous one must still be enabled
    // here; if it refuses, only the new one is torn down.
    auto reset = DriverFn<PFN_DrvResetPDEV>(dev->Fn(INDEX_DrvResetPDEV));
    if (reset && !reset(previous->dhpdev, dev->dhpdev)) {
      if (auto disable = DriverFn<PFN_DrvDisablePDEV>(dev->Fn(INDEX_DrvDisablePDEV))) disable(dev->dhpdev);
      DeleteDevice(dev->hdev);
      FreeLibrary(dev->module);
      return nullptr;
    }
  }
  completePdev(dev->dhpdev, dev->hdev);
  dev->completed = true;
  return dev;
}

bool EnableSurface(Device* dev) {
  // A later document on the same device reuses the surface.
  if (dev->hsurf) return true;
  auto enable = DriverFn<PFN_DrvEnableSurface>(dev->Fn(INDEX_DrvEnableSurface));
  dev->hsurf = enable ? enable(dev->dhpdev) : nullptr;
  return dev->hsurf != nullptr && SurfaceObject(dev->hsurf) != nullptr;
}

SURFOBJ* DeviceSurface(const Device* dev) {
  return dev->hsurf ? SurfaceObject(dev->hsurf) : nullptr;
}

void DisableDevice(std::unique_ptr<Device> dev) {
  if (!dev) return;
  // The surface goes before the PDEV, because DrvDisableSurface still takes dhpdev.
  if (dev->hsurf) {
    if (auto disable = DriverFn<PFN_DrvDisableSurface>(dev->Fn(INDEX_DrvDisableSurface)))
      disable(dev->dhpdev);
    dev->hsurf = nullptr;
  }
  if (auto disable = DriverFn<PFN_DrvDisablePDEV>(dev->Fn(INDEX_DrvDisablePDEV))) disable(dev->dhpdev);
  DeleteDevice(dev->hdev);
  FreeLibrary(dev->module);
}

ULONG DeviceColor(const Device* dev, const SURFOBJ* pso, COLORREF c) {
  // COLORREF keeps red in the low byte, so red and blue swap: 0x00112233 becomes 0x00332211.
  ULONG rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);  // 0x00RRGGBB
  ULONG format = pso ? pso->iBitmapFormat : BMF_24BPP;
  if (format == BMF_24BPP || format == BMF_32BPP) return rgb;
  HPALETTE pal = dev ? dev->devInfo.hpalDefault : nullptr;
  ULONG count = format == BMF_1BPP ? 2 : format == BMF_4BPP ? 16 : 256;
  if (!pal) {
    // Without a palette, the sum of the channels, 765 at most, is cut at about half: yellow gives
    // 510 and so 1, pure red gives 255 and so 0.
    if (format == BMF_1BPP) return (rgb & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb >> 16) >= 383 ? 1 : 0;
    return 0;
  }
  // Nearest palette entry.
  ULONG best = 0, bestDist = ~0u;
  for (ULONG i = 0; i < count; ++i) {
    ULONG p = PaletteColor(pal, i);
    int dr = int((p >> 16) & 0xFF) - int((rgb >> 16) & 0xFF);
    int dg = int((p >> 8) & 0xFF) - int((rgb >> 8) & 0xFF);
    int db = int(p & 0xFF) - int(rgb & 0xFF);
    ULONG d = ULONG(dr * dr + dg * dg + db * db);
    // The strict comparison keeps the lowest index when two entries are equally near.
    if (d < bestDist) best = i, bestDist = d;
  }
  return best;
}

}  // namespace plat::gdi::client
