// The data stamp of a DEVMODE from outside is read only as far as the
// record's declared sizes reach: the input is two records, each in a buffer
// exactly as long as it declares (never shorter than its header).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driverdata/devmode.h"

namespace {

std::vector<BYTE> Record(const uint8_t* data, size_t size) {
  constexpr size_t kSizes = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
  std::vector<BYTE> bytes(data, data + size);
  bytes.resize(std::max(bytes.size(), kSizes), 0);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
  bytes.resize(std::max(kSizes, size_t(dm->dmSize) + dm->dmDriverExtra), 0);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t half = size / 2;
  std::vector<BYTE> a = Record(data, half), b = Record(data + half, size - half);
  SHORT stamp[4];
  ReadDevmodeDataStamp(reinterpret_cast<const DEVMODEW*>(a.data()), stamp);
  DevmodeDataStampsDiffer(reinterpret_cast<const DEVMODEW*>(a.data()), reinterpret_cast<const DEVMODEW*>(b.data()));
  ReadDevmodeDataStamp(nullptr, stamp);
  return 0;
}
