// Whole CCM transform blocks, as BuildCCMTransform builds them from the
// colour table library, printed with the printer each request's table
// describes: RGB greys print neutral at every level and darken steadily to
// the full black.
#include <gtest/gtest.h>

#if defined(CMSC_HAVE_PRINTER_MODEL)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ccm/ccm_tables.h"
#include "module_fixture.h"
#include "platform/internal/loader_hooks.h"
#include "printer_model/printer_model.h"
#include "table_design.h"

using namespace cmsc_test;

namespace {

// A request and the lookup table (set, table) the library hands it.
struct BlockRequest {
  const char* name;
  int32_t ink, xRes, yRes, lutKind, flag, type2, paramSet;
  int set, table;
};

constexpr BlockRequest kRequests[] = {
    {"four-ink 600 dpi", 4, 600, 600, 1, 0, 0, 0, 1, 2},
    {"four-ink 600 dpi strong black", 4, 600, 600, 1, 1, 0, 1, 1, 3},
    {"four-ink heavy media", 4, 600, 600, 1, 0, 2, 0, 1, 4},
    {"four-ink 1200 dpi", 4, 1200, 1200, 1, 0, 0, 0, 1, 0},
    {"three-ink 600 dpi", 3, 600, 600, 1, 1, 0, 0, 0, 3},
    {"three-ink heavy media", 3, 600, 600, 1, 1, 2, 1, 0, 5},
    {"three-ink 1200 dpi", 3, 1200, 1200, 0, 0, 0, 1, 0, 0},
};

class CcmBlockQuality : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatLoaderResetHooks();
    InstallModules(root_, true);
    CcmSetTableOverride(nullptr);
    CcmSetTableLibraryPath("C:\\drv\\VRDXCMDT.DLL");
  }
  void TearDown() override {
    for (HGLOBAL h : handles_) GlobalFree(h);
    CcmSetTableLibraryPath("");
    PlatLoaderResetHooks();
  }
  const TransformBlock* Build(const BlockRequest& r) {
    CCMTransformParams p = Request(r.ink, r.flag);
    p.xResolution = r.xRes;
    p.yResolution = r.yRes;
    p.lutKind = r.lutKind;
    p.tableType2 = r.type2;
    p.paramSet = r.paramSet;
    HGLOBAL h = BuildCCMTransform(&p, nullptr, 3, 1);
    if (h == nullptr) return nullptr;
    handles_.push_back(h);
    return static_cast<const TransformBlock*>(GlobalLock(h));
  }
  std::vector<HGLOBAL> handles_;
};

TEST_F(CcmBlockQuality, GreysPrintNeutralAtEveryLevelAndDarkenToTheFullBlack) {
  for (const BlockRequest& r : kRequests) {
    SCOPED_TRACE(r.name);
    const TransformBlock* block = Build(r);
    ASSERT_NE(block, nullptr);
    const printer_model::PreparedPrinter printer =
        printer_model::Prepare(cmdt_design::LutVariant(r.set, r.table).model);
    const double none[4] = {0, 0, 0, 0};
    double paper[3];
    printer_model::CoverageToXYZ(printer, none, paper);
    // Every level, white first, through the whole block.
    std::vector<uint8_t> in(256 * 4, 0), out(256 * 4, 0);
    for (int v = 0; v < 256; ++v) in[4 * v] = in[4 * v + 1] = in[4 * v + 2] = uint8_t(255 - v);
    ASSERT_TRUE(EvaluateBlock(block, in.data(), out.data(), 256));
    double worst[3] = {0, 0, 0};  // levels 0..15, 16..239, 240..255
    double previousL = 1e9, level16L = 1e9;
    for (int i = 0; i < 256; ++i) {
      const int level = 255 - i;
      const uint8_t* o = &out[4 * i];
      const double cmyk[4] = {o[0] / 255.0, o[1] / 255.0, o[2] / 255.0, r.ink == 3 ? 0.0 : o[3] / 255.0};
      double xyz[3], rel[3], lab[3];
      printer_model::CoverageToXYZ(printer, cmyk, xyz);
      for (int c = 0; c < 3; ++c) rel[c] = xyz[c] / paper[c] * printer_model::kD50[c];
      printer_model::XYZToLabD50(rel, lab);
      // Neutral as the eye adapted to the sheet sees it (measured 1.53 at
      // most, in the last grid cell of a four-ink block).
      const double chroma = std::hypot(lab[1], lab[2]);
      EXPECT_LE(chroma, 2.0) << "level " << level;
      double& w = worst[level < 16 ? 0 : (level < 240 ? 1 : 2)];
      w = std::max(w, chroma);
      printer_model::XYZToLabD50(xyz, lab);
      EXPECT_LE(lab[0], previousL + 0.25) << "level " << level;
      if (level == 0) {
        EXPECT_LT(lab[0], previousL - 0.5) << "the full black is the darkest print";
      }
      if (level == 16) level16L = lab[0];
      if (level == 0) {
        EXPECT_LT(lab[0], level16L - 0.5);
      }
      previousL = lab[0];
    }
    std::printf("%-32s block grey chroma (paper-relative) max: 0-15 %.2f, 16-239 %.2f, 240-255 %.2f\n",
                r.name, worst[0], worst[1], worst[2]);
  }
}

}  // namespace

#endif
