// VRDXSENU.DLL: English strings, one resource language, ids at their base;
// the pages' areas add their own tables.
#include "texts_enu.h"

namespace {
constexpr PLAT_RESOURCE_ENTRY kResources[] = {ENU_STRING_TABLES};
}  // namespace

PLAT_RESOURCES(kResources);
