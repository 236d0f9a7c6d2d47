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

// Device CMY (0..1, before separation) of the gamut samples: the six grey
// samples from white to black (evenly spaced up to the grey where the ink
// limit starts to bind, so no two coincide) and the 150 border samples in
// ring order.
void GreyDeviceSamples(const printer_model::Separation& sep, double out[6][3]);
void BorderDeviceSamples(double out[150][3]);

// The printer behind density table 0..3 (0: 1200 dpi class, 1: 600 dpi,
// 2: 600 dpi heavy media, 3: every other request).
printer_model::PrinterModel DensityVariant(int table);
// The reference printer of a data set (the printer's counter 0..24): toner
// ages, so dot gain rises and strength falls with the set.
printer_model::PrinterModel DensityDataSet(const printer_model::PrinterModel& base, int set);

// Black curve start for the three-ink black tables.
inline constexpr double kThreeInkBlackStart = 0.5;

}  // namespace cmdt_design
