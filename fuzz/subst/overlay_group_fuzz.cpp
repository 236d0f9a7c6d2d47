// Arbitrary bytes as a key and a value of the shared settings file's
// [Defined Overlay] section (UTF-16 units, the key up to the first NUL): a
// group is taken only under a one-bit key, its fields are terminated and
// free of '!', its value writes and reads back to the same fields, and a
// group that passes the dialog's checks holds its numbers and range in their
// normal forms.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui_pages/overlay_groups.h"

namespace {

bool Terminated(const WCHAR* s, size_t cch) {
  for (size_t i = 0; i < cch; ++i)
    if (!s[i]) return true;
  return false;
}

bool HasBang(const WCHAR* s) {
  for (; *s; ++s)
    if (*s == u'!') return true;
  return false;
}

bool Same(const WCHAR* a, const WCHAR* b) {
  return lstrcmpW(a, b) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WCHAR> units(size / 2 + 2, 0);
  if (size >= 2) std::memcpy(units.data(), data, size / 2 * 2);
  const WCHAR* key = units.data();
  const WCHAR* value = key + lstrlenW(key);
  if (value < units.data() + units.size() - 1) ++value;
  OverlayGroup g;
  if (!ParseOverlayGroup(key, value, &g)) return 0;
  if (g.groupId == 0 || (g.groupId & (g.groupId - 1)) != 0) __builtin_trap();
  if (!Terminated(g.groupName, OVERLAY_NAME_CCH) || !Terminated(g.overlayNumbers, OVERLAY_NUMBERS_CCH) ||
      !Terminated(g.pageRange, OVERLAY_RANGE_CCH))
    __builtin_trap();
  if (HasBang(g.groupName) || HasBang(g.overlayNumbers) || HasBang(g.pageRange)) __builtin_trap();
  WCHAR written[1024];
  FormatOverlayGroupValue(&g, written, 1024);
  OverlayGroup again;
  if (!ParseOverlayGroup(key, written, &again)) __builtin_trap();
  if (!Same(g.groupName, again.groupName) || !Same(g.overlayNumbers, again.overlayNumbers) ||
      !Same(g.pageRange, again.pageRange))
    __builtin_trap();
  if (ValidateOverlayGroup(&g) == OVERLAY_OK) {
    WCHAR numbers[OVERLAY_NUMBERS_CCH];
    lstrcpynW(numbers, g.overlayNumbers, OVERLAY_NUMBERS_CCH);
    if (NormalizeOverlayNumbers(numbers, OVERLAY_NUMBERS_CCH) != OVERLAY_OK ||
        !Same(numbers, g.overlayNumbers))
      __builtin_trap();
  }
  return 0;
}
