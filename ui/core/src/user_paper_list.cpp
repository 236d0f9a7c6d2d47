/*
 * Reads the user-defined papers from the settings file into one global block, a header followed by
 * fixed-size records, and lends it out under DriverLock. ReloadUserPaperList rebuilds the block
 * only when the update number in the file differs from the one in the header. A reader that gets a
 * pointer from LockUserPaperList holds the lock until it calls UnlockUserPaperList.
 */
#include <cstring>

#include "driverdata/numbers.h"
#include "driverdata/user_papers.h"
#include "ui_core/process_state.h"

namespace {

// Key names of the settings file's user-paper section (own string table).
WCHAR keyNumDefine[32];
WCHAR keyPaperEntry[32];
WCHAR keyPaperFormat[32];
WCHAR keyUpdateNo[32];

constexpr DWORD kPaperValueCch = 256;
// The header keeps the count in a SHORT, so no more papers than that can hold are read.
constexpr int kMaxPapers = 0x7FFF;
constexpr int kLockAttempts = 10;

}  // namespace

void LoadUserPaperKeyNames() {
  LoadStringW(hDriverModule, IDS_KEY_NUM_DEFINE, keyNumDefine, 32);
  LoadStringW(hDriverModule, IDS_KEY_PAPER_ENTRY, keyPaperEntry, 32);
  LoadStringW(hDriverModule, IDS_KEY_PAPER_FORMAT, keyPaperFormat, 32);
  LoadStringW(hDriverModule, IDS_KEY_UPDATE_NO, keyUpdateNo, 32);
}

namespace {

// One "Paper<id>" value: name up to the first comma (39 characters at most),
// width, length, option flag, and '1' for inch units.
void FillRecord(UserPaperRecord& r, int id, LPCWSTR value) {
  r.id = SHORT(id);
  LPCWSTR p = value;
  int n = 0;
  while (*p && *p != u',') {
    // Characters beyond the limit are dropped but still stepped over, so that p reaches the comma
    // and the numbers stay in step.
    if (n < USER_PAPER_NAME_CCH - 1) r.name[n++] = *p;
    ++p;
  }
  r.name[n] = 0;
  if (*p == u',') ++p;
  // "Card,1000,1480,0,1" gives width 1000, length 1480 and flag 0; the 1 left at the end marks
  // inch units.
  SHORT* numbers[3] = {&r.width, &r.length, &r.optionFlag};
  for (SHORT* field : numbers) {
    int v = 0;
    p += ParseDecimalDigits(p, &v);
    *field = SHORT(v);
    if (*p == u',') ++p;
  }
  r.inchUnit = *p == u'1' ? 1 : 0;
}

}  // namespace

int ParseDecimalDigits(LPCWSTR text, int* value) {
  return ParseDecimalPrefix(text, value);
}

void BuildUserPaperList() {
  // An empty key name means that the names have not been loaded yet.
  if (!keyNumDefine[0]) LoadUserPaperKeyNames();
  int n = int(GetPrivateProfileIntW(UserPaperSection, keyNumDefine, 0, SettingsFilePath));
  int u = int(GetPrivateProfileIntW(UserPaperSection, keyUpdateNo, 0, SettingsFilePath));
  if (n < 0) n = 0;
  if (n > kMaxPapers) n = kMaxPapers;

  // Sized for the declared number of papers, even if fewer are listed. The zero fill matters,
  // because records without a value are never written.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT,
                              SIZE_T(n) * sizeof(UserPaperRecord) + sizeof(UserPaperListHeader));
  if (!block) return;
  BYTE* base = static_cast<BYTE*>(GlobalLock(block));
  if (!base) {
    GlobalFree(block);
    return;
  }
  UserPaperListHeader header{};
  header.maxId = USER_PAPER_FIRST_ID;

  WCHAR entries[USER_PAPER_ENTRY_CCH];
  GetPrivateProfileStringW(UserPaperSection, keyPaperEntry, u"", entries, USER_PAPER_ENTRY_CCH,
                           SettingsFilePath);
  int i = 0;
  if (n > 0 && entries[0]) {
    LPCWSTR p = entries;
    // An empty entry ("357,,358") takes one of the numDefine places but names
    // no paper; the walk goes on behind it.
    for (int walked = 0; walked < n; ++walked) {
      int id = 0;
      int digits = ParseDecimalDigits(p, &id);
      // For "357,,358" with a declared number of 3, the walk stores 357, steps over the gap and
      // stores 358, so the count is 2. With a declared number of 2 it ends before 358. Anything
      // other than a digit or comma ends the list.
      if (digits == 0) {
        if (*p != u',') break;
        ++p;
        continue;
      }
      p += digits;
      WCHAR key[64];
      WCHAR value[kPaperValueCch];
      value[0] = 0;
      if (FormatKeyWithNumber(keyPaperFormat, id, key, 64))
        GetPrivateProfileStringW(UserPaperSection, key, u"", value, kPaperValueCch, SettingsFilePath);
      // An id without a value keeps its zeroed record and is still counted, so readers can meet a
      // record with id 0.
      if (value[0]) {
        UserPaperRecord r{};
        FillRecord(r, id, value);
        // Ids that do not fit a SHORT are kept out of the maximum.
        if (id > header.maxId && id <= 0x7FFF) header.maxId = SHORT(id);
        std::memcpy(base + sizeof(header) + size_t(i) * sizeof(UserPaperRecord), &r, sizeof(r));
      }
      ++i;  // the last id counts too, with or without a comma behind it
      if (*p != u',') break;
      ++p;
    }
  }
  header.count = SHORT(i);
  header.updateNo = SHORT(u);
  std::memcpy(base, &header, sizeof(header));
  GlobalUnlock(block);
  // The old handle is overwritten, not freed, so a caller must free an existing block first, as
  // ReloadUserPaperList does.
  UserPaperList = block;
}

void ReloadUserPaperList() {
  EnterCriticalSection(&DriverLock);
  // A call with all names null writes no value; it drops the cached copy of the file, so that the
  // reads below see what others have changed.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, SettingsFilePath);
  if (!keyNumDefine[0]) LoadUserPaperKeyNames();
  int u = int(GetPrivateProfileIntW(UserPaperSection, keyUpdateNo, 0, SettingsFilePath));
  if (UserPaperList) {
    const BYTE* base = static_cast<const BYTE*>(GlobalLock(UserPaperList));
    UserPaperListHeader header{};
    if (base) {
      std::memcpy(&header, base, sizeof(header));
      GlobalUnlock(UserPaperList);
    }
    // Both sides are cut to a SHORT, as the header stores it: 65537 in the file is kept as 1 and
    // must also be compared as 1. A block that could not be locked is rebuilt in any case.
    if (base && header.updateNo == SHORT(u)) {
      LeaveCriticalSection(&DriverLock);
      return;
    }
    // Readers hold DriverLock while they use the block, so none is in it now.
    GlobalFree(UserPaperList);
    UserPaperList = nullptr;
  }
  BuildUserPaperList();
  LeaveCriticalSection(&DriverLock);
}

const BYTE* LockUserPaperList(DWORD* pcbBlock) {
  EnterCriticalSection(&DriverLock);
  const BYTE* base = nullptr;
  if (UserPaperList) {
    for (int attempt = 0; attempt < kLockAttempts && !base; ++attempt)
      base = static_cast<const BYTE*>(GlobalLock(UserPaperList));
  }
  // On failure the lock is already given back, so a caller that gets null must not call
  // UnlockUserPaperList.
  if (!base) {
    LeaveCriticalSection(&DriverLock);
    return nullptr;
  }
  // The global block may be larger than was asked for; the number of records comes from the
  // header, not from this size.
  if (pcbBlock) *pcbBlock = DWORD(GlobalSize(UserPaperList));
  return base;
}

// Must run on the thread that locked the list, since a critical section belongs to its thread.
void UnlockUserPaperList() {
  if (UserPaperList) GlobalUnlock(UserPaperList);
  LeaveCriticalSection(&DriverLock);
}

LPCWSTR UserPaperKeyName(int which) {
  if (!keyNumDefine[0]) LoadUserPaperKeyNames();
  switch (which) {
    case IDS_KEY_NUM_DEFINE:
      return keyNumDefine;
    case IDS_KEY_PAPER_ENTRY:
      return keyPaperEntry;
    case IDS_KEY_PAPER_FORMAT:
      return keyPaperFormat;
    // Any other number also gets the update-number key.
    default:
      return keyUpdateNo;
  }
}
