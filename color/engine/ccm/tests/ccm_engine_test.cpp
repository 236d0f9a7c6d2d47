// The CCM engine on synthetic tables: set-up, statuses, whole conversions.
#include "ccm/ccm_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "ccm_fixture.h"
#include "color_engine/color_math.h"

namespace {

using ccm_test::PrinterGamut;
using ccm_test::ScopedTables;
using ccm_test::SyntheticTables;

// Lab that the Lab-encoding grid's colorant bytes stand for.
void DecodeLab(const uint8_t out[4], double lab[3]) {
  // Undoes the encoding that MakeTables writes into the grid: L is stored times 2.55 and a and b
  // with 128 added. Bytes 255, 128, 128 decode to Lab 100, 0, 0.
  lab[0] = out[0] / 2.55;
  lab[1] = out[1] - 128.0;
  lab[2] = out[2] - 128.0;
}

// Plain Euclidean distance in Lab, the CIE 1976 colour difference.
double DeltaE(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Owns the tables, the table override and the engine for one test. A test calls Make or Use first,
// then SetupDefault or Setup, and only then converts.
class Engine : public ::testing::Test {
 protected:
  void Make(PrinterGamut kind) { Use(ccm_test::MakeTables(kind)); }
  // The tables move into the member before ScopedTables is built, since it keeps their address.
  // GetInstance comes last, so the engine is created with the override already in place.
  void Use(SyntheticTables t) {
    tables = std::move(t);
    scoped.emplace(&tables);
    engine = CMS_CCM::GetInstance();
    ASSERT_NE(engine, nullptr);
  }
  // Passes on Setup's result, which is true on failure; hence the ASSERT_FALSE at its callers.
  bool SetupDefault(const CMS_CCMParam* caller = nullptr, int32_t ink = 4) {
    return engine->Setup(caller, 0, 0, 1, 1, 0, ink, 0);
  }
  // Deletes the engine while its tables are still installed. Some tests call this themselves
  // before Use; the null pointer and the empty optional make the second call harmless.
  void TearDown() override {
    delete engine;
    engine = nullptr;
    scoped.reset();
  }
  // The colour in the gamut-mapping space before and after the mapping.
  void MapRgb(const float rgb[3], float before[3], float after[3]) {
    engine->rgbSpace.ToXYZ(rgb, before);
    engine->rgbSpace.adaptCone(before, &engine->srcSpace);
    engine->srcSpace.FromXYZ(before, true);
    // The earlier steps all worked in place on before, and mapColour does the same on after, so
    // the copy has to be taken here, between FromXYZ and the mapping.
    std::memcpy(after, before, sizeof(float) * 3);
    engine->bmmMapping.mapColour(after, true);
  }

  // Declared before scoped, so it is destroyed after it and the override never outlives the data
  // it serves.
  SyntheticTables tables;
  std::optional<ScopedTables> scoped;
  CMS_CCM* engine = nullptr;
};

TEST_F(Engine, SetupSucceedsAndReleasesEveryTableInstance) {
  Make(PrinterGamut::kSameAsRgb);
  EXPECT_EQ(engine->activeMapping, nullptr);
  EXPECT_EQ(engine->specialMode, -1);
  ASSERT_FALSE(SetupDefault());
  // The fake getinst counts up and delinst counts down, so zero means that Setup returned each
  // instance it took. The engine still points into the tables afterwards, as the last two checks
  // show, so they must outlive it.
  EXPECT_EQ(ScopedTables::instances, 0);
  EXPECT_EQ(engine->activeMapping, &engine->bmmMapping);
  EXPECT_EQ(engine->specialMode, 0);
  EXPECT_EQ(engine->printProfile, &engine->printProfiles->cmyk);
  EXPECT_EQ(engine->ccmLut, tables.lut.data());
  EXPECT_EQ(engine->otherTable, tables.other.data());
}

TEST_F(Engine, InkModeThreeUsesTheCmyProfileAndParamSetPicksTheBlock) {
  Make(PrinterGamut::kSameAsRgb);
  ASSERT_FALSE(engine->Setup(nullptr, 2, 0, 1, 1, 0, 3, 0));
  EXPECT_EQ(engine->printProfile, &engine->printProfiles->cmy);
  EXPECT_EQ(engine->paramSet, 2);
  // Parameter set 2 selects the second record, and each record takes 240 bytes.
  EXPECT_EQ(engine->ccmParamTable, tables.params.data() + 240);
  uint8_t out[4];
  const uint8_t black[3] = {0, 0, 0};
  engine->ConvertRGB8(black, out);
  // The table's own black entry is 0, 128, 128, 0, so three full inks show that black does not
  // come from that entry when the ink mode is 3.
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 255);
}

// Which export or table the library fails to give.
enum class Missing { kGetinst, kDelinst, kOther, kParam, kLut, kOtherTable, kParamTable, kLutTable, kMagic };

// These functions cover an export that is present but returns null. A missing export is tested
// with a null function pointer instead, and Setup has to refuse both.
void* NoInstance() {
  return nullptr;
}
const void* NoOther(void*) {
  return nullptr;
}
const void* NoParam(void*, int32_t) {
  return nullptr;
}
const void* NoLut(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return nullptr;
}

TEST_F(Engine, SetupFailsWhenTheLibraryLacksAnExportOrATable) {
  const Missing cases[] = {Missing::kGetinst,    Missing::kDelinst,  Missing::kOther,
                           Missing::kParam,      Missing::kLut,      Missing::kOtherTable,
                           Missing::kParamTable, Missing::kLutTable, Missing::kMagic};
  for (Missing m : cases) {
    SyntheticTables t = ccm_test::MakeTables(PrinterGamut::kSameAsRgb);
    // Here the exports stay whole and the data is at fault: a record without its magic number must
    // be refused like a missing table.
    if (m == Missing::kMagic) {
      CMS_CCMParam r = ccm_test::IdentityRecord();
      r.magic = 0;
      ccm_test::SetParamRecord(t, 0, r);
    }
    ScopedTables fake(&t);
    // Works on a copy, so each case lacks exactly one thing.
    CcmTableExports e = fake.exports;
    switch (m) {
      case Missing::kGetinst:
        e.getinst = nullptr;
        break;
      case Missing::kDelinst:
        e.delinst = nullptr;
        break;
      case Missing::kOther:
        e.stGetOTHERTBL = nullptr;
        break;
      case Missing::kParam:
        e.stGetCCMPARAM = nullptr;
        break;
      case Missing::kLut:
        e.stGetCCMLUT = nullptr;
        break;
      case Missing::kOtherTable:
        e.stGetOTHERTBL = NoOther;
        break;
      case Missing::kParamTable:
        e.stGetCCMPARAM = NoParam;
        break;
      case Missing::kLutTable:
        e.stGetCCMLUT = NoLut;
        break;
      case Missing::kMagic:
        break;
    }
    // ScopedTables has already installed its own exports; this puts the altered copy in their
    // place. The copy lives until the end of the loop body, after the engine is deleted.
    CcmSetTableOverride(&e);
    CMS_CCM* ccm = CMS_CCM::GetInstance();
    ASSERT_NE(ccm, nullptr);
    EXPECT_TRUE(ccm->Setup(nullptr, 0, 0, 1, 1, 0, 4, 0)) << static_cast<int>(m);
    EXPECT_EQ(ccm->activeMapping, nullptr);
    // A failed engine converts nothing.
    float out[4] = {1, 1, 1, 1};
    const float rgb[3] = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(ccm->ConvertRGB(rgb, out), 0);
    // The output starts as ones, so a zero proves that the failed conversion cleared it and did
    // not merely leave it alone.
    EXPECT_EQ(out[0], 0.0f);
    delete ccm;
  }
}

TEST_F(Engine, SetupFailsWhenGetinstGivesNoInstance) {
  SyntheticTables t = ccm_test::MakeTables(PrinterGamut::kSameAsRgb);
  ScopedTables fake(&t);
  CcmTableExports e = fake.exports;
  e.getinst = NoInstance;
  CcmSetTableOverride(&e);
  CMS_CCM* ccm = CMS_CCM::GetInstance();
  EXPECT_TRUE(ccm->Setup(nullptr, 0, 0, 1, 1, 0, 4, 0));
  delete ccm;
}

TEST(EngineLibrary, SetupFailsWithoutALibraryPath) {
  // Without the override the engine depends on a real library. Creating it still succeeds with no
  // module loaded, and only Setup reports the failure.
  CcmSetTableOverride(nullptr);
  CcmSetTableLibraryPath("");
  CMS_CCM* ccm = CMS_CCM::GetInstance();
  ASSERT_NE(ccm, nullptr);
  EXPECT_EQ(ccm->colorDataModule, nullptr);
  EXPECT_TRUE(ccm->Setup(nullptr, 0, 0, 1, 1, 0, 4, 0));
  delete ccm;
}

TEST(EngineLibrary, TooLongAPathIsRefused) {
  std::string longPath(300, 'a');
  CcmSetTableLibraryPath(longPath.c_str());
  // A path of 300 characters is refused as a whole and not cut short, since a shortened path could
  // name another file.
  EXPECT_STREQ(CcmTableLibraryPath(), "");
  CcmSetTableLibraryPath("C:\\drv\\VRDXCMDT.DLL");
  EXPECT_STREQ(CcmTableLibraryPath(), "C:\\drv\\VRDXCMDT.DLL");
  CcmSetTableLibraryPath("");
}

TEST_F(Engine, DeletingTheEngineGivesAFreshOneNextTime) {
  Make(PrinterGamut::kSameAsRgb);
  ASSERT_FALSE(SetupDefault());
  // Until it is deleted, the engine is a single shared object, and so are its mapping parameters.
  EXPECT_EQ(CMS_CCM::GetInstance(), engine);
  EXPECT_EQ(CMS_CCM_GmtMapBmmParam::GetInstance(), engine->bmmParam);
  delete engine;
  // The member must take the new pointer, because TearDown deletes whatever engine holds.
  engine = CMS_CCM::GetInstance();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->activeMapping, nullptr);
  EXPECT_EQ(engine->specialMode, -1);
  // The mapping parameters were rebuilt: nothing loaded yet.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(engine->bmmParam->hueFlag[i], 0);
}

TEST_F(Engine, WhiteAndBlackGiveTheBlockColorants) {
  Make(PrinterGamut::kSameAsRgb);
  ASSERT_FALSE(SetupDefault());
  const float white[3] = {1, 1, 1}, black[3] = {0, 0, 0};
  float out[4];
  // The status tells the cases apart: 1 for white, -1 for black, 2 for an ordinary colour and 0
  // when nothing was converted.
  EXPECT_EQ(engine->ConvertRGB(white, out), 1);
  EXPECT_EQ(engine->ConvertRGB(black, out), -1);
  uint8_t bytes[4];
  const uint8_t w8[3] = {255, 255, 255}, k8[3] = {0, 0, 0};
  engine->ConvertRGB8(w8, bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{255, 128, 128, 0}));
  engine->ConvertRGB8(k8, bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0, 128, 128, 0}));
}

TEST_F(Engine, GreyStaysGreyAndLightnessRises) {
  Make(PrinterGamut::kShrunk);
  ASSERT_FALSE(SetupDefault());
  // Below any real lightness, so the strict comparison also holds for black, which decodes to 0.
  double previousL = -1.0;
  // Steps of 15 land exactly on 255, so both ends of the scale are included. Shrinking the printer
  // gamut moves no grey, since each channel of a grey equals the mean.
  for (int v = 0; v <= 255; v += 15) {
    const float rgb[3] = {v / 255.0f, v / 255.0f, v / 255.0f};
    float out[4];
    const int32_t status = engine->ConvertRGB(rgb, out);
    EXPECT_EQ(status, v == 0 ? -1 : (v == 255 ? 1 : 2)) << v;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = CcmColorantByte(out[i]);
    double lab[3];
    DecodeLab(bytes, lab);
    EXPECT_NEAR(lab[1], 0.0, 1.0) << v;
    EXPECT_NEAR(lab[2], 0.0, 1.0) << v;
    EXPECT_GT(lab[0], previousL) << v;
    previousL = lab[0];
  }
}

// Printer gamut = RGB gamut: interior colours come back within Delta E 1.0
// (the grid's byte steps are 0.4 in L and 1 in a and b).
TEST_F(Engine, IdentityGamutReproducesInGamutColours) {
  Make(PrinterGamut::kSameAsRgb);
  ASSERT_FALSE(SetupDefault());
  const double white[3] = {tables.white[0], tables.white[1], tables.white[2]};
  double worst = 0.0;
  // Interior colours of the cube (the boundary polyline cuts the cube's
  // curved surface between rings).
  for (int r = 1; r <= 5; ++r)
    for (int g = 1; g <= 5; ++g)
      for (int b = 1; b <= 5; ++b) {
        // The channels run from 0.25 to 0.85, well away from the faces of the cube.
        const float rgb[3] = {0.1f + 0.15f * r, 0.1f + 0.15f * g, 0.1f + 0.15f * b};
        float f[4];
        engine->ConvertRGB(rgb, f);
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i) bytes[i] = CcmColorantByte(f[i]);
        double got[3], xyz[3], expected[3];
        DecodeLab(bytes, got);
        const double m[9] = {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505};
        // The identity record has gamma 1, so RGB goes into the matrix without decoding. The
        // expected value is worked out in double and apart from the engine's own code.
        for (int i = 0; i < 3; ++i)
          xyz[i] = m[3 * i] * rgb[0] + m[3 * i + 1] * rgb[1] + m[3 * i + 2] * rgb[2];
        ccm_test::TextbookLab(xyz, white, expected);
        const double de = DeltaE(got, expected);
        worst = std::max(worst, de);
        EXPECT_LT(de, 1.0) << rgb[0] << " " << rgb[1] << " " << rgb[2];
      }
  RecordProperty("worstDeltaE", std::to_string(worst));
}

// Printer chroma 0.6 of the RGB cube's: every mapped colour lies inside the
// printer boundary (relative chroma 1.001 at most) and keeps its hue within
// 0.002 pi (0.36 degrees).
TEST_F(Engine, ShrunkGamutMapsInsideThePrinterBoundaryAtTheSameHue) {
  Make(PrinterGamut::kShrunk);
  ASSERT_FALSE(SetupDefault());
  CMS_CCM_HueGamut printer;
  printer.Link(&engine->printGamut);
  for (int r = 0; r <= 16; ++r)
    for (int g = 0; g <= 16; ++g)
      for (int b = 0; b <= 16; ++b) {
        const float rgb[3] = {r / 16.0f, g / 16.0f, b / 16.0f};
        float before[3], after[3];
        MapRgb(rgb, before, after);
        const float c = std::sqrt(after[1] * after[1] + after[2] * after[2]);
        EXPECT_GE(after[0], engine->printGamut.blackPoint()[0] - 0.01f);
        EXPECT_LE(after[0], engine->printGamut.whitePoint()[0] + 0.01f);
        // Close to the grey axis a tiny change in a or b swings the hue widely, so a hue
        // comparison would mean nothing there.
        if (c < 0.01f) continue;
        const float hue = HueAngle(after[1], after[2]);
        // Prepare returns true on failure and must run for this hue before RelativeChroma is asked
        // about it.
        ASSERT_FALSE(printer.Prepare(hue));
        EXPECT_LE(printer.RelativeChroma(after), 1.001f) << r << g << b;
        float dh = std::fabs(hue - HueAngle(before[1], before[2]));
        // Hue is measured in units of pi, so a full turn is 2. Hues of 1.99 and 0.01 differ by
        // 1.98 at first, which becomes 0.02.
        if (dh > 1.0f) dh = 2.0f - dh;
        EXPECT_LT(dh, 0.002f) << r << g << b;
      }
}

TEST_F(Engine, OutputBytesAreTheSameAcrossRuns) {
  Make(PrinterGamut::kShrunk);
  std::vector<uint8_t> first, second;
  for (std::vector<uint8_t>* run : {&first, &second}) {
    // Each run starts with a new engine, so the second cannot agree merely because it reuses state
    // from the first.
    delete engine;
    engine = CMS_CCM::GetInstance();
    ASSERT_FALSE(SetupDefault());
    for (int r = 0; r < 17; ++r)
      for (int g = 0; g < 17; ++g)
        for (int b = 0; b < 17; ++b) {
          // The last step would be 16 * 16 = 256, which as a byte wraps to 0; the limit keeps it
          // at 255.
          const uint8_t rgb[3] = {static_cast<uint8_t>(std::min(r * 16, 255)),
                                  static_cast<uint8_t>(std::min(g * 16, 255)),
                                  static_cast<uint8_t>(std::min(b * 16, 255))};
          uint8_t out[4];
          engine->ConvertRGB8(rgb, out);
          run->insert(run->end(), out, out + 4);
        }
  }
  EXPECT_EQ(first, second);
}

TEST_F(Engine, OutOfRangeAndNaNInputsAreLimitedBeforeUse) {
  Make(PrinterGamut::kSameAsRgb);
  ASSERT_FALSE(SetupDefault());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each input is paired with the in-range colour it must equal: NaN counts as 0, and values
  // beyond either end, infinities included, go to that end. Status and output must match exactly.
  const struct {
    float in[3];
    float same[3];
  } cases[] = {
      {{nan, 0.5f, 0.5f}, {0.0f, 0.5f, 0.5f}},
      {{2.0f, -1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}},
      {{inf, -inf, 0.25f}, {1.0f, 0.0f, 0.25f}},
  };
  for (const auto& c : cases) {
    float a[4], b[4];
    EXPECT_EQ(engine->ConvertRGB(c.in, a), engine->ConvertRGB(c.same, b));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]);
  }
  const float badLab[3] = {nan, inf, -inf};
  uint8_t out[4];
  engine->ConvertLab8(badLab, out);  // defined bytes, no trap
  float f[4];
  const float labBlack[3] = {0.0f, 0.0f, 0.0f};
  // Run after the bad input, this also shows that the engine still recognises black and has kept
  // nothing harmful from the call before.
  EXPECT_EQ(engine->ConvertLab(labBlack, f), -1);
}

TEST_F(Engine, LabInputGivesWhiteAndBlackAndClipsOntoTheRgbGamut) {
  Make(PrinterGamut::kSameAsRgb);
  ASSERT_FALSE(SetupDefault());
  float out[4];
  const float white[3] = {100, 0, 0}, black[3] = {0, 0, 0}, grey[3] = {50, 0, 0};
  EXPECT_EQ(engine->ConvertLab(white, out), 1);
  EXPECT_EQ(engine->ConvertLab(black, out), -1);
  EXPECT_EQ(engine->ConvertLab(grey, out), 2);
  // Far outside sRGB: the result lies no further out than sRGB's own red.
  const float vivid[3] = {54.0f, 120.0f, 60.0f};
  uint8_t bytes[4];
  engine->ConvertLab8(vivid, bytes);
  double lab[3];
  DecodeLab(bytes, lab);
  EXPECT_LT(std::hypot(lab[1], lab[2]), 110.0);
  EXPECT_GT(std::hypot(lab[1], lab[2]), 60.0);
}

TEST_F(Engine, GetRGBMatrixHandsOutTheInputSpace) {
  Make(PrinterGamut::kSameAsRgb);
  ASSERT_FALSE(SetupDefault());
  float m[9];
  const float *gamma = nullptr, *scale = nullptr, *white = nullptr;
  // The matrix is copied into the caller's array, while gamma, scale and white come back as
  // pointers.
  engine->GetRGBMatrix(m, &gamma, &scale, &white);
  // sRGB: the X row first.
  const float expected[9] = {0.4124f, 0.3576f, 0.1805f, 0.2126f, 0.7152f, 0.0722f, 0.0193f, 0.1192f, 0.9505f};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], 2e-4) << i;
  ASSERT_NE(gamma, nullptr);
  EXPECT_EQ(gamma[0], 1.0f);
  EXPECT_EQ(scale[2], 1.0f);
  EXPECT_NEAR(white[1], 1.0f, 1e-6);
  // With Y = 1 the white's X is x / y = 0.3127 / 0.3290, about 0.9505.
  EXPECT_NEAR(white[0], 0.3127f / 0.3290f, 1e-4);
}

TEST_F(Engine, PureYellowNeedsTheFlagOfItsPrimary) {
  for (bool pure : {false, true}) {
    SyntheticTables t = ccm_test::MakeTables(PrinterGamut::kSameAsRgb);
    CMS_CCMParam r = ccm_test::IdentityRecord();
    if (pure) r.hueShift[1] = 101;
    ccm_test::SetParamRecord(t, 0, r);
    // The old engine has to go before Use, since GetInstance would otherwise hand back the same
    // object, already set up from the previous tables. On the first pass there is nothing to
    // delete.
    TearDown();
    Use(std::move(t));
    ASSERT_FALSE(SetupDefault());
    const uint8_t yellow[3] = {255, 255, 0};
    uint8_t out[4];
    engine->ConvertRGB8(yellow, out);
    if (pure) {
      EXPECT_EQ(out[0], 0);
      EXPECT_EQ(out[1], 0);
      EXPECT_EQ(out[3], 0);
    } else {
      EXPECT_GT(out[0], 200);  // the grid's L byte: an ordinary lookup
    }
  }
}

// An expected value of 20 plus the index names the primary found, such as 21 for primary 1; 0
// means that none was.
struct PureCase {
  float rgb[3];
  int primary;  // whose flag and shifts are set
  int32_t expected;
};

TEST_F(Engine, DetectPurePrimaryComparesExactlyWithOne) {
  Make(PrinterGamut::kSameAsRgb);
  CMS_CCM_GmtMapBmmParam* p = engine->bmmParam;
  // The largest float below 1, which shows that the comparison has no tolerance. The quotient 255
  // / 255.0f is exactly 1, so full bytes do qualify.
  const float below = std::nextafter(1.0f, 0.0f);
  const PureCase cases[] = {
      {{1, 1, 0}, 1, 21},      {{0, 1, 1}, 3, 23}, {{1, 0, 1}, 5, 25},
      {{1, 1, 1}, 1, 21},      {{1, 1, 0}, 3, 0},  {{below, 1, 0}, 1, 0},
      {{1, 0.5f, 0.5f}, 1, 0}, {{0, 1, 1}, 1, 0},  {{255 / 255.0f, 255 / 255.0f, 0}, 1, 21},
  };
  for (const PureCase& c : cases) {
    for (int i = 0; i < 6; ++i) {
      p->hueFlag[i] = i == c.primary ? 8 : 4;
      p->cuspShiftSrc[i] = p->cuspShiftDst[i] = 0.0f;
    }
    EXPECT_EQ(engine->DetectPurePrimary(0, c.rgb), c.expected) << c.rgb[0] << c.rgb[1] << c.rgb[2];
    // A special mode of 2 comes back unchanged, whatever the colour.
    EXPECT_EQ(engine->DetectPurePrimary(2, c.rgb), 2);
    // A shift on the primary cancels the match, even though its flag is still set and the colour
    // is the same.
    p->cuspShiftDst[c.primary] = 0.01f;
    EXPECT_EQ(engine->DetectPurePrimary(0, c.rgb), 0);
  }
}

TEST(EngineRules, CheckInputKindTable) {
  // Rows are types and columns are kinds. The last row and the last column use values outside the
  // known ranges, and these give 2 whatever the other argument is.
  const int32_t expected[5][4] = {{0, 1, 1, 2}, {0, 0, 0, 2}, {1, 1, 1, 2}, {1, 0, 0, 2}, {2, 2, 2, 2}};
  const int32_t types[5] = {0, 1, 2, 3, 9}, kinds[4] = {0, 1, 2, 7};
  for (int t = 0; t < 5; ++t)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(CMS_CCM::CheckInputKind(types[t], kinds[k]), expected[t][k]) << t << k;
  EXPECT_EQ(CMS_CCM::CheckInputKind(-1, 0), 2);
  EXPECT_EQ(CMS_CCM::CheckInputKind(0, -1), 2);
}

TEST(EngineRules, ColorantBytesRoundAndClamp) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float v;
    uint8_t b;
  } cases[] = {{-3.0f, 0},    {0.0f, 0},     {0.49f, 0},    {0.5f, 1},
               {127.5f, 128}, {254.6f, 255}, {300.0f, 255}, {nan, 0}};
  for (const auto& c : cases) EXPECT_EQ(CcmColorantByte(c.v), c.b) << c.v;
}

}  // namespace

namespace {

// One row of the merge test: what the caller's record and the adjustment record hold, and what
// must come out of Setup. The library's record is the identity record each time.
struct MergeCase {
  const char* name;
  bool caller;
  bool callerMagic;
  uint32_t mergeTypeBits;  // the caller's mergeType as stored
  float callerGamma;
  bool adjustMagic;
  float adjustGammaDelta;
  float adjustRedXDelta;
  float gamma;  // expected in the engine's RGB space
  float redX;   // expected in the merged record
};

// Copies the bit pattern without converting the number: 1.0f gives 0x3F800000, not 1.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

TEST_F(Engine, SetupMergesCallerLibraryAndAdjustmentRecords) {
  // mergeType is read as a float, so the integer 1 is a tiny number that selects nothing. The
  // values 1 and 7 take the caller's gamma, while 2 and NaN do not. Adjustments are added after
  // that and then limited: 2.9 + 0.2 = 3.1 becomes 3.
  const MergeCase cases[] = {
      {"library only", false, false, 0, 0.0f, false, 0.0f, 0.0f, 1.0f, 0.64f},
      {"caller part A", true, true, Bits(1.0f), 2.0f, false, 0.0f, 0.0f, 2.0f, 0.64f},
      {"integer merge type", true, true, 1u, 2.0f, false, 0.0f, 0.0f, 1.0f, 0.64f},
      {"caller without magic", true, false, Bits(1.0f), 2.0f, false, 0.0f, 0.0f, 1.0f, 0.64f},
      {"caller part B only", true, true, Bits(2.0f), 2.0f, false, 0.0f, 0.0f, 1.0f, 0.64f},
      {"merge type no number", true, true, Bits(std::nanf("")), 2.0f, false, 0.0f, 0.0f, 1.0f, 0.64f},
      {"gamma delta", false, false, 0, 0.0f, true, 0.5f, 0.0f, 1.5f, 0.64f},
      {"gamma delta clamped", true, true, Bits(7.0f), 2.9f, true, 0.2f, 0.0f, 3.0f, 0.64f},
      {"red pulled back", false, false, 0, 0.0f, true, 0.0f, 0.26f, 1.0f, 0.84f},
      {"adjustment without magic", false, false, 0, 0.0f, false, 0.5f, 0.26f, 1.0f, 0.64f},
  };
  for (const MergeCase& c : cases) {
    SyntheticTables t = ccm_test::MakeTables(PrinterGamut::kSameAsRgb);
    CMS_CCMParam adjust;
    std::memset(&adjust, 0, sizeof adjust);
    adjust.magic = c.adjustMagic ? kCCMParamMagic : 0;
    adjust.gammaR = adjust.gammaG = adjust.gammaB = c.adjustGammaDelta;
    adjust.redX = c.adjustRedXDelta;
    // The adjustment record sits at the very start of the LUT block, which MakeTables leaves as
    // zeros.
    std::memcpy(t.lut.data(), &adjust, sizeof adjust);
    CMS_CCMParam caller = ccm_test::IdentityRecord();
    caller.magic = c.callerMagic ? kCCMParamMagic : 0;
    // Copied as raw bits so that the integer and NaN patterns reach Setup unchanged.
    std::memcpy(&caller.mergeType, &c.mergeTypeBits, sizeof c.mergeTypeBits);
    caller.gammaR = caller.gammaG = caller.gammaB = c.callerGamma;
    TearDown();
    Use(std::move(t));
    ASSERT_FALSE(SetupDefault(c.caller ? &caller : nullptr)) << c.name;
    EXPECT_FLOAT_EQ(engine->rgbSpace.gamma[0], c.gamma) << c.name;
    EXPECT_FLOAT_EQ(engine->rgbSpace.gamma[2], c.gamma) << c.name;
    EXPECT_NEAR(engine->ccmParam.redX, c.redX, 1e-5) << c.name;
    EXPECT_NEAR(engine->ccmParam.redY, 0.33f, 1e-6) << c.name;
  }
}

}  // namespace
