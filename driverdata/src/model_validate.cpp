// Soundness checks of records that come from cache files anyone can write,
// and the repair of records parsed from data files, so that no count, order
// or list index read later leads outside its table.
#include <cstring>

#include "driverdata/common_tables.h"
#include "driverdata/model_cache.h"
#include "driverdata/user_papers.h"
#include "model_internal.h"

namespace {

// Looks at no more than cch characters, so an array without a NUL is reported instead of being
// read past its end.
bool Terminated(const WCHAR* s, size_t cch) {
  for (size_t i = 0; i < cch; ++i)
    if (s[i] == 0) return true;
  return false;
}

bool CountOk(int count, int max) {
  return count >= 0 && count <= max;
}

// Reads count entries, so the count must have passed CountOk first. An empty list passes.
bool ListOk(const LONG* list, int count, int tableRows) {
  for (int i = 0; i < count; ++i)
    if (list[i] < 0 || list[i] >= tableRows) return false;
  return true;
}

// An order names a row of its list; -1 is allowed where the list says so,
// and a paper order may hold the id of a user-defined paper.
bool OrderOk(LONG order, int count, bool minusOne, bool userPaper) {
  // The normal case: with 3 rows, orders 0 to 2 pass.
  if (order >= 0 && order < count) return true;
  // An empty list has no valid row, so the two usual resting values are accepted; a reader must
  // still check the count.
  if (count == 0 && (order == 0 || order == -1)) return true;
  if (minusOne && order == -1) return true;
  // 0x7FFF is the largest value of a SHORT.
  if (userPaper && order >= USER_PAPER_FIRST_ID && order <= 0x7FFF) return true;
  return false;
}

const WCHAR* FontOf(const ModelUserDefaults* ud) {
  // The offset is in bytes, so the pointer becomes a BYTE pointer before the addition.
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ud) + 486);
}

}  // namespace

// Only judges and changes nothing; the first failed test rejects the record. Counts are tested
// before lists and orders, because those tests rely on them.
BOOL ValidateModelRecord(const ModelRecord* r) {
  if (!r) return FALSE;
  const ModelCapabilityRecord& c = r->cap;
  if (!Terminated(c.szModelName, 65) || !Terminated(c.szAnotoFontName, 64)) return FALSE;
  if (!Terminated(r->defaults.szModelName, 128) || !Terminated(FontOf(&r->defaults), 33)) return FALSE;
  if (!CountOk(c.nPapers, MODEL_PAPER_LIST_MAX) || !CountOk(c.nPapersInch, MODEL_PAPER_LIST_MAX) ||
      !CountOk(c.nPapersMm, MODEL_PAPER_LIST_MAX) || !CountOk(c.nSources, MODEL_LIST_MAX) ||
      !CountOk(c.nPaperTypes, MODEL_LIST_MAX) || !CountOk(c.nMedia, MODEL_LIST_MAX) ||
      !CountOk(r->nMediaTypes, MODEL_LIST_MAX) || r->nFontSubstSlots != FONT_SUBST_SLOTS)
    return FALSE;
  // The media list is measured against the record's own nMediaTypes, checked just above, while the
  // others point into tables of fixed size.
  if (!ListOk(c.aPaperList, c.nPapers, PAPER_TABLE_SIZE) ||
      !ListOk(c.aPaperListInch, c.nPapersInch, PAPER_TABLE_SIZE) ||
      !ListOk(c.aPaperListMm, c.nPapersMm, PAPER_TABLE_SIZE) ||
      !ListOk(c.aSourceList, c.nSources, SOURCE_TABLE_ROWS) ||
      !ListOk(c.aPaperTypeList, c.nPaperTypes, PAPER_TYPE_ROWS) ||
      !ListOk(c.aMediaList, c.nMedia, r->nMediaTypes))
    return FALSE;
  // Only the source order may be -1 while its list has rows, and only the paper orders may hold a
  // user paper id.
  if (!OrderOk(c.PaperOrder, c.nPapers, false, true) ||
      !OrderOk(c.PaperOrderInch, c.nPapersInch, false, true) ||
      !OrderOk(c.PaperOrderMm, c.nPapersMm, false, true) ||
      !OrderOk(c.SourceOrder, c.nSources, true, false) ||
      !OrderOk(c.PaperTypeOrder, c.nPaperTypes, false, false) ||
      !OrderOk(c.MediatypeOrder, c.nMedia, false, false))
    return FALSE;
  // -1 is a permitted entry here, so the lower limit is not 0.
  for (SHORT q : c.aQualityType)
    if (q < -1 || q >= RESOLUTION_ROWS) return FALSE;
  for (const FontSubstEntry& e : r->aFontSubst)
    if (!Terminated(e.szTrueTypeFace, 64) || !Terminated(e.szDeviceFont, 64)) return FALSE;
  return TRUE;
}

// The buffer may be longer than the cache, but the size stored in its first four bytes must match
// exactly. Paper records start at byte 8, one after another.
BOOL ValidateCommonCache(const BYTE* cache, DWORD cb) {
  if (!cache || cb < COMMON_CACHE_SIZE) return FALSE;
  DWORD size;
  memcpy(&size, cache, 4);
  if (size != COMMON_CACHE_SIZE) return FALSE;
  for (int i = 0; i < PAPER_TABLE_SIZE; ++i) {
    PaperRecord r;
    // Copied into a local record, since a byte buffer does not promise the alignment of
    // PaperRecord.
    memcpy(&r, cache + 8 + size_t(i) * sizeof(PaperRecord), sizeof(r));
    if (!Terminated(r.szName, PAPER_NAME_CCH)) return FALSE;
    if (r.portCodeLength < 0 || r.portCodeLength > PAPER_CODE_MAX) return FALSE;
    if (r.landCodeLength < 0 || r.landCodeLength > PAPER_CODE_MAX) return FALSE;
  }
  return TRUE;
}

// Mends in place what ValidateModelRecord would reject in counts, lists and orders; text fields
// are not touched. The counts come first, as the later steps loop over them.
void RepairModelRecord(ModelRecord* r) {
  ModelCapabilityRecord& c = r->cap;
  // A count of -5 becomes 0, and one above the limit becomes the limit.
  auto clampCount = [](SHORT& n, int max) {
    if (n < 0) n = 0;
    if (n > max) n = SHORT(max);
  };
  clampCount(c.nPapers, MODEL_PAPER_LIST_MAX);
  clampCount(c.nPapersInch, MODEL_PAPER_LIST_MAX);
  clampCount(c.nPapersMm, MODEL_PAPER_LIST_MAX);
  clampCount(c.nSources, MODEL_LIST_MAX);
  clampCount(c.nPaperTypes, MODEL_LIST_MAX);
  clampCount(c.nMedia, MODEL_LIST_MAX);
  clampCount(r->nMediaTypes, MODEL_LIST_MAX);
  r->nFontSubstSlots = FONT_SUBST_SLOTS;
  // A list entry outside its table becomes its first row.
  auto fixList = [](LONG* list, int count, int rows) {
    for (int i = 0; i < count; ++i)
      if (list[i] < 0 || list[i] >= rows) list[i] = 0;
  };
  // Entries are replaced, not removed, so a list keeps its length and may name row 0 more than
  // once.
  fixList(c.aPaperList, c.nPapers, PAPER_TABLE_SIZE);
  fixList(c.aPaperListInch, c.nPapersInch, PAPER_TABLE_SIZE);
  fixList(c.aPaperListMm, c.nPapersMm, PAPER_TABLE_SIZE);
  fixList(c.aSourceList, c.nSources, SOURCE_TABLE_ROWS);
  fixList(c.aPaperTypeList, c.nPaperTypes, PAPER_TYPE_ROWS);
  // With no media types the limit is 1, which turns each entry into 0.
  fixList(c.aMediaList, c.nMedia, r->nMediaTypes > 0 ? r->nMediaTypes : 1);
  // An order outside its list becomes the first row.
  if (!OrderOk(c.PaperOrder, c.nPapers, false, true)) c.PaperOrder = 0;
  if (!OrderOk(c.PaperOrderInch, c.nPapersInch, false, true)) c.PaperOrderInch = 0;
  if (!OrderOk(c.PaperOrderMm, c.nPapersMm, false, true)) c.PaperOrderMm = 0;
  // A source order of -1 passes and is kept.
  if (!OrderOk(c.SourceOrder, c.nSources, true, false)) c.SourceOrder = 0;
  if (!OrderOk(c.PaperTypeOrder, c.nPaperTypes, false, false)) c.PaperTypeOrder = 0;
  if (!OrderOk(c.MediatypeOrder, c.nMedia, false, false)) c.MediatypeOrder = 0;
  // Unlike the orders, a bad entry falls back to -1, not to row 0.
  for (SHORT& q : c.aQualityType)
    if (q < -1 || q >= RESOLUTION_ROWS) q = -1;
}
