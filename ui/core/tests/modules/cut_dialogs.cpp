// Dialog modules whose image page template (301), the last resource of the
// section, is cut short (CUT_VARIANT 1: the title "AB" without its NUL, 26
// bytes; 2: the bare 18-byte header; 3: the bare 26-byte extended header).
// The setup and job options pages are whole.
#include "sheet_pages.h"

namespace {
using namespace sheet_modules;

#define CLASSIC_HEADER 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 50, 0
#if CUT_VARIANT == 1
constexpr unsigned char kCut[] = {CLASSIC_HEADER, 0, 0, 0, 0, 'A', 0, 'B', 0};
#elif CUT_VARIANT == 2
constexpr unsigned char kCut[] = {CLASSIC_HEADER};
#elif CUT_VARIANT == 3
constexpr unsigned char kCut[] = {1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0x40, 0, 0, 0, 0, 0, 0, 100, 0, 50, 0};
#endif

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Raw(5, 100, kSetupPage.bytes, DWORD(kSetupPage.size), 0x0409),
    plat_res::Raw(5, 200, kJobPage.bytes, DWORD(kJobPage.size), 0x0409),
    plat_res::Raw(5, 301, kCut, DWORD(sizeof kCut), 0x0409),
};
}  // namespace

PLAT_RESOURCES(kResources);
