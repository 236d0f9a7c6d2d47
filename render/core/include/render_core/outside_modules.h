// Printer-data settings of a device and the outside modules it loads: the
// colour module, the super-colour module and the JBIG compression module.
#pragma once

#include "render_core/driver_pdev.h"

// "Division" limits and default.
#define DIVISION_DEFAULT 0x80000u
#define DIVISION_MIN 0x10000u
#define DIVISION_MAX 0x100000u

// UTF-16 units of a module path, terminator included.
#define MODULE_PATH_CCH 264

// Reads "Division", "DefaultFont", "DrvComp" and the three module names.
void ReadPrinterDataSettings(DriverPdev* pdev);

// folder (the part of `folderPath` up to and with its last backslash; with
// fCutAfterBackslash FALSE the whole of it and a backslash) + file name.
// FALSE when the name is empty, names a folder of its own, or the result
// does not fit in cchOut units.
BOOL BuildModulePath(LPCWSTR folderPath, BOOL fCutAfterBackslash, LPCWSTR fileName, LPWSTR out, DWORD cchOut);
// The module from the driver's folder, else from the system folder.
HMODULE LoadOutsideModule(LPCWSTR fileName);

BOOL LoadCompressModule(DriverPdev* pdev);
BOOL LoadColorModule(DriverPdev* pdev);
void UnloadColorModule(DriverPdev* pdev);
void FreeColorBlobs(DriverPdev* pdev);
// Nulls every entry point taken from the colour module (the super-colour
// ones included) and the super-colour module's handle; the caller has
// released or handed on the modules. An entry point is thus non-null only
// while its module is loaded in this record, and every caller tests it
// before the call.
void ForgetColorEntries(DriverPdev* pdev);
