// The whole transform an application's colour space asks for: the source
// profile its record makes (a monitor profile from the endpoints and gammas,
// the profile file it names, or the module's own sRGB profile), the profile
// bytes it passes as destination and, when asked, as target, sampled into a
// transform block with white and black references.
// Layout: a mode byte, the record up to its file name, then profile bytes.
// Mode bit 0: the record names a file holding the profile bytes; bit 1 (with
// bit 0): the name fills its whole field without an end; bit 2: the bytes
// are a target profile too; bits 3-4: the colour space type is the record's
// own, calibrated RGB, 'sRGB' or 'Win '.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "color_module/color_module.h"
#include "fuzz_root.h"
#include "logcs_input.h"
#include "transform_block/transform_block.h"

namespace {
constexpr char kProfileName[] = "C:\\Windows\\Temp\\APP.ICM";
constexpr LCSCSTYPE kTypes[4] = {0, LCS_CALIBRATED_RGB, LCS_sRGB, LCS_WINDOWS_COLOR_SPACE};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeRoot();
  // The smaller of the two grids the evaluators read: an input then takes
  // a fraction of a second, not tens of seconds, under the sanitizers.
  SetChainLastGridPoints(17);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LogcsInput in;
  if (!in.Read(data, size)) return 0;
  const uint8_t mode = in.mode;
  LOGCOLORSPACEA& space = in.space;
  const std::vector<uint8_t>& bytes = in.bytes;
  if (const unsigned type = (mode >> 3) & 3) space.lcsCSType = kTypes[type];
  const ProfileBytes profile = in.Profile();

  if (mode & 1) {
    static const std::string host = fuzz::HostPath("C/Windows/Temp/APP.ICM");
    fuzz::WriteHostFile(host, bytes.data(), bytes.size());
    if (mode & 2)
      std::memset(space.lcsFilename, 'A', sizeof space.lcsFilename);
    else
      std::strcpy(space.lcsFilename, kProfileName);
  }
  const ProfileBytes target = (mode & 4) ? profile : ProfileBytes{nullptr, 0};
  HGLOBAL handle = BuildProfileTransform(&space, profile, target, nullptr);
  if (handle == nullptr) return 0;
  // A block the module hands out must pass the check its consumers make,
  // and carry pixels through.
  const auto* block = static_cast<const TransformBlock*>(GlobalLock(handle));
  if (block == nullptr || ValidateTransformBlock(block, GlobalSize(handle)) != BlockCheck::kOk) std::abort();
  uint8_t pixels[4 * 4] = {0, 0, 0, 0, 255, 255, 255, 0, 255, 0, 0, 0, 31, 127, 200, 0}, out[4 * 4];
  EvaluateBlock(block, pixels, out, 4);
  GlobalUnlock(handle);
  GlobalFree(handle);
  return 0;
}
