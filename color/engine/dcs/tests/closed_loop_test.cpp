// Closed loop on the generated colour tables: a simulated printer whose
// toner prints too light or too dark reports its patch densities; the tone
// curves computed from them bring its prints back to the target densities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include "ccm/ccm_tables.h"
#include "color_dcs/dcs.h"
#include "color_tables/cmdt.h"
#include "platform/windows.h"
#include "platform_testing/root.h"
#include "printer_model/printer_model.h"
#include "table_design.h"

namespace {

namespace fs = std::filesystem;
using printer_model::PrinterModel;

constexpr char kLibrary[] = "C:\\drv\\VRDXCMDT.DLL";

class ClosedLoopTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    const fs::path target = root_.Host(u"C:\\drv\\VRDXCMDT.DLL");
    fs::create_directories(target.parent_path());
    fs::copy_file(fs::path(plat_testing::BinaryDir()) / "bin" / "VRDXCMDT.DLL", target);
    CcmSetTableLibraryPath(kLibrary);
    DcsSetTableOverride(nullptr);
  }
  void TearDown() override { CcmSetTableLibraryPath(""); }

  // The library's target densities of a request's table, node i at level 17 i.
  void Targets(int resolutionIndex, int kind, int tableType2, double out[4][16]) {
    HMODULE module = LoadLibraryA(kLibrary);
    ASSERT_NE(module, nullptr);
    auto getinst = reinterpret_cast<PFN_getinst>(GetProcAddress(module, "getinst"));
    auto delinst = reinterpret_cast<PFN_delinst>(GetProcAddress(module, "delinst"));
    auto target = reinterpret_cast<PFN_stGetDensity>(GetProcAddress(module, "stGetTARGETDENSITY"));
    ASSERT_TRUE(getinst && delinst && target);
    CMS_TableManager* inst = getinst();
    const BYTE* t = target(inst, 0, resolutionIndex, kind, tableType2);
    ASSERT_NE(t, nullptr);
    for (int p = 0; p < 4; ++p)
      for (int i = 0; i < 16; ++i) out[p][i] = t[20 * p + i] * 0.01;
    delinst(inst);
    FreeLibrary(module);
  }
};

std::string Report(const PrinterModel& m, int counter) {
  double d[4][7];
  printer_model::PatchDensities(m, d);
  std::string s;
  char field[32];
  for (auto& plane : d)
    for (double v : plane) {
      std::snprintf(field, sizeof field, "%.3f,", v);
      s += field;
    }
  for (int p = 0; p < 4; ++p) {
    std::snprintf(field, sizeof field, p < 3 ? "%d," : "%d", counter);
    s += field;
  }
  return s;
}

DCSGammaParams Request600() {
  DCSGammaParams r{};
  r.xResolution = 600;
  r.yResolution = 600;  // resolution index 1, kind 1, table types 0: table 1
  r.kind = 1;
  r.keepFull = 0;
  r.curveSet = 1;
  return r;
}

struct LoopCase {
  const char* name;
  double strength;   // toner strength of every ink
  double tolerance;  // largest density error allowed where the target is reachable
};

void PrintTo(const LoopCase& c, std::ostream* os) {
  *os << c.name;
}

class ClosedLoopStrengthTest : public ClosedLoopTest, public ::testing::WithParamInterface<LoopCase> {};

// Tolerance: 0.02 density at every level whose target lies at least 0.1
// below the printer's solid (the sensor reports to 0.01; nearer the solid
// the response flattens and a level step moves the density less than the
// fit can resolve). No level may print further from its target than
// without the curve, and the worst error must at least halve.
TEST_P(ClosedLoopStrengthTest, CorrectedPrintMeetsTheTargets) {
  const LoopCase& c = GetParam();
  double targets[4][16];
  Targets(1, 1, 0, targets);
  PrinterModel printer = cmdt_design::DensityVariant(1);
  for (double& s : printer.strength) s *= c.strength;

  const DCSGammaParams r = Request600();
  uint8_t curves[1024];
  ASSERT_EQ(DCS_GetGammaResource2(&r, Report(printer, 0).c_str(), curves), 0);

  for (int p = 0; p < 4; ++p) {
    const double solid = printer_model::SensorDensity(printer, p, 1.0);
    double worstBefore = 0.0;
    double worstAfter = 0.0;
    for (int i = 1; i < 16; ++i) {
      const int level = 17 * i;
      const double plain = printer_model::SensorDensity(printer, p, level / 255.0);
      const double corrected = printer_model::SensorDensity(printer, p, curves[256 * p + level] / 255.0);
      const double before = std::fabs(plain - targets[p][i]);
      const double after = std::fabs(corrected - targets[p][i]);
      EXPECT_LE(after, before + 0.01) << "plane " << p << " level " << level;
      if (targets[p][i] < solid - 0.1) {
        EXPECT_LE(after, c.tolerance) << "plane " << p << " level " << level;
        worstBefore = std::fmax(worstBefore, before);
        worstAfter = std::fmax(worstAfter, after);
      }
    }
    // The printer is visibly off before and markedly closer after.
    EXPECT_GT(worstBefore, 0.04) << "plane " << p;
    EXPECT_LT(worstAfter, 0.5 * worstBefore) << "plane " << p;
    for (int j = 2; j < 256; ++j) EXPECT_GE(curves[256 * p + j], curves[256 * p + j - 1]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Toners, ClosedLoopStrengthTest,
    ::testing::Values(LoopCase{"MuchTooLight", 0.75, 0.02}, LoopCase{"TooLight", 0.85, 0.02},
                      LoopCase{"SlightlyDark", 1.1, 0.02}, LoopCase{"TooDark", 1.25, 0.02}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// Curve set 0 works from the library's gradation alone: the measurement
// does not change the curves.
TEST_F(ClosedLoopTest, GradationCurvesIgnoreTheMeasurement) {
  DCSGammaParams r = Request600();
  r.curveSet = 0;
  PrinterModel light = cmdt_design::DensityVariant(1);
  PrinterModel dark = light;
  for (int p = 0; p < 4; ++p) {
    light.strength[p] = 0.8;
    dark.strength[p] = 1.2;
  }
  uint8_t a[1024];
  uint8_t b[1024];
  ASSERT_EQ(DCS_GetGammaResource2(&r, Report(light, 0).c_str(), a), 0);
  ASSERT_EQ(DCS_GetGammaResource2(&r, Report(dark, 0).c_str(), b), 0);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

// Every table of the library and every data set gives usable curves.
TEST_F(ClosedLoopTest, EveryTableAndCounterGivesMonotoneCurves) {
  struct Request {
    uint16_t x, y;
    int32_t kind;
    int32_t tableType2;
  };
  const Request requests[] = {{600, 1200, 1, 0}, {600, 600, 1, 0}, {600, 600, 1, 2}, {300, 300, 0, 0}};
  for (const Request& q : requests)
    for (int counter : {0, 12, 24, 80}) {
      DCSGammaParams r = Request600();
      r.xResolution = q.x;
      r.yResolution = q.y;
      r.kind = q.kind;
      r.tableType2 = q.tableType2;
      PrinterModel m = cmdt_design::DensityDataSet(cmdt_design::DensityVariant(1), counter % 25);
      uint8_t curves[1024];
      ASSERT_EQ(DCS_GetGammaResource2(&r, Report(m, counter).c_str(), curves), 0);
      for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(curves[256 * p + 1], 0);
        for (int j = 2; j < 256; ++j) EXPECT_GE(curves[256 * p + j], curves[256 * p + j - 1]);
      }
    }
}

}  // namespace
