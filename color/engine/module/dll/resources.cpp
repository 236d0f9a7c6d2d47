// Resources of VRDXCMSC.DLL: the file name of the colour table library and
// the sRGB profile of transforms from a logical colour space.
#include "platform/windows.h"
#include "srgb_profile.h"

namespace {
constexpr unsigned char kTableLibraryName[] = "VRDXCMDT.DLL";
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::RcData(u"IDR_CMDT_DLLNAME", kTableLibraryName),
    plat_res::RcData(101, kSrgbProfileBytes),
};
}  // namespace

PLAT_RESOURCES(kResources);
