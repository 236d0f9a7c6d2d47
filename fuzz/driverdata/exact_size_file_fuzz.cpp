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
  // The callers ask for their cache sizes; the size is theirs, never the
  // file's (a size taken from the file would be an allocation of its choice).
  for (DWORD cb : {DWORD(0), DWORD(3), DWORD(4), DWORD(size), DWORD(COMMON_CACHE_SIZE), DWORD(MODEL_CACHE_SIZE)}) {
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
