// The device CMY whose print through a table's separation is nearest a Lab
// colour: the inversion behind the lookup grids and the grey samples.
#pragma once

#include "printer_model/printer_model.h"

namespace cmdt_design {

struct DeviceForward {
  printer_model::Separation sep;
  printer_model::PreparedPrinter printer;
  // When >= 0, u are C, M, Y coverages printed under this black, without
  // the separation.
  double fixedBlack = -1.0;
  // Printed Lab of a device CMY (0..1).
  void Lab(const double u[3], double lab[3]) const;
};

// Squared delta E.
double LabCost(const double lab[3], const double target[3]);

// Damped Gauss-Newton on the device cube from the start point in u: the
// device CMY whose printed colour is nearest (in delta E) to the target.
void InvertDevice(const DeviceForward& f, const double target[3], double u[3]);

}  // namespace cmdt_design
