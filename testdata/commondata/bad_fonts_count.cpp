// VRDXFCNT.DLL: a device font table that claims more records than it holds.
#include "fixture_bytes.h"
#include "platform/windows.h"

namespace {
using namespace fixture;
constexpr Bytes<kFontBytes> kFontTable = MakeFontResource<kFontBytes>(kFonts, 40, 0);
constexpr PLAT_RESOURCE_ENTRY kResources[] = {plat_res::Raw(272, 1, kFontTable.b, kFontBytes)};
}  // namespace

PLAT_RESOURCES(kResources);
