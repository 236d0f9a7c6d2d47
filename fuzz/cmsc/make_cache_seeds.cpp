// Writes seeds of the cache-file target: real cache files written by the
// module for CCM requests of both ink modes, each led by the road byte of
// the file reader (4). Built on demand (target cmsc_make_cache_seeds):
//   cmsc_make_cache_seeds <folder of VRDXCMDT.DLL> fuzz/cmsc/seeds
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ccm/ccm_tables.h"
#include "color_module/color_module.h"
#include "fuzz_root.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <bin folder> <seed folder>\n", argv[0]);
    return 2;
  }
  fuzz::MakeRoot();
  fs::create_directories(fuzz::HostPath("C/drv"));
  fs::copy_file(fs::path(argv[1]) / "VRDXCMDT.DLL", fuzz::HostPath("C/drv/VRDXCMDT.DLL"),
                fs::copy_options::overwrite_existing);
  CcmSetTableLibraryPath("C:\\drv\\VRDXCMDT.DLL");
  int written = 0;
  for (int ink : {3, 4}) {
    CCMTransformParams p;
    std::memset(&p, 0, sizeof p);
    p.ccmEnabled = 1;
    p.xResolution = 600;
    p.yResolution = 600;
    p.lutKind = 1;
    p.inkMode = ink;
    const int refs = ink == 4 ? 1 : 0;
    const std::string host = fuzz::HostPath("C/Windows/Temp/SEED.CAC");
    fs::remove(host);
    HGLOBAL h = CreateCCMTransformCached(&p, nullptr, 3, refs, "C:\\Windows\\Temp\\SEED.CAC");
    if (h == nullptr) {
      std::fprintf(stderr, "no transform for ink mode %d\n", ink);
      continue;
    }
    GlobalFree(h);
    std::ifstream in(host, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.empty()) continue;
    std::string out = std::string(argv[2]) + "/cache_ink" + std::to_string(ink) + ".bin";
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    o.put(4);
    o.write(bytes.data(), std::streamsize(bytes.size()));
    std::printf("%s: %zu bytes\n", out.c_str(), bytes.size() + 1);
    ++written;
  }
  return written == 2 ? 0 : 1;
}
