// VRDXSUPT.DLL: the support module a capability file may name, with the
// support page's template.
#include "../../../../outside/dialogs/template_bytes.h"

namespace {
using namespace sheet_modules;

constexpr ControlSpec kSupportControls[] = {
    {u"Static", 1001, SS_OWNERDRAW, u"", 5, 5, 100, 60},
    {u"Static", 1101, SS_OWNERDRAW, u"", 5, 70, 100, 30},
    {u"Button", 1002, BS_PUSHBUTTON | WS_TABSTOP, u"Support", 110, 5, 60, 14},
};
constexpr TemplateBytes kSupport = MakeTemplate(WS_CHILD, u"Support", kSupportControls);
// A group icon header with no images: enough for the icon to be found.
constexpr unsigned char kIconGroup[] = {0, 0, 1, 0, 0, 0};

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Raw(5, 800, kSupport.bytes, DWORD(kSupport.size), 0x0409),
    plat_res::Custom(14, 1102, kIconGroup, 0x0409),
};
}  // namespace

PLAT_RESOURCES(kResources);
