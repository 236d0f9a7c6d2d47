// The machine a print benchmark runs on.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "driverdata/devmode.h"

namespace print_machine {

// Makes the benchmark pages in dir and times Ghostscript on them
// (anchor_gs.sh): name -> seconds. False when the script fails.
bool RunGhostscriptAnchor(const std::string& dir, std::map<std::string, double>* seconds);

// A fresh platform root named rootName in the temporary folder, the driver
// and a printer of the model installed, the model caches written as the
// printer interface writes them, and the printer's DEVMODE in the banding
// mode on A4. Errors go to stderr under the tool's name.
bool SetUpPrinter(const char* tool, const std::string& rootName, const char16_t* model,
                  DriverDevmode* devmode);

// Prints the page description at path on the model's printer once per
// benchmark iteration with the given DEVMODE, planes JBIG-compressed or raw
// (printer data "DrvComp"). With a Ghostscript time (anchorSeconds > 0) it
// adds gs_s and gs_ratio, this page's time over Ghostscript's.
void PrintPageTimed(benchmark::State& state, const char16_t* model, const std::string& path,
                    DriverDevmode* devmode, DWORD compress, double anchorSeconds);

}  // namespace print_machine
