// Feeds arbitrary text to the value parsers of the data files: the numeric
// and quoted fields (the paper table and model lists), the option and
// finisher masks and Yes/No.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driverdata/model_data.h"
#include "driverdata/value_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WCHAR> text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(WCHAR(data[i] | (data[i + 1] << 8)));
  for (size_t i = 0; i < size; ++i) text.push_back(WCHAR(data[i]));  // the same bytes as narrow text
  text.push_back(0);
  ParseOptionMask(text.data());
  ParseFinisherMask(text.data());
  ParseYesNo(text.data());

  for (int pass = 0; pass < 3; ++pass) {
    std::vector<WCHAR> buffer(text);  // exact size so overreads are caught
    LPWSTR cursor = buffer.data();
    for (int field = 0; field < 256 && *cursor; ++field) {
      LPWSTR before = cursor;
      int cch = 0;
      if (pass == 0) ParseSignedField(&cursor);
      if (pass == 1) ParseUnsignedField(&cursor);
      if (pass == 2) ParseQuotedField(&cursor, &cch);
      if (cursor == before) break;
    }
  }
  return 0;
}
