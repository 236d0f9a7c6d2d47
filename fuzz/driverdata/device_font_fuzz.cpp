// The device-font resource comes from the driver's data file: any bytes give
// either no table or one whose names are terminated copies.
#include <cstdint>
#include <cstdlib>

#include "driverdata/device_fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const BOOL keepJapanese = data[0] & 1;
  DeviceFontTable* table =
      ParseDeviceFontResource(data + 1, static_cast<DWORD>(size - 1), nullptr, keepJapanese);
  if (!table) return 0;
  for (DWORD i = 0; i < table->count; ++i) {
    const WCHAR* name = table->records[i].pszName;
    if (!name) std::abort();
    size_t n = 0;
    while (name[n]) ++n;  // ASan stops a walk past the block
    if (n > size) std::abort();
  }
  FreeDeviceFontTable(table);
  return 0;
}
