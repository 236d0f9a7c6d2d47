// Resources of VRDXLDCS.DLL: the network option library's file name and the
// registry keys where the answers of the roads are found.
#include "platform/windows.h"

namespace {
constexpr PLAT_STRING_ENTRY kStrings[] = {
    {200, u"VRDCWNXT.DLL"},
    {320, u"SOFTWARE\\Corvane\\Zeb Tolbrix\\Printers\\"},
    {321, u"SOFTWARE\\Corvane\\"},
};
constexpr PLAT_VERSION_STRING kVersionStrings[] = {
    {u"FileDescription", u"Kalto-C sensor-density loader"},
    {u"FileVersion", u"1.0.0.1"},
    {u"ProductName", u"Kalto-C printer driver"},
};
constexpr PLAT_VERSION_INFO kVersion =
    plat_res::Version(0x00010000, 0x00000001, 0x0409, kVersionStrings, VFT_DLL, VFT2_UNKNOWN);
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::StringTable(0x0409, kStrings),
    plat_res::VersionInfo(kVersion),
};
}  // namespace

PLAT_RESOURCES(kResources);
