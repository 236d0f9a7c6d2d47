// Arbitrary bytes as a watermark line of the shared settings file (UTF-16
// units) and as a saved-setting file image: every line reads into a record
// within its ranges that writes and reads back unchanged; an image is taken
// only when both of its records are whole and of the model named.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui_pages/saved_settings.h"
#include "ui_pages/watermark_records.h"

namespace {

bool Terminated(const WCHAR* s, size_t cch) {
  for (size_t i = 0; i < cch; ++i)
    if (!s[i]) return true;
  return false;
}

void CheckRecord(const WatermarkRecord& r) {
  if (r.size < 1 || r.size > 600) __builtin_trap();
  if (r.angle < -180 || r.angle > 180) __builtin_trap();
  if (r.color > 0xFFFFFF) __builtin_trap();
  if (r.offsetX < -1000 || r.offsetX > 1000 || r.offsetY < -1000 || r.offsetY > 1000) __builtin_trap();
  if (r.basePos < 0 || r.basePos > 7 || r.trim < 0 || r.trim > 3) __builtin_trap();
  if (!Terminated(r.faceName, WATERMARK_FACE_CCH) || !Terminated(r.text, WATERMARK_TEXT_CCH))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WCHAR> line(size / 2 + 1, 0);
  if (size >= 2) std::memcpy(line.data(), data, size / 2 * 2);
  WatermarkRecord first;
  ParseWatermarkValue(line.data(), &first);
  CheckRecord(first);
  WCHAR value[WATERMARK_VALUE_CCH];
  FormatWatermarkValue(&first, value, WATERMARK_VALUE_CCH);
  WatermarkRecord again;
  ParseWatermarkValue(value, &again);
  if (std::memcmp(&first, &again, sizeof first) != 0) __builtin_trap();

  if (StoredSettingImageIsSound(data, DWORD(size), u"Kalto-C Color 1")) {
    if (size < STORED_SETTING_FILE_SIZE || data[0] != 2 || data[1] != 0) __builtin_trap();
  }
  return 0;
}
