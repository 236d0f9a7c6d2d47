// VRDXSENU.DLL: English strings, one resource language, ids at their base.
#include "texts.h"

namespace {
using namespace outside_strings;
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::StringTable(0x0409, kEnglish),
};
}  // namespace

PLAT_RESOURCES(kResources);
