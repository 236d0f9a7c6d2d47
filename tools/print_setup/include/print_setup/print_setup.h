// What every program that prints end to end sets up first: the driver data
// library hosted as the printer interface carries it (which writes the
// model caches the renderer only reads), the model's default DEVMODE in the
// banding mode, and the newest job the spooler holds.
#pragma once

#include <string>

#include "driverdata/devmode.h"
#include "platform/windows.h"
#include "print_setup/monitor_install.h"

namespace print_setup {

// Hosts the driver data library on `module` (the installed printer
// interface DLL, or another module of the driver folder) as the printer
// interface variant; settingsFile may be null.
void HostDriverData(HMODULE module, CRITICAL_SECTION* lock, LPCWSTR settingsFile = nullptr);
// Frees the model record table and forgets the host.
void UnhostDriverData();

// Loads the model's data through the host, rebuilding its caches with
// fForce. TRUE when the model's record is loaded.
bool LoadModel(LPCWSTR model, BOOL fForce);

// The model's default DEVMODE for the device, in the banding mode (GDI's
// engine draws the bands, the colour module halftones them), on the paper
// given (0: the model's default paper).
bool BandingDevmode(LPCWSTR model, LPCWSTR device, DriverDevmode* dm, SHORT paperSize = 0);

// The newest job of the printer with an id from *pNextId on (up to 16
// missing ids before the first are passed over): its id and spool file;
// *pNextId moves past it. FALSE when there is none.
bool NewestJob(LPCWSTR printer, DWORD* pNextId, DWORD* pId, std::u16string* spoolFile);

// The printer keeps its printed jobs: their spool files stay readable after
// the port took them.
bool KeepPrintedJobs(LPCWSTR printer);

}  // namespace print_setup
