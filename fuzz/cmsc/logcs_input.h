// The input of the application colour space targets: a mode byte, the
// record up to its file name, then profile bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "color_module/logcs_transform.h"

struct LogcsInput {
  static constexpr size_t kRecord = offsetof(LOGCOLORSPACEA, lcsFilename);

  uint8_t mode = 0;
  LOGCOLORSPACEA space;
  std::vector<uint8_t> bytes;  // exact size, so that overreads are caught

  // false when the input is too short to hold the record.
  bool Read(const uint8_t* data, size_t size) {
    if (size < 1 + kRecord) return false;
    mode = data[0];
    std::memset(&space, 0, sizeof space);
    std::memcpy(&space, data + 1, kRecord);
    bytes.assign(data + 1 + kRecord, data + size);
    return true;
  }
  ProfileBytes Profile() const { return ProfileBytes{bytes.empty() ? nullptr : bytes.data(), bytes.size()}; }
};
