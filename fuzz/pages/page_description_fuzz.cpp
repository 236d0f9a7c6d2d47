// Arbitrary bytes as a page description and as a PPM picture: either read
// whole or refused with a message.
#include <cstdint>
#include <string>

#include "page_player/page_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  page_player::Page page;
  std::string error;
  if (!page_player::ParsePage(bytes, &page, &error) && error.empty()) __builtin_trap();
  page_player::Picture pic;
  if (page_player::ParsePpm(bytes, &pic, &error) && pic.rgb.size() != size_t(pic.width) * pic.height * 3)
    __builtin_trap();
  return 0;
}
