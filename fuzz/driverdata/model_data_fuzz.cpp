// Model data files are outside input: the input is the model's default file
// and its custom file (split at a "%%" line), read through ParseModelData
// (which calls the section readers) and the readers it does not call.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "driver_root.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_data.h"

// An input reads some 500 keys through the platform's profile reader, whose
// path mapping allocates and frees megabytes of short strings an input.
// Behind ASan's default 256 MB quarantine every allocation of the next
// hundred inputs then lands on fresh pages, most of an input's time; a
// 16 MB quarantine still keeps several inputs' freed blocks poisoned.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpDriverRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto files = fuzz::SplitInput(data, size, 2);
  fuzz::WriteSystemFile("FZDEF.INI", files[0]);
  fuzz::WriteSystemFile("FZCUS.INI", files[1]);
  const std::u16string def = fuzz::SystemPath(u"FZDEF.INI"), cus = fuzz::SystemPath(u"FZCUS.INI");

  auto record = std::make_unique<ModelRecord>();
  std::memset(record.get(), 0, sizeof(ModelRecord));
  ParseModelData(fuzz::kModelName, record.get());
  ValidateModelRecord(record.get());

  // One of the readers ParseModelData does not call as above, picked by
  // the last byte: each reads the files again, key by key.
  const uint8_t pick = size ? data[size - 1] : 0;
  switch (pick % 4) {
    case 0:
      ReadCapabilityFlags(def.c_str(), cus.c_str());
      break;
    case 1: {
      ModelUserDefaults previous = record->defaults;
      ReadUserDefaults(record.get(), fuzz::kModelName, cus.c_str(), &previous, 1);
      break;
    }
    case 2:
      // Heap lists of exactly the count asked for, so that ASan sees a
      // write past them.
      for (const int count : {int(MODEL_LIST_MAX), 3}) {
        auto list = std::make_unique<LONG[]>(size_t(count));
        const int read = ReadPaperSizeList(list.get(), count, u"PaperSize", def.c_str(), cus.c_str());
        if (read < 0 || read > count) std::abort();
      }
      break;
    default: {
      int nt = -1, nv = -1;
      GetColorMatchingIndexes(fuzz::kModelName, (pick >> 2) % 7, &nt, &nv);
      break;
    }
  }
  return 0;
}
