// The dialog module the overlay target makes its inputs into: a small
// bitmap 420 and a filler, so that its resource section has room for any
// input the target writes over it.
#include "platform/windows.h"

namespace {

constexpr unsigned char kOverlay[] = {40, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 8, 0,
                                      0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      255, 255, 255, 0, 0x81, 0, 0, 0, 0x7E, 0, 0, 0};
constexpr unsigned char kFiller[65536] = {};

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Bitmap(420, kOverlay),
    plat_res::RcData(1, kFiller),
};

}  // namespace

PLAT_RESOURCES(kResources);
