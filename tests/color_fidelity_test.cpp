// Colour fidelity of the whole banding road: a chart of flat RGB patches
// printed through the page player, each patch's printed colour (the colour
// tables' printer model over the halftoned coverage of its four planes)
// against the colour the colour management module's transform intends for
// that RGB (the same printer model over the transform's own colorants).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <numeric>

#include "print_fixture.h"
#include "printer_model/printer_model.h"
#include "render_core/halftone.h"
#include "road_model.h"

namespace e2e {
namespace {

// CIEDE2000, written out from its definition.
double DeltaE2000(const double lab1[3], const double lab2[3]) {
  const double pi = std::numbers::pi;
  auto deg = [&](double r) { return r * 180.0 / pi; };
  auto rad = [&](double d) { return d * pi / 180.0; };
  const double c1 = std::hypot(lab1[1], lab1[2]), c2 = std::hypot(lab2[1], lab2[2]);
  const double cBar = (c1 + c2) / 2;
  const double c7 = std::pow(cBar, 7);
  const double g = 0.5 * (1 - std::sqrt(c7 / (c7 + std::pow(25.0, 7))));
  const double a1 = (1 + g) * lab1[1], a2 = (1 + g) * lab2[1];
  const double cp1 = std::hypot(a1, lab1[2]), cp2 = std::hypot(a2, lab2[2]);
  auto hue = [&](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    double h = deg(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(lab1[2], a1), h2 = hue(lab2[2], a2);
  const double dL = lab2[0] - lab1[0], dC = cp2 - cp1;
  double dh = 0;
  if (cp1 * cp2 != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(rad(dh / 2));
  const double lBar = (lab1[0] + lab2[0]) / 2, cpBar = (cp1 + cp2) / 2;
  double hBar = h1 + h2;
  if (cp1 * cp2 != 0) {
    if (std::fabs(h1 - h2) <= 180)
      hBar = (h1 + h2) / 2;
    else
      hBar = (h1 + h2 < 360) ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(rad(hBar - 30)) + 0.24 * std::cos(rad(2 * hBar)) +
                   0.32 * std::cos(rad(3 * hBar + 6)) - 0.20 * std::cos(rad(4 * hBar - 63));
  const double dTheta = 30 * std::exp(-std::pow((hBar - 275) / 25, 2));
  const double cp7 = std::pow(cpBar, 7);
  const double rc = 2 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7)));
  const double l50 = (lBar - 50) * (lBar - 50);
  const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
  const double sc = 1 + 0.045 * cpBar, sh = 1 + 0.015 * cpBar * t;
  const double rt = -std::sin(rad(2 * dTheta)) * rc;
  return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                   rt * (dC / sc) * (dH / sh));
}

TEST(DeltaE2000Test, MatchesPublishedPairs) {
  // Pairs from Sharma, Wu and Dalal's test data for CIEDE2000.
  const struct {
    double a[3], b[3], de;
  } kPairs[] = {
      {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
      {{50.0, -1.0, 2.0}, {50.0, 0.0, 0.0}, 2.3669},
      {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
      {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
  };
  for (const auto& p : kPairs) EXPECT_NEAR(DeltaE2000(p.a, p.b), p.de, 1e-4);
}

using ColorFidelityTest = PrintTest;

struct Patch {
  uint8_t rgb[3];
  bool grey;
  int x, y;  // device pixels of the top left
};

constexpr int kPatch = 96;  // pixels a side
constexpr int kPitch = 112;
constexpr int kInset = 12;  // measured from this far inside

// Fraction of ink of a plane over one whole period of its screen inside the
// patch: the exact mean of the halftone of a flat colour.
double Coverage(const jobreader::Plane& plane, const Patch& p, const HalftoneScreen& s) {
  size_t ink = 0;
  for (DWORD y = 0; y < s.cy; ++y)
    for (DWORD x = 0; x < s.cx; ++x) ink += Level(plane, p.x + kInset + x, p.y + kInset + y);
  return double(ink) / (double(s.cx) * s.cy);
}

// Lab relative to the paper: the print as an eye adapted to the sheet sees it.
void PaperRelativeLab(const printer_model::PreparedPrinter& printer, const double cmyk[4], double lab[3]) {
  const double none[4] = {0, 0, 0, 0};
  double paper[3], xyz[3];
  printer_model::CoverageToXYZ(printer, none, paper);
  printer_model::CoverageToXYZ(printer, cmyk, xyz);
  for (int i = 0; i < 3; ++i) xyz[i] = xyz[i] / paper[i] * printer_model::kD50[i];
  printer_model::XYZToLabD50(xyz, lab);
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[size_t(p * double(v.size() - 1) + 0.5)];
}

TEST_F(ColorFidelityTest, ChartPrintsTheIntendedColours) {
  // The plain 600-dpi mode: one output line a page row.
  DriverDevmode dm = BandingDevmode();
  dm.dm.dmFields |= DM_PRINTQUALITY;
  dm.dm.dmPrintQuality = -2;
  dm.UDUiQuality = -2;
  DeviceGeometry g;
  ASSERT_TRUE(QueryGeometry(kPrinterName, dm, &g));
  std::string error;
  ColorPath color;
  ASSERT_TRUE(color.Load(installed_.driverFolder, JobColor{}, &error)) << error;

  // A 6 x 6 x 6 grid of the RGB cube and a 17-step grey ramp.
  std::vector<Patch> patches;
  const int levels[6] = {0, 51, 102, 153, 204, 255};
  for (int r : levels)
    for (int gr : levels)
      for (int b : levels)
        patches.push_back({{uint8_t(r), uint8_t(gr), uint8_t(b)}, r == gr && gr == b, 0, 0});
  for (int v = 0; v <= 256; v += 16) {
    const uint8_t k = uint8_t(std::min(v, 255));
    patches.push_back({{k, k, k}, true, 0, 0});
  }
  ModelPage page;
  const int columns = 16;
  for (size_t i = 0; i < patches.size(); ++i) {
    Patch& p = patches[i];
    p.x = 100 + int(i % columns) * kPitch;
    p.y = 150 + int(i / columns) * kPitch;
    ModelPage::Picture flat{p.x, p.y, kPatch, kPatch, {}};
    for (int n = 0; n < kPatch * kPatch; ++n) flat.rgb.insert(flat.rgb.end(), p.rgb, p.rgb + 3);
    page.pictures.push_back(std::move(flat));
  }
  ASSERT_LT(patches.back().y + kPatch, g.cy);
  jobreader::Job job = Read(Print({WritePageFiles(page, g, dir_, "chart")}, dm));
  ASSERT_EQ(job.pages.size(), 1u);
  ASSERT_EQ(job.pages[0].planeCount, 4u);
  ASSERT_EQ(job.pages[0].rasterMode, 17u);
  Screens screens;
  MakeScreens(g_htsColorDefault, color.tone, &screens);

  const printer_model::PreparedPrinter printer = printer_model::Prepare(printer_model::NominalPrinter());
  std::vector<double> all, greys;
  double worstGreyChroma = 0;
  for (const Patch& p : patches) {
    COLOR in{}, out{};
    in.rgb = {WORD(p.rgb[0] * 0x101), WORD(p.rgb[1] * 0x101), WORD(p.rgb[2] * 0x101)};
    ASSERT_TRUE(color.translateColors(color.transform, &in, 1, COLOR_RGB, &out, COLOR_CMYK));
    const double intended[4] = {out.cmyk.cyan / 65535.0, out.cmyk.magenta / 65535.0,
                                out.cmyk.yellow / 65535.0, out.cmyk.black / 65535.0};
    double printed[4];
    for (int k = 0; k < 4; ++k) printed[k] = Coverage(job.pages[0].planes[k], p, screens.set.screen[k]);
    double labIntended[3], labPrinted[3];
    PaperRelativeLab(printer, intended, labIntended);
    PaperRelativeLab(printer, printed, labPrinted);
    const double de = DeltaE2000(labIntended, labPrinted);
    all.push_back(de);
    if (p.grey) {
      greys.push_back(de);
      worstGreyChroma = std::max(worstGreyChroma, std::hypot(labPrinted[1], labPrinted[2]));
    }
  }
  const double mean = std::accumulate(all.begin(), all.end(), 0.0) / double(all.size());
  const double p95 = Percentile(all, 0.95);
  std::printf("chart: %zu patches, mean dE2000 %.3f, p95 %.3f, max %.3f; greys mean %.3f, max chroma %.3f\n",
              all.size(), mean, p95, Percentile(all, 1.0),
              std::accumulate(greys.begin(), greys.end(), 0.0) / double(greys.size()), worstGreyChroma);
  // Goal: a mean of at most 2 over the patches inside the gamut (every
  // patch is, against the transform's own colorants), greys neutral. Held
  // at what the road measures (mean 0.094, p95 0.248, grey chroma 0.683)
  // plus a small margin, so that a fault in the tone mapping, the screens
  // or the plane layout shows.
  EXPECT_LT(mean, 0.15);
  EXPECT_LT(p95, 0.35);
  EXPECT_LT(worstGreyChroma, 1.0);
}

}  // namespace
}  // namespace e2e
