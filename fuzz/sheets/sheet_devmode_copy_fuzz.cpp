// A caller's DEVMODE copied into the sheet's default is read only as far as
// its declared sizes reach, and never written beyond the driver's record:
// the input is one record in a buffer exactly as long as it declares (never
// shorter than its header).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui_core/property_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kSizes = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
  std::vector<BYTE> bytes(data, data + size);
  bytes.resize(std::max(bytes.size(), kSizes), 0);
  const auto* src = reinterpret_cast<const DEVMODEW*>(bytes.data());
  bytes.resize(std::max(kSizes, size_t(src->dmSize) + src->dmDriverExtra), 0);
  src = reinterpret_cast<const DEVMODEW*>(bytes.data());

  auto* dst = new DriverDevmode{};
  dst->dm.dmSize = DRIVER_DEVMODE_PUBLIC;
  dst->dm.dmDriverExtra = DRIVER_DEVMODE_EXTRA;
  CopyDevmodeChecked(dst, src);
  if (dst->dm.dmSize != DRIVER_DEVMODE_PUBLIC || dst->dm.dmDriverExtra != DRIVER_DEVMODE_EXTRA)
    __builtin_trap();
  // The private part comes only from a current public part of enough size.
  bool privateTaken = src->dmSize == DRIVER_DEVMODE_PUBLIC && src->dmDriverExtra >= DEVMODE_MIN_PRIVATE;
  if (!privateTaken) {
    const BYTE* priv = reinterpret_cast<const BYTE*>(dst) + DRIVER_DEVMODE_PUBLIC;
    if (std::any_of(priv, priv + DRIVER_DEVMODE_EXTRA, [](BYTE b) { return b != 0; })) __builtin_trap();
  }
  delete dst;

  WCHAR text[8];
  std::vector<WCHAR> source(size / 2 + 1, 0);
  std::memcpy(source.data(), data, (size / 2) * sizeof(WCHAR));
  CopyBoundedText(text, source.data(), sizeof text / sizeof text[0]);
  return 0;
}
