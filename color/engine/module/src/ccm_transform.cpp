// The CCM transform: the engine sampled into a two-stage block, and the
// cache file that keeps one block per request.
#include <cstring>
#include <new>

#include "ccm/ccm_engine.h"
#include "ccm/ccm_tables.h"
#include "color_module/color_module.h"

using namespace transform_block;

// Part of the cache key: changing this text makes every cache file written with the old one miss.
const char kModuleVersionText[20] = "2.0.5.X_0_x64.0";

namespace {

// The request record of 272 bytes, the adjustment of 16, the version of 20 and the white/black
// flag of 4. The block follows directly, beginning with its own total size.
constexpr uint32_t kCacheHeader = 312;
constexpr int kDisplayCurveLength = 1024;
// One of the grids whose node spacing ICC_ccmProfile::fromPCS allows for.
constexpr int kPrinterGridPoints = 17;

uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The caller's record with its big-endian words in native order.
void NativeRecord(const uint8_t* stored, CMS_CCMParam* out) {
  uint8_t bytes[sizeof(CMS_CCMParam)];
  std::memcpy(bytes, stored, sizeof bytes);
  // Only bytes 0..67 and 192..227 are swapped as words; the 124 bytes between them are copied
  // unchanged.
  auto swapWords = [&](size_t from, size_t to) {
    for (size_t o = from; o + 4 <= to; o += 4) {
      uint32_t w;
      std::memcpy(&w, bytes + o, 4);
      w = Swap32(w);
      std::memcpy(bytes + o, &w, 4);
    }
  };
  swapWords(0, 68);
  swapWords(192, 228);
  std::memcpy(out, bytes, sizeof bytes);
}
static_assert(sizeof(CMS_CCMParam) == 228);

// Folds the caller's set number into three choices: 0 stays 0, 1 and 2 become 1, and anything
// else, negative numbers included, becomes 2.
int ParamSelector(int32_t paramSet) {
  if (paramSet == 0) return 0;
  if (paramSet == 1 || paramSet == 2) return 1;
  return 2;
}

// The engine and the black-table maker each load the table library while
// they live. A reference held over the whole build lets the second load
// find the library mapped, instead of mapping and unmapping it twice.
class TableLibraryHold {
 public:
  TableLibraryHold() {
    const char* path = CcmTableLibraryPath();
    // With an override in place there is nothing to hold, so the library is not loaded here.
    if (CcmTableOverride() == nullptr && path[0] != '\0') module_ = LoadLibraryA(path);
  }
  ~TableLibraryHold() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  TableLibraryHold(const TableLibraryHold&) = delete;
  TableLibraryHold& operator=(const TableLibraryHold&) = delete;

 private:
  HMODULE module_ = nullptr;
};

// Sets up the engine, captures it in a display and a printer profile, and samples the two as a
// chain. The engine and both profiles are deleted on every path, so only the returned block
// outlives the call.
HGLOBAL BuildThroughEngine(const CCMTransformParams* p, int evaluateWhiteBlack) {
  CMS_CCM* engine = CMS_CCM::GetInstance();
  if (engine == nullptr) return nullptr;
  const int resolution = GetResolutionIndex(uint32_t(p->xResolution), uint32_t(p->yResolution));
  CMS_CCMParam record;
  NativeRecord(p->ccmParam, &record);
  if (engine->Setup(&record, ParamSelector(p->paramSet), p->tableType, resolution, p->lutKind, p->lutFlag,
                    p->inkMode, p->tableType2)) {
    delete engine;
    return nullptr;
  }
  ICC_ccmProfile* display = new (std::nothrow) ICC_ccmProfile();
  ICC_ccmProfile* printer = new (std::nothrow) ICC_ccmProfile();
  const bool built = display != nullptr && printer != nullptr &&
                     BuildCCMDisplayProfile(display, engine, kDisplayCurveLength) == 0 &&
                     BuildResidentPrinterProfile(printer, engine, kPrinterGridPoints, 1) == 0;
  // From here on the chain reads only the two profiles, so the engine can go before the sampling
  // starts.
  delete engine;
  HGLOBAL block = nullptr;
  if (built) {
    // The order is the direction of the data: the display profile's toPCS feeds the printer
    // profile's fromPCS.
    ICC_Profile* chain[2] = {display, printer};
    const int intents[2] = {0, 0};
    block = CreateTransformBlock(chain, 2, intents, evaluateWhiteBlack);
  }
  delete display;
  delete printer;
  return block;
}

// Makes a block read from outside usable: checked, relocated, consumer area
// zeroed. Frees it and returns NULL when it is no valid block.
HGLOBAL AcceptBlock(HGLOBAL handle, uint32_t totalSize) {
  // Takes over the handle: the caller must not free it afterwards, even when NULL comes back.
  TransformBlock* block = static_cast<TransformBlock*>(GlobalLock(handle));
  if (block == nullptr || ValidateTransformBlock(block, totalSize) != BlockCheck::kOk) {
    if (block != nullptr) GlobalUnlock(handle);
    GlobalFree(handle);
    return nullptr;
  }
  // The stored pointers belong to the process that wrote the block, so they are rebuilt for this
  // address, and only once the validation has passed.
  FixupTransformPointers(block);
  std::memset(block->consumerArea, 0, kConsumerAreaSize);
  GlobalUnlock(handle);
  return handle;
}

// The header of a cache file against a request; totalSize out on a match.
bool HeaderMatches(const uint8_t head[kCacheHeader + 4], uint64_t length, const CCMTransformParams* params,
                   const uint8_t adjustment[16], int evaluateWhiteBlack, uint32_t* totalSize) {
  // The size is the first word of the block, just past the header, and the flag is the last word
  // of the header.
  uint32_t size = 0;
  int32_t flag = 0;
  std::memcpy(&size, head + kCacheHeader, 4);
  std::memcpy(&flag, head + 308, 4);
  // The sum is taken in 64 bits so that a huge stored size cannot wrap. A size of 5000 requires a
  // file of exactly 5312 bytes, so a truncated file misses here.
  if (length != uint64_t(size) + kCacheHeader) return false;
  // The record is compared as raw bytes, with its big-endian words still unswapped, just as
  // WriteCacheFile stored it.
  if (std::memcmp(head, params, 272) != 0) return false;
  if (std::memcmp(head + 272, adjustment, 16) != 0) return false;
  // The stored version is a 20-byte field; nothing past it is read.
  if (std::strncmp(reinterpret_cast<const char*>(head + 288), kModuleVersionText, 20) != 0) return false;
  if (flag != evaluateWhiteBlack) return false;
  // Anything smaller could not hold the fixed part and one stage.
  if (size < kFixedSize + kStageSize) return false;
  *totalSize = size;
  return true;
}

// A short read counts as a failure even though ReadFile itself reports success at the end of a
// file.
bool ReadExactly(HANDLE file, void* buffer, DWORD bytes) {
  DWORD got = 0;
  return ReadFile(file, buffer, bytes, &got, nullptr) && got == bytes;
}

bool WriteExactly(HANDLE file, const void* buffer, DWORD bytes) {
  DWORD put = 0;
  return WriteFile(file, buffer, bytes, &put, nullptr) && put == bytes;
}

// Stores the finished block, with black tables, tone adjustments and white and black already
// applied, so a hit needs none of these steps again.
void WriteCacheFile(const char* path, const CCMTransformParams* params, const uint8_t adjustment[16],
                    int evaluateWhiteBlack, HGLOBAL handle) {
  const TransformBlock* block = static_cast<const TransformBlock*>(GlobalLock(handle));
  if (block == nullptr) return;
  // An existing file is emptied first. No sharing is allowed while writing, so a reader that comes
  // at the same time fails to open the file and treats it as a miss.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    const int32_t flag = evaluateWhiteBlack;
    // Write failures are ignored: the next reader finds a short file and misses.
    (void)(WriteExactly(file, params, 272) && WriteExactly(file, adjustment, 16) &&
           WriteExactly(file, kModuleVersionText, 20) && WriteExactly(file, &flag, 4) &&
           WriteExactly(file, block, block->totalSize));
    CloseHandle(file);
  }
  GlobalUnlock(handle);
}

}  // namespace

// Samples the stages, then adds the black tables, the tone adjustments and, on request, the white
// and black evaluation. The caller owns the returned block.
HGLOBAL BuildCCMTransform(const CCMTransformParams* params, const ColorAdjustment* adjustment, DWORD,
                          int evaluateWhiteBlack) {
  if (params == nullptr) return nullptr;
  const TableLibraryHold hold;
  HGLOBAL handle = nullptr;
  int32_t inkMode = params->inkMode;
  if (params->ccmEnabled != 0) {
    handle = BuildThroughEngine(params, evaluateWhiteBlack);
  } else {
    // With the engine switched off the block is made from an empty chain, and the black tables are
    // chosen as for three inks whatever the request says.
    handle = CreateTransformBlock(nullptr, 0, nullptr, 0);
    inkMode = 3;
  }
  if (handle == nullptr) return nullptr;
  TransformBlock* block = static_cast<TransformBlock*>(GlobalLock(handle));
  if (block == nullptr) {
    GlobalFree(handle);
    return nullptr;
  }
  // This rewrites all channel maps, curve and limits, so it has to come before the adjustments,
  // whose changes to any of them would otherwise be lost.
  SetupBlackTables(block, inkMode, params->lutFlag, params->blackSelect, params->keepBlackBit);
  if (adjustment != nullptr) ApplyToneAdjustments(block, adjustment->lightness, adjustment->contrast);
  if (evaluateWhiteBlack != 0) EvaluateWhiteBlack(block->stages, block->stageCount);
  GlobalUnlock(handle);
  return handle;
}

HGLOBAL ReadCCMCacheBytes(const uint8_t* bytes, uint64_t length, const CCMTransformParams* params,
                          const uint8_t adjustment[16], int evaluateWhiteBlack) {
  // At least 316 bytes are needed: the header plus the size word that HeaderMatches reads behind
  // it.
  if (bytes == nullptr || params == nullptr || adjustment == nullptr || length < kCacheHeader + 4)
    return nullptr;
  uint32_t totalSize = 0;
  if (!HeaderMatches(bytes, length, params, adjustment, evaluateWhiteBlack, &totalSize)) return nullptr;
  HGLOBAL handle = GlobalAlloc(GMEM_FIXED, totalSize);
  if (handle == nullptr) return nullptr;
  void* block = GlobalLock(handle);
  if (block == nullptr) {
    GlobalFree(handle);
    return nullptr;
  }
  std::memcpy(block, bytes + kCacheHeader, totalSize);
  GlobalUnlock(handle);
  return AcceptBlock(handle, totalSize);
}

// Needs a non-null path, which CreateCCMTransformCached makes sure of. A file that cannot be
// opened, is too short or does not match gives NULL alike, so the caller simply builds afresh.
HGLOBAL ReadCCMCacheFile(const char* path, const CCMTransformParams* params, const uint8_t adjustment[16],
                         int evaluateWhiteBlack) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  HGLOBAL result = nullptr;
  uint8_t head[kCacheHeader + 4];
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  const uint64_t length = (uint64_t(high) << 32) | low;
  uint32_t totalSize = 0;
  // The first read takes the header and the block's size word together. Stepping back 4 bytes
  // afterwards lets the block be read whole, from byte 312, into an allocation of the right size.
  if (low != INVALID_FILE_SIZE && SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
      ReadExactly(file, head, sizeof head) &&
      SetFilePointer(file, -4, nullptr, FILE_CURRENT) != INVALID_SET_FILE_POINTER &&
      HeaderMatches(head, length, params, adjustment, evaluateWhiteBlack, &totalSize)) {
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED, totalSize);
    void* block = handle != nullptr ? GlobalLock(handle) : nullptr;
    if (block != nullptr && ReadExactly(file, block, totalSize)) {
      GlobalUnlock(handle);
      // The handle now belongs to AcceptBlock, which frees it if the block is rejected.
      result = AcceptBlock(handle, totalSize);
    } else if (handle != nullptr) {
      if (block != nullptr) GlobalUnlock(handle);
      GlobalFree(handle);
    }
  }
  CloseHandle(file);
  return result;
}

// The cache is only a shortcut: without a path it is skipped, and a failed write still returns the
// block just built.
HGLOBAL CreateCCMTransformCached(const CCMTransformParams* params, const ColorAdjustment* adjustment,
                                 DWORD ignored, int evaluateWhiteBlack, const char* path) {
  if (params == nullptr) return nullptr;
  // The key needs 16 bytes in every case, so a missing adjustment is stored and compared as zeros.
  uint8_t adjust[16] = {};
  if (adjustment != nullptr) std::memcpy(adjust, adjustment, 16);
  if (path == nullptr) return BuildCCMTransform(params, adjustment, ignored, evaluateWhiteBlack);
  if (HGLOBAL hit = ReadCCMCacheFile(path, params, adjust, evaluateWhiteBlack)) return hit;
  HGLOBAL built = BuildCCMTransform(params, adjustment, ignored, evaluateWhiteBlack);
  if (built == nullptr) return nullptr;
  WriteCacheFile(path, params, adjust, evaluateWhiteBlack, built);
  return built;
}
