// Synthetic forward model of the four-toner printer on paper that every
// colour table of the library describes, and the separation (black
// generation, total ink limit) that the tables apply.
//
// Colour: a Yule-Nielsen modified broadband Neugebauer model over the
// three tristimulus channels. Channel reflectances are relative to D50
// (X/0.96422, Y, Z/0.82521 of an ideal white); the sixteen Neugebauer
// primaries come from the paper and one transmittance per ink:
//   R(primary) = s + (1 - s) * paper * prod(T_ink ^ strength_ink)
// with s the first-surface reflection. A coverage a is first spread by the
// ink's dot gain, a' = a + 4 g a (1 - a), the Demichel weights of the four
// spread coverages mix the primaries, and the mixture is taken in the
// Yule-Nielsen space: R = (sum w_i R_i^(1/n))^n.
//
// The three colour toners fused on top of one another do not filter as three
// separate layers: their overprint is a dense neutral black (relative to the
// paper), darker than the black toner alone, so the full three-ink black is
// the printer's deepest black. A primary holding cyan, magenta and yellow
// takes that overprint's transmittance in place of their product.
//
// Nominal constants (NominalPrinter):
//   paper Lab (94.5, 0.5, -3.0) under D50, surface reflection s = 0.008;
//   solid inks on paper, Lab: cyan (55, -37, -50), magenta (48, 74, -4),
//   yellow (89, -5, 93), black (22, 0.2, -0.6) (neutral on the paper);
//   dot gain g at 50 %: cyan 0.10, magenta 0.11, yellow 0.09, black 0.12;
//   Yule-Nielsen n = 1.7; toner strength 1 for every ink;
//   the cyan-magenta-yellow overprint prints L* 12 on the nominal paper,
//   neutral relative to it.
//
// Densities: the printer's sensor reads one density per ink through its own
// filter. Paper reads 0.08; the solids read cyan 1.45, magenta 1.40,
// yellow 1.15, black 1.55 at strength 1. The ink's density above the paper
// scales with its toner strength; tints mix in the same Yule-Nielsen space
// with the same dot gain as the colour model.
#pragma once

namespace printer_model {

enum Ink { kCyan = 0, kMagenta = 1, kYellow = 2, kBlack = 3 };

inline constexpr double kD50[3] = {0.96422, 1.0, 0.82521};

struct PrinterModel {
  double paper[3];        // paper body reflectance per channel (without the surface)
  double transmit[4][3];  // ink transmittance per channel (double pass)
  double overprint;       // transmittance of the cyan-magenta-yellow overprint (every channel)
  double surface;         // first-surface reflection
  double dotGain[4];      // g: coverage spread at 50 %
  double yuleNielsen;     // n
  double strength[4];     // toner strength, 1 = nominal
  double sensorPaper;     // sensor density of bare paper
  double sensorSolid[4];  // sensor density of each solid at strength 1
};

// The nominal printer of the constants above.
PrinterModel NominalPrinter();

// A printer of the given paper and solid Lab values (D50), otherwise nominal.
PrinterModel MakePrinter(const double paperLab[3], const double solidLab[4][3]);

double EffectiveCoverage(const PrinterModel& model, int ink, double coverage);

// A model with its sixteen Neugebauer primaries worked out once, for callers
// that evaluate many coverages (same results as the plain model).
struct PreparedPrinter {
  PrinterModel model;
  double primary[16][3];  // R^(1/n) of each primary, ink i present when bit i is set
};
PreparedPrinter Prepare(const PrinterModel& model);
void CoverageToXYZ(const PreparedPrinter& printer, const double cmyk[4], double xyz[3]);
void CoverageToLab(const PreparedPrinter& printer, const double cmyk[4], double lab[3]);

// Coverages 0..1 (C, M, Y, K) -> XYZ relative to D50 (ideal white Y = 1).
void CoverageToXYZ(const PrinterModel& model, const double cmyk[4], double xyz[3]);
void CoverageToLab(const PrinterModel& model, const double cmyk[4], double lab[3]);

// CIE Lab under D50 of an XYZ with the ideal white at Y = 1.
void XYZToLabD50(const double xyz[3], double lab[3]);
void LabD50ToXYZ(const double lab[3], double xyz[3]);
double DeltaE76(const double lab1[3], const double lab2[3]);

// Density the printer's sensor reads on a patch of one ink at the coverage.
double SensorDensity(const PrinterModel& model, int ink, double coverage);

// The seven patch levels (of 255) the printer measures per ink, lightest
// first, and what its sensor reads there: plane p = ink p (C, M, Y, K), in
// the order of the printer's density report.
inline constexpr int kPatchLevels[7] = {0, 38, 77, 128, 178, 217, 255};
void PatchDensities(const PrinterModel& model, double out[4][7]);

// Separation of a device CMY request (0..1) into coverages: grey component
// replacement by black, under-colour removal and a total ink limit.
struct Separation {
  double blackStart;  // grey level where black begins
  double blackMax;    // black at full grey
  double blackPower;  // shape of the black curve
  double ucr;         // part of the black removed from C, M and Y
  double inkLimit;    // total coverage allowed (sum of the four, 0..4)
};

double BlackGeneration(const Separation& sep, double grey);
void Separate(const Separation& sep, const double cmy[3], double cmyk[4]);

}  // namespace printer_model
