// Engine bitmaps and device surfaces.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "engine.h"

namespace plat::gdi {
namespace {

// Creates, looks up and destroys bitmaps and device surfaces. A handle is the Surface pointer
// itself, and g_surfaces holds the live ones, so a handle is checked for membership before it is
// dereferenced. NewSurface registers a record, the create functions fill in its SURFOBJ, and
// EngDeleteSurface takes it out again. The mutex guards the set, not the fields of a Surface.
constexpr uint32_t kSurfaceMagic = 0x53555246;  // "SURF"
std::mutex g_surfaceMutex;
std::unordered_set<Surface*> g_surfaces;

Surface* NewSurface() {
  if (!AllocationAllowed()) return nullptr;
  auto* s = new Surface;
  s->magic = kSurfaceMagic;
  s->so.hsurf = reinterpret_cast<HSURF>(s);
  s->so.iUniq = 1;
  {
    std::lock_guard<std::mutex> lock(g_surfaceMutex);
    g_surfaces.insert(s);
  }
  ++g_liveSurfaces;
  return s;
}

// Bitmap bits; a band-sized or larger block is asked for in huge pages,
// since each fresh small page costs a fault on first touch.
void* AllocBits(uint64_t size) {
  constexpr size_t kHugePage = size_t(2) << 20;
  if (size < 2 * kHugePage) return std::malloc(size);
  void* p = nullptr;
  if (posix_memalign(&p, kHugePage, size) != 0) return nullptr;
  // Only whole huge pages are advised: for 5 MiB that is 4 MiB. The result is ignored because this
  // is a hint and the block works either way. free releases it just like a malloc block.
  madvise(p, size & ~uint64_t(kHugePage - 1), MADV_HUGEPAGE);
  return p;
}

}  // namespace

Surface* SurfaceFromHandle(HSURF hsurf) {
  std::lock_guard<std::mutex> lock(g_surfaceMutex);
  auto* s = reinterpret_cast<Surface*>(hsurf);
  return g_surfaces.count(s) ? s : nullptr;
}

SURFOBJ* SurfaceObject(HSURF hsurf) {
  Surface* s = SurfaceFromHandle(hsurf);
  return s ? &s->so : nullptr;
}

// Gives 0 for a null pso and for a SURFOBJ whose hsurf is not registered, such as one built on the
// stack.
FLONG SurfaceHooks(const SURFOBJ* pso) {
  Surface* s = pso ? SurfaceFromHandle(pso->hsurf) : nullptr;
  return s ? s->hooks : 0;
}

BOOL SurfaceIsBanding(const SURFOBJ* pso) {
  Surface* s = pso ? SurfaceFromHandle(pso->hsurf) : nullptr;
  return s && s->banding ? TRUE : FALSE;
}

ULONG BitsPerPixel(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

}  // namespace plat::gdi

using namespace plat::gdi;

PLATAPI HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  ULONG bpp = BitsPerPixel(iFormat);
  if (bpp == 0 || sizl.cx <= 0 || sizl.cy <= 0 || lWidth < 0) return nullptr;
  // A row of 10 pixels at 24 bpp needs 30 bytes. With lWidth 0 it is padded to a multiple of four,
  // 32; a caller's own lWidth must be at least 30.
  uint64_t minStride = (static_cast<uint64_t>(sizl.cx) * bpp + 7) / 8;
  uint64_t stride =
      lWidth > 0 ? static_cast<uint64_t>(lWidth) : (static_cast<uint64_t>(sizl.cx) * bpp + 31) / 32 * 4;
  if (stride < minStride) return nullptr;
  uint64_t size = stride * static_cast<uint64_t>(sizl.cy);
  // The size must fit the ULONG cjBits and the stride the signed lDelta, which also has to hold
  // its negative.
  if (size > 0xFFFFFFFFull || stride > 0x7FFFFFFFull) return nullptr;
  Surface* s = NewSurface();
  if (s == nullptr) return nullptr;
  void* bits = pvBits;
  if (bits == nullptr) {
    // A second fault point: FailEngineAllocation(2) lets the record through and fails here, so the
    // half-made surface must be deleted again.
    bits = AllocationAllowed() ? AllocBits(size) : nullptr;
    if (bits == nullptr) {
      EngDeleteSurface(s->so.hsurf);
      return nullptr;
    }
    if (!(fl & BMF_NOZEROINIT)) std::memset(bits, 0, size);
    // Only bits allocated here are owned. A caller's pvBits are neither cleared nor freed and must
    // outlive the surface.
    s->ownsBits = true;
  }
  SURFOBJ& so = s->so;
  so.sizlBitmap = sizl;
  so.cjBits = static_cast<ULONG>(size);
  so.pvBits = bits;
  bool topDown = (fl & BMF_TOPDOWN) != 0;
  so.lDelta = topDown ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
  // Bottom-up bitmaps start at the last row in memory and step backwards: 4 rows of 32 bytes give
  // bits + 96 and an lDelta of -32.
  so.pvScan0 = topDown ? bits : static_cast<uint8_t*>(bits) + stride * (sizl.cy - 1);
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = static_cast<USHORT>(fl & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_DONTCACHE | BMF_USERMEM));
  return reinterpret_cast<HBITMAP>(so.hsurf);
}

PLATAPI HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx <= 0 || sizl.cy <= 0) return nullptr;
  Surface* s = NewSurface();
  if (s == nullptr) return nullptr;
  s->so.dhsurf = dhsurf;
  s->so.sizlBitmap = sizl;
  s->so.iBitmapFormat = iFormatCompat;
  s->so.iType = STYPE_DEVICE;
  return s->so.hsurf;
}

PLATAPI HBITMAP APIENTRY EngCreateDeviceBitmap(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  HSURF h = EngCreateDeviceSurface(dhsurf, sizl, iFormatCompat);
  // If creation failed, the null handle is not in the set, so the type change is skipped and null
  // is returned.
  if (Surface* s = SurfaceFromHandle(h)) s->so.iType = STYPE_DEVBITMAP;
  return reinterpret_cast<HBITMAP>(h);
}

PLATAPI BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  Surface* s = SurfaceFromHandle(hsurf);
  if (s == nullptr || hdev == nullptr) return FALSE;
  s->so.hdev = hdev;
  s->so.dhpdev = DevicePdev(hdev);
  // A repeated call replaces the earlier hooks instead of adding to them.
  s->hooks = flHooks & HOOK_FLAGS;
  return TRUE;
}

PLATAPI SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf) {
  Surface* s = SurfaceFromHandle(hsurf);
  if (s == nullptr) return nullptr;
  ++s->locks;
  return &s->so;
}

PLATAPI VOID APIENTRY EngUnlockSurface(SURFOBJ* pso) {
  if (pso == nullptr) return;
  if (Surface* s = SurfaceFromHandle(pso->hsurf)) {
    if (s->locks > 0) --s->locks;
  }
}

PLATAPI BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
  Surface* s;
  {
    std::lock_guard<std::mutex> lock(g_surfaceMutex);
    s = reinterpret_cast<Surface*>(hsurf);
    // The erase under the lock decides who deletes: a second call with the same handle, even a
    // concurrent one, finds nothing and returns FALSE. The rest can then run unlocked.
    if (!g_surfaces.erase(s)) return FALSE;
  }
  if (s->ownsBits) std::free(s->so.pvBits);
  s->magic = 0;
  delete s;
  --g_liveSurfaces;
  return TRUE;
}

PLATAPI BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
  Surface* s = SurfaceFromHandle(hsurf);
  if (s == nullptr) return FALSE;
  s->banding = true;
  return TRUE;
}
