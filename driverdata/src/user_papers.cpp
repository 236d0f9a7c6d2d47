/*
 * Answers queries on the shared list of user papers by packing the requested fields into the
 * caller's buffer. A guard object keeps the list locked for the whole query, and each record is
 * copied out of the block before it is tested against the model's size limits. A query with a
 * paper id handles that one record and returns the id of the next; one without an id counts the
 * matches, checks the buffer and only then writes. RecordBytes and WriteRecord must agree on every
 * kind, because the buffer check relies on the first and the writing on the second.
 */
#include "driverdata/user_papers.h"

#include <cstring>
#include <string>

#include "driverdata/host.h"
#include "driverdata/model_lookups.h"
#include "driverdata/numbers.h"
#include "wstr.h"

namespace {

// Bytes written per record by each kind (kind 15 writes once).
int RecordBytes(int kind) {
  // Zero means that nothing is written per record; -1 marks an unknown kind, which the query turns
  // down before it takes the lock.
  switch (kind) {
    case UPQ_COUNT:
    case UPQ_MAX_ID:
    case UPQ_VISITED:
      return 0;
    case UPQ_ID:
    case UPQ_ENVELOPE:
    case UPQ_INCH:
      return 2;
    case UPQ_TEXT:
      return UPQ_TEXT_CCH * 2;
    case UPQ_ID_TEXT:
      return 2 + UPQ_TEXT_CCH * 2;
    case UPQ_SIZE:
    case UPQ_ID_ENVELOPE:
      return 4;
    case UPQ_ID_SIZE:
      return 6;
    case UPQ_RECORD:
      return int(sizeof(UserPaperRecord));
    case UPQ_ID_RECORD:
      return 2 + int(sizeof(UserPaperRecord));
    case UPQ_SIZE32:
      return 8;
    case UPQ_ID_SIZE32:
      return 12;
    case UPQ_NAME:
      return UPQ_NAME_CCH * 2;
    default:
      return -1;
  }
}

std::u16string NameCut(const UserPaperRecord& r, size_t max) {
  // The name may fill its array without a NUL, so the scan is bounded by the array as well.
  size_t n = 0;
  while (n < USER_PAPER_NAME_CCH && r.name[n]) ++n;
  return std::u16string(r.name, n < max ? n : max);
}

std::u16string Measure(int tenthMm, bool inch) {
  WCHAR text[24];
  // Tenths of a millimetre become hundredths of an inch, rounded to the nearest: 2100 gives
  // (210000 + 127) / 254 = 827, that is 8.27 inches.
  if (inch)
    FormatScaledNumber(text, 24, (tenthMm * 100 + 127) / 254, 2);
  else
    FormatScaledNumber(text, 24, tenthMm, 1);
  return std::u16string(dd::View(text));
}

// "name width x length" and the unit text of the string module.
void WriteText(const UserPaperRecord& r, WCHAR* slot, HMODULE hStringModule) {
  const InterfaceServices& services = GetDriverDataHost().services;
  bool inch = r.inchUnit != 0;
  std::u16string text = NameCut(r, 12) + u" " + Measure(r.width, inch) + u" x " + Measure(r.length, inch);
  WCHAR unit[32] = {};
  if (services.LoadLocalizedString)
    services.LoadLocalizedString(hStringModule, inch ? 2903 : 2902, unit, 32);
  text += dd::View(unit);
  // The whole slot is copied to the caller, so the part behind the text is cleared to keep stray
  // stack contents out.
  std::memset(slot, 0, UPQ_TEXT_CCH * 2);
  dd::CopyCut(slot, UPQ_TEXT_CCH, text);
}

// The cursor is taken by reference and moves on with each write. Fields are packed without
// padding, which is why they are copied as bytes.
void Put16(BYTE*& p, int v) {
  SHORT s = SHORT(v);
  std::memcpy(p, &s, 2);
  p += 2;
}

void Put32(BYTE*& p, int v) {
  LONG l = LONG(v);
  std::memcpy(p, &l, 4);
  p += 4;
}

void WriteRecord(int kind, const UserPaperRecord& r, BYTE*& p, HMODULE hStringModule) {
  // The kinds with an id write it and then fall through into the kind without one, so both share
  // one layout. The id takes two bytes, except in UPQ_ID_SIZE32, where it takes four.
  switch (kind) {
    case UPQ_ID:
      Put16(p, r.id);
      break;
    case UPQ_ID_TEXT:
      Put16(p, r.id);
      [[fallthrough]];
    case UPQ_TEXT: {
      WCHAR slot[UPQ_TEXT_CCH];
      WriteText(r, slot, hStringModule);
      std::memcpy(p, slot, sizeof(slot));
      p += sizeof(slot);
      break;
    }
    case UPQ_ID_SIZE:
      Put16(p, r.id);
      [[fallthrough]];
    case UPQ_SIZE:
      Put16(p, r.width);
      Put16(p, r.length);
      break;
    case UPQ_ID_RECORD:
      Put16(p, r.id);
      [[fallthrough]];
    case UPQ_RECORD:
      std::memcpy(p, &r, sizeof(r));
      p += sizeof(r);
      break;
    case UPQ_ID_ENVELOPE:
      Put16(p, r.id);
      [[fallthrough]];
    case UPQ_ENVELOPE:
      Put16(p, r.optionFlag);
      break;
    case UPQ_ID_SIZE32:
      Put32(p, r.id);
      [[fallthrough]];
    case UPQ_SIZE32:
      Put32(p, r.width);
      Put32(p, r.length);
      break;
    case UPQ_NAME: {
      WCHAR slot[UPQ_NAME_CCH] = {};
      dd::CopyCut(slot, UPQ_NAME_CCH, NameCut(r, 12));
      std::memcpy(p, slot, sizeof(slot));
      p += sizeof(slot);
      break;
    }
    case UPQ_INCH:
      Put16(p, r.inchUnit);
      break;
    default:
      break;
  }
}

// Holds the shared list locked for the query.
class LockedList {
 public:
  LockedList() {
    const InterfaceServices& services = GetDriverDataHost().services;
    if (!services.LockUserPaperList || !services.UnlockUserPaperList) return;
    DWORD cb = 0;
    block_ = services.LockUserPaperList(&cb);
    if (!block_) return;
    // Set as soon as the lock is held and before the size check, so that the destructor also
    // unlocks a block too short to be used.
    unlock_ = services.UnlockUserPaperList;
    if (cb < sizeof(UserPaperListHeader)) return;
    std::memcpy(&header_, block_, sizeof(header_));
    // Never trust the count beyond the block.
    DWORD room = (cb - DWORD(sizeof(UserPaperListHeader))) / DWORD(sizeof(UserPaperRecord));
    // A negative count becomes 0, and a count of 10 in a block with room for 4 whole records
    // becomes 4.
    count_ = header_.count < 0 ? 0 : (DWORD(header_.count) > room ? int(room) : header_.count);
    valid_ = true;
  }
  ~LockedList() {
    if (unlock_) unlock_();
  }
  // A copy would release the same lock a second time.
  LockedList(const LockedList&) = delete;
  LockedList& operator=(const LockedList&) = delete;

  bool valid() const { return valid_; }
  const UserPaperListHeader& header() const { return header_; }
  int count() const { return count_; }
  // The index is not checked here; callers stay below count().
  UserPaperRecord record(int i) const {
    UserPaperRecord r;
    std::memcpy(&r, block_ + sizeof(UserPaperListHeader) + size_t(i) * sizeof(UserPaperRecord), sizeof(r));
    return r;
  }

 private:
  const BYTE* block_ = nullptr;
  void (*unlock_)(void) = nullptr;
  UserPaperListHeader header_{};
  int count_ = 0;
  bool valid_ = false;
};

}  // namespace

LONG QueryUserPaperList(const ModelCapabilityRecord* cap, int kind, void* out, DWORD cbOut, int paperId,
                        BOOL fFinisherInstalled, HMODULE hStringModule) {
  // The low byte selects the kind, and the bits above it carry the filter flags.
  int what = kind & 0xFF;
  int perRecord = RecordBytes(what);
  if (perRecord < 0) return -1;
  bool keepOutside = (kind & UPQ_ALSO_OUTSIDE) != 0;
  bool onlyOutside = (kind & UPQ_ONLY_OUTSIDE) != 0;

  // The limits come from the model's record in the table, found by pointer
  // or by name; a copy of a model that is not loaded has none to give.
  const SizeLimitRecord* limits = cap ? GetCustomSizeLimits(cap, fFinisherInstalled) : nullptr;
  // A null cap means no limits, so every size fits; a cap without a size record is an error
  // instead.
  if (cap && !limits) return -1;
  LockedList list;
  if (!list.valid()) return -1;
  // By default only papers within the limits are kept. UPQ_ONLY_OUTSIDE wins over UPQ_ALSO_OUTSIDE
  // when both are set, and *outside is filled in either way.
  auto kept = [&](const UserPaperRecord& r, bool* outside) {
    *outside = !SizeFitsLimits(limits, r.width, r.length);
    if (onlyOutside) return *outside;
    return keepOutside || !*outside;
  };

  if (paperId != 0) {
    for (int i = 0; i < list.count(); ++i) {
      UserPaperRecord r = list.record(i);
      if (r.id != paperId) continue;
      bool outside;
      bool keep = kept(r, &outside);
      int bytes = what == UPQ_VISITED ? 2 : (keep ? perRecord : 0);
      // A record that is filtered out needs no buffer, except for UPQ_VISITED, which writes its 0
      // or 1 regardless.
      if (bytes > 0 && (!out || cbOut < DWORD(bytes))) return -1;
      BYTE* p = static_cast<BYTE*>(out);
      if (what == UPQ_VISITED)
        Put16(p, keep ? 1 : 0);
      else if (keep)
        WriteRecord(what, r, p, hStringModule);
      // The WORD cast keeps a large id from turning negative and looking like the error -1. Zero
      // marks the last record.
      LONG next = i + 1 < list.count() ? WORD(list.record(i + 1).id) : 0;
      return outside ? (next | UPQ_OUTSIDE_LIMITS) : next;
    }
    return -1;
  }

  int keptCount = 0;
  int firstKept = 0;
  // Counting first means that a buffer too small for all matches is refused before a single byte
  // is written.
  for (int i = 0; i < list.count(); ++i) {
    UserPaperRecord r = list.record(i);
    bool outside;
    if (!kept(r, &outside)) continue;
    if (keptCount == 0) firstKept = r.id;
    ++keptCount;
  }
  DWORD need = what == UPQ_VISITED ? 2 : DWORD(perRecord) * DWORD(keptCount);
  if (need > 0 && (!out || cbOut < need)) return -1;
  BYTE* p = static_cast<BYTE*>(out);
  if (what == UPQ_VISITED) {
    // The buffer receives the number of matches while the return value is the first matching id,
    // or 0 when there is none.
    Put16(p, keptCount);
    return firstKept;
  }
  if (perRecord > 0) {
    for (int i = 0; i < list.count(); ++i) {
      UserPaperRecord r = list.record(i);
      bool outside;
      if (kept(r, &outside)) WriteRecord(what, r, p, hStringModule);
    }
  }
  // This comes from the list header and so ignores the size filter.
  if (what == UPQ_MAX_ID) return list.header().maxId;
  return keptCount;
}
