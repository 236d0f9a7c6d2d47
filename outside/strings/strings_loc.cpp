// VRDXSLOC.DLL: one resource language; English at the base ids, German at
// the German id offset (+7000).
#include "texts.h"
#include "texts_core.h"

namespace {
using namespace outside_strings;
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::StringTable(0x0409, kEnglishAndGermanAtOffset),
    ENU_TEXTS_CORE
};
}  // namespace

PLAT_RESOURCES(kResources);
