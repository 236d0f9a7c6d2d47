// VRDXROV1.DLL .. VRDXROV4.DLL: dialog modules whose overlay bitmap 420 is
// one a sender must widen or refuse. OVERLAY_VARIANT 1: a one-bit bitmap of
// 16 x 2 pixels that stores one palette entry; 2: an 8-bit header of
// 100 x 50 pixels over a resource of 60 bytes; 3 and 4: a one-bit pixel
// whose 52 bytes would fit a 40-byte header, under a header that claims 93
// bytes (3) or a gigabyte (4).
#include <cstdint>

#include "platform/windows.h"

namespace {

#if OVERLAY_VARIANT == 1
constexpr unsigned char kBitmap[] = {
    40,   0,    0,    0, 16,   0,    0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,
    8,    0,    0,    0, 0,    0,    0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // biClrUsed 1
    0x10, 0x20, 0x30, 0,                                                        // the one entry
    0xAA, 0x55, 0,    0, 0xFF, 0x00, 0, 0,                                      // two padded rows
};
#elif OVERLAY_VARIANT == 2
constexpr unsigned char kBitmap[60] = {
    40, 0, 0, 0, 100, 0, 0, 0, 50, 0, 0, 0, 1, 0, 8, 0,
};
#elif OVERLAY_VARIANT == 3
constexpr unsigned char kBitmap[52] = {
    93, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0,
};
#else
constexpr unsigned char kBitmap[52] = {
    0, 0, 0, 0x40, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0,
};
#endif

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Raw(2, 420, kBitmap, DWORD(sizeof kBitmap), 0x0409),
};

}  // namespace

PLAT_RESOURCES(kResources);
