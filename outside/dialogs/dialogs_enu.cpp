// VRDXRENU.DLL: the English template only.
#include "templates.h"

namespace {
using namespace outside_dialogs;
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Dialog(kTemplateId, kEnglishTemplate, 0x0409),
};
}  // namespace

PLAT_RESOURCES(kResources);
