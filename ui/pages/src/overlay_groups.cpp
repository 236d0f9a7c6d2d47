// The overlay group list: the settings file's [Defined Overlay] section,
// one key per group id with "name!numbers!choice!range" as its value.
#include "ui_pages/overlay_groups.h"

#include <cstring>

#include "driverdata/numbers.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"

namespace {

// These are the lengths passed to the reads; the buffers are each one WCHAR longer.
constexpr DWORD kKeyListCch = 23295;
constexpr DWORD kValueCch = 1023;
constexpr int kFieldCch = 512;

void SectionName(const PropertySheetContext* ctx, LPWSTR out, int cch) {
  if (!ctx->hDriverModule || LoadStringW(ctx->hDriverModule, IDS_OVERLAY_SECTION, out, cch) <= 0)
    lstrcpynW(out, u"Defined Overlay", cch);
}

// Copies bytes instead of casting the pointer, so the offset need not be aligned for T.
template <typename T>
T ReadAt(const DriverDevmode* dm, size_t offset) {
  T v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + offset, sizeof v);
  return v;
}

template <typename T>
void WriteAt(DriverDevmode* dm, size_t offset, T v) {
  std::memcpy(reinterpret_cast<BYTE*>(dm) + offset, &v, sizeof v);
}

// id - 1 flips the lowest set bit and those below it, so the AND is 0 only if no higher bit is
// set: 8 & 7 is 0, but 6 & 5 is 4.
bool IsOneBit(DWORD id) {
  return id != 0 && (id & (id - 1)) == 0;
}

// The key as written by "%lu": decimal digits only, within 32 bits.
bool ParseGroupKey(LPCWSTR key, DWORD* id) {
  if (!key || !*key) return false;
  unsigned long long v = 0;
  for (LPCWSTR p = key; *p; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    v = v * 10 + unsigned(*p - u'0');
    // Tested after each digit, so v cannot overflow its 64 bits however long the key is.
    // "4294967296" is refused at its last digit.
    if (v > 0xFFFFFFFFull) return false;
  }
  *id = DWORD(v);
  return true;
}

}  // namespace

// Slots are 4 bytes apart and slot is not checked here; callers keep it from 0 to
// OVERLAY_JOB_SLOTS - 1.
DWORD GetOverlayGroupId(const DriverDevmode* dm, int slot) {
  return ReadAt<DWORD>(dm, DM_OFFSET_OVERLAY_GROUP_IDS + 4 * slot);
}
void SetOverlayGroupId(DriverDevmode* dm, int slot, DWORD id) {
  WriteAt<DWORD>(dm, DM_OFFSET_OVERLAY_GROUP_IDS + 4 * slot, id);
}
WORD GetOverlayMode(const DriverDevmode* dm) {
  return ReadAt<WORD>(dm, DM_OFFSET_OVERLAY_MODE);
}
void SetOverlayMode(DriverDevmode* dm, WORD mode) {
  WriteAt<WORD>(dm, DM_OFFSET_OVERLAY_MODE, mode);
}
WORD GetWatermarkFlags(const DriverDevmode* dm) {
  return ReadAt<WORD>(dm, DM_OFFSET_WATERMARK_FLAGS);
}
void SetWatermarkFlags(DriverDevmode* dm, WORD flags) {
  WriteAt<WORD>(dm, DM_OFFSET_WATERMARK_FLAGS, flags);
}

// Copies the text up to the next '!' and returns the position behind it, or null if the text ended
// first. From "A!1!0!" it gives "A" and returns "1!0!". A '!' always ends a field, as there is no
// escape for it.
LPCWSTR NextBangField(LPCWSTR text, LPWSTR field, int cchField) {
  WCHAR buffer[kFieldCch + 1];
  int n = 0;
  LPCWSTR p = text;
  while (*p && *p != u'!') {
    // Excess characters are dropped but still passed over, so an overlong field does not shift
    // those after it.
    if (n < kFieldCch) buffer[n++] = *p;
    ++p;
  }
  buffer[n] = 0;
  lstrcpynW(field, buffer, cchField);
  return *p == u'!' ? p + 1 : nullptr;
}

// Only the key decides between TRUE and FALSE. A value with fewer fields is accepted, and the text
// fields it lacks stay empty.
BOOL ParseOverlayGroup(LPCWSTR key, LPCWSTR value, OverlayGroup* group) {
  std::memset(group, 0, sizeof *group);
  DWORD id = 0;
  if (!ParseGroupKey(key, &id) || !IsOneBit(id)) return FALSE;
  group->groupId = id;
  WCHAR choice[16] = {};
  LPCWSTR next = NextBangField(value, group->groupName, OVERLAY_NAME_CCH);
  if (next) next = NextBangField(next, group->overlayNumbers, OVERLAY_NUMBERS_CCH);
  if (next) next = NextBangField(next, choice, 16);
  if (next) NextBangField(next, group->pageRange, OVERLAY_RANGE_CCH);
  group->pageChoice = DecimalTextToInt(choice);
  return TRUE;
}

void FormatOverlayGroupValue(const OverlayGroup* group, LPWSTR out, int cchOut) {
  wnsprintfW(out, cchOut, u"%s!%s!%u!%s", group->groupName, group->overlayNumbers,
             unsigned(group->pageChoice), group->pageRange);
}

// Replaces the list with the groups in the settings file. Returns 0 on success and 1 if there is
// no list or memory runs out; groups read before a failed element stay in the list.
int LoadDefinedOverlayList(PropertySheetContext* ctx) {
  HandleList* list = ctx->overlayList;
  if (!list) return 1;
  if (list->count) ClearHandleList(list);
  InitHandleList(list, OVERLAY_ELEMENT_SIZE);
  WCHAR section[64];
  SectionName(ctx, section, 64);
  auto* keys = static_cast<LPWSTR>(GlobalAlloc(GPTR, (kKeyListCch + 1) * sizeof(WCHAR)));
  auto* value = static_cast<LPWSTR>(GlobalAlloc(GPTR, (kValueCch + 1) * sizeof(WCHAR)));
  if (!keys || !value) {
    if (keys) GlobalFree(keys);
    if (value) GlobalFree(value);
    return 1;
  }
  int result = 0;
  // A null key name asks for the names of all keys, each ended by a null and the last followed by
  // a second one, which ends the loop below.
  GetPrivateProfileStringW(section, nullptr, u"", keys, kKeyListCch, SettingsFilePath);
  DWORD used = 0;
  int read = 0;
  // read counts the keys looked at, including those skipped.
  for (LPCWSTR key = keys; *key && read < OVERLAY_GROUPS_MAX; key += lstrlenW(key) + 1, ++read) {
    GetPrivateProfileStringW(section, key, u"", value, kValueCch, SettingsFilePath);
    OverlayGroup group;
    // A key that is no single bit, or a bit already taken, names no group.
    if (!ParseOverlayGroup(key, value, &group) || (used & group.groupId)) continue;
    HGLOBAL element = AddHandleListElement(list);
    void* p = element ? GlobalLock(element) : nullptr;
    if (!p) {
      result = 1;
      break;
    }
    std::memcpy(HandleListPayload(p), &group, sizeof group);
    GlobalUnlock(element);
    // Catches different spellings of one id, such as "1" and "01", where the first key wins.
    used |= group.groupId;
  }
  GlobalFree(keys);
  GlobalFree(value);
  return result;
}

BOOL SaveDefinedOverlayList(PropertySheetContext* ctx) {
  HandleList* list = ctx->overlayList;
  WCHAR section[64];
  SectionName(ctx, section, 64);
  // A null key deletes the whole section, so groups no longer in the list do not come back at the
  // next load.
  WritePrivateProfileStringW(section, nullptr, nullptr, SettingsFilePath);
  // With no list or an empty one there is nothing to write, which counts as success.
  if (!list || !PushHandleListCursor(list)) return list == nullptr || list->count == 0;
  WCHAR value[kValueCch + 1];
  WCHAR key[16];
  BOOL ok = TRUE;
  while (void* e = NextHandleListElement(list)) {
    auto* g = static_cast<const OverlayGroup*>(HandleListPayload(e));
    wsprintfW(key, u"%lu", g->groupId);
    FormatOverlayGroupValue(g, value, kValueCch + 1);
    // One failed key makes the result FALSE, but the remaining groups are still written.
    ok &= WritePrivateProfileStringW(section, key, value, SettingsFilePath) ? TRUE : FALSE;
  }
  return ok;
}

// Copies the group out, so the caller holds no pointer into the list. If nothing is found, out is
// not written.
BOOL FindOverlayGroup(PropertySheetContext* ctx, DWORD id, OverlayGroup* out) {
  HandleList* list = ctx->overlayList;
  if (!list || id == 0 || !PushHandleListCursor(list)) return FALSE;
  BOOL found = FALSE;
  while (void* e = NextHandleListElement(list)) {
    auto* g = static_cast<const OverlayGroup*>(HandleListPayload(e));
    // The walk goes on after a match because only a walk that reaches its end needs no
    // PopHandleListCursor.
    if (!found && g->groupId == id) {
      *out = *g;
      found = TRUE;
    }
  }
  return found;
}

// Each id is one bit, so the ids in use fit in one mask: with 1, 2 and 8 taken the result is 4.
// Returns 0 when all 32 are taken.
DWORD LowestFreeOverlayId(PropertySheetContext* ctx) {
  DWORD used = 0;
  HandleList* list = ctx->overlayList;
  if (list && PushHandleListCursor(list)) {
    while (void* e = NextHandleListElement(list))
      used |= static_cast<const OverlayGroup*>(HandleListPayload(e))->groupId;
  }
  for (int bit = 0; bit < 32; ++bit)
    if (!(used & (DWORD(1) << bit))) return DWORD(1) << bit;
  return 0;
}

// Counts up to the first 0, relying on AddJobOverlayGroup and RemoveJobOverlayGroup to keep the
// used slots together at the front.
int CountJobOverlayGroups(const DriverDevmode* dm) {
  int n = 0;
  while (n < OVERLAY_JOB_SLOTS && GetOverlayGroupId(dm, n) != 0) ++n;
  return n;
}

BOOL JobHasOverlayGroup(const DriverDevmode* dm, DWORD id) {
  for (int i = 0; i < OVERLAY_JOB_SLOTS; ++i)
    if (id != 0 && GetOverlayGroupId(dm, i) == id) return TRUE;
  return FALSE;
}

// FALSE covers an id of 0, a group already in the job and a job with no free slot.
BOOL AddJobOverlayGroup(DriverDevmode* dm, DWORD id) {
  if (id == 0 || JobHasOverlayGroup(dm, id)) return FALSE;
  for (int i = 0; i < OVERLAY_JOB_SLOTS; ++i) {
    if (GetOverlayGroupId(dm, i) == 0) {
      SetOverlayGroupId(dm, i, id);
      return TRUE;
    }
  }
  return FALSE;
}

// Closes the gap to keep the slots packed: removing 4 from 1, 4, 2 leaves 1, 2, 0. An id of 0
// changes nothing.
void RemoveJobOverlayGroup(DriverDevmode* dm, DWORD id) {
  int i = 0;
  while (i < OVERLAY_JOB_SLOTS) {
    if (id != 0 && GetOverlayGroupId(dm, i) == id) {
      // i stays where it is after the shift, because the next id has moved into this slot and must
      // be tested too.
      for (int j = i; j + 1 < OVERLAY_JOB_SLOTS; ++j) SetOverlayGroupId(dm, j, GetOverlayGroupId(dm, j + 1));
      SetOverlayGroupId(dm, OVERLAY_JOB_SLOTS - 1, 0);
    } else {
      ++i;
    }
  }
}
