// Resources of PGMON075.DLL: its version only.
#include "platform/windows.h"

namespace {
// Builds the DLL's version resource in steps: the strings feed the version record, the record
// feeds a one-entry resource list, and the last line registers that list.
constexpr PLAT_VERSION_STRING kVersionStrings[] = {
    {u"FileDescription", u"Kalto-C language monitor"},
    {u"FileVersion", u"1.0.0.1"},
    {u"ProductName", u"Kalto-C printer driver"},
};
constexpr PLAT_VERSION_INFO kVersion =
    plat_res::Version(0x00010000, 0x00000001, 0x0409, kVersionStrings, VFT_DLL, VFT2_UNKNOWN);
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::VersionInfo(kVersion),
};
}  // namespace

PLAT_RESOURCES(kResources);
