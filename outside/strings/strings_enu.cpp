// VRDXSENU.DLL: English strings, one resource language, ids at their base;
// the pages' areas add their own tables.
#include "texts.h"
#include "texts_controls.h"
#include "texts_core.h"
#include "texts_device.h"
#include "texts_jobopts.h"
#include "texts_preview.h"
#include "texts_settings.h"
#include "texts_setup.h"
#include "texts_subst.h"

namespace {
using namespace outside_strings;
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::StringTable(0x0409, kEnglish),
    ENU_TEXTS_PREVIEW ENU_TEXTS_CONTROLS ENU_TEXTS_SETTINGS ENU_TEXTS_SUBST ENU_TEXTS_CORE ENU_TEXTS_DEVICE ENU_TEXTS_JOBOPTS ENU_TEXTS_SETUP
};
}  // namespace

PLAT_RESOURCES(kResources);
