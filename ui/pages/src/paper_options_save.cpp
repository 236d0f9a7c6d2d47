// Writing the user paper list back: the settings file's [UserDefPaper]
// section and the process's shared list, from what the user paper dialog
// handed back.
#include <string>
#include <vector>

#include "driverdata/model_lookups.h"
#include "driverdata/numbers.h"
#include "driverdata/user_papers.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/paper_lists.h"
#include "ui_pages/paper_options.h"
#include "ui_pages/user_paper_dialog.h"

namespace {

constexpr int kKeyCch = 64;
constexpr int kValueCch = 128;

std::vector<int> IdsOf(HGLOBAL block) {
  std::vector<int> ids;
  if (!block) return ids;
  auto* l = static_cast<const PaperIdListHeader*>(GlobalLock(block));
  if (!l) return ids;
  const SIZE_T room = (GlobalSize(block) - sizeof(INT)) / sizeof(INT);
  for (INT i = 0; i < l->count && SIZE_T(i) < room; ++i) ids.push_back(l->ids[i]);
  GlobalUnlock(block);
  return ids;
}

bool Holds(const std::vector<int>& ids, int id) {
  for (int v : ids)
    if (v == id) return true;
  return false;
}

struct OldList {
  UserPaperListHeader header{};
  std::vector<UserPaperRecord> records;
  const UserPaperRecord* Find(int id) const {
    for (const UserPaperRecord& r : records)
      if (r.id == id) return &r;
    return nullptr;
  }
};

OldList ReadOldList() {
  OldList old;
  old.header.maxId = USER_PAPER_FIRST_ID;
  if (!UserPaperList) return old;
  const BYTE* base = static_cast<const BYTE*>(GlobalLock(UserPaperList));
  if (!base) return old;
  const SIZE_T cb = GlobalSize(UserPaperList);
  if (cb >= sizeof(UserPaperListHeader)) {
    CopyMemory(&old.header, base, sizeof old.header);
    const SIZE_T room = (cb - sizeof(UserPaperListHeader)) / sizeof(UserPaperRecord);
    for (SHORT i = 0; i < old.header.count && SIZE_T(i) < room; ++i) {
      UserPaperRecord r;
      CopyMemory(&r, base + sizeof(UserPaperListHeader) + size_t(i) * sizeof(UserPaperRecord), sizeof r);
      old.records.push_back(r);
    }
  }
  GlobalUnlock(UserPaperList);
  return old;
}

// A new paper's id: the counter's next while it is at 611 or below, then
// the lowest id from 356 upward the old list does not use.
struct IdAllocator {
  const OldList& old;
  int counter;
  int searchFrom = USER_PAPER_FIRST_ID;
  std::vector<int> given;
  int Next() {
    if (counter <= USER_PAPER_COUNTER_LAST) {
      given.push_back(++counter);
      return counter;
    }
    int id = searchFrom;
    auto used = [&](int v) {
      if (old.Find(v)) return true;
      for (int g : given)
        if (g == v) return true;
      return false;
    };
    while (used(id) && id < 0x7FFF) ++id;
    searchFrom = id + 1;
    given.push_back(id);
    return id;
  }
};

struct Plan {
  std::vector<UserPaperRecord> records;  // shown papers first, then the hidden ones
  std::vector<bool> write;               // the record's key is written
  std::u16string entry;
  int counter = USER_PAPER_FIRST_ID;
};

void AppendId(std::u16string* entry, int id) {
  WCHAR digits[16] = {};
  IntToDecimalText(id, digits, 16);
  *entry += digits;
  *entry += u',';
}

Plan MakePlan(const OldList& old, HGLOBAL hEdit, const std::vector<int>& shown,
              const std::vector<int>& deleted) {
  Plan plan;
  IdAllocator ids{old, old.header.maxId, USER_PAPER_FIRST_ID, {}};
  for (int id : shown) {
    UserPaperRecord r{};
    if (FindEditedPaper(hEdit, &r, id) == 0) {
      if (id < 0) r.id = SHORT(ids.Next());
      plan.write.push_back(true);
    } else if (const UserPaperRecord* o = old.Find(id)) {
      r = *o;
      plan.write.push_back(false);
    } else {
      continue;  // neither edited nor stored: nothing to keep
    }
    plan.records.push_back(r);
    AppendId(&plan.entry, r.id);
  }
  // The list is the machine's: papers the dialog did not show (outside this
  // model's limits, beyond its 32, or added by another process meanwhile)
  // stay behind the shown ones.
  for (const UserPaperRecord& o : old.records) {
    if (o.id == 0 || Holds(shown, o.id) || Holds(deleted, o.id)) continue;
    plan.records.push_back(o);
    plan.write.push_back(false);
    AppendId(&plan.entry, o.id);
  }
  plan.counter = ids.counter;
  return plan;
}

void WriteKey(LPCWSTR key, LPCWSTR value) {
  WritePrivateProfileStringW(UserPaperSection, key, value, SettingsFilePath);
}

void WritePaperKey(int id, LPCWSTR value) {
  WCHAR key[kKeyCch] = {};
  if (FormatKeyWithNumber(UserPaperKeyName(IDS_KEY_PAPER_FORMAT), id, key, kKeyCch)) WriteKey(key, value);
}

void WriteNumber(int keyId, int value) {
  WCHAR digits[16] = {};
  IntToDecimalText(value, digits, 16);
  WriteKey(UserPaperKeyName(keyId), digits);
}

// "%s,%d,%d,%d,%d": name, width, length, envelope flag, unit flag. A
// profile read trims the blanks in front of a value, so a name that starts
// with one is kept by quoting the whole value, which the read takes off.
std::u16string PaperValue(const UserPaperRecord& r) {
  std::u16string v;
  for (int i = 0; i < USER_PAPER_NAME_CCH && r.name[i]; ++i) v += r.name[i];
  for (int n : {int(r.width), int(r.length), int(r.optionFlag), int(r.inchUnit)}) {
    WCHAR digits[16] = {};
    IntToDecimalText(n, digits, 16);
    v += u',';
    v += digits;
  }
  if (v[0] == u' ' || v[0] == u'\t') v = u'"' + v + u'"';
  return v;
}

HGLOBAL MakeBlock(const Plan& plan, SHORT updateNo) {
  const SIZE_T cb = sizeof(UserPaperListHeader) + plan.records.size() * sizeof(UserPaperRecord);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, cb);
  if (!block) return nullptr;
  BYTE* base = static_cast<BYTE*>(GlobalLock(block));
  if (!base) {
    GlobalFree(block);
    return nullptr;
  }
  UserPaperListHeader h{SHORT(plan.counter), SHORT(plan.records.size()), updateNo};
  CopyMemory(base, &h, sizeof h);
  for (size_t i = 0; i < plan.records.size(); ++i)
    CopyMemory(base + sizeof h + i * sizeof(UserPaperRecord), &plan.records[i], sizeof(UserPaperRecord));
  GlobalUnlock(block);
  return block;
}

}  // namespace

int SaveUserPaperList(const PropertySheetContext*, const UserPaperDialogParam* blocks) {
  if (!blocks || !blocks->hResultList) return USER_PAPERS_NO_MEMORY;
  if (!UserPaperKeyName(IDS_KEY_PAPER_ENTRY)[0]) LoadUserPaperKeyNames();
  const std::vector<int> shown = IdsOf(blocks->hResultList);
  const std::vector<int> deleted = IdsOf(blocks->hDeletedIds);
  int result = USER_PAPERS_SAVED;
  EnterCriticalSection(&DriverLock);
  const OldList old = ReadOldList();
  const Plan plan = MakePlan(old, blocks->hEditList, shown, deleted);
  const int updateNo =
      int(GetPrivateProfileIntW(UserPaperSection, UserPaperKeyName(IDS_KEY_UPDATE_NO), 0, SettingsFilePath)) +
      1;
  HGLOBAL block = nullptr;
  // Readers take the id list into USER_PAPER_ENTRY_CCH characters.
  if (plan.entry.size() + 1 > USER_PAPER_ENTRY_CCH)
    result = USER_PAPERS_TOO_LONG;
  else if (!(block = MakeBlock(plan, SHORT(updateNo))))
    result = USER_PAPERS_NO_MEMORY;
  if (result == USER_PAPERS_SAVED) {
    for (size_t i = 0; i < plan.records.size(); ++i)
      if (plan.write[i]) WritePaperKey(plan.records[i].id, PaperValue(plan.records[i]).c_str());
    for (int id : deleted) WritePaperKey(id, u"");
    WriteKey(UserPaperKeyName(IDS_KEY_PAPER_ENTRY), plan.entry.c_str());
    WriteNumber(IDS_KEY_NUM_DEFINE, int(plan.records.size()));
    WriteNumber(IDS_KEY_UPDATE_NO, updateNo);
    HGLOBAL previous = UserPaperList;
    UserPaperList = block;
    if (previous) GlobalFree(previous);
  }
  LeaveCriticalSection(&DriverLock);
  return result;
}
