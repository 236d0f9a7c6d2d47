// Whole-file reads for the job reader's callers.
#include <fstream>

#include "jobreader/job_reader.h"

namespace jobreader {

// Reads in binary through stream buffer iterators and replaces what out held; a file that cannot
// be opened returns false with its path in error.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

}  // namespace jobreader
