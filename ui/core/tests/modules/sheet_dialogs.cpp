// VRDXRSHT.DLL: a dialog module with the sheets' page templates, installed
// by the sheet tests in place of the stand-in's, and a plain dialog for the
// localized dialog test. The pages carry the custom controls the sheets
// register, so their windows come and go with the pages.
#include "sheet_pages.h"

namespace {
using namespace sheet_modules;

constexpr ControlSpec kImageControls[] = {
    {u"ZEBBITMAP_CTL", 50, 0, u"", 5, 5, 60, 60},
};
constexpr ControlSpec kDeviceControls[] = {
    {u"ZEBPAGE_REGION_CTL", 60, 0, u"", 5, 5, 100, 80},
    {u"Button", 61, BS_AUTOCHECKBOX | WS_TABSTOP, u"Finisher", 110, 5, 60, 10},
};
constexpr ControlSpec kPlainControls[] = {
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 5, 5, 40, 14},
    {u"Button", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, u"Cancel", 50, 5, 40, 14},
};

constexpr TemplateBytes kImage = MakeTemplate(WS_CHILD, u"Image", kImageControls);
constexpr TemplateBytes kDevice = MakeTemplate(WS_CHILD, u"Device", kDeviceControls);
constexpr TemplateBytes kPlain =
    MakeTemplate(WS_POPUP | WS_CAPTION | DS_MODALFRAME, u"Plain", kPlainControls);

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Raw(5, 100, kSetupPage.bytes, DWORD(kSetupPage.size), 0x0409),
    plat_res::Raw(5, 200, kJobPage.bytes, DWORD(kJobPage.size), 0x0409),
    plat_res::Raw(5, 301, kImage.bytes, DWORD(kImage.size), 0x0409),
    plat_res::Raw(5, 400, kDevice.bytes, DWORD(kDevice.size), 0x0409),
    plat_res::Raw(5, 900, kPlain.bytes, DWORD(kPlain.size), 0x0409),
};
}  // namespace

PLAT_RESOURCES(kResources);
