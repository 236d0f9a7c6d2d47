// VRDXRENU.DLL: the English templates and bitmaps, one header per area.
#include "dialogs_controls.h"
#include "dialogs_core.h"
#include "dialogs_device.h"
#include "dialogs_jobopts.h"
#include "dialogs_preview.h"
#include "dialogs_settings.h"
#include "dialogs_setup.h"
#include "dialogs_subst.h"
#include "templates.h"

namespace {
using namespace outside_dialogs;
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    ENU_DIALOGS_PREVIEW ENU_DIALOGS_CONTROLS ENU_DIALOGS_SETTINGS ENU_DIALOGS_SUBST ENU_DIALOGS_CORE ENU_DIALOGS_DEVICE ENU_DIALOGS_JOBOPTS ENU_DIALOGS_SETUP
};
}  // namespace

PLAT_RESOURCES(kResources);
