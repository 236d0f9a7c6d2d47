// The job reader's command line.
#include "jobreader/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace jobreader {

namespace {

// The whole text a decimal number from 1 to INT_MAX.
bool ParseScale(const char* text, int& scale, std::string& error) {
  // strtol sets errno on overflow but does not clear it, so an older ERANGE would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // strtol itself skips leading spaces and takes a sign, so the first character is checked here;
  // the end check refuses "2x".
  const bool digitsOnly = *text >= '0' && *text <= '9' && *end == '\0';
  // Where long is wider than int, a value can pass strtol and still not fit scale.
  if (!digitsOnly || errno == ERANGE || value < 1 || value > INT_MAX) {
    error = std::string("--scale takes a whole number of 1 or more, not \"") + text + "\"";
    return false;
  }
  scale = int(value);
  return true;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
  options = Options{};
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool takesValue = !std::strcmp(arg, "--out") || !std::strcmp(arg, "--scale");
    // Checked before the branches below step to the next argument. That argument is taken as it
    // stands: "--out --quiet" makes "--quiet" the prefix.
    if (takesValue && i + 1 >= argc) {
      error = std::string(arg) + " needs a value";
      return false;
    }
    if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
      // Returns at once, so help needs no job and later arguments go unread.
      options.help = true;
      return true;
    } else if (!std::strcmp(arg, "--out")) {
      options.prefix = argv[++i];
    } else if (!std::strcmp(arg, "--scale")) {
      if (!ParseScale(argv[++i], options.scale, error)) return false;
    } else if (!std::strcmp(arg, "--quiet")) {
      options.quiet = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      // A lone "-" does not come here; it is taken as the job name.
      error = std::string("unknown option ") + arg;
      return false;
    } else if (!options.job.empty()) {
      error = "one job at a time, not " + options.job + " and " + arg;
      return false;
    } else {
      options.job = arg;
    }
  }
  if (options.job.empty()) {
    error = "no job named";
    return false;
  }
  return true;
}

}  // namespace jobreader
