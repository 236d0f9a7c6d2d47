// VRDXSDEU.DLL: the same ids in two resource languages, German and English.
#include "texts.h"

namespace {
using namespace outside_strings;
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::StringTable(0x0407, kGerman),
    plat_res::StringTable(0x0409, kEnglish),
};
}  // namespace

PLAT_RESOURCES(kResources);
