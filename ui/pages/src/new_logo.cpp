/*
 * Looks up the integer capability NewLogo for a printer model.
 */
#include "driverdata/capability_file.h"
#include "ui_pages/dialog_helpers.h"

int ReadNewLogoCapability(HANDLE hPrinter, LPCWSTR modelName) {
  return ReadCapabilityInt(hPrinter, modelName, u"NewLogo", 0);
}
