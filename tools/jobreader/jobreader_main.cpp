// jobreader JOB [--out PREFIX] [--scale N] [--quiet]
// Checks a job written by the rendering driver, prints a summary and writes
// one PNG per plane and a colour preview per page.
// Exit status: 0 a whole job; 1 a job that cannot be read (or pictures that
// cannot be written); 2 a bad command line; 3 a job that reads but is not
// whole (a warning on stderr says what it lacks; the summary and pictures
// are still written).
#include <cstdio>
#include <string>
#include <vector>

#include "jobreader/job_reader.h"
#include "jobreader/options.h"

int main(int argc, char** argv) {
  jobreader::Options options;
  std::string error;
  if (!jobreader::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "jobreader: %s\n%s\n", error.c_str(), jobreader::kUsage);
    return 2;
  }
  if (options.help) {
    std::printf("%s\n", jobreader::kUsage);
    return 0;
  }
  const std::string& path = options.job;
  std::vector<uint8_t> bytes;
  jobreader::Job job;
  if (!jobreader::ReadFileBytes(path, bytes, error) ||
      !jobreader::ReadJob(bytes.data(), bytes.size(), job, error) || !jobreader::DecodePlanes(job, error)) {
    std::fprintf(stderr, "jobreader: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  if (!options.quiet) std::fputs(jobreader::Summarize(job).c_str(), stdout);
  if (!options.prefix.empty()) {
    std::vector<std::string> written;
    if (!jobreader::WritePictures(job, options.prefix, options.scale, written, error)) {
      std::fprintf(stderr, "jobreader: %s\n", error.c_str());
      return 1;
    }
    for (const std::string& w : written) std::printf("wrote %s\n", w.c_str());
  }
  const std::vector<std::string> warnings = jobreader::JobWarnings(job);
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "jobreader: %s: warning: %s\n", path.c_str(), warning.c_str());
  return warnings.empty() ? 0 : 3;
}
