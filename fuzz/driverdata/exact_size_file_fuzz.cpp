// Cache files are read with ReadExactSizeFile: a file of any bytes and
// length is refused, or its first cb bytes (led by cb itself) are read into
// a block of cb bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver_root.h"
#include "driverdata/model_cache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpDriverRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteSystemFile("FZ.cah", std::string(reinterpret_cast<const char*>(data), size));
  const std::u16string path = fuzz::SystemPath(u"FZ.cah");
  uint32_t declared = 0;
  if (size >= 4) std::memcpy(&declared, data, 4);
  for (DWORD cb : {DWORD(0), DWORD(3), DWORD(4), DWORD(size), DWORD(declared), DWORD(COMMON_CACHE_SIZE),
                   DWORD(MODEL_CACHE_SIZE)}) {
    HGLOBAL block = nullptr;
    HANDLE file = ReadExactSizeFile(path.c_str(), cb, &block);
    if (file == INVALID_HANDLE_VALUE) continue;
    if (!block || GlobalSize(block) < cb) std::abort();
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
    if (!p || cb > size || std::memcmp(p, data, cb) != 0 || std::memcmp(p, &cb, 4) != 0) std::abort();
    GlobalUnlock(block);
    CloseDataFile(file, block);
  }
  return 0;
}
