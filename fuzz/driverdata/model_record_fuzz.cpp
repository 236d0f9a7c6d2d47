// Feeds arbitrary bytes as a model cache record (and as a common cache) to
// the soundness checks; a record that passes must be safe for every lookup.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driverdata/common_tables.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> common(data, data + size);
  common.resize(COMMON_CACHE_SIZE, 0);
  ValidateCommonCache(common.data(), DWORD(common.size()));

  auto* record = new ModelRecord;
  std::memset(record, 0, sizeof(*record));
  if (size >= sizeof(*record)) {
    std::memcpy(record, data, sizeof(*record));
  } else {
    // A sound small record, then the input as patches: u16 offset, u32 value,
    // so that most inputs reach the lookups with bent counts and indexes.
    record->cap.nPapers = 3;
    record->cap.nSources = 2;
    record->cap.nPaperTypes = 2;
    record->cap.nMedia = 2;
    record->nMediaTypes = 4;
    record->nFontSubstSlots = FONT_SUBST_SLOTS;
    BYTE* bytes = reinterpret_cast<BYTE*>(record);
    for (size_t i = 0; i + 6 <= size; i += 6) {
      size_t offset = size_t(data[i] | (data[i + 1] << 8)) % (sizeof(*record) - 3);
      std::memcpy(bytes + offset, data + i + 2, 4);
    }
  }
  if (ValidateModelRecord(record)) {
    const ModelCapabilityRecord* cap = &record->cap;
    for (int row : {-1000, -1, 0, 1, 5, 31, 32, 63, 64, 255, 256, 257, 300, 100000}) {
      SHORT w, l;
      GetPaperIdAt(cap, row);
      GetSourceIdAt(cap, row);
      GetPaperTypeIdAt(cap, row);
      GetPaperSizeTenthMm(cap, row, &w, &l);
      GetPrintableSize(cap, row, 1, &w, &l);
      GetPrintableSize(cap, row, 2, &w, &l);
      WCHAR name[40];
      CopySourceName(cap, row, name, sizeof(name));
      CopyPaperTypeName(cap, row, name, sizeof(name));
    }
    for (int q : {-5, -4, -3, -2, -1, 0, 150, 300, 600, 1200}) {
      GetQualityDpi(cap, q);
      GetQualityFlags(cap, q, -2);
    }
    GetPlainQuality(cap);
    for (int id : {0, 1, 9, 256, 357, 512, 520})
      FindPaperIndex(cap, id, FALSE), FindSourceIndex(cap, id), FindPaperTypeIndex(cap, id),
          ResolveOutputPaper(cap, id);
  }
  delete record;
  return 0;
}
