// A watermark's line in the settings file, the key of a new watermark and
// the store of an edited one.
#include "ui_pages/watermark_records.h"

#include <cstring>

#include "driverdata/numbers.h"
#include "ui_core/property_sheet.h"

namespace {

// Fields 1..8 lead, 14..16 trail; face and text sit between them as
// "face,,text,,".
constexpr int kLeadingFields = 8;
constexpr int kTrailingFields = 3;

// Reads no more than cch characters, so an array that is full to the brim and has no terminator
// can be measured too.
size_t TextLength(LPCWSTR s, size_t cch) {
  size_t n = 0;
  while (n < cch && s[n]) ++n;
  return n;
}

// Copies at most cch - 1 characters of [begin, end) and terminates.
void CopyRange(LPWSTR dst, size_t cch, LPCWSTR begin, LPCWSTR end) {
  size_t n = 0;
  while (begin + n < end && n + 1 < cch) {
    dst[n] = begin[n];
    ++n;
  }
  // Written even when nothing was copied, so cch must be at least 1. A range whose end is not past
  // its begin gives an empty string.
  dst[n] = 0;
}

// Appends to a fixed buffer and keeps it terminated after each character. What does not fit is
// dropped without an error, so a caller gets a shortened line, never an overrun.
class ValueWriter {
 public:
  ValueWriter(LPWSTR out, int cch) : out_(out), cch_(cch) {
    if (cch_ > 0) out_[0] = 0;
  }
  void Text(LPCWSTR s, size_t cch) {
    for (size_t i = 0; i < cch && s[i]; ++i) Put(s[i]);
  }
  void TextBefore(LPCWSTR s, size_t cch, WCHAR stop) {
    for (size_t i = 0; i < cch && s[i] && s[i] != stop; ++i) Put(s[i]);
  }
  void Number(long long v) {
    WCHAR digits[24];
    int n = 0;
    // The sign is taken off in unsigned arithmetic, because negating the smallest long long would
    // overflow.
    unsigned long long u = v < 0 ? 0ull - (unsigned long long)(v) : (unsigned long long)(v);
    // Digits come out lowest first and are put back in reverse: -45 gathers 5 then 4 and writes
    // "-45". The do loop runs at least once, so 0 is written as "0".
    do {
      digits[n++] = WCHAR(u'0' + u % 10);
      u /= 10;
    } while (u);
    if (v < 0) Put(u'-');
    while (n) Put(digits[--n]);
  }
  void Comma() { Put(u','); }
  int Length() const { return len_; }

 private:
  void Put(WCHAR c) {
    // One place stays reserved for the terminator. With a cch of 0 or less nothing is written at
    // all, which matches the check in the constructor.
    if (len_ + 1 >= cch_) return;
    out_[len_++] = c;
    out_[len_] = 0;
  }
  LPWSTR out_;
  int cch_;
  int len_ = 0;
};

LONG Clamp(LONG v, LONG lo, LONG hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// Reads the next field as a number and moves the cursor past it. The buffer needs
// WATERMARK_FIELD_CCH + 1 characters.
LONG Field(LPCWSTR* cursor, LPWSTR buffer) {
  return DecimalTextToInt(NextCommaField(cursor, buffer));
}

// The index is the field's place in the line, in the order FormatWatermarkValue writes them.
// Change one and the other must follow.
void StoreLeadingNumber(WatermarkRecord* r, int index, LONG v) {
  switch (index) {
    case 0: {
      // The compare is unsigned, so a negative size counts as huge: 0 becomes 1, 48 stays 48, and
      // both 700 and -5 become 600.
      DWORD u = DWORD(v);
      r->size = WORD(u <= 1 ? 1 : u > 600 ? 600 : u);
      break;
    }
    case 1:
      r->angle = SHORT(Clamp(v, -180, 180));
      break;
    case 2:
      // Unsigned here as well: a negative value, or one above 24 bits, becomes 0xFFFFFF.
      r->color = DWORD(v) > 0xFFFFFFu ? 0xFFFFFFu : DWORD(v);
      break;
    case 3:
      r->offsetX = Clamp(v, -1000, 1000);
      break;
    case 4:
      r->offsetY = Clamp(v, -1000, 1000);
      break;
    case 5:
      // The weight is kept as read, without a range; the two fields below keep only their low
      // byte.
      r->weight = v;
      break;
    case 6:
      r->italic = BYTE(v);
      break;
    case 7:
      r->charSet = BYTE(v);
      break;
  }
}

// Takes the numbers in line order. The first two are held to 0..7 and 0..3, the flags keep their
// low 16 bits.
void StoreTrailingNumbers(WatermarkRecord* r, const LONG v[kTrailingFields]) {
  r->basePos = SHORT(Clamp(v[0], 0, 7));
  r->trim = SHORT(Clamp(v[1], 0, 3));
  r->jobInfoFlags = WORD(v[2]);
}

// The field's text, cut at WATERMARK_FIELD_CCH characters as every field is.
void StoreText(LPWSTR dst, size_t cch, LPCWSTR begin, LPCWSTR end) {
  if (end - begin > WATERMARK_FIELD_CCH) end = begin + WATERMARK_FIELD_CCH;
  CopyRange(dst, cch, begin, end);
}

// The next comma in [p, end); NULL when there is none.
LPCWSTR CommaBefore(LPCWSTR p, LPCWSTR end) {
  for (; p < end; ++p)
    if (*p == u',') return p;
  return nullptr;
}

// The whole line as written: eight leading numbers, "face,,text,,", three
// trailing numbers. The face ends at its comma as every field does, and so
// does the empty field behind it; the text takes what lies between that and
// the trailing fields, commas included.
bool ParseWholeLine(LPCWSTR value, WatermarkRecord* r) {
  // The length gives the point from which the trailing fields are searched backwards.
  const size_t len = TextLength(value, 0x7FFFFFFF);
  LPCWSTR p = value;
  for (int i = 0; i < kLeadingFields; ++i) {
    while (*p && *p != u',') ++p;
    // Fewer than eight commas: no face can follow. Every failing return here comes before the
    // first store into the record.
    if (!*p) return false;
    ++p;
  }
  LPCWSTR middle = p;
  LPCWSTR end = value + len;
  LPCWSTR trailing[kTrailingFields];
  // Going from the right finds the trailing numbers whatever commas the text holds. For
  // "Arial,,a,b,,,4,0,0" it marks 0, 0 and 4, and end then stands behind "Arial,,a,b,,".
  for (int i = kTrailingFields - 1; i >= 0; --i) {
    while (end > middle && end[-1] != u',') --end;
    if (end == middle) return false;
    trailing[i] = end;
    --end;  // the comma before the field
  }
  // middle..end is "face,,text,,".
  if (end - middle < 4 || end[-1] != u',' || end[-2] != u',') return false;
  LPCWSTR textEnd = end - 2;
  // In "Arial,,a,b" the first comma ends the face and the second ends the empty field, so the text
  // is "a,b". Only the range before textEnd is searched, so the two closing commas are not taken
  // for these.
  LPCWSTR faceEnd = CommaBefore(middle, textEnd);
  LPCWSTR textStart = faceEnd ? CommaBefore(faceEnd + 1, textEnd) : nullptr;
  if (!textStart) return false;
  ++textStart;

  WCHAR field[WATERMARK_FIELD_CCH + 1];
  LPCWSTR cursor = value;
  for (int i = 0; i < kLeadingFields; ++i) StoreLeadingNumber(r, i, Field(&cursor, field));
  StoreText(r->faceName, WATERMARK_FACE_CCH, middle, faceEnd);
  StoreText(r->text, WATERMARK_TEXT_CCH, textStart, textEnd);
  LONG numbers[kTrailingFields];
  for (int i = 0; i < kTrailingFields; ++i) {
    // Field moves the cursor it is given, so it gets a copy. The last field stops at the line's
    // terminator, the others at their comma.
    LPCWSTR c = trailing[i];
    numbers[i] = Field(&c, field);
  }
  StoreTrailingNumbers(r, numbers);
  return true;
}

// A short or odd line: fields in turn, a missing one reads as 0 or empty.
void ParseFieldByField(LPCWSTR value, WatermarkRecord* r) {
  WCHAR field[WATERMARK_FIELD_CCH + 1];
  LPCWSTR cursor = value;
  for (int i = 0; i < kLeadingFields; ++i) StoreLeadingNumber(r, i, Field(&cursor, field));
  LPWSTR face = NextCommaField(&cursor, field);
  // The face must be copied out before the next read, which reuses the same buffer.
  CopyRange(r->faceName, WATERMARK_FACE_CCH, face, face + TextLength(face, WATERMARK_FIELD_CCH));
  // Steps over the empty field between face and text; the two calls after the text do the same for
  // the empty fields behind it.
  NextCommaField(&cursor, field);
  LPWSTR text = NextCommaField(&cursor, field);
  CopyRange(r->text, WATERMARK_TEXT_CCH, text, text + TextLength(text, WATERMARK_FIELD_CCH));
  NextCommaField(&cursor, field);
  NextCommaField(&cursor, field);
  LONG numbers[kTrailingFields];
  for (LONG& n : numbers) n = Field(&cursor, field);
  StoreTrailingNumbers(r, numbers);
}

// FindWatermarkByKey hands back a locked element, so a hit has to be unlocked even though only its
// existence matters.
bool KeyInList(const HandleList* list, LPCWSTR key) {
  HGLOBAL h = nullptr;
  WatermarkElement* e = FindWatermarkByKey(list, key, &h);
  if (!e) return false;
  GlobalUnlock(h);
  return true;
}

// Pads to seven digits: 312 gives "W0000312". A larger number is not cut, so ten digits, the W and
// the terminator can take 12 characters.
void FormatKey(DWORD number, LPWSTR key) {
  key[0] = u'W';
  WCHAR digits[16];
  int n = 0;
  do {
    digits[n++] = WCHAR(u'0' + number % 10);
    number /= 10;
  } while (number);
  int pos = 1;
  for (int pad = n; pad < 7; ++pad) key[pos++] = u'0';
  while (n) key[pos++] = digits[--n];
  key[pos] = 0;
}

// Both sides are copied first so that lstrcmpiW gets terminated strings even from full arrays. The
// copies are sized for the text, so cch must not exceed WATERMARK_TEXT_CCH.
bool SameText(LPCWSTR a, LPCWSTR b, size_t cch) {
  WCHAR ta[WATERMARK_TEXT_CCH + 1], tb[WATERMARK_TEXT_CCH + 1];
  CopyRange(ta, cch + 1, a, a + TextLength(a, cch));
  CopyRange(tb, cch + 1, b, b + TextLength(b, cch));
  return lstrcmpiW(ta, tb) == 0;
}

// The key is left out, since the caller has already matched it. A field added to the record must
// be added here, or an edit of that field alone is not stored.
bool SameRecord(const WatermarkRecord& a, const WatermarkRecord& b) {
  return a.size == b.size && a.angle == b.angle && a.color == b.color && a.offsetX == b.offsetX &&
         a.offsetY == b.offsetY && a.weight == b.weight && a.italic == b.italic && a.charSet == b.charSet &&
         a.basePos == b.basePos && a.trim == b.trim && a.jobInfoFlags == b.jobInfoFlags &&
         SameText(a.faceName, b.faceName, WATERMARK_FACE_CCH) && SameText(a.text, b.text, WATERMARK_TEXT_CCH);
}

}  // namespace

// Copies up to the next comma and leaves the cursor behind it. Characters beyond
// WATERMARK_FIELD_CCH are dropped but still passed over, so the next field starts in the right
// place. At the end of the line it returns an empty field and does not move.
LPWSTR NextCommaField(LPCWSTR* cursor, LPWSTR field) {
  LPCWSTR p = *cursor;
  int n = 0;
  while (*p && *p != u',') {
    if (n < WATERMARK_FIELD_CCH) field[n++] = *p;
    ++p;
  }
  field[n] = 0;
  if (*p == u',') ++p;
  *cursor = p;
  return field;
}

// Writes a line such as "48,45,255,0,0,400,0,0,Arial,,DRAFT,,,4,0,0" and returns its length
// without the terminator. The empty fields around the text are part of the format, and
// ParseWholeLine relies on them.
int FormatWatermarkValue(const WatermarkRecord* r, LPWSTR out, int cchOut) {
  ValueWriter w(out, cchOut);
  w.Number(r->size);
  w.Comma();
  w.Number(r->angle);
  w.Comma();
  w.Number(r->color);
  w.Comma();
  w.Number(r->offsetX);
  w.Comma();
  w.Number(r->offsetY);
  w.Comma();
  w.Number(r->weight);
  w.Comma();
  w.Number(r->italic);
  w.Comma();
  w.Number(r->charSet);
  w.Comma();
  // A comma would end the face early when the line is read back.
  w.TextBefore(r->faceName, WATERMARK_FACE_CCH, u',');
  w.Comma();
  w.Comma();
  w.Text(r->text, WATERMARK_TEXT_CCH);
  w.Comma();
  w.Comma();
  w.Comma();
  w.Number(r->basePos);
  w.Comma();
  w.Number(r->trim);
  w.Comma();
  w.Number(r->jobInfoFlags);
  return w.Length();
}

void ParseWatermarkValue(LPCWSTR value, WatermarkRecord* record) {
  // This empties the key as well, which the line does not carry, so a caller must set it after
  // parsing. A NULL value leaves the record all zero.
  std::memset(record, 0, sizeof *record);
  if (!value) return;
  if (!ParseWholeLine(value, record)) {
    std::memset(record, 0, sizeof *record);
    ParseFieldByField(value, record);
  }
}

// A hit is returned still locked, and the caller must unlock it through *phElement. Elements that
// do not match are unlocked on the way. An element that cannot be locked ends the search as not
// found.
WatermarkElement* FindWatermarkByKey(const HandleList* list, LPCWSTR key, HGLOBAL* phElement) {
  for (HGLOBAL h = list ? list->first : nullptr; h;) {
    auto* e = static_cast<WatermarkElement*>(GlobalLock(h));
    if (!e) return nullptr;
    if (lstrcmpW(e->record.key, key) == 0) {
      if (phElement) *phElement = h;
      return e;
    }
    // The link is read while the element is locked; after the unlock e may no longer be used.
    HGLOBAL next = e->links.next;
    GlobalUnlock(h);
    h = next;
  }
  return nullptr;
}

// Adds up the character codes of the text: "AB" is 65 + 66 = 131, so "W0000131". Texts such as
// "BA" give the same sum, so the number is raised until the key is not in the list.
void MakeWatermarkKey(const HandleList* list, const WatermarkRecord* record, LPWSTR key) {
  DWORD sum = 0;
  for (size_t i = 0; i < WATERMARK_TEXT_CCH && record->text[i]; ++i) sum += record->text[i];
  FormatKey(sum, key);
  while (KeyInList(list, key)) FormatKey(++sum, key);
}

// Returns 1 when the list was changed, otherwise 0. An empty key means a new watermark; any other
// key must already be in the list, and an unknown one is not added.
int StoreWatermarkRecord(PropertySheetContext* ctx, const WatermarkRecord* record) {
  HandleList* list = ctx->watermarkList;
  if (!list || !record) return 0;
  if (!record->key[0]) {
    // The caller's record is const, so the new key goes into a copy. The caller does not learn the
    // key from this call.
    WatermarkRecord stored = *record;
    MakeWatermarkKey(list, record, stored.key);
    HGLOBAL h = AddHandleListElement(list);
    auto* e = h ? static_cast<WatermarkElement*>(GlobalLock(h)) : nullptr;
    if (!e) {
      // An element that cannot be locked is taken out again, so no unfilled one stays in the list.
      if (h) DeleteHandleListElement(list, h);
      return 0;
    }
    e->record = stored;
    GlobalUnlock(h);
    return 1;
  }
  HGLOBAL h = nullptr;
  WatermarkElement* e = FindWatermarkByKey(list, record->key, &h);
  if (!e) return 0;
  int changed = SameRecord(e->record, *record) ? 0 : 1;
  if (changed) e->record = *record;
  GlobalUnlock(h);
  return changed;
}
