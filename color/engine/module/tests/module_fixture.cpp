// Shared helpers of the colour management module tests.
#include "module_fixture.h"

#include <filesystem>

namespace cmsc_test {

// The block pointer aims into the storage vector's heap buffer, so moving the result keeps it
// valid, while a copy would still point at the original's buffer.
OwnedBlock MakeBlock(const std::vector<int32_t>& lutBytes, const std::vector<int32_t>& paramBytes) {
  OwnedBlock b;
  // One stage with 19652 table and 40 parameter bytes gives 81648 + 128 + 19652 + 40 = 101468.
  uint64_t total = 81648 + 128 * lutBytes.size();
  uint32_t lutSum = 0;
  for (int32_t v : lutBytes) total += uint32_t(v), lutSum += uint32_t(v);
  for (int32_t v : paramBytes) total += uint32_t(v);
  b.size = uint32_t(total);
  // Rounds up to whole 8-byte words, while size keeps the exact byte count; the nonzero fill makes
  // bytes left unwritten by initialisation recognisable.
  b.storage.assign((total + 7) / 8, 0xA5A5A5A5A5A5A5A5ull);
  b.block = reinterpret_cast<TransformBlock*>(b.storage.data());
  // No separate parameter count is passed, so a non-empty paramBytes needs one entry per stage.
  InitTransformBlock(b.block, uint32_t(lutBytes.size()), b.size, lutSum, lutBytes.data(), !paramBytes.empty(),
                     paramBytes.empty() ? nullptr : paramBytes.data());
  return b;
}

void InstallModules(const plat_testing::ScopedPlatformRoot& root, bool withTables) {
  const std::filesystem::path bin = std::filesystem::path(plat_testing::BinaryDir()) / "bin";
  const std::filesystem::path drv = root.Host(u"C:\\drv\\VRDXCMSC.DLL");
  std::filesystem::create_directories(drv.parent_path());
  const auto copy = [&](const char* name) {
    std::filesystem::copy_file(bin / name, drv.parent_path() / name,
                               std::filesystem::copy_options::overwrite_existing);
  };
  copy("VRDXCMSC.DLL");
  copy("CMSCNORS.DLL");
  // Without tables, a copy already in the folder is not removed.
  if (withTables) copy("VRDXCMDT.DLL");
}

CCMTransformParams Request(int32_t inkMode, int32_t lutFlag) {
  CCMTransformParams p;
  std::memset(&p, 0, sizeof p);
  p.ccmEnabled = 1;
  p.xResolution = 600;
  p.yResolution = 600;
  p.lutKind = 1;
  p.inkMode = inkMode;
  p.lutFlag = lutFlag;
  return p;
}

}  // namespace cmsc_test
