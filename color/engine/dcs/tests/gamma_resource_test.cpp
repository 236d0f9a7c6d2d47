// DCS_GetGammaResource2 over a fake colour table library: the results,
// the straight ramps on failure and the table-manager instances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ccm/ccm_tables.h"
#include "color_dcs/dcs.h"
#include "color_dcs/dcs_unit.h"
#include "color_tables/cmdt_layout.h"

namespace {

// Drives DCS_GetGammaResource2 against a colour table library made of byte vectors in memory. Fill
// writes plausible tables at fixed byte offsets, and the C callbacks serve them through g_fake
// while counting instances and recording the selectors they receive. The fixture installs those
// callbacks as the table override before each test and removes them afterwards, so a test only
// flips a failure switch or edits the request or text. Results are judged by return code, by the
// four 256-byte curves in out_, and by the number of instances still live.
struct FakeLibrary {
  std::vector<uint8_t> filter = std::vector<uint8_t>(cmdt::kFilterSize, 0);
  std::vector<uint8_t> datarf = std::vector<uint8_t>(cmdt::kRefSize, 0);
  std::vector<uint8_t> convert = std::vector<uint8_t>(cmdt::kConvertSize, 0);
  std::vector<uint8_t> gradation = std::vector<uint8_t>(cmdt::kGradationSize, 0);
  std::vector<uint8_t> target = std::vector<uint8_t>(cmdt::kTargetSize, 0);
  int live = 0;     // instances handed out and not released
  int getinst = 0;  // calls
  bool noInstance = false;
  bool noTarget = false;
  int32_t args[4][4] = {};  // per getter: tableType, resolution, kind, tableType2
  int instance = 0;
};
// The callbacks are plain C functions with no context argument, so they reach the current test's
// library through this pointer. They use it unchecked, so it must be set for as long as the
// override is installed.
FakeLibrary* g_fake = nullptr;

// Copies the bytes because the table is a byte vector addressed by offset. There is no bounds
// check: at + 4 must stay within the table.
void PutF32(std::vector<uint8_t>& t, size_t at, float v) {
  std::memcpy(t.data() + at, &v, sizeof v);
}
void PutF64(std::vector<uint8_t>& t, size_t at, double v) {
  std::memcpy(t.data() + at, &v, sizeof v);
}

// Gives all four planes the same contents. The offsets are byte positions in the library's tables,
// so a layout change must be repeated here.
void Fill(FakeLibrary& f) {
  for (int i = 0; i < 28; ++i) PutF32(f.filter, 4 * (115 + i), 0.1f + 0.05f * float(i % 7));
  for (int p = 0; p < 4; ++p) {
    for (int s = 0; s < 25; ++s)
      for (int k = 0; k < 16; ++k) {
        const double x = dcs::kNodeLevels[k] / 255.0;
        const double rows[3] = {0.08 + 1.4 * x, x, x * x};
        for (int r = 0; r < 3; ++r) {
          // Strides nest: 16 doubles make a 128-byte row, 3 rows make 384, 25 sets make 9600 and 4
          // planes make 38400. That last figure is where the second, identical copy starts.
          const size_t at = 9600 * p + 384 * s + 128 * r + 8 * k;
          PutF64(f.datarf, at, rows[r]);
          PutF64(f.datarf, 38400 + at, rows[r]);
        }
      }
    // The per-plane records follow both copies, at 2 * 38400 = 76800. Each is two 128-byte rows
    // plus two doubles, 272 bytes.
    const size_t rec = 76800 + 272 * p;
    for (int k = 0; k < 16; ++k) {
      PutF64(f.datarf, rec + 8 * k, 0.08 + 1.4 * dcs::kNodeLevels[k] / 255.0);
      PutF64(f.datarf, rec + 128 + 8 * k, 1.0);
    }
    PutF64(f.datarf, rec + 256, 20.0);
    PutF64(f.datarf, rec + 264, 0.2);
    for (int i = 0; i < 7; ++i) {
      for (int j = 0; j < 256; ++j) {
        // Identity maps, 7 * 256 = 1792 bytes per plane. Four planes fill 7168 bytes, where the
        // second set begins, and the floats start after both at 14336.
        f.convert[1792 * p + 256 * i + j] = uint8_t(j);
        f.convert[7168 + 1792 * p + 256 * i + j] = uint8_t(j);
      }
      PutF32(f.convert, 14336 + 28 * p + 4 * i, 0.5f);
    }
    const float limits[4] = {1.0f, 5.0f, 0.5f, 0.1f};
    for (int i = 0; i < 4; ++i) PutF32(f.convert, 14448 + 16 * p + 4 * i, limits[i]);
    for (int i = 0; i < 16; ++i) {
      f.gradation[16 * p + i] = uint8_t(8 + dcs::kNodeLevels[i] * 140 / 255);
      // Integer arithmetic from left to right: i = 1 gives 8 + 2210 / 255 = 16, and i = 15 gives 8
      // + 130 = 138. The 16 levels and the 4 mode bytes below make one 20-byte record.
      f.target[20 * p + i] = uint8_t(8 + 17 * i * 130 / 255);
    }
    const uint8_t mode[4] = {0x01, 0x33, 0xFF, 0x00};
    std::memcpy(&f.target[20 * p + 16], mode, 4);
  }
}

extern "C" {
void* FakeGetInst() {
  // Counted before the failure switch, so getinst includes refused calls while live counts only
  // handles really given out.
  ++g_fake->getinst;
  if (g_fake->noInstance) return nullptr;
  ++g_fake->live;
  return &g_fake->instance;
}
void FakeDelInst(void* inst) {
  // Only the fake's own handle counts. A second release would take live below zero, so the tests'
  // check for exactly 0 catches double releases as well as leaks.
  if (inst == &g_fake->instance) --g_fake->live;
}
const void* FakeFilter(void* inst, int32_t) {
  return inst ? g_fake->filter.data() : nullptr;
}
// Selectors are recorded before the failure checks, so args holds the latest call even when the
// getter returns null. Only slot 3 obeys noTarget.
#define FAKE_GETTER(name, slot, table)                                                   \
  const void* name(void* inst, int32_t type, int32_t res, int32_t kind, int32_t type2) { \
    const int32_t a[4] = {type, res, kind, type2};                                       \
    std::memcpy(g_fake->args[slot], a, sizeof a);                                        \
    if (inst == nullptr || (slot == 3 && g_fake->noTarget)) return nullptr;              \
    return g_fake->table.data();                                                         \
  }
FAKE_GETTER(FakeDatarf, 0, datarf)
FAKE_GETTER(FakeConvert, 1, convert)
FAKE_GETTER(FakeGradation, 2, gradation)
FAKE_GETTER(FakeTarget, 3, target)
#undef FAKE_GETTER
}

// Builds 4 planes of 7 rising densities, 28 values, followed by the counters. Each plane string
// ends in a comma, so the counters can be appended directly.
std::string Densities(const char* counters = "0,0,0,0") {
  std::string s;
  const char* plane = "0.08,0.30,0.52,0.80,1.05,1.30,1.48,";
  for (int p = 0; p < 4; ++p) s += plane;
  return s + counters;
}

// The value-initialised record leaves both table types at 0, and 600 x 600 selects resolution
// index 1.
DCSGammaParams Request(int32_t kind = 1) {
  DCSGammaParams r{};
  r.xResolution = 600;
  r.yResolution = 600;
  r.kind = kind;
  r.keepFull = 1;
  r.curveSet = 1;
  return r;
}

class GammaResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fill(fake_);
    g_fake = &fake_;
    exports_.getinst = FakeGetInst;
    exports_.delinst = FakeDelInst;
    exports_.stGetFILTERCONF = FakeFilter;
    exports_.stGetDATARF_C = FakeDatarf;
    exports_.stGetCONVERT = FakeConvert;
    exports_.stGetGRADATDENSITY = FakeGradation;
    exports_.stGetTARGETDENSITY = FakeTarget;
    DcsSetTableOverride(&exports_);
    // A fill that is not a ramp, so Ramps() can pass only if the call under test wrote the buffer.
    std::memset(out_, 0xAA, sizeof out_);
  }
  void TearDown() override {
    // The override goes first, while g_fake is still valid. The path is reset because one test
    // points it elsewhere.
    DcsSetTableOverride(nullptr);
    CcmSetTableLibraryPath("");
    g_fake = nullptr;
  }

  bool Ramps() const {
    for (int p = 0; p < 4; ++p)
      for (int j = 0; j < 256; ++j)
        if (out_[256 * p + j] != j) return false;
    return true;
  }
  bool Untouched() const {
    for (uint8_t b : out_)
      if (b != 0xAA) return false;
    return true;
  }

  FakeLibrary fake_;
  DcsTableExports exports_;
  uint8_t out_[1024];
};

// The zero instance count shows that the missing output is detected before the table library is
// asked for anything.
TEST_F(GammaResourceTest, MissingOutputReturnsThreeAndMakesNoUnit) {
  const DCSGammaParams r = Request();
  EXPECT_EQ(DCS_GetGammaResource2(&r, Densities().c_str(), nullptr), 3);
  EXPECT_EQ(DCS_GetGammaResource2(nullptr, nullptr, nullptr), 3);
  EXPECT_EQ(fake_.getinst, 0);
}

struct FailureCase {
  const char* name;
  bool request;
  int32_t kind;
  const char* text;  // "\x01": the good text
  int result;
};

// googletest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class GammaFailureTest : public GammaResourceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GammaFailureTest, WritesRampsAndReleasesEveryInstance) {
  const FailureCase& c = GetParam();
  const DCSGammaParams r = Request(c.kind);
  const std::string good = Densities();
  // The null test must come first, since a null text is itself a case. An empty text starts with
  // '\0', so it is passed on unchanged.
  const char* text = c.text != nullptr && c.text[0] == '\x01' ? good.c_str() : c.text;
  EXPECT_EQ(DCS_GetGammaResource2(c.request ? &r : nullptr, text, out_), c.result);
  EXPECT_TRUE(Ramps());
  EXPECT_EQ(fake_.live, 0);
}

// Missing arguments give 3 and unusable text gives -1. Kind 3 succeeds with straight ramps
// whatever the text says, yet still needs a text pointer. The names become test names, so they
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Failures, GammaFailureTest,
    ::testing::Values(FailureCase{"NoRequest", false, 1, "\x01", 3},
                      FailureCase{"NoText", true, 1, nullptr, 3},
                      FailureCase{"NoTextKindThree", true, 3, nullptr, 3},
                      FailureCase{"KindThreeWithGoodText", true, 3, "\x01", 0},
                      FailureCase{"KindThreeWithUnusableText", true, 3, "x", 0},
                      FailureCase{"EmptyText", true, 1, "", -1},
                      FailureCase{"ThreeCounters", true, 1,
                                  "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0,0,0", -1},
                      FailureCase{"TwentySevenDensities", true, 1,
                                  "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0,0,0,0", -1}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(GammaResourceTest, SuccessGivesFittedCurves) {
  const DCSGammaParams r = Request();
  ASSERT_EQ(DCS_GetGammaResource2(&r, Densities().c_str(), out_), 0);
  EXPECT_FALSE(Ramps());
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(out_[256 * p], 0);
    EXPECT_EQ(out_[256 * p + 1], 0);
    EXPECT_EQ(out_[256 * p + 255], 255);
    // The step from 254 to 255 needs no check, because the last entry is already known to be 255,
    // the largest byte.
    for (int j = 2; j < 255; ++j) EXPECT_GE(out_[256 * p + j], out_[256 * p + j - 1]);
  }
  EXPECT_EQ(fake_.live, 0);
  EXPECT_GE(fake_.getinst, 2);  // filter configuration and density tables
}

// Each failure is set up alone and undone before the next where needed. Refilling out_ between
// steps keeps ramps from the previous call from satisfying the check.
TEST_F(GammaResourceTest, LibraryFailuresGiveRampsAndMinusOne) {
  const DCSGammaParams r = Request();
  const std::string text = Densities();

  fake_.noTarget = true;
  EXPECT_EQ(DCS_GetGammaResource2(&r, text.c_str(), out_), -1);
  EXPECT_TRUE(Ramps());
  EXPECT_EQ(fake_.live, 0);
  fake_.noTarget = false;

  std::memset(out_, 0xAA, sizeof out_);
  fake_.noInstance = true;
  EXPECT_EQ(DCS_GetGammaResource2(&r, text.c_str(), out_), -1);
  EXPECT_TRUE(Ramps());
  fake_.noInstance = false;

  std::memset(out_, 0xAA, sizeof out_);
  exports_.stGetCONVERT = nullptr;
  EXPECT_EQ(DCS_GetGammaResource2(&r, text.c_str(), out_), -1);
  EXPECT_TRUE(Ramps());

  // No override and no library where the module's path points.
  DcsSetTableOverride(nullptr);
  for (const char* path : {"", "C:\\nowhere\\VRDXCMDT.DLL"}) {
    CcmSetTableLibraryPath(path);
    std::memset(out_, 0xAA, sizeof out_);
    EXPECT_EQ(DCS_GetGammaResource2(&r, text.c_str(), out_), -1) << path;
    EXPECT_TRUE(Ramps());
    std::memset(out_, 0xAA, sizeof out_);
    EXPECT_EQ(DCS_GetGammaResource2(&r, text.c_str(), nullptr), 3);
  }
}

TEST_F(GammaResourceTest, SelectorsAreClampedForEveryDensityTable) {
  // Kind 5 and table types 7 and 9 are out of range and must reach the getters as 1, 0 and 0: a
  // default, not the nearest limit. 1200 x 600 must arrive as index 3.
  DCSGammaParams r = Request(5);
  r.xResolution = 1200;
  r.yResolution = 600;
  r.tableType = 7;
  r.tableType2 = 9;
  ASSERT_EQ(DCS_GetGammaResource2(&r, Densities().c_str(), out_), 0);
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(fake_.args[g][0], 0) << g;
    EXPECT_EQ(fake_.args[g][1], 3) << g;
    EXPECT_EQ(fake_.args[g][2], 1) << g;
    EXPECT_EQ(fake_.args[g][3], 0) << g;
  }
  // In-range selectors must pass through unchanged, which rules out code that always sends the
  // defaults.
  r.tableType = 2;
  r.tableType2 = 3;
  r.kind = 2;
  ASSERT_EQ(DCS_GetGammaResource2(&r, Densities().c_str(), out_), 0);
  EXPECT_EQ(fake_.args[0][0], 2);
  EXPECT_EQ(fake_.args[0][2], 2);
  EXPECT_EQ(fake_.args[0][3], 3);
}

TEST_F(GammaResourceTest, ClampedValuesAnswerLikeTheirLimits) {
  const DCSGammaParams r = Request();
  struct Pair {
    std::string a, b;
  };
  std::string high = Densities();
  std::string top = high;
  // find stops at the first match, so only the first plane changes. 3.00 must then give the same
  // curves as 2.55.
  high.replace(high.find("1.48"), 4, "3.00");
  top.replace(top.find("1.48"), 4, "2.55");
  const Pair pairs[] = {
      {high, top}, {Densities("-5,0,0,0"), Densities()}, {Densities("123456,0,0,0"), Densities()}};
  for (const Pair& p : pairs) {
    uint8_t other[1024];
    ASSERT_EQ(DCS_GetGammaResource2(&r, p.a.c_str(), out_), 0);
    ASSERT_EQ(DCS_GetGammaResource2(&r, p.b.c_str(), other), 0);
    EXPECT_EQ(std::memcmp(out_, other, sizeof other), 0) << p.a;
  }
}

// Swapped pairs are included because the order matters: 600 x 1200 gives 0 but 1200 x 600 gives 3,
// and 600 x 2400 gives 2 while 2400 x 600 falls to the default 1.
TEST(ResolutionIndexTest, PairsGiveTheirTableIndex) {
  struct Case {
    uint32_t x, y;
    int index;
  };
  const Case cases[] = {{300, 300, 2},  {600, 2400, 2}, {1200, 2400, 2}, {600, 1200, 0}, {1200, 1200, 0},
                        {1200, 600, 3}, {600, 600, 1},  {2400, 600, 1},  {0, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(GetResolutionIndex(c.x, c.y), c.index) << c.x << " x " << c.y;
}

}  // namespace
