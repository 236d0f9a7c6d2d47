// The scripted answers and the call log both option libraries share.
#pragma once

#include <string>

#include "optionlibs/optionlibs.h"

namespace optlib {

// The answer for a printer; a printer without one answers nothing.
bool FindAnswer(LPCSTR printer, OPTLIB_ANSWER* out);
void Log(const char* call, LPCSTR printer, DWORD flags, int result);
// Writes [printer] Installed=<mask> into the data file.
bool WriteInstalled(const std::string& dataFile, LPCSTR printer, LONG mask);
std::string DataFile();

}  // namespace optlib
