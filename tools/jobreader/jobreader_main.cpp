// jobreader JOB [--out PREFIX] [--scale N] [--quiet]
// Checks a job written by the rendering driver, prints a summary and writes
// one PNG per plane and a colour preview per page.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "jobreader/job_reader.h"

int main(int argc, char** argv) {
  std::string path, prefix;
  int scale = 1;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
      prefix = argv[++i];
    else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc)
      scale = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--quiet"))
      quiet = true;
    else if (path.empty() && argv[i][0] != '-')
      path = argv[i];
    else {
      std::fprintf(stderr, "usage: jobreader JOB [--out PREFIX] [--scale N] [--quiet]\n");
      return 2;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: jobreader JOB [--out PREFIX] [--scale N] [--quiet]\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  jobreader::Job job;
  if (!jobreader::ReadFileBytes(path, bytes, error) ||
      !jobreader::ReadJob(bytes.data(), bytes.size(), job, error) || !jobreader::DecodePlanes(job, error)) {
    std::fprintf(stderr, "jobreader: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  if (!quiet) std::fputs(jobreader::Summarize(job).c_str(), stdout);
  if (!prefix.empty()) {
    std::vector<std::string> written;
    if (!jobreader::WritePictures(job, prefix, scale, written, error)) {
      std::fprintf(stderr, "jobreader: %s\n", error.c_str());
      return 1;
    }
    for (const std::string& w : written) std::printf("wrote %s\n", w.c_str());
  }
  return 0;
}
