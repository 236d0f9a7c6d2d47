// VRDXFNAM.DLL: a device font table whose name offsets point past its end.
#include "fixture_bytes.h"
#include "platform/windows.h"

namespace {
using namespace fixture;
constexpr Bytes<kFontBytes> kFontTable = MakeFontResource<kFontBytes>(kFonts, 3, 4096);
constexpr PLAT_RESOURCE_ENTRY kResources[] = {plat_res::Raw(272, 1, kFontTable.b, kFontBytes)};
}  // namespace

PLAT_RESOURCES(kResources);
