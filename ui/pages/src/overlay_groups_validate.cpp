// Checks of an overlay group as the definition dialog takes it: the name,
// one to three overlay numbers, and the page range.
#include "driverdata/page_range.h"
#include "ui_pages/overlay_groups.h"

namespace {

bool IsDigit(WCHAR c) {
  return c >= u'0' && c <= u'9';
}

bool IsSeparator(WCHAR c) {
  return c == u' ' || c == u',';
}

}  // namespace

// Rewrites the list in place as comma-separated numbers without leading zeros: "1 2,,03" becomes
// "1,2,3" when the limit admits them. On a failure the caller's text stays as typed.
OverlayCheck NormalizeOverlayNumbers(LPWSTR numbers, int cchNumbers) {
  if (!numbers[0]) return OVERLAY_NUMBERS_EMPTY;
  for (LPCWSTR p = numbers; *p; ++p)
    if (!IsDigit(*p) && !IsSeparator(*p)) return OVERLAY_NUMBERS_BAD_CHAR;
  long values[OVERLAY_NUMBERS_PER_GROUP] = {};
  int count = 0;
  bool tooMany = false;
  for (LPCWSTR p = numbers; *p;) {
    if (IsSeparator(*p)) {
      ++p;
      continue;
    }
    long v = 0;
    for (; IsDigit(*p); ++p) {
      v = v * 10 + (*p - u'0');
      // Testing after each digit stops a long run of digits before it can overflow. An excessive
      // fourth number is also reported here, ahead of the count error.
      if (v > OVERLAY_NUMBER_MAX) return OVERLAY_NUMBER_TOO_BIG;
    }
    if (count < OVERLAY_NUMBERS_PER_GROUP)
      values[count] = v;
    else
      tooMany = true;
    // The count runs past the array, but the return for too many comes before the values are read
    // back.
    ++count;
  }
  if (tooMany) return OVERLAY_NUMBERS_TOO_MANY;
  if (count == 0) return OVERLAY_NUMBERS_NONE;
  WCHAR out[OVERLAY_NUMBERS_CCH] = {};
  int n = 0;
  for (int i = 0; i < count; ++i) n += wsprintfW(out + n, i ? u",%ld" : u"%ld", values[i]);
  lstrcpynW(numbers, out, cchNumbers);
  return OVERLAY_OK;
}

// The first failure decides the result. Numbers are already normalized in the group when a later
// range check fails.
OverlayCheck ValidateOverlayGroup(OverlayGroup* group) {
  if (!group->groupName[0]) return OVERLAY_NAME_EMPTY;
  for (LPCWSTR p = group->groupName; *p; ++p)
    if (*p == u'!') return OVERLAY_NAME_BANG;
  OverlayCheck numbers = NormalizeOverlayNumbers(group->overlayNumbers, OVERLAY_NUMBERS_CCH);
  if (numbers != OVERLAY_OK) return numbers;
  if (group->pageRange[0]) {
    // A local copy is normalized, so a rejected range remains in the group as typed.
    WCHAR range[OVERLAY_RANGE_CCH];
    lstrcpynW(range, group->pageRange, OVERLAY_RANGE_CCH);
    DWORD r = NormalizePageRange(range, OVERLAY_RANGE_CCH) & 0xFFFF;
    if (r == PAGE_RANGE_BAD_TEXT) return OVERLAY_RANGE_BAD_TEXT;
    if (r == PAGE_RANGE_BAD_NUMBER) return OVERLAY_RANGE_BAD_NUMBER;
    if (r != PAGE_RANGE_OK) return OVERLAY_RANGE_BAD_TEXT;
    lstrcpynW(group->pageRange, range, OVERLAY_RANGE_CCH);
  }
  if (group->pageChoice == OVERLAY_PAGE_CHOICE_RANGE && !group->pageRange[0]) return OVERLAY_RANGE_EMPTY;
  return OVERLAY_OK;
}
