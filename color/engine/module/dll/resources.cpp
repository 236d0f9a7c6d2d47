// Resources of VRDXCMSC.DLL: the file name of the colour table library.
#include "platform/windows.h"

namespace {
constexpr unsigned char kTableLibraryName[] = "VRDXCMDT.DLL";
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::RcData(u"IDR_CMDT_DLLNAME", kTableLibraryName),
};
}  // namespace

PLAT_RESOURCES(kResources);
