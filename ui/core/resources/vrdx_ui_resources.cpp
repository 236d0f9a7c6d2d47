// Resources of VRDX_UI.DLL itself: the settings file's name and the names of
// its sections and keys. Every text shown to users lives in the language
// resource modules instead.
#include "platform/windows.h"
#include "ui_core/process_state.h"

namespace {
constexpr PLAT_STRING_ENTRY kStrings[] = {
    {IDS_WATERMARK_SECTION, u"Watermark"},
    {2041, u"TrueType Substitutions"},
    {2042, u"TrueType Substitutions Heisei"},
    {2043, u"TrueType Substitutions QX"},
    {2044, u"Defined Overlay"},
    {2045, u"Custom Colors"},
    {2058, u"MediaTypeCustom"},
    {2060, u"ShowCustomMediaType"},
    {2061, u"ShowSpecial1"},
    {2062, u"ShowSpecial2"},
    {2100, u"Version 1.0.0.1"},
    {IDS_SETTINGS_FILE, u"VRDX.INI"},
    {IDS_USER_PAPER_SECTION, u"UserDefPaper"},
    {IDS_KEY_NUM_DEFINE, u"numDefine"},
    {IDS_KEY_PAPER_ENTRY, u"PaperEntry"},
    {IDS_KEY_PAPER_FORMAT, u"Paper%d"},
    {IDS_KEY_UPDATE_NO, u"UpdateNo"},
    {2108, u"This driver prints through the Kalto-C raster language with PJL job control."},
};
constexpr PLAT_VERSION_STRING kVersionStrings[] = {
    {u"FileDescription", u"Kalto-C printer interface"},
    {u"FileVersion", u"1.0.0.1"},
    {u"ProductName", u"Kalto-C printer driver"},
};
constexpr PLAT_VERSION_INFO kVersion =
    plat_res::Version(0x00010000, 0x00000001, 0x0409, kVersionStrings, VFT_DRV, VFT2_DRV_PRINTER);
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::StringTable(0x0409, kStrings),
    plat_res::VersionInfo(kVersion),
};
}  // namespace

PLAT_RESOURCES(kResources);
