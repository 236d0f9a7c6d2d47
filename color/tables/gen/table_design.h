// The design of the library's tables: which printer, separation and grid
// each table describes. Shared by the generator and the tests that check
// the generated tables against the same printer.
#pragma once

#include "printer_model/printer_model.h"

namespace cmdt_design {

struct LutDesign {
  printer_model::PrinterModel model;
  printer_model::Separation sep;
};

// set 0: three inks (no black), set 1: four inks; table 0..5:
// 0, 1 the general tables (1 = stronger black), 2, 3 the 600 dpi tables,
// 4, 5 the 600 dpi heavy-media tables.
LutDesign LutVariant(int set, int table);

// Grid axes, ascending, 24 nodes each (a and b share one axis).
extern const float kAxisL[24];
extern const float kAxisAB[24];

// The full black row of every lookup table: the three colour toners at full,
// no black. It is the one print allowed past the ink limit: their overprint
// is the printer's deepest black.
inline constexpr double kFullBlack[4] = {1.0, 1.0, 1.0, 0.0};

// The lightness and a, b a grey of relative luminance y (0..1 of the paper)
// prints at when it is neutral: the paper's own chromaticity, darker.
void NeutralLab(const printer_model::PreparedPrinter& printer, double y, double lab[3]);

// Coverages (C, M, Y, K) of the six grey samples from white to black: the
// paper, four greys through the table's separation that print neutral at
// lightnesses evenly spaced between the paper and the full black, and the
// full black row.
void GreyColorants(const LutDesign& design, double out[6][4]);

// The 150 border samples in ring order. The light rings (1 to 5) are prints
// of device CMY through the separation; a dark ring sample (6 to 9) is a
// halftone of a cusp-ring colour over the full black, so the border falls
// steadily from each cusp to the black.
struct BorderSample {
  double device[3];  // device CMY (0..1, before separation) of the colour
  double weight;     // its share in the halftone with the full black
};
void BorderDeviceSamples(BorderSample out[150]);
// XYZ (D50, ideal white Y = 1) of the border samples.
void BorderSampleXYZ(const LutDesign& design, double out[150][3]);

// The printer behind density table 0..3 (0: 1200 dpi class, 1: 600 dpi,
// 2: 600 dpi heavy media, 3: every other request).
printer_model::PrinterModel DensityVariant(int table);
// The reference printer of a data set (the printer's counter 0..24): toner
// ages, so dot gain rises and strength falls with the set.
printer_model::PrinterModel DensityDataSet(const printer_model::PrinterModel& base, int set);

// Black curve start for the three-ink black tables.
inline constexpr double kThreeInkBlackStart = 0.5;

}  // namespace cmdt_design
