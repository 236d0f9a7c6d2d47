// Little-endian writers into a table under construction.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace cmdt_gen {

using Table = std::vector<uint8_t>;

template <typename T>
void Put(Table& t, size_t offset, T value) {
  // The host is little-endian, as the tables are.
  std::memcpy(t.data() + offset, &value, sizeof value);
}

inline void PutF32(Table& t, size_t offset, double v) {
  Put<float>(t, offset, static_cast<float>(v));
}
inline void PutF64(Table& t, size_t offset, double v) {
  Put<double>(t, offset, v);
}

inline uint8_t ToByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v + 0.5);
}

// Tables the generator builds, in the order it writes them.
Table BuildOtherTable();
Table BuildCcmParam(int record);
Table BuildBlackTable(int index);
Table BuildLut(int set, int table);
Table BuildFilterConfig();
Table BuildReference(int table);
Table BuildConvert(int table);
Table BuildGradation(int table);
Table BuildTarget(int table);

}  // namespace cmdt_gen
