// VRDXRLOC.DLL: English at the base id, German at +7000.
#include "templates.h"

namespace {
using namespace outside_dialogs;
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Dialog(kTemplateId, kEnglishTemplate, 0x0409),
    plat_res::Dialog(kTemplateId + 7000, kGermanTemplate, 0x0409),
};
}  // namespace

PLAT_RESOURCES(kResources);
