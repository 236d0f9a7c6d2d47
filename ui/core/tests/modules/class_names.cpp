// VRDXRCLS.DLL: a dialog module that names the custom control classes
// itself (strings 2 to 5).
#include "platform/windows.h"

namespace {
constexpr PLAT_STRING_ENTRY kStrings[] = {
    {2, u"SheetWatermark"},
    {3, u"SheetRegion"},
    {4, u"SheetLayout"},
    {5, u"SheetBitmap"},
};
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::StringTable(0x0409, kStrings),
};
}  // namespace

PLAT_RESOURCES(kResources);
