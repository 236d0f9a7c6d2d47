// What CreateProcess was asked, for tests.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

struct ProcessLaunch {
  std::string program;  // host path
  std::vector<std::string> argv;
  std::string workingDir;  // host path, empty: inherited
  DWORD flags = 0;
  std::u16string desktop;
  HANDLE token = nullptr;
  std::u16string tokenUser;  // whom the token stood for (CreateProcessAsUser)
  DWORD tokenSession = 0;
};

PLATAPI_CPP std::vector<ProcessLaunch> ProcessLaunches();
PLATAPI_CPP void ClearProcessLaunches();

// Windows command-line splitting (argv[0] included).
PLATAPI_CPP std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

}  // namespace plat
