// VRDXRDEU.DLL: one template id in German and English.
#include "templates.h"

namespace {
using namespace outside_dialogs;
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Dialog(kTemplateId, kGermanTemplate, 0x0407),
    plat_res::Dialog(kTemplateId, kEnglishTemplate, 0x0409),
};
}  // namespace

PLAT_RESOURCES(kResources);
