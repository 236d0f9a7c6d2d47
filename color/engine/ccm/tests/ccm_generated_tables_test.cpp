// The whole engine on the colour table library as built: loading, failure
// on a missing export, white, black, greys and repeatability.
#include <gtest/gtest.h>

#if defined(CCM_HAVE_TABLE_LIBRARY)

#include <cmath>
#include <filesystem>
#include <vector>

#include "ccm/ccm_engine.h"
#include "color_engine/color_math.h"
#include "platform/internal/loader_hooks.h"
#include "platform_testing/root.h"
#include "printer_model/printer_model.h"

namespace {

// Runs the engine from end to end on the real colour table library, which the fixture copies into
// the test's own file root and names as the table path. Setup then loads it through the platform
// loader. Some tests look at the loading itself; others convert colours and check statuses and
// bytes, or pass the bytes through a printer model to judge the Lab a print would have. The engine
// pointer is shared by the fixture, so a test that sets up more than once deletes the engine
// between rounds and leaves the last one to TearDown.
constexpr char kLibraryPath[] = "C:\\drv\\VRDXCMDT.DLL";

class GeneratedTables : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    // Loader hooks are shared between tests, so a module or export marked absent earlier is
    // cleared before anything is loaded.
    PlatLoaderResetHooks();
    const std::filesystem::path built =
        std::filesystem::path(plat_testing::BinaryDir()) / "bin" / "VRDXCMDT.DLL";
    const std::filesystem::path target = root_.Host(u"C:\\drv\\VRDXCMDT.DLL");
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(built, target, std::filesystem::copy_options::overwrite_existing);
    // With the override cleared, Setup has to go to the library at the path set next.
    CcmSetTableOverride(nullptr);
    CcmSetTableLibraryPath(kLibraryPath);
  }
  void TearDown() override {
    // The engine goes before the path and the hooks are reset; deleting a null pointer is harmless
    // when a test has already cleaned up.
    delete engine;
    engine = nullptr;
    CcmSetTableLibraryPath("");
    PlatLoaderResetHooks();
  }
  // Returns true on failure, as Setup does, and also when no engine could be created. Setup takes
  // the flag before the ink count, the reverse of the order here.
  bool SetupEngine(int32_t ink = 4, int32_t flag = 0, int32_t type2 = 0) {
    engine = CMS_CCM::GetInstance();
    return engine == nullptr || engine->Setup(nullptr, 0, 0, 1, 1, flag, ink, type2);
  }
  // Lab of the simulated print of four colorant bytes.
  static void Print(const uint8_t out[4], double lab[3]) {
    const printer_model::PrinterModel model = printer_model::NominalPrinter();
    // Colorant bytes become coverages from 0 to 1; the divisor is a double, so this is not an
    // integer division.
    const double cmyk[4] = {out[0] / 255.0, out[1] / 255.0, out[2] / 255.0, out[3] / 255.0};
    printer_model::CoverageToLab(model, cmyk, lab);
  }
  CMS_CCM* engine = nullptr;
};

TEST_F(GeneratedTables, SetupLoadsTheLibraryForEveryTableChoice) {
  const struct {
    int32_t ink, flag, type2;
  } cases[] = {{4, 0, 0}, {4, 1, 0}, {4, 0, 2}, {3, 0, 0}, {3, 1, 2}};
  for (const auto& c : cases) {
    ASSERT_FALSE(SetupEngine(c.ink, c.flag, c.type2)) << c.ink << c.flag << c.type2;
    EXPECT_NE(engine->colorDataModule, nullptr);
    EXPECT_EQ(engine->activeMapping, &engine->bmmMapping);
    delete engine;
    engine = nullptr;
  }
  // Compared only after the last engine is deleted. The module check in the loop rules out the
  // empty match of no loads and no frees.
  EXPECT_EQ(PlatLoaderLoadCount(u"VRDXCMDT.DLL"), PlatLoaderFreeCount(u"VRDXCMDT.DLL"));
}

TEST_F(GeneratedTables, AMissingLibraryOrExportFailsSetup) {
  const char* exports[] = {"getinst", "delinst", "stGetOTHERTBL", "stGetCCMPARAM", "stGetCCMLUT"};
  for (const char* name : exports) {
    // One export is hidden at a time and restored at the end of the round, so each failure is due
    // to that name alone. A failed Setup still leaves an engine object to delete.
    PlatLoaderSetExportAbsent(u"VRDXCMDT.DLL", name, TRUE);
    EXPECT_TRUE(SetupEngine()) << name;
    delete engine;
    engine = nullptr;
    PlatLoaderSetExportAbsent(u"VRDXCMDT.DLL", name, FALSE);
  }
  PlatLoaderSetModuleAbsent(u"VRDXCMDT.DLL", TRUE);
  EXPECT_TRUE(SetupEngine());
  EXPECT_EQ(engine->colorDataModule, nullptr);
}

TEST_F(GeneratedTables, WhiteAndBlackGiveTheBlockColorants) {
  for (int32_t ink : {4, 3}) {
    ASSERT_FALSE(SetupEngine(ink));
    // Fetched again in each round, because every round has its own engine.
    const uint8_t* whiteBytes = engine->ccmLut + kLutWhiteBytes;
    const uint8_t* blackBytes = engine->ccmLut + kLutBlackBytes;
    float f[4];
    const float white[3] = {1, 1, 1}, black[3] = {0, 0, 0};
    EXPECT_EQ(engine->ConvertRGB(white, f), 1);
    EXPECT_EQ(engine->ConvertRGB(black, f), -1);
    uint8_t out[4];
    const uint8_t w8[3] = {255, 255, 255}, k8[3] = {0, 0, 0};
    engine->ConvertRGB8(w8, out);
    // With four inks the ends are the colorant bytes stored in the table; with three they are
    // fixed, 0 for white and 255 for black, and only the first three bytes are checked.
    if (ink == 4) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], whiteBytes[i]) << i;
    } else {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], 0) << i;
    }
    engine->ConvertRGB8(k8, out);
    if (ink == 4) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], blackBytes[i]) << i;
    } else {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], 255) << i;
    }
    delete engine;
    engine = nullptr;
  }
}

TEST_F(GeneratedTables, GreysPrintNeutralAndDarkenSteadily) {
  ASSERT_FALSE(SetupEngine());
  double previous = 1000.0;
  // Steps of 15 divide 255 exactly, so the ramp has 18 greys and ends on 0, which makes both the
  // white and the black status occur.
  for (int v = 255; v >= 0; v -= 15) {
    const uint8_t rgb[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
    float f[4];
    const float in[3] = {v / 255.0f, v / 255.0f, v / 255.0f};
    const int32_t status = engine->ConvertRGB(in, f);
    EXPECT_EQ(status, v == 255 ? 1 : (v == 0 ? -1 : 2)) << v;
    uint8_t out[4];
    engine->ConvertRGB8(rgb, out);
    double lab[3];
    Print(out, lab);
    // Black prints the block's own black colorants, checked on their own.
    // Greys follow the paper's own tint (chroma 3).
    if (v > 0) {
      EXPECT_LT(std::hypot(lab[1], lab[2]), 5.0) << v;
    }
    // The slack of 0.5 lets a step come out slightly lighter, since colorants are rounded to whole
    // bytes. The starting value of 1000 lets white pass.
    EXPECT_LT(lab[0], previous + 0.5) << v;
    previous = lab[0];
  }
}

TEST_F(GeneratedTables, PrintedColoursKeepTheirHueFamily) {
  ASSERT_FALSE(SetupEngine());
  // Primaries and secondaries land in the quadrant of their own hue.
  const struct {
    uint8_t rgb[3];
    int aSign, bSign;
  } cases[] = {
      {{255, 0, 0}, 1, 1},    {{0, 160, 0}, -1, 1},    {{0, 0, 255}, 1, -1},
      {{255, 255, 0}, -1, 1}, {{0, 255, 255}, -1, -1}, {{255, 0, 255}, 1, -1},
  };
  for (const auto& c : cases) {
    uint8_t out[4];
    engine->ConvertRGB8(c.rgb, out);
    double lab[3];
    Print(out, lab);
    // A value of exactly 0 counts as negative here.
    EXPECT_EQ(lab[1] > 0 ? 1 : -1, c.aSign) << int(c.rgb[0]) << " " << int(c.rgb[1]) << " " << int(c.rgb[2]);
    EXPECT_EQ(lab[2] > 0 ? 1 : -1, c.bSign) << int(c.rgb[0]) << " " << int(c.rgb[1]) << " " << int(c.rgb[2]);
  }
}

TEST_F(GeneratedTables, EveryMappedColourLiesInsideThePrinterGamut) {
  ASSERT_FALSE(SetupEngine());
  CMS_CCM_HueGamut printer;
  printer.Link(&engine->printGamut);
  const float wL = engine->printGamut.whitePoint()[0], kL = engine->printGamut.blackPoint()[0];
  for (int r = 0; r <= 16; ++r)
    for (int g = 0; g <= 16; ++g)
      for (int b = 0; b <= 16; ++b) {
        const float rgb[3] = {r / 16.0f, g / 16.0f, b / 16.0f};
        float lab[3];
        // The same three floats hold XYZ first and Lab only after FromXYZ, so the calls must stay
        // in this order: convert, adapt to the source white, turn into Lab, then map.
        engine->rgbSpace.ToXYZ(rgb, lab);
        engine->rgbSpace.adaptCone(lab, &engine->srcSpace);
        engine->srcSpace.FromXYZ(lab, true);
        engine->bmmMapping.mapColour(lab, true);
        ASSERT_TRUE(std::isfinite(lab[0]) && std::isfinite(lab[1]) && std::isfinite(lab[2]));
        // These limits are needed beside the chroma check below: RelativeChroma returns -1 for a
        // lightness outside the boundary, and that would pass an upper limit.
        EXPECT_GE(lab[0], kL - 0.01f);
        EXPECT_LE(lab[0], wL + 0.01f);
        if (std::hypot(lab[1], lab[2]) < 0.5f) continue;  // greys carry the grey balance
        ASSERT_FALSE(printer.Prepare(HueAngle(lab[1], lab[2])));
        EXPECT_LE(printer.RelativeChroma(lab), 1.01f) << r << " " << g << " " << b;
      }
}

// The grid has 11 * 9 * 9 = 891 colours and reaches far outside a printable range. Statuses for
// pure primaries, such as 10 for red, must not appear for Lab input.
TEST_F(GeneratedTables, LabInputGivesOnlyNeutralOrOrdinaryStatuses) {
  ASSERT_FALSE(SetupEngine());
  for (int l = 0; l <= 100; l += 10)
    for (int a = -128; a <= 128; a += 32)
      for (int b = -128; b <= 128; b += 32) {
        const float lab[3] = {static_cast<float>(l), static_cast<float>(a), static_cast<float>(b)};
        float out[4];
        const int32_t status = engine->ConvertLab(lab, out);
        EXPECT_TRUE(status == -1 || status == 0 || status == 1 || status == 2) << status;
        // NaN fails this as well, since both comparisons are then false.
        for (float v : out) EXPECT_TRUE(v >= 0.0f && v <= 255.0f) << l << " " << a << " " << b;
      }
}

TEST_F(GeneratedTables, BytesAreIdenticalAcrossRuns) {
  std::vector<uint8_t> runs[2];
  // Each run uses a fresh engine, so nothing kept from the first can make the second agree. A run
  // collects 17 * 17 * 17 * 4 = 19,652 bytes.
  for (auto& run : runs) {
    ASSERT_FALSE(SetupEngine());
    for (int r = 0; r < 17; ++r)
      for (int g = 0; g < 17; ++g)
        for (int b = 0; b < 17; ++b) {
          // The last grid step is 16 * 16 = 256, which would wrap to 0 in a byte, so it is held at
          // 255.
          const uint8_t rgb[3] = {static_cast<uint8_t>(std::min(r * 16, 255)),
                                  static_cast<uint8_t>(std::min(g * 16, 255)),
                                  static_cast<uint8_t>(std::min(b * 16, 255))};
          uint8_t out[4];
          engine->ConvertRGB8(rgb, out);
          run.insert(run.end(), out, out + 4);
        }
    delete engine;
    engine = nullptr;
  }
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace

#endif
