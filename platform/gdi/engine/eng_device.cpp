// Devices (a driver's function table and PDEV) and which driver hooks run.
#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine.h"

namespace plat::gdi {
namespace {

struct Device {
  // Indexed directly by the driver function number; null marks a function the driver does not
  // offer.
  std::vector<PFN> functions = std::vector<PFN>(INDEX_LAST + 1, nullptr);
  DHPDEV dhpdev = nullptr;
};

std::mutex g_deviceMutex;
// The live devices. A handle counts only while it is in this set, so DeviceOf can turn down a
// deleted or foreign one without reading through it.
std::unordered_set<Device*> g_devices;

Device* DeviceOf(HDEV hdev) {
  std::lock_guard<std::mutex> lock(g_deviceMutex);
  auto* d = reinterpret_cast<Device*>(hdev);
  return g_devices.count(d) ? d : nullptr;
}

// Kept per thread, so a hook running on one thread does not block the same hook on another.
thread_local std::vector<std::pair<HDEV, ULONG>> t_activeHooks;

}  // namespace

HDEV CreateDevice(const DRVENABLEDATA* ded) {
  // An empty function table is accepted, even with a null pointer.
  if (ded == nullptr || (ded->c != 0 && ded->pdrvfn == nullptr)) return nullptr;
  auto* d = new Device;
  for (ULONG i = 0; i < ded->c; ++i) {
    // Numbers beyond the table are ignored; if one number is listed twice, the later entry wins.
    if (ded->pdrvfn[i].iFunc <= static_cast<ULONG>(INDEX_LAST))
      d->functions[ded->pdrvfn[i].iFunc] = ded->pdrvfn[i].pfn;
  }
  std::lock_guard<std::mutex> lock(g_deviceMutex);
  g_devices.insert(d);
  return reinterpret_cast<HDEV>(d);
}

void SetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  if (Device* d = DeviceOf(hdev)) d->dhpdev = dhpdev;
}

DHPDEV DevicePdev(HDEV hdev) {
  Device* d = DeviceOf(hdev);
  return d ? d->dhpdev : nullptr;
}

PFN DeviceFunction(HDEV hdev, ULONG index) {
  Device* d = DeviceOf(hdev);
  return d != nullptr && index <= static_cast<ULONG>(INDEX_LAST) ? d->functions[index] : nullptr;
}

void DeleteDevice(HDEV hdev) {
  std::lock_guard<std::mutex> lock(g_deviceMutex);
  auto* d = reinterpret_cast<Device*>(hdev);
  // Deletion depends on the erase, so an unknown handle or a second call does nothing.
  if (g_devices.erase(d)) delete d;
}

// Zero means that no surface flag governs the function.
FLONG HookFlagOfIndex(ULONG index) {
  switch (index) {
    case INDEX_DrvBitBlt:
      return HOOK_BITBLT;
    case INDEX_DrvStretchBlt:
      return HOOK_STRETCHBLT;
    case INDEX_DrvPlgBlt:
      return HOOK_PLGBLT;
    case INDEX_DrvTextOut:
      return HOOK_TEXTOUT;
    case INDEX_DrvPaint:
      return HOOK_PAINT;
    case INDEX_DrvStrokePath:
      return HOOK_STROKEPATH;
    case INDEX_DrvFillPath:
      return HOOK_FILLPATH;
    case INDEX_DrvStrokeAndFillPath:
      return HOOK_STROKEANDFILLPATH;
    case INDEX_DrvLineTo:
      return HOOK_LINETO;
    case INDEX_DrvCopyBits:
      return HOOK_COPYBITS;
    case INDEX_DrvStretchBltROP:
      return HOOK_STRETCHBLTROP;
    case INDEX_DrvTransparentBlt:
      return HOOK_TRANSPARENTBLT;
    case INDEX_DrvAlphaBlend:
      return HOOK_ALPHABLEND;
    case INDEX_DrvGradientFill:
      return HOOK_GRADIENTFILL;
    default:
      return 0;
  }
}

PFN HookedFunction(const SURFOBJ* pso, ULONG index) {
  if (pso == nullptr || pso->hdev == nullptr) return nullptr;
  FLONG flag = HookFlagOfIndex(index);
  // A function with a flag runs only if the surface has that hook set; one without, such as
  // INDEX_DrvRealizeBrush, depends on the driver's table alone.
  if (flag != 0 && (SurfaceHooks(pso) & flag) == 0) return nullptr;
  return DeviceFunction(pso->hdev, index);
}

// Marks the hook as running on this thread until the scope ends; create it just before calling the
// driver.
DriverHookScope::DriverHookScope(HDEV hdev, ULONG index) : hdev_(hdev), index_(index) {
  t_activeHooks.emplace_back(hdev, index);
}

DriverHookScope::~DriverHookScope() {
  // The search runs from the back, so with nested equal entries the innermost goes first. A
  // reverse iterator's base is one element further on, hence the step before erase.
  auto it = std::find(t_activeHooks.rbegin(), t_activeHooks.rend(), std::make_pair(hdev_, index_));
  if (it != t_activeHooks.rend()) t_activeHooks.erase(std::next(it).base());
}

// Both device and index must match, so the same hook of another device may still run.
bool DriverHookActive(HDEV hdev, ULONG index) {
  return std::find(t_activeHooks.begin(), t_activeHooks.end(), std::make_pair(hdev, index)) !=
         t_activeHooks.end();
}

}  // namespace plat::gdi
