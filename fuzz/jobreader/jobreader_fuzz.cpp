// Job files from outside: the reader must refuse or read them, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "jobreader/job_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  jobreader::Job job;
  std::string error;
  if (jobreader::ReadJob(data, size, job, error) && jobreader::DecodePlanes(job, error, size_t(1) << 20))
    (void)jobreader::Summarize(job);
  return 0;
}
