// Loading and releasing the colour, super-colour and compression modules.
#include "render_core/outside_modules.h"

namespace {

// Loads the colour, super-colour and compression modules, keeps their handles and entry points in
// the pdev, and releases the colour side again. LoadColorModule requires seven entries, treats the
// CMYK one as optional, and brings in super colour only for a colour job that asks for it.
// UnloadColorModule undoes this in a fixed order: transforms, blobs, libraries, then the entry
// pointers.
template <typename F>
BOOL Resolve(HMODULE h, const char* name, F* slot) {
  *slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
  return *slot != nullptr;
}

// Clears the fields without freeing the library, so a loaded super-colour module has to be
// released before this runs.
void ForgetSuperColor(DriverPdev* pdev) {
  pdev->hSuperColorModule = nullptr;
  pdev->pfnTranslateRGBBitmapBitsSC = nullptr;
  pdev->pfnTranslateRGBBitmapToBinarySC = nullptr;
  pdev->pfnTranslateStretchRGBBitmapToBinarySC = nullptr;
}

// The super-colour entry points live in the colour module; the super-colour
// module is only handed to them. A missing one drops that module.
void LoadSuperColor(DriverPdev* pdev) {
  pdev->hSuperColorModule = LoadOutsideModule(pdev->wszSuperColorModule);
  HMODULE h = pdev->hColorModule;
  bool all = Resolve(h, "TranslateRGBBitmapBitsSC", &pdev->pfnTranslateRGBBitmapBitsSC);
  // Resolve stands before "&& all" so that it still runs after an earlier miss and each slot gets
  // a fresh value or null.
  all = Resolve(h, "TranslateRGBBitmapToBinarySC", &pdev->pfnTranslateRGBBitmapToBinarySC) && all;
  all =
      Resolve(h, "TranslateStretchRGBBitmapToBinarySC", &pdev->pfnTranslateStretchRGBBitmapToBinarySC) && all;
  // Only the handle is dropped here. Entries that did resolve stay set, so a caller has to test
  // the handle as well as the entry, as StretchToPlanes does.
  if (!all && pdev->hSuperColorModule != nullptr) {
    FreeLibrary(pdev->hSuperColorModule);
    pdev->hSuperColorModule = nullptr;
  }
}

}  // namespace

BOOL LoadCompressModule(DriverPdev* pdev) {
  pdev->hCompressModule = LoadOutsideModule(pdev->wszCompressModule);
  if (pdev->hCompressModule == nullptr) return FALSE;
  HMODULE h = pdev->hCompressModule;
  // The chain stops at the first missing entry, leaving later slots as they were and the module
  // loaded. A FALSE result therefore does not mean that hCompressModule is null.
  return Resolve(h, "JBIGlibInitEncode", &pdev->pfnJBIGlibInitEncode) &&
         Resolve(h, "JBIGlibDoEncode", &pdev->pfnJBIGlibDoEncode) &&
         Resolve(h, "JBIGlibEndEncode", &pdev->pfnJBIGlibEndEncode);
}

BOOL LoadColorModule(DriverPdev* pdev) {
  pdev->hColorModule = LoadOutsideModule(pdev->wszColorModule);
  if (pdev->hColorModule == nullptr) return FALSE;
  HMODULE h = pdev->hColorModule;
  // A missing entry ends the load with hColorModule still set, and UnloadColorModule can release
  // it from that state.
  if (!Resolve(h, "CopyColorTransformMToH", &pdev->pfnCopyColorTransformMToH) ||
      !Resolve(h, "FreeColorTransform", &pdev->pfnFreeColorTransform) ||
      !Resolve(h, "TranslateColors", &pdev->pfnTranslateColors) ||
      !Resolve(h, "TranslateRGBBitmapBits", &pdev->pfnTranslateRGBBitmapBits) ||
      !Resolve(h, "TranslateRGBBitmapToBinary", &pdev->pfnTranslateRGBBitmapToBinary) ||
      !Resolve(h, "TranslateStretchRGBBitmapToBinary", &pdev->pfnTranslateStretchRGBBitmapToBinary) ||
      !Resolve(h, "TranslateStretchRGBBitmapToGrayBinary", &pdev->pfnTranslateStretchRGBBitmapToGrayBinary))
    return FALSE;
  // The result is ignored on purpose: a module without this entry still loads, and the null slot
  // tells that it is absent.
  Resolve(h, "TranslateRGBBitmapBitsToCMYK", &pdev->pfnTranslateRGBBitmapBitsToCMYK);

  if (pdev->devmode.wColorMode == 1 && pdev->devmode.UDSuperColor == 1)
    LoadSuperColor(pdev);
  else
    ForgetSuperColor(pdev);
  return TRUE;
}

// Pointers and sizes are reset together, so a second call finds nothing to free.
void FreeColorBlobs(DriverPdev* pdev) {
  for (int i = 0; i < COLOR_BLOB_SLOTS; ++i) {
    if (pdev->apColorData[i]) GlobalFree(pdev->apColorData[i]);
    if (pdev->apColorData2[i]) GlobalFree(pdev->apColorData2[i]);
    pdev->apColorData[i] = pdev->apColorData2[i] = nullptr;
    pdev->acbColorData[i] = pdev->acbColorData2[i] = 0;
  }
}

// This also clears pfnFreeColorTransform, so it must come after the transforms have been given
// back.
void ForgetColorEntries(DriverPdev* pdev) {
  pdev->pfnCopyColorTransformMToH = nullptr;
  pdev->pfnFreeColorTransform = nullptr;
  pdev->pfnTranslateColors = nullptr;
  pdev->pfnTranslateRGBBitmapToBinary = nullptr;
  pdev->pfnTranslateRGBBitmapBits = nullptr;
  pdev->pfnTranslateStretchRGBBitmapToBinary = nullptr;
  pdev->pfnTranslateStretchRGBBitmapToGrayBinary = nullptr;
  pdev->pfnTranslateRGBBitmapBitsToCMYK = nullptr;
  ForgetSuperColor(pdev);
}

void UnloadColorModule(DriverPdev* pdev) {
  // A transform is the module's own object: once the module is gone a slot
  // that was not given back null would hold a dangling handle.
  for (HANDLE& t : pdev->ahTransform) {
    if (t != nullptr && pdev->pfnFreeColorTransform != nullptr) t = pdev->pfnFreeColorTransform(t);
    t = nullptr;
  }
  FreeColorBlobs(pdev);
  // The libraries go only after the transform loop, which calls into the colour module's code. The
  // super-colour handle must be freed before ForgetColorEntries sets it to null.
  if (pdev->hColorModule) FreeLibrary(pdev->hColorModule);
  if (pdev->hSuperColorModule) FreeLibrary(pdev->hSuperColorModule);
  pdev->hColorModule = nullptr;
  ForgetColorEntries(pdev);
}
