// The whole engine on the colour table library as built, printed with the
// printer each request's table describes: neutral greys at every level,
// lightness along ramps, hue families of the primaries and secondaries, and
// a gamut mapping without steps between neighbouring inputs.
#include <gtest/gtest.h>

#if defined(CCM_HAVE_TABLE_LIBRARY)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ccm/ccm_engine.h"
#include "color_engine/color_math.h"
#include "platform/internal/loader_hooks.h"
#include "platform_testing/root.h"
#include "printer_model/printer_model.h"
#include "table_design.h"

namespace {

constexpr char kLibraryPath[] = "C:\\drv\\VRDXCMDT.DLL";

// A request's table choice and the lookup table (set, table) it selects.
struct Request {
  const char* name;
  int32_t ink, lutKind, resolution, flag, type2, paramSet;
  int set, table;
};

constexpr Request kRequests[] = {
    {"four-ink general", 4, 0, 0, 0, 0, 0, 1, 0},      {"four-ink strong black", 4, 0, 0, 1, 0, 1, 1, 1},
    {"four-ink 600 dpi", 4, 1, 1, 0, 0, 0, 1, 2},      {"four-ink heavy media", 4, 1, 1, 1, 2, 1, 1, 5},
    {"three-ink general", 3, 0, 0, 0, 0, 0, 0, 0},     {"three-ink 600 dpi", 3, 1, 1, 1, 0, 1, 0, 3},
    {"three-ink heavy media", 3, 1, 1, 0, 2, 0, 0, 4},
};

class PrintQuality : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatLoaderResetHooks();
    const std::filesystem::path built =
        std::filesystem::path(plat_testing::BinaryDir()) / "bin" / "VRDXCMDT.DLL";
    const std::filesystem::path target = root_.Host(u"C:\\drv\\VRDXCMDT.DLL");
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(built, target, std::filesystem::copy_options::overwrite_existing);
    CcmSetTableOverride(nullptr);
    CcmSetTableLibraryPath(kLibraryPath);
  }
  void TearDown() override {
    delete engine;
    engine = nullptr;
    CcmSetTableLibraryPath("");
    PlatLoaderResetHooks();
  }
  void SetupEngine(const Request& r) {
    delete engine;
    engine = CMS_CCM::GetInstance();
    ASSERT_NE(engine, nullptr);
    ASSERT_FALSE(engine->Setup(nullptr, r.paramSet, 0, r.resolution, r.lutKind, r.flag, r.ink, r.type2));
    printer = printer_model::Prepare(cmdt_design::LutVariant(r.set, r.table).model);
    const double none[4] = {0, 0, 0, 0};
    printer_model::CoverageToXYZ(printer, none, paper);
  }
  // Lab of the print of the engine's bytes for an RGB input; for three inks
  // the fourth byte is not printed.
  void Print(const uint8_t rgb[3], double lab[3], bool threeInk) {
    uint8_t out[4];
    engine->ConvertRGB8(rgb, out);
    const double cmyk[4] = {out[0] / 255.0, out[1] / 255.0, out[2] / 255.0, threeInk ? 0.0 : out[3] / 255.0};
    printer_model::CoverageToLab(printer, cmyk, lab);
  }
  // Chroma relative to the paper (the print's XYZ over the paper's, as the
  // eye adapted to the sheet sees it).
  double PaperRelativeChroma(const double lab[3]) const {
    double xyz[3];
    printer_model::LabD50ToXYZ(lab, xyz);
    double rel[3];
    for (int c = 0; c < 3; ++c) rel[c] = xyz[c] / paper[c] * printer_model::kD50[c];
    double out[3];
    printer_model::XYZToLabD50(rel, out);
    return std::hypot(out[1], out[2]);
  }
  CMS_CCM* engine = nullptr;
  printer_model::PreparedPrinter printer;
  double paper[3];
};

TEST_F(PrintQuality, GreysPrintNeutralAtEveryLevel) {
  for (const Request& r : kRequests) {
    SetupEngine(r);
    double worst[3] = {0, 0, 0};  // levels 0..15, 16..239, 240..255
    for (int v = 0; v <= 255; ++v) {
      const uint8_t rgb[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
      double lab[3];
      Print(rgb, lab, r.ink == 3);
      const double c = PaperRelativeChroma(lab);
      double& w = worst[v < 16 ? 0 : (v < 240 ? 1 : 2)];
      w = std::max(w, c);
      EXPECT_LE(c, 3.0) << r.name << " level " << v;
    }
    std::printf("%-24s grey chroma (paper-relative) max: 0-15 %.2f, 16-239 %.2f, 240-255 %.2f\n", r.name,
                worst[0], worst[1], worst[2]);
  }
}

// Ramps from white to each primary, secondary and black.
struct Ramp {
  const char* name;
  int rgb[3];  // the ramp's end
};
constexpr Ramp kRamps[] = {{"red", {255, 0, 0}},    {"yellow", {255, 255, 0}}, {"green", {0, 255, 0}},
                           {"cyan", {0, 255, 255}}, {"blue", {0, 0, 255}},     {"magenta", {255, 0, 255}},
                           {"black", {0, 0, 0}}};

TEST_F(PrintQuality, LightnessFallsAlongEveryRampAndEndsOnItsDarkestPrint) {
  for (const Request& r : kRequests) {
    SetupEngine(r);
    for (const Ramp& ramp : kRamps) {
      double previous = 1e9, worstRise = 0.0, lastStep = 0.0;
      for (int t = 0; t <= 255; ++t) {
        uint8_t rgb[3];
        for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(255 + (ramp.rgb[c] - 255) * t / 255);
        double lab[3];
        Print(rgb, lab, r.ink == 3);
        worstRise = std::max(worstRise, lab[0] - previous);
        if (t == 255) lastStep = previous - lab[0];
        // Within the ripple of the grid's byte colorants (measured 0.21 at
        // most). The printer's 80 % blue and its solid have nearly the same
        // chroma in the mapping space: a cusp that jumped between them made
        // the blue ramp rise by up to 7.2.
        EXPECT_LE(lab[0], previous + 0.25) << r.name << " " << ramp.name << " step " << t;
        previous = lab[0];
      }
      // The ramp's end is its darkest print; black is strictly darker than
      // the step before it.
      if (ramp.rgb[0] + ramp.rgb[1] + ramp.rgb[2] == 0)
        EXPECT_GT(lastStep, 0.5) << r.name << " " << ramp.name;
      else
        EXPECT_GE(lastStep, 0.0) << r.name << " " << ramp.name;
      std::printf("%-24s ramp to %-8s end L %6.2f, last step %5.2f, largest rise %5.3f\n", r.name, ramp.name,
                  previous, lastStep, worstRise);
    }
  }
}

// Hue angle (degrees) of the printer's own solid of a primary or secondary:
// red = magenta + yellow, green = cyan + yellow, blue = cyan + magenta.
double SolidHue(const printer_model::PreparedPrinter& p, int primary) {
  static const double kSolids[6][4] = {{0, 1, 1, 0}, {0, 0, 1, 0}, {1, 0, 1, 0},
                                       {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
  double lab[3];
  printer_model::CoverageToLab(p, kSolids[primary], lab);
  return std::atan2(lab[2], lab[1]) * 180.0 / 3.14159265358979;
}

double HueDistance(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

// Whether hue h (degrees) lies strictly inside the arc from a to b, turning
// the way the hues of the primaries run (counter-clockwise).
bool InsideArc(double h, double a, double b) {
  auto turn = [](double from, double to) { return std::fmod(std::fmod(to - from, 360.0) + 360.0, 360.0); };
  const double t = turn(a, h);
  return t > 0.0 && t < turn(a, b);
}

TEST_F(PrintQuality, PrimariesAndSecondariesPrintInTheirOwnHueFamily) {
  // With the first parameter record input primary i keeps its own hue, which
  // lies between the printer's solids i - 1 and i + 1; with the second
  // (every primary pure on the printer's hue) the primaries and secondaries
  // report their pure status and print on the printer's solid's hue.
  const int kInputs[6][3] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                             {0, 255, 255}, {0, 0, 255},   {255, 0, 255}};
  const int32_t kPure[6] = {10, 21, 12, 23, 14, 25};
  for (const Request& r : kRequests) {
    SetupEngine(r);
    double solid[6];
    for (int i = 0; i < 6; ++i) solid[i] = SolidHue(printer, i);
    for (int i = 0; i < 6; ++i) {
      const uint8_t rgb[3] = {static_cast<uint8_t>(kInputs[i][0]), static_cast<uint8_t>(kInputs[i][1]),
                              static_cast<uint8_t>(kInputs[i][2])};
      double lab[3];
      Print(rgb, lab, r.ink == 3);
      const double hue = std::atan2(lab[2], lab[1]) * 180.0 / 3.14159265358979;
      SCOPED_TRACE(testing::Message()
                   << r.name << " record " << r.paramSet << " primary " << i << " hue " << hue);
      EXPECT_TRUE(InsideArc(hue, solid[(i + 5) % 6], solid[(i + 1) % 6]));
      if (r.paramSet == 1) {
        const float in[3] = {kInputs[i][0] / 255.0f, kInputs[i][1] / 255.0f, kInputs[i][2] / 255.0f};
        float out[4];
        // A secondary on the printer's cusp is pure primary 10 + i; off it,
        // the secondary rule still gives its own pure status.
        const int32_t status = engine->ConvertRGB(in, out);
        EXPECT_TRUE(status == 10 + i || status == kPure[i]) << status;
        // A secondary keeps one looked-up colorant, whose tint lies a little
        // off the solid's hue on the tinted paper.
        EXPECT_LT(HueDistance(hue, solid[i]), 2.0);
      }
    }
  }
}

// The engine's mapping of an RGB input in code values, in the mapping space.
void MappedAt(CMS_CCM* e, float r, float g, float b, float lab[3]) {
  const float rgb[3] = {r / 255.0f, g / 255.0f, b / 255.0f};
  e->rgbSpace.ToXYZ(rgb, lab);
  e->rgbSpace.adaptCone(lab, &e->srcSpace);
  e->srcSpace.FromXYZ(lab, true);
  e->bmmMapping.mapColour(lab, true);
}

void Mapped(CMS_CCM* e, int r, int g, int b, float lab[3]) {
  MappedAt(e, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), lab);
}

double Distance(const float a[3], const float b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// The step from an input to its neighbour one code value up along one axis,
// and for a step above 1 the largest of its sixteenths: a slope spreads over
// the sixteenths evenly, a jump puts most of itself into one.
struct Step {
  double whole = 0.0, piece = 0.0;
};

Step StepUp(CMS_CCM* e, int r, int g, int b, const int axis[3], const float lab[3]) {
  Step step;
  float up[3];
  Mapped(e, r + axis[0], g + axis[1], b + axis[2], up);
  step.whole = Distance(lab, up);
  if (step.whole <= 1.0) return step;
  float before[3];
  std::copy(lab, lab + 3, before);
  for (int k = 1; k <= 16; ++k) {
    float piece[3];
    MappedAt(e, r + axis[0] * k / 16.0f, g + axis[1] * k / 16.0f, b + axis[2] * k / 16.0f, piece);
    step.piece = std::max(step.piece, Distance(before, piece));
    std::copy(piece, piece + 3, before);
  }
  return step;
}

constexpr int kAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The largest step and the largest sixteenth of a step above 1 over a block
// of inputs (every code value from..to, by the given stride).
struct Scan {
  double worst = 0.0, worstPiece = 0.0;
  int at[3] = {0, 0, 0}, pieceAt[3] = {0, 0, 0};
};

Scan ScanBlock(CMS_CCM* e, const int from[3], const int to[3], const int stride[3]) {
  Scan scan;
  for (int red = from[0]; red <= to[0]; red += stride[0])
    for (int green = from[1]; green <= to[1]; green += stride[1])
      for (int blue = from[2]; blue <= to[2]; blue += stride[2]) {
        float lab[3];
        Mapped(e, red, green, blue, lab);
        for (const auto& axis : kAxes) {
          const Step step = StepUp(e, red, green, blue, axis, lab);
          if (step.whole > scan.worst)
            scan.worst = step.whole, scan.at[0] = red, scan.at[1] = green, scan.at[2] = blue;
          if (step.piece > scan.worstPiece)
            scan.worstPiece = step.piece, scan.pieceAt[0] = red, scan.pieceAt[1] = green,
            scan.pieceAt[2] = blue;
        }
      }
  return scan;
}

// The scans measure the distance in the mapping space between an input and
// its neighbours one code value up along each axis, and hold the largest step
// per parameter record at its measured figure. Up to 1 a step is taken as it
// is; beyond, what remains is the mapping's own slope, which the sixteenths
// show: none of them is larger than 0.15, so no step hides a jump.
//
// The slopes above 1 come from the two gamuts' corners and from the blend of
// the mapped colour into the kept one (exponent 4 in both records). Near a
// corner of the RGB cube a code value turns the hue by up to 0.6 degrees,
// and the boundary's chroma there falls steeply with hue, so the colour's
// place between anchor and boundary moves; close to the boundary the blend
// weight rises four times as fast as that place, across the whole distance
// between the kept lightness and the printer boundary's (light cyans: 89 to
// 51). Record 1's chroma knee reaches the boundary (pure primaries keep their
// status), so its colours use the steepest end of the blend.
struct ScanCase {
  const char* name;
  int from[3], to[3], stride[3];
  double limit[2];  // by parameter record
};

void ExpectNoSteps(CMS_CCM* e, const Request& r, const ScanCase& c) {
  const Scan s = ScanBlock(e, c.from, c.to, c.stride);
  EXPECT_LE(s.worst, c.limit[r.paramSet])
      << r.name << " " << c.name << " at " << s.at[0] << " " << s.at[1] << " " << s.at[2];
  EXPECT_LE(s.worstPiece, 0.15) << r.name << " " << c.name << " at " << s.pieceAt[0] << " " << s.pieceAt[1]
                                << " " << s.pieceAt[2];
  std::printf("%-24s %s: largest step %.3f at %d %d %d, largest sixteenth %.3f\n", r.name, c.name, s.worst,
              s.at[0], s.at[1], s.at[2], s.worstPiece);
}

// Every code value of the dark blue block (red by fours). The mapping
// stepped by up to 12 where the printer's dark border folded and where the
// RGB cube's dark ring steps back in hue, and by up to 5.3 where two rings
// of the printer's blue took the cusp by turns. What remains is the slope
// next to the cube's blue edge: measured 1.11 (record 0) and 1.26 (record 1)
// for one code value, 0.09 for a sixteenth.
TEST_F(PrintQuality, DarkBluesMapWithoutStepsBetweenNeighbours) {
  const ScanCase scan = {"dark blues", {0, 0, 96}, {40, 64, 224}, {4, 1, 1}, {1.15, 1.3}};
  for (const Request& r : kRequests) {
    SetupEngine(r);
    ExpectNoSteps(engine, r, scan);
  }
}

// Every sixth code value over the whole RGB cube: measured 1.23 (record 0)
// and 2.0 (record 1, light cyans), 0.13 for a sixteenth. The clip of a
// composed colour onto a printer boundary with a dent jumped by up to 1.5
// within one sixteenth, and the hue snapping onto a primary's within its
// band by 0.3.
TEST_F(PrintQuality, WholeCubeMapsWithoutStepsBetweenNeighbours) {
  const ScanCase scan = {"whole cube", {0, 0, 0}, {254, 254, 254}, {6, 6, 6}, {1.25, 2.05}};
  for (const Request& r : kRequests) {
    SetupEngine(r);
    ExpectNoSteps(engine, r, scan);
  }
}

// Every code value next to the cube's cyan corner, where a scan of every
// code value of the whole cube finds the largest steps of both records
// (record 1's at 28 251 254 toward blue): measured 1.29 (record 0) and 2.27
// (record 1), 0.15 for a sixteenth.
TEST_F(PrintQuality, LightCyansMapWithoutStepsBetweenNeighbours) {
  const ScanCase scan = {"light cyans", {0, 196, 238}, {48, 254, 254}, {1, 1, 1}, {1.3, 2.3}};
  for (const Request& r : kRequests) {
    SetupEngine(r);
    ExpectNoSteps(engine, r, scan);
  }
}

}  // namespace

#endif
