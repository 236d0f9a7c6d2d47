// VRDHACSC.DLL: transform blocks for the second colour set of Anoto jobs.
#include "anotocolor/anotocolor.h"

#include <atomic>
#include <cstring>

#include "color_module/color_module.h"
#include "transform_block/transform_block.h"

namespace {

// Wraps the transform block functions in three exports that create, copy out and free a block held
// in a global memory handle. Each export counts its call before it looks at its arguments, so
// refused calls count too. The failure switch affects creation only; the counts and the switch are
// atomics shared by the whole module.
std::atomic<bool> g_failCreate{false};
std::atomic<DWORD> g_create{0}, g_copy{0}, g_delete{0};

}  // namespace

extern "C" {

DLLEXPORT HGLOBAL WINAPI CreateColorTransformCCMCache(const CCMTransformParams* params,
                                                      const ColorAdjustment* adjustment, DWORD ignored,
                                                      int evaluateWhiteBlack, const char* path) {
  ++g_create;
  if (g_failCreate || !params || !adjustment) return nullptr;
  return CreateCCMTransformCached(params, adjustment, ignored, evaluateWhiteBlack, path);
}

DLLEXPORT BOOL WINAPI CopyColorTransformHToM(HGLOBAL transform, void* destination, DWORD* size) {
  ++g_copy;
  if (!transform || !size) return FALSE;
  const auto* block = static_cast<const TransformBlock*>(GlobalLock(transform));
  if (!block) return FALSE;
  BOOL result = FALSE;
  // A size of 0 asks for the length: the block's total size is stored and no destination is
  // needed. A second call with that size then copies; a smaller one returns FALSE and leaves the
  // size as it was.
  if (*size == 0) {
    *size = block->totalSize;
    result = TRUE;
  } else if (destination && *size >= block->totalSize && block->totalSize <= GlobalSize(transform)) {
    result = CopyTransformBlock(block, destination, *size) ? TRUE : FALSE;
  }
  GlobalUnlock(transform);
  return result;
}

DLLEXPORT BOOL WINAPI DeleteColorTransform(HGLOBAL transform) {
  ++g_delete;
  if (!transform) return FALSE;
  // GlobalFree returns NULL when it succeeds and the handle itself when it fails.
  return GlobalFree(transform) == nullptr ? TRUE : FALSE;
}

DLLEXPORT void WINAPI AnotoColorFailCreate(BOOL fail) {
  g_failCreate = fail != FALSE;
}

DLLEXPORT DWORD WINAPI AnotoColorCalls(LPCSTR exportName) {
  if (!exportName) return 0;
  if (std::strcmp(exportName, "CreateColorTransformCCMCache") == 0) return g_create;
  if (std::strcmp(exportName, "CopyColorTransformHToM") == 0) return g_copy;
  if (std::strcmp(exportName, "DeleteColorTransform") == 0) return g_delete;
  return 0;
}

DLLEXPORT void WINAPI AnotoColorReset(void) {
  g_failCreate = false;
  g_create = 0;
  g_copy = 0;
  g_delete = 0;
}

}  // extern "C"
