// Feeds arbitrary bytes to the IEEE 1284 device ID parser: as the port's
// 1,024 bytes (no terminator needed) and as a NUL-terminated text parsed
// in place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "monitor/device_id.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> id(data, data + size);
  LanguagesFromDeviceId(id.data(), DWORD(size));

  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const char* begin = text.data();
  const char* end = begin + text.size();
  DeviceIdFields f;
  ParseDeviceId(text.data(), &f);
  if (f.cCommands > DEVICE_ID_MAX_COMMANDS) std::abort();
  auto inside = [&](const char* p) { return p >= begin && p < end; };
  if (f.pszManufacturer && !inside(f.pszManufacturer)) std::abort();
  for (DWORD i = 0; i < f.cCommands; ++i) {
    if (!inside(f.apszCommands[i])) std::abort();
    MapLanguageToken(f.apszCommands[i]);
  }
  return 0;
}
