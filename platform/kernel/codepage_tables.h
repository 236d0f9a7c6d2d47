// Code page tables (codepage_tables.cpp).
#pragma once

#include <cstdint>

namespace plat {

// Characters of bytes 0x80..0xFF.
extern const uint16_t kCp1252High[128];
extern const uint16_t kCp437High[128];
extern const uint16_t kCp850High[128];
// Double-byte characters of 932: lead bytes 0x81..0x9F then 0xE0..0xFC,
// trail bytes 0x40..0xFC; 0 where no character is defined.
extern const uint16_t kCp932Double[60][189];

}  // namespace plat
