// VRDXSSUM.DLL: the English string module's texts, every table of it, and
// a group icon for the icon cache.
#include "../../../../outside/strings/texts_enu.h"

namespace {
// A group icon header with no images, for the icon cache.
constexpr unsigned char kIconGroup[] = {0, 0, 1, 0, 0, 0};

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    ENU_STRING_TABLES plat_res::Custom(14, 7, kIconGroup, 0x0409),
};
}  // namespace

PLAT_RESOURCES(kResources);
