// Transforms from a logical colour space through the module's exports: the
// sRGB colour spaces, profile files, monitor profiles built from the
// colour space, targets, and profiles that claim more bytes than they have.
#include "color_module/logcs_transform.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module_session.h"

using namespace cmsc_test;

namespace {

typedef HGLOBAL (*Create2Fn)(const LOGCOLORSPACEA*, HGLOBAL, HGLOBAL, const int32_t*, DWORD);
typedef BOOL (*CopyFn)(HGLOBAL, void*, DWORD*);

constexpr uint32_t kLab = 0x4C616220;  // 'Lab '
constexpr uint32_t kRgb = 0x52474220;  // 'RGB '

// sRGB as Little CMS writes it: the destination and target of the tests.
std::vector<uint8_t> LcmsSrgb() {
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  cmsSetProfileVersion(p, 2.1);
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(p, bytes.data(), &n);
  cmsCloseProfile(p);
  return bytes;
}

// Linear-light RGB with the sRGB primaries: device values are the colour's
// own linear amounts, so greys come out as their luminance.
std::vector<uint8_t> LcmsLinearRgb() {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(linear);
  cmsSetProfileVersion(p, 2.1);
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(p, bytes.data(), &n);
  cmsCloseProfile(p);
  return bytes;
}

// A CLUT stage sampled from f on grid points per axis, values in 0..1.
typedef void (*Sampler)(const double* in, double* out);
cmsStage* Clut(int in, int out, int grid, Sampler f) {
  cmsStage* s = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grid), cmsUInt32Number(in),
                                       cmsUInt32Number(out), nullptr);
  struct Ctx {
    Sampler f;
    int in, out;
  } ctx{f, in, out};
  cmsStageSampleCLut16bit(
      s,
      [](const cmsUInt16Number inV[], cmsUInt16Number outV[], void* cargo) -> cmsInt32Number {
        const Ctx* c = static_cast<const Ctx*>(cargo);
        double x[4] = {}, y[4] = {};
        for (int i = 0; i < c->in; ++i) x[i] = inV[i] / 65535.0;
        c->f(x, y);
        for (int k = 0; k < c->out; ++k)
          outV[k] = cmsUInt16Number(std::lround(std::clamp(y[k], 0.0, 1.0) * 65535));
        return 1;
      },
      &ctx, 0);
  return s;
}

void WriteLut(cmsHPROFILE h, cmsTagSignature tag, int in, int out, int grid, Sampler f) {
  cmsPipeline* p = cmsPipelineAlloc(nullptr, cmsUInt32Number(in), cmsUInt32Number(out));
  cmsPipelineInsertStage(p, cmsAT_END, Clut(in, out, grid, f));
  cmsWriteTag(h, tag, p);
  cmsPipelineFree(p);
}

// A version-2 CMYK printer profile with simple affine tables.
std::vector<uint8_t> CmykPrinter() {
  cmsHPROFILE h = PlaceholderProfile(cmsSigOutputClass, cmsSigCmykData, "cmyk printer");
  // Every intent gets the same tables.
  const Sampler toLab = [](const double* x, double* y) {
    y[0] = 1 - 0.3 * (x[0] + x[1] + x[2]) - 0.1 * x[3];
    y[1] = 0.5 - 0.1 * x[0] + 0.1 * x[1];
    y[2] = 0.5 - 0.1 * x[1] + 0.1 * x[2];
  };
  const Sampler toCmyk = [](const double* x, double* y) {
    y[0] = y[1] = y[2] = 0.8 * (1 - x[0]);
    y[3] = 0.2 * (1 - x[0]);
  };
  for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag})
    WriteLut(h, tag, 4, 3, 5, toLab);
  for (cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag})
    WriteLut(h, tag, 3, 4, 9, toCmyk);
  WriteLut(h, cmsSigGamutTag, 3, 1, 5, [](const double*, double* y) { y[0] = 0; });
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(h, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(h, bytes.data(), &n);
  cmsCloseProfile(h);
  return bytes;
}

void SetDeclaredSize(std::vector<uint8_t>& profile, uint32_t size) {
  for (int i = 0; i < 4; ++i) profile[size_t(i)] = uint8_t(size >> (24 - 8 * i));
}

// A calibrated space with the sRGB primaries adapted to D50, in 2.30 fixed
// point, and one gamma (16.16) for all channels.
LOGCOLORSPACEA Calibrated(DWORD gamma) {
  LOGCOLORSPACEA s = Space(LCS_CALIBRATED_RGB);
  s.lcsEndpoints.ciexyzRed = {468258809, 238907556, 14925011};     // 0.4361 0.2225 0.0139
  s.lcsEndpoints.ciexyzGreen = {413497976, 769765514, 104260331};  // 0.3851 0.7169 0.0971
  s.lcsEndpoints.ciexyzBlue = {153652455, 65068755, 766759037};    // 0.1431 0.0606 0.7141
  s.lcsGammaRed = s.lcsGammaGreen = s.lcsGammaBlue = gamma;
  return s;
}

// Grey levels through the whole block: every output channel of each.
std::vector<int> Greys(const TransformBlock* block, const std::vector<int>& levels) {
  std::vector<uint8_t> in, out(levels.size() * 4);
  for (int v : levels) in.insert(in.end(), {uint8_t(v), uint8_t(v), uint8_t(v), 0});
  EXPECT_TRUE(EvaluateBlock(block, in.data(), out.data(), int(levels.size())));
  std::vector<int> channels;
  for (size_t i = 0; i < levels.size(); ++i)
    for (int c = 0; c < 3; ++c) channels.push_back(out[4 * i + size_t(c)]);
  return channels;
}

// Expected linear amounts of grey levels, in 8-bit units, each for three
// channels; the truncating evaluators may land one unit either side.
void ExpectGreys(const TransformBlock* block, const std::vector<int>& levels, const std::vector<double>& want) {
  const std::vector<int> got = Greys(block, levels);
  for (size_t i = 0; i < levels.size(); ++i)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(got[3 * i + size_t(c)], want[i], 1.0) << "grey " << levels[i] << " channel " << c;
}

class LogicalColorSpace : public ModuleSession {
 protected:
  void SetUp() override {
    ModuleSession::SetUp();
    if (HasFatalFailure()) return;
    create2_ = Bind<Create2Fn>(module_, "CreateColorTransform2");
    ASSERT_NE(create2_, nullptr);
    srgb_ = LcmsSrgb();
    destination_ = Open(srgb_);
    ASSERT_NE(destination_, nullptr);
    linear_ = Open(LcmsLinearRgb());
    ASSERT_NE(linear_, nullptr);
  }
  using ModuleSession::Open;
  HGLOBAL Open(const void* bytes, DWORD size) {
    PROFILE p = {PROFILE_MEMBUFFER, const_cast<void*>(bytes), size};
    HGLOBAL h = Bind<OpenFn>(module_, "OpenColorProfile")(&p);
    if (h) profiles_.push_back(h);
    return h;
  }
  const TransformBlock* Build(const LOGCOLORSPACEA& space, HGLOBAL target = nullptr) {
    return Keep(create_(&space, destination_, target, 0));
  }
  // The block's bytes as a copy-out places them at one fixed address.
  std::vector<uint8_t> CopiedOut(HGLOBAL h) {
    DWORD size = 0;
    const auto copy = Bind<CopyFn>(module_, "CopyColorTransformHToM");
    EXPECT_TRUE(copy(h, nullptr, &size));
    scratch_.assign(size, 0);
    EXPECT_TRUE(copy(h, scratch_.data(), &size));
    return std::vector<uint8_t>(scratch_.begin(), scratch_.end());
  }

  Create2Fn create2_ = nullptr;
  std::vector<uint8_t> srgb_;
  HGLOBAL destination_ = nullptr;
  HGLOBAL linear_ = nullptr;
  std::vector<uint8_t> scratch_;
};

// Between two RGB devices the block holds one device-to-device mapping: the
// first stage hands the source pixels on as 16-bit values (v * 257) and the
// last stage's grid lies on the source's own axes.
TEST_F(LogicalColorSpace, SrgbSpaceGivesTwoStagesToAnRgbDestination) {
  const TransformBlock* b = Build(Space(LCS_sRGB));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->stageCount, 2u);
  EXPECT_EQ(b->lutValid, 1);
  EXPECT_EQ(b->evaluateWhiteBlack, 1u);
  const TransformStage& first = b->stages[0];
  EXPECT_EQ(first.sampleSize, 2);
  EXPECT_EQ(first.gridPoints, 17);
  EXPECT_EQ(first.inputSpace, kRgb);
  EXPECT_EQ(first.outputSpace, kRgb);
  EXPECT_EQ(first.paramBytes, 60);
  const TransformStage& last = b->stages[1];
  EXPECT_EQ(last.sampleSize, 1);
  EXPECT_EQ(last.gridPoints, 33);
  EXPECT_EQ(last.inputSpace, kRgb);
  EXPECT_EQ(last.outputSpace, kRgb);
  EXPECT_EQ(last.paramBytes, 60);
  EXPECT_EQ(b->totalSize, 81648u + 2 * 128 + 2 * 17 * 17 * 17 * 4 + 33 * 33 * 33 * 4 + 2 * 60);
  // Node (i, j, k) of the first stage: the pixels 16 i, 16 j, 16 k (255 for
  // the last node) times 257.
  const uint16_t* nodes = reinterpret_cast<const uint16_t*>(first.lutData);
  const struct {
    int i, j, k;
    uint16_t r, g, b;
  } passed[] = {{0, 0, 0, 0, 0, 0}, {1, 2, 3, 4112, 8224, 12336}, {16, 8, 15, 65535, 32896, 61680}};
  for (const auto& n : passed) {
    const uint16_t* v = nodes + size_t(((n.i * 17 + n.j) * 17 + n.k) * 4);
    EXPECT_EQ(v[0], n.r);
    EXPECT_EQ(v[1], n.g);
    EXPECT_EQ(v[2], n.b);
    EXPECT_EQ(v[3], 0);
  }
  // Three-ink black tables of the table library for an RGB destination.
  EXPECT_EQ(b->outputChannels, 3);
  EXPECT_EQ(b->blackFlags, 2u);
}

// sRGB's curve: ((v / 255 + 0.055) / 1.055)^2.4 of the linear destination.
TEST_F(LogicalColorSpace, EmbeddedSrgbFollowsTheStandardCurve) {
  const LOGCOLORSPACEA s = Space(LCS_sRGB);
  const TransformBlock* b = Keep(create_(&s, linear_, nullptr, 0));
  ASSERT_NE(b, nullptr);
  ExpectGreys(b, {0, 64, 128, 200, 255}, {0, 13.074, 55.044, 147.283, 255});
  const std::vector<int> ends = Greys(b, {0, 255});
  EXPECT_EQ(ends, (std::vector<int>{0, 0, 0, 255, 255, 255}));
}

TEST_F(LogicalColorSpace, SrgbAndWindowsSpaceGiveIdenticalBlocks) {
  const LOGCOLORSPACEA srgb = Space(LCS_sRGB), windows = Space(LCS_WINDOWS_COLOR_SPACE);
  HGLOBAL a = create_(&srgb, destination_, nullptr, 0);
  HGLOBAL b = create_(&windows, destination_, nullptr, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Keep(a);
  Keep(b);
  const std::vector<uint8_t> first = CopiedOut(a);
  const std::vector<uint8_t> second = CopiedOut(b);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second);
}

TEST_F(LogicalColorSpace, OtherColourSpaceTypesAndMissingArgumentsGiveNull) {
  struct Case {
    const char* name;
    uint32_t type;
  } cases[] = {
      {"CMYK", 0x434D594B},
      {"GRAY", 0x47524159},
      {"1", 1},
  };
  for (const Case& c : cases) {
    const LOGCOLORSPACEA s = Space(c.type);
    EXPECT_EQ(create_(&s, destination_, nullptr, 0), nullptr) << c.name;
  }
  const LOGCOLORSPACEA s = Space(LCS_sRGB);
  EXPECT_EQ(create_(nullptr, destination_, nullptr, 0), nullptr);
  EXPECT_EQ(create_(&s, nullptr, nullptr, 0), nullptr);
}

TEST_F(LogicalColorSpace, TargetMakesThreeStagesWithASixteenBitLabMiddle) {
  HGLOBAL target = Open(srgb_.data(), DWORD(srgb_.size()));
  ASSERT_NE(target, nullptr);
  const TransformBlock* b = Build(Space(LCS_sRGB), target);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->stageCount, 3u);
  const TransformStage& middle = b->stages[1];
  EXPECT_EQ(middle.sampleSize, 2);
  EXPECT_EQ(middle.gridPoints, 17);
  EXPECT_EQ(middle.inputSpace, kLab);
  EXPECT_EQ(middle.outputSpace, kLab);
  EXPECT_EQ(middle.inputChannels, 3u);
  EXPECT_EQ(middle.outputChannels, 3u);
  EXPECT_EQ(middle.lutBytes, 2 * 17 * 17 * 17 * 4);
  EXPECT_EQ(b->stages[2].outputSpace, kRgb);
  EXPECT_EQ(b->outputChannels, 3);
}

TEST_F(LogicalColorSpace, ProfilesClaimingMoreBytesThanTheirBlockAreRefused) {
  const LOGCOLORSPACEA s = Space(LCS_sRGB);
  // Every tag within the block, but the header claims 1000 bytes more.
  std::vector<uint8_t> claims = srgb_;
  SetDeclaredSize(claims, uint32_t(claims.size() + 1000));
  // The last bytes cut off: the header still declares the full size.
  const std::vector<uint8_t> cut(srgb_.begin(), srgb_.end() - 16);
  const std::vector<uint8_t>* faulty[] = {&claims, &cut};
  for (const std::vector<uint8_t>* bytes : faulty) {
    HGLOBAL bad = Open(bytes->data(), DWORD(bytes->size()));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(create_(&s, bad, nullptr, 0), nullptr);
    EXPECT_EQ(create_(&s, destination_, bad, 0), nullptr);
  }
  // A whole profile in a larger block is fine.
  std::vector<uint8_t> padded = srgb_;
  padded.resize(srgb_.size() + 64, 0xEE);
  HGLOBAL roomy = Open(padded.data(), DWORD(padded.size()));
  EXPECT_NE(Keep(create_(&s, roomy, nullptr, 0)), nullptr);
}

TEST_F(LogicalColorSpace, NotAProfileAsDestinationOrTargetGivesNull) {
  std::vector<uint8_t> junk(srgb_.size(), 0x41);
  HGLOBAL bad = Open(junk.data(), DWORD(junk.size()));
  const LOGCOLORSPACEA s = Space(LCS_sRGB);
  EXPECT_EQ(create_(&s, bad, nullptr, 0), nullptr);
  EXPECT_EQ(create_(&s, destination_, bad, 0), nullptr);
}

TEST_F(LogicalColorSpace, CalibratedSpaceLoadsTheNamedProfileFile) {
  const std::filesystem::path host = root_.Host(u"C:\\prof\\lcms srgb.icc");
  std::filesystem::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary)
      .write(reinterpret_cast<const char*>(srgb_.data()), std::streamsize(srgb_.size()));
  LOGCOLORSPACEA s = Space(LCS_CALIBRATED_RGB);
  std::strcpy(s.lcsFilename, "C:\\prof\\lcms srgb.icc");
  const TransformBlock* b = Keep(create_(&s, linear_, nullptr, 0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->stageCount, 2u);
  ExpectGreys(b, {64, 128, 200}, {13.074, 55.044, 147.283});

  std::strcpy(s.lcsFilename, "C:\\prof\\missing.icc");
  EXPECT_EQ(create_(&s, destination_, nullptr, 0), nullptr);

  // Files other than the exact profile: only the declared bytes count.
  std::vector<uint8_t> padded = srgb_;
  padded.resize(srgb_.size() + 100, 0x5A);
  std::vector<uint8_t> claims = srgb_;
  SetDeclaredSize(claims, uint32_t(claims.size() + 1000));
  const struct {
    const char* name;
    const char16_t* host;
    const char* path;
    std::vector<uint8_t> bytes;
    bool builds;
  } files[] = {
      {"trailing bytes", u"C:\\prof\\padded.icc", "C:\\prof\\padded.icc", padded, true},
      {"declares more than it holds", u"C:\\prof\\claims.icc", "C:\\prof\\claims.icc", claims, false},
      {"shorter than declared", u"C:\\prof\\cut.icc", "C:\\prof\\cut.icc",
       std::vector<uint8_t>(srgb_.begin(), srgb_.end() - 16), false},
      {"header only", u"C:\\prof\\head.icc", "C:\\prof\\head.icc",
       std::vector<uint8_t>(srgb_.begin(), srgb_.begin() + 128), false},
      {"shorter than a header", u"C:\\prof\\tiny.icc", "C:\\prof\\tiny.icc",
       std::vector<uint8_t>(srgb_.begin(), srgb_.begin() + 60), false},
      {"empty", u"C:\\prof\\empty.icc", "C:\\prof\\empty.icc", {}, false},
  };
  for (const auto& f : files) {
    std::ofstream(root_.Host(f.host), std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    std::strcpy(s.lcsFilename, f.path);
    const TransformBlock* built = Keep(create_(&s, destination_, nullptr, 0));
    EXPECT_EQ(built != nullptr, f.builds) << f.name;
  }
  // A name that fills the whole field without ending.
  std::memset(s.lcsFilename, 'a', sizeof s.lcsFilename);
  EXPECT_EQ(create_(&s, destination_, nullptr, 0), nullptr);
}

TEST_F(LogicalColorSpace, CalibratedSpaceWithoutNameSamplesItsGamma) {
  // sRGB primaries (their sum is the D50 white): grey v prints with the
  // linear destination as 255 * (v / 255)^gamma.
  struct Case {
    DWORD gamma;
    std::vector<double> greys;  // of the levels 0, 64, 128, 200, 255
  } cases[] = {
      {65536, {0, 64, 128, 200, 255}},
      {131072, {0, 16.063, 64.251, 156.863, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamma);
    const LOGCOLORSPACEA s = Calibrated(c.gamma);
    const TransformBlock* b = Keep(create_(&s, linear_, nullptr, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->stageCount, 2u);
    ExpectGreys(b, {0, 64, 128, 200, 255}, c.greys);
  }
}

TEST_F(LogicalColorSpace, CmykDestinationKeepsTheBlockWithoutBlackTables) {
  const std::vector<uint8_t> cmyk = CmykPrinter();
  HGLOBAL destination = Open(cmyk.data(), DWORD(cmyk.size()));
  ASSERT_NE(destination, nullptr);
  const LOGCOLORSPACEA s = Space(LCS_sRGB);
  const TransformBlock* b = Keep(create_(&s, destination, nullptr, 0));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->stageCount, 2u);
  EXPECT_EQ(b->stages[1].outputSpace, 0x434D594Bu);  // 'CMYK'
  EXPECT_EQ(b->stages[1].outputChannels, 4u);
  EXPECT_EQ(b->outputChannels, 0);
  EXPECT_EQ(b->blackFlags, 0u);
  // Channel maps, curve and limits stay zero.
  const uint8_t* tables = reinterpret_cast<const uint8_t*>(b) + 2800;
  EXPECT_TRUE(std::all_of(tables, tables + 2048, [](uint8_t v) { return v == 0; }));
}

TEST_F(LogicalColorSpace, SrgbNeedsTheProfileResourceOfTheModule) {
  const LOGCOLORSPACEA s = Space(LCS_sRGB);
  const ProfileBytes destination{srgb_.data(), srgb_.size()};
  const ProfileBytes noTarget{nullptr, 0};
  // The table library carries no profile resource.
  HMODULE tables = LoadLibraryA("C:\\drv\\VRDXCMDT.DLL");
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(BuildProfileTransform(&s, destination, noTarget, tables), nullptr);
  FreeLibrary(tables);
  const TransformBlock* b = Keep(BuildProfileTransform(&s, destination, noTarget, module_));
  ASSERT_NE(b, nullptr);
  // Black tables are the exports' business.
  EXPECT_EQ(b->outputChannels, 0);
}

TEST_F(LogicalColorSpace, ToneAdjustmentsOfTheSecondFormLandInTheBlock) {
  const LOGCOLORSPACEA s = Space(LCS_sRGB);
  const int32_t adjust[2] = {30, -20};
  const TransformBlock* b = Keep(create2_(&s, destination_, nullptr, adjust, 0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->lightness, 30);
  EXPECT_EQ(b->contrast, -20);
  const TransformBlock* plain = Keep(create2_(&s, destination_, nullptr, nullptr, 0));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->lightness, 0);
  EXPECT_EQ(plain->contrast, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(plain->lightnessTable[i], i);
}

// The monitor profile itself: its curves and header.
struct MonitorCase {
  DWORD gamma;
  int entry0, entry100, entry512, entry1023;
};

class MonitorProfile : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(MonitorProfile, CurvesFollowTheGammaField) {
  const MonitorCase c = GetParam();
  LOGCOLORSPACEA s = Calibrated(c.gamma);
  s.lcsIntent = 0x104;  // only the low byte is the intent
  ICC_Profile profile;
  ASSERT_EQ(BuildMonitorProfile(&profile, &s), 0);
  EXPECT_EQ(profile.getDeviceClass(), 0x6D6E7472u);  // 'mntr'
  EXPECT_EQ(profile.getColorSpace(), kRgb);
  EXPECT_EQ(profile.getPCS(), 0x58595A20u);  // 'XYZ '
  EXPECT_EQ(profile.getHeader().intent[3], 4);
  EXPECT_EQ(profile.getHeader().intent[2], 0);
  auto* matrix = dynamic_cast<ICC_prf3ComMat*>(profile.getClassObject());
  ASSERT_NE(matrix, nullptr);
  for (ICC_supCurve* curve : {&matrix->rTRC, &matrix->gTRC, &matrix->bTRC}) {
    uint32_t n = 0;
    uint8_t* bytes = curve->serialize(&n);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(n, 12u + 2 * 1024);
    const auto entry = [&](int i) { return int(bytes[12 + 2 * i]) << 8 | bytes[13 + 2 * i]; };
    EXPECT_EQ(entry(0), c.entry0);
    EXPECT_EQ(entry(100), c.entry100);
    EXPECT_EQ(entry(512), c.entry512);
    EXPECT_EQ(entry(1023), c.entry1023);
    delete[] bytes;
  }
}

// entry i = (i / 1023)^gamma * 65535 + 0.5, truncated.
INSTANTIATE_TEST_SUITE_P(Gammas, MonitorProfile,
                         ::testing::Values(MonitorCase{65536, 0, 6406, 32800, 65535},
                                           MonitorCase{131072, 0, 626, 16416, 65535}),
                         [](const ::testing::TestParamInfo<MonitorCase>& info) {
                           return "Gamma" + std::to_string(info.param.gamma);
                         });

}  // namespace
