// The application's colour space is outside input: its calibrated colour
// space record (endpoints and gammas) becomes a monitor profile, and the
// profile bytes it names or passes in are loaded within their block.
// Layout: a mode byte, the record up to its file name, then profile bytes.
// Mode bit 0: the record names a profile file holding the bytes; bit 1: the
// bytes are a target profile too; bit 2: the whole transform is built (the
// destination is the bytes).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "color_module/logcs_transform.h"
#include "fuzz_root.h"

namespace {
constexpr size_t kRecord = offsetof(LOGCOLORSPACEA, lcsFilename);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + kRecord) return 0;
  const uint8_t mode = data[0];
  LOGCOLORSPACEA space;
  std::memset(&space, 0, sizeof space);
  std::memcpy(&space, data + 1, kRecord);
  std::vector<uint8_t> bytes(data + 1 + kRecord, data + size);  // exact size so overreads are caught
  const ProfileBytes profile{bytes.empty() ? nullptr : bytes.data(), bytes.size()};

  ICC_Profile loaded;
  LoadProfileBytes(&loaded, profile);
  ICC_Profile monitor;
  BuildMonitorProfile(&monitor, &space);

  if (mode & 1) {
    static const std::string host = fuzz::HostPath("C/Windows/Temp/APP.ICM");
    fuzz::WriteHostFile(host, bytes.data(), bytes.size());
    std::strcpy(space.lcsFilename, "C:\\Windows\\Temp\\APP.ICM");
  }
  if (mode & 4) {
    space.lcsCSType = LCS_CALIBRATED_RGB;
    const ProfileBytes target = (mode & 2) ? profile : ProfileBytes{nullptr, 0};
    if (HGLOBAL h = BuildProfileTransform(&space, profile, target, nullptr)) GlobalFree(h);
  }
  return 0;
}
