// Dialog modules whose image page template (301), the last resource of the
// section, is cut short (CUT_VARIANT 1: the title "AB" without its NUL, 26
// bytes; 2: the bare 18-byte header; 3: the bare 26-byte extended header).
// The setup and job options pages are whole.
#include "../../../../outside/dialogs/template_bytes.h"

namespace {
using namespace sheet_modules;

// The controls of the sheet tests' own module.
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

constexpr TemplateBytes kSetup = MakeTemplate(WS_CHILD, u"Setup", kSetupControls);
constexpr TemplateBytes kJob = MakeTemplate(WS_CHILD, u"Job", kJobControls);

#define CLASSIC_HEADER 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 50, 0
#if CUT_VARIANT == 1
constexpr unsigned char kCut[] = {CLASSIC_HEADER, 0, 0, 0, 0, 'A', 0, 'B', 0};
#elif CUT_VARIANT == 2
constexpr unsigned char kCut[] = {CLASSIC_HEADER};
#elif CUT_VARIANT == 3
constexpr unsigned char kCut[] = {1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0x40, 0, 0, 0, 0, 0, 0, 100, 0, 50, 0};
#endif

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Raw(5, 100, kSetup.bytes, DWORD(kSetup.size), 0x0409),
    plat_res::Raw(5, 200, kJob.bytes, DWORD(kJob.size), 0x0409),
    plat_res::Raw(5, 301, kCut, DWORD(sizeof kCut), 0x0409),
};
}  // namespace

PLAT_RESOURCES(kResources);
