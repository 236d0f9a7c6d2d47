// VRDXRSHT.DLL: a dialog module with the sheets' page templates, installed
// by the sheet tests in place of the stand-in's, and a plain dialog for the
// localized dialog test. The pages carry the custom controls the sheets
// register, so their windows come and go with the pages.
#include "../../../../outside/dialogs/template_bytes.h"

namespace {
using namespace sheet_modules;

constexpr ControlSpec kSetupControls[] = {
    {u"ZEBLAYOUTPREVIEW_CTL", 30, 0, u"", 5, 5, 120, 90},
    {u"Static", 31, SS_LEFT, u"", 130, 5, 100, 10},
    {u"Static", 32, SS_LEFT, u"", 130, 20, 100, 40},
    {u"Button", 812, BS_AUTORADIOBUTTON | WS_GROUP, u"A", 130, 70, 40, 10},
    {u"Button", 813, BS_AUTORADIOBUTTON, u"B", 175, 70, 40, 10},
};
constexpr ControlSpec kJobControls[] = {
    {u"ZEBPAGE_WATERMARK_CTL", 40, 0, u"", 5, 5, 100, 70},
    {u"Edit", 41, ES_AUTOHSCROLL | WS_TABSTOP, u"1", 110, 5, 40, 12},
};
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

constexpr TemplateBytes kSetup = MakeTemplate(WS_CHILD, u"Setup", kSetupControls);
constexpr TemplateBytes kJob = MakeTemplate(WS_CHILD, u"Job", kJobControls);
constexpr TemplateBytes kImage = MakeTemplate(WS_CHILD, u"Image", kImageControls);
constexpr TemplateBytes kDevice = MakeTemplate(WS_CHILD, u"Device", kDeviceControls);
constexpr TemplateBytes kPlain =
    MakeTemplate(WS_POPUP | WS_CAPTION | DS_MODALFRAME, u"Plain", kPlainControls);

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Raw(5, 100, kSetup.bytes, DWORD(kSetup.size), 0x0409),
    plat_res::Raw(5, 200, kJob.bytes, DWORD(kJob.size), 0x0409),
    plat_res::Raw(5, 301, kImage.bytes, DWORD(kImage.size), 0x0409),
    plat_res::Raw(5, 400, kDevice.bytes, DWORD(kDevice.size), 0x0409),
    plat_res::Raw(5, 900, kPlain.bytes, DWORD(kPlain.size), 0x0409),
};
}  // namespace

PLAT_RESOURCES(kResources);
