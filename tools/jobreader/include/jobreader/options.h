// The job reader's command line: jobreader JOB [--out PREFIX] [--scale N] [--quiet]
#pragma once

#include <string>

namespace jobreader {

struct Options {
  std::string job;
  std::string prefix;  // empty: no pictures
  int scale = 1;       // a whole number, 1 or more
  bool quiet = false;
  bool help = false;  // --help or -h: the usage, nothing else
};

inline constexpr const char* kUsage = "usage: jobreader JOB [--out PREFIX] [--scale N] [--quiet]";

// False with a message for an unknown or incomplete option, a second job
// or none, and a scale that is not a whole number of 1 or more.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

}  // namespace jobreader
