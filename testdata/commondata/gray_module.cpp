// VRDXGRAY.DLL: the common data module named by InitDataFile1. Gray tables
// 1..18 (type 263), a short table 19 that no reader may accept, and the
// device font table (type 272, id 1) of the driver's data file.
#include "fixture_bytes.h"
#include "platform/windows.h"

namespace {
using namespace fixture;
constexpr GrayTables kGray = MakeGrayTables();
constexpr Bytes<kFontBytes> kFontTable = MakeFontResource<kFontBytes>(kFonts, 3, 0);

#define GRAY(id) plat_res::Raw(263, id, kGray.t[id - 1], kGrayBytes)
constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    GRAY(1),  GRAY(2),  GRAY(3),  GRAY(4),  GRAY(5),  GRAY(6),  GRAY(7),  GRAY(8),  GRAY(9),
    GRAY(10), GRAY(11), GRAY(12), GRAY(13), GRAY(14), GRAY(15), GRAY(16), GRAY(17), GRAY(18),
    plat_res::Raw(263, 19, kGray.t[0], 1000),
    plat_res::Raw(272, 1, kFontTable.b, kFontBytes),
};
}  // namespace

PLAT_RESOURCES(kResources);
