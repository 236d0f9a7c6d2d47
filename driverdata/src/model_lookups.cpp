/*
 * Answers questions about one model's capability record: which papers, sources, types and
 * qualities it offers, their ids, sizes and names, and some choices derived from them. The
 * record's lists hold indexes into shared tables or, for media, into the owning model record, so a
 * lookup settles the row, checks the index and then reads the entry. A negative row generally asks
 * for the default one. Papers missing from the list are looked up among the user papers, except in
 * the renderer variant, which does not query them and takes such an id as custom.
 */
#include "driverdata/model_lookups.h"

#include <cstdint>
#include <cstring>

#include "driverdata/common_tables.h"
#include "driverdata/host.h"
#include "driverdata/model_data.h"
#include "driverdata/user_papers.h"
#include "wstr.h"

namespace {

constexpr int kUdPrintQuality = 418;

bool IsRenderer() {
  return GetDriverDataHost().variant == DriverVariantRenderer;
}

const ModelRecord* RecordOf(const ModelCapabilityRecord* cap) {
  return ModelRecordOfCapability(cap);
}

// Bounds a stored count by the size of its array, so that loops over a list stay inside it.
int Count(int n, int max) {
  return n < 0 ? 0 : (n > max ? max : n);
}

// The row itself when valid, else the default row, else the first; -1 for
// an empty list.
int ClampRow(int row, int count, LONG order) {
  if (count <= 0) return -1;
  if (row >= 0 && row < count) return row;
  // With five rows and an order of 2, row -1 gives 2; with an order of 7 it gives 0.
  if (order >= 0 && order < count) return int(order);
  return 0;
}

int PaperCount(const ModelCapabilityRecord* cap) {
  return Count(cap->nPapers, MODEL_PAPER_LIST_MAX);
}

// The row must already be within the list; only the table index stored there is checked here.
const PaperRecord* PaperAt(const ModelCapabilityRecord* cap, int row) {
  LONG index = cap->aPaperList[row];
  return (index >= 0 && index < PAPER_TABLE_SIZE) ? &g_PaperTable.records[index] : nullptr;
}

const SourceEntry* SourceAt(const ModelCapabilityRecord* cap, int row) {
  LONG index = cap->aSourceList[row];
  return (index >= 0 && index < SOURCE_TABLE_ROWS) ? &g_SourceTable[index] : nullptr;
}

const PaperTypeEntry* PaperTypeAt(const ModelCapabilityRecord* cap, int row) {
  LONG index = cap->aPaperTypeList[row];
  return (index >= 0 && index < PAPER_TYPE_ROWS) ? &g_PaperTypeTable[index] : nullptr;
}

const MediaTypeEntry* MediaAt(const ModelCapabilityRecord* cap, int row) {
  if (!cap) return nullptr;
  int r = ClampRow(row, Count(cap->nMedia, MODEL_LIST_MAX), cap->MediatypeOrder);
  const ModelRecord* model = RecordOf(cap);
  if (r < 0 || !model) return nullptr;
  // Unlike the other lists, this one points into the model's own media table, so the index is
  // checked against that model's count.
  LONG index = cap->aMediaList[r];
  if (index < 0 || index >= Count(model->nMediaTypes, MODEL_LIST_MAX)) return nullptr;
  return &model->aMediaTypes[index];
}

bool IsQualityIndex(int q) {
  return q >= -4 && q <= -1;
}
bool IsResolution(int q) {
  return q == 300 || q == 600 || q == 1200;
}

// The resolution table row of a quality index, -1 when none.
int QualityEntry(const ModelCapabilityRecord* cap, int q) {
  // Only valid for q from -4 to -1, which map to slots 0 to 3.
  int entry = cap->aQualityType[q + 4];
  return (entry >= 0 && entry < RESOLUTION_ROWS) ? entry : -1;
}

// The entry of the default quality (when it is an index), else -1.
int DefaultEntry(const ModelCapabilityRecord* cap) {
  int d = GetModelDefaultQuality(cap);
  // A default given as a resolution has no slot in the quality table, hence -1.
  return IsQualityIndex(d) ? QualityEntry(cap, d) : -1;
}

int EntryDpi(int entry) {
  return entry >= 0 ? g_ResolutionTable[entry].dpi : 600;
}

// Every record is kept: the finisher state only decides the bit that tells
// a record outside the limits.
int UserPaperQuery(const ModelCapabilityRecord* cap, int kind, int paperId, SHORT* out, DWORD cbOut,
                   BOOL fFinisherInstalled) {
  // Callers treat -1 as "no such user paper", so in the renderer each of these queries ends that
  // way.
  if (IsRenderer()) return -1;
  return int(QueryUserPaperList(cap, kind | UPQ_ALSO_OUTSIDE, out, cbOut, paperId, fFinisherInstalled, nullptr));
}

int ListRowOfPaper(const ModelCapabilityRecord* cap, int paperId) {
  int count = PaperCount(cap);
  for (int i = 0; i < count; ++i) {
    const PaperRecord* p = PaperAt(cap, i);
    if (p && p->wPaperId == paperId) return i;
  }
  return -1;
}

int ToDots(int64_t tenthMm) {
  // 2540 tenths of a millimetre are 3000 dots; adding half the divisor rounds to nearest, so 2100
  // gives 2480. The 64-bit product keeps large sizes from overflowing.
  return int((int64_t(tenthMm) * 3000 + 1270) / 2540);
}

// Copies the bytes, so the offset needs no alignment. The caller must first make sure that the
// structure reaches past the field.
template <typename T>
T Field(const DEVMODEW* dm, size_t offset) {
  T v;
  memcpy(&v, reinterpret_cast<const BYTE*>(dm) + offset, sizeof(T));
  return v;
}

// Private fields of the driver DEVMODE (offsets from its start).
constexpr size_t kOutputPaper = 268;
constexpr size_t kFitFlags = 272;
constexpr size_t kCstmX = 292;
constexpr size_t kCstmY = 296;
constexpr size_t kPosterFlags = 300;
constexpr size_t kOverlapWidth = 308;
// End of the last field read here: offset 308 plus its four bytes.
constexpr size_t kPrivateEnd = 312;

// The sheet of a paper id in 300-dpi dots for an orientation.
void SheetDots(const DEVMODEW* dm, const ModelCapabilityRecord* cap, int paperId, int* w, int* l) {
  bool custom = paperId == PAPER_ID_CUSTOM || paperId == PAPER_ID_CUSTOM_2 || paperId == PAPER_ID_CUSTOM_3 ||
                FindPaperIndex(cap, paperId, FALSE) == -2;
  // Custom and user papers take their size from the DEVMODE as it stands; the orientation does not
  // turn it.
  if (custom) {
    *w = ToDots(dm->dmPaperWidth);
    *l = ToDots(dm->dmPaperLength);
    return;
  }
  SHORT sw = 0, sl = 0;
  // An id found nowhere gives row -1, which GetPrintableSize turns into the default paper.
  GetPrintableSize(cap, ListRowOfPaper(cap, paperId), dm->dmOrientation, &sw, &sl);
  *w = sw;
  *l = sl;
}

}  // namespace

// Returns the list row, -2 for a paper that is not listed but usable as a custom size, or -1 when
// there is none. Id 0 is not looked up.
int FindPaperIndex(const ModelCapabilityRecord* cap, int paperId, BOOL fFinisherInstalled) {
  if (!cap || paperId == 0) return -1;
  int row = ListRowOfPaper(cap, paperId);
  if (row >= 0) return row;
  if (IsRenderer()) return -2;
  SHORT size[2] = {};
  if (UserPaperQuery(cap, UPQ_SIZE, paperId, size, sizeof(size), fFinisherInstalled) == -1) return -1;
  // The query also returns papers outside the limits, so the size has to be tested here against
  // the limits for the current finisher state.
  const SizeLimitRecord* limits = GetCustomSizeLimits(cap, fFinisherInstalled);
  return SizeFitsLimits(limits, WORD(size[0]), WORD(size[1])) ? -2 : -1;
}

int FindSourceIndex(const ModelCapabilityRecord* cap, int sourceId) {
  if (!cap) return -1;
  int count = Count(cap->nSources, MODEL_LIST_MAX);
  for (int i = 0; i < count; ++i) {
    const SourceEntry* s = SourceAt(cap, i);
    if (s && s->wId == sourceId) return i;
  }
  return -1;
}

int FindPaperTypeIndex(const ModelCapabilityRecord* cap, int paperTypeId) {
  if (!cap) return -1;
  int count = Count(cap->nPaperTypes, MODEL_LIST_MAX);
  for (int i = 0; i < count; ++i) {
    const PaperTypeEntry* t = PaperTypeAt(cap, i);
    if (t && t->wId == paperTypeId) return i;
  }
  return -1;
}

int FindMediaTypeIndex(const ModelCapabilityRecord* cap, int mediaId) {
  if (!cap) return -1;
  const ModelRecord* model = RecordOf(cap);
  if (!model) return -1;
  int count = Count(cap->nMedia, MODEL_LIST_MAX);
  int rows = Count(model->nMediaTypes, MODEL_LIST_MAX);
  for (int i = 0; i < count; ++i) {
    LONG index = cap->aMediaList[i];
    if (index >= 0 && index < rows && model->aMediaTypes[index].wMediaId == mediaId) return i;
  }
  return -1;
}

int FindQualityByDpi(const ModelCapabilityRecord* cap, int dpi) {
  if (!cap) return -1;
  // The first match from -4 upward wins. GetQualityDpi fills empty slots with the default's dpi or
  // 600, so the index returned may have no entry of its own.
  for (int q = -4; q <= -1; ++q)
    if (GetQualityDpi(cap, q) == dpi) return q;
  return -1;
}

int GetPaperIdAt(const ModelCapabilityRecord* cap, int row) {
  if (!cap) return 0;
  int count = PaperCount(cap);
  // A row past the end gives 0, not the default paper; only a negative row falls back to
  // PaperOrder.
  if (row >= count) return 0;
  int r = ClampRow(row, count, cap->PaperOrder);
  if (r < 0) return 0;
  const PaperRecord* p = PaperAt(cap, r);
  return p ? p->wPaperId : 0;
}

int GetDefaultPaperId(const ModelCapabilityRecord* cap, BOOL fFinisherInstalled) {
  if (!cap) return 0;
  // PaperOrder holds either a list row or a user paper id. It counts as an id only when it lies in
  // the user range and FindPaperIndex confirms it with -2.
  LONG order = cap->PaperOrder;
  if (order >= USER_PAPER_FIRST_ID && order <= 0x7FFF && !IsRenderer() &&
      FindPaperIndex(cap, int(order), fFinisherInstalled) == -2)
    return int(order);
  // Otherwise it is a row. One past the end yields 0, and the first listed paper is used instead.
  int id = order >= 0 ? GetPaperIdAt(cap, int(order)) : 0;
  return id != 0 ? id : GetPaperIdAt(cap, 0);
}

int GetSourceIdAt(const ModelCapabilityRecord* cap, int row) {
  if (!cap) return 0;
  // Sources and paper types share one row numbering: rows from PAPER_TYPE_ROW_BASE on belong to
  // the paper type list.
  if (row >= PAPER_TYPE_ROW_BASE) return GetPaperTypeIdAt(cap, row);
  int count = Count(cap->nSources, MODEL_LIST_MAX);
  // A SourceOrder of -1 means that the default is a paper type, so an invalid row goes to the
  // default of that list.
  if ((row < 0 || row >= count) && cap->SourceOrder == -1) return GetPaperTypeIdAt(cap, -1);
  int r = ClampRow(row, count, cap->SourceOrder);
  if (r < 0) return 0;
  const SourceEntry* s = SourceAt(cap, r);
  return s ? s->wId : 0;
}

int GetPaperTypeIdAt(const ModelCapabilityRecord* cap, int row) {
  if (!cap) return 0;
  // Accepts both the shared numbering and plain rows of the paper type list.
  if (row >= PAPER_TYPE_ROW_BASE) row -= PAPER_TYPE_ROW_BASE;
  int r = ClampRow(row, Count(cap->nPaperTypes, MODEL_LIST_MAX), cap->PaperTypeOrder);
  if (r < 0) return 0;
  const PaperTypeEntry* t = PaperTypeAt(cap, r);
  return t ? t->wId : 0;
}

int GetMediaTypeIdAt(const ModelCapabilityRecord* cap, int row) {
  const MediaTypeEntry* e = MediaAt(cap, row);
  return e ? e->wMediaId : 0;
}

DWORD GetMediaTypeMask(const ModelCapabilityRecord* cap, int row) {
  const MediaTypeEntry* e = MediaAt(cap, row);
  return e ? e->dwOptionMask : 0;
}

int GetMediaTypeStringId(const ModelCapabilityRecord* cap, int row) {
  const MediaTypeEntry* e = MediaAt(cap, row);
  return e ? e->wStringId : 0;
}

DWORD GetPaperSourceMask(const ModelCapabilityRecord* cap, int row) {
  if (!cap) return 0;
  int r = ClampRow(row, PaperCount(cap), cap->PaperOrder);
  const ModelRecord* model = RecordOf(cap);
  if (r < 0 || !model) return 0;
  // The masks run parallel to the shared paper table, not to the model's list, so the table index
  // is needed, not the row.
  LONG index = cap->aPaperList[r];
  return (index >= 0 && index < PAPER_TABLE_SIZE) ? model->adwPaperMasks[index] : 0;
}

// Returns TRUE even when no paper is found; the sizes are then 0, so callers must test those.
BOOL GetPaperSizeTenthMm(const ModelCapabilityRecord* cap, int row, SHORT* pWidth, SHORT* pLength) {
  SHORT w = 0, l = 0;
  int r = cap ? ClampRow(row, PaperCount(cap), cap->PaperOrder) : -1;
  if (const PaperRecord* p = r >= 0 ? PaperAt(cap, r) : nullptr) {
    if (p->widthTenthMm != 0 || p->lengthTenthMm != 0) {
      w = p->widthTenthMm;
      l = p->lengthTenthMm;
    } else {
      // No metric size is stored, so it is worked out from 300-dpi dots with rounding: 2480 dots
      // give 2100.
      w = SHORT((p->width * 2540 + 1500) / 3000);
      l = SHORT((p->length * 2540 + 1500) / 3000);
    }
  }
  if (pWidth) *pWidth = w;
  if (pLength) *pLength = l;
  return TRUE;
}

BOOL GetPrintableSize(const ModelCapabilityRecord* cap, int row, int orientation, SHORT* pWidth,
                      SHORT* pLength) {
  SHORT w = 0, l = 0;
  int r = cap ? ClampRow(row, PaperCount(cap), cap->PaperOrder) : -1;
  if (const PaperRecord* p = r >= 0 ? PaperAt(cap, r) : nullptr) {
    // Orientation 1 is portrait; every other value takes the landscape pair.
    w = orientation == 1 ? p->portWidth : p->landWidth;
    l = orientation == 1 ? p->portLength : p->landLength;
  }
  if (pWidth) *pWidth = w;
  if (pLength) *pLength = l;
  return TRUE;
}

// cbOut counts bytes, not characters. Returns the length written, and 0 with an empty string when
// there is no entry.
int CopySourceName(const ModelCapabilityRecord* cap, int row, LPWSTR out, DWORD cbOut) {
  if (row >= PAPER_TYPE_ROW_BASE) return CopyPaperTypeName(cap, row - PAPER_TYPE_ROW_BASE, out, cbOut);
  DWORD cch = cbOut / sizeof(WCHAR);
  if (!out || cch == 0) return 0;
  out[0] = 0;
  int r = cap ? ClampRow(row, Count(cap->nSources, MODEL_LIST_MAX), cap->SourceOrder) : -1;
  const SourceEntry* s = r >= 0 ? SourceAt(cap, r) : nullptr;
  if (!s) return 0;
  // At most 29 characters of the name are taken, whatever the buffer could hold.
  dd::CopyCut(out, cch, std::u16string_view(s->szName, dd::Len(s->szName) < 30 ? dd::Len(s->szName) : 29));
  return int(dd::Len(out));
}

int CopyPaperTypeName(const ModelCapabilityRecord* cap, int row, LPWSTR out, DWORD cbOut) {
  DWORD cch = cbOut / sizeof(WCHAR);
  if (!out || cch == 0) return 0;
  out[0] = 0;
  int r = cap ? ClampRow(row, Count(cap->nPaperTypes, MODEL_LIST_MAX), cap->PaperTypeOrder) : -1;
  const PaperTypeEntry* t = r >= 0 ? PaperTypeAt(cap, r) : nullptr;
  if (!t) return 0;
  dd::CopyCut(out, cch, std::u16string_view(t->szName, dd::Len(t->szName) < 30 ? dd::Len(t->szName) : 29));
  return int(dd::Len(out));
}

const SizeLimitRecord* GetCustomSizeLimits(const ModelCapabilityRecord* cap, BOOL fFinisherInstalled) {
  const ModelRecord* model = RecordOf(cap);
  if (!model) return nullptr;
  // The finisher limits apply only to a model with CAP_A3_PRINTER, even when a finisher is
  // reported. The result points into the model record and must not outlive it.
  bool finisher = (cap->dwCapabilities & CAP_A3_PRINTER) && fFinisherInstalled;
  return &model->aSizeLimits[finisher ? SIZE_LIMIT_FINISHER_PORTRAIT : SIZE_LIMIT_FREE_SIZE_PORTRAIT];
}

BOOL IsInchCountry(int code) {
  switch (code) {
    case 1:
    case 2:
    case 51:
    case 52:
    case 54:
    case 56:
    case 57:
    case 58:
    case 591:
    case 593:
    case 595:
    case 598:
      return TRUE;
    default:
      return code >= 501 && code <= 507;
  }
}

BOOL UsesInchPaperList() {
  WCHAR text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return FALSE;
  int code = 0;
  // Builds the number from the leading digits: "507" goes 5, 50, 507, which is in the inch range.
  for (int i = 0; i < 15 && text[i] >= u'0' && text[i] <= u'9'; ++i) code = code * 10 + (text[i] - u'0');
  return IsInchCountry(code);
}

int GetModelDefaultQuality(const ModelCapabilityRecord* cap) {
  const ModelRecord* model = RecordOf(cap);
  if (!model) return -3;
  int q = UserDefaultShort(&model->defaults, kUdPrintQuality);
  if (IsQualityIndex(q) || IsResolution(q)) return q;
  // Other values are replaced by one of the same kind: -10 becomes -3, while 0 or 150 becomes 600.
  // Callers can therefore rely on an index from -4 to -1 or a known resolution.
  return q < 0 ? -3 : 600;
}

int GetQualityDpi(const ModelCapabilityRecord* cap, int quality) {
  if (IsResolution(quality)) return quality;
  if (!cap) return 600;
  if (IsQualityIndex(quality)) {
    int entry = QualityEntry(cap, quality);
    // A stored -1 means "same as the default"; any other index outside the table ends as 600 dpi.
    if (cap->aQualityType[quality + 4] == -1) entry = DefaultEntry(cap);
    return EntryDpi(entry);
  }
  int d = GetModelDefaultQuality(cap);
  if (IsResolution(d)) return d;
  // Here d must be an index, as GetModelDefaultQuality returns nothing but indexes and
  // resolutions.
  return EntryDpi(QualityEntry(cap, d));
}

int GetQualityFlags(const ModelCapabilityRecord* cap, int quality, int fallback) {
  if (!cap) return 0;
  // 0 can stand for "no index" because the valid ones are all negative. The fallback counts only
  // when quality itself is not an index.
  int index = IsQualityIndex(quality) ? quality : (IsQualityIndex(fallback) ? fallback : 0);
  int entry = index ? QualityEntry(cap, index) : -1;
  if (entry < 0) entry = DefaultEntry(cap);
  // No entry at all (a resolution model asked without an index): no flags.
  return entry >= 0 ? g_ResolutionTable[entry].flags : 0;
}

// Finds a quality whose flags are 0 and answers in the model's own terms: an index when its
// default is one, otherwise a dpi value.
int GetPlainQuality(const ModelCapabilityRecord* cap) {
  if (!cap) return 600;
  if (IsQualityIndex(GetModelDefaultQuality(cap))) {
    for (int q = -4; q <= -1; ++q)
      if (GetQualityFlags(cap, q, q) == 0) return q;
    return -1;
  }
  // Goes from the slot of -1 down to that of -4, the opposite direction to the index search above.
  for (int i = 3; i >= 0; --i) {
    int entry = QualityEntry(cap, i - 4);
    if (entry >= 0 && g_ResolutionTable[entry].flags == 0) return g_ResolutionTable[entry].dpi;
  }
  return 600;
}

BOOL IsEnvelopePaper(const ModelCapabilityRecord* cap, int paperId, BOOL fCustomIsEnvelope) {
  switch (paperId) {
    case 73:
    case 74:
    case 91:
    case 259:
    case 264:
    case 271:
    case 272:
    case 273:
    case 274:
      return TRUE;
    case PAPER_ID_CUSTOM:
      // The custom id says nothing about the kind of sheet, so the caller decides.
      return fCustomIsEnvelope ? TRUE : FALSE;
    default:
      break;
  }
  if (paperId < USER_PAPER_FIRST_ID || !cap) return FALSE;
  SHORT flag[2] = {};
  if (UserPaperQuery(cap, UPQ_ENVELOPE, paperId, flag, sizeof(flag), FALSE) == -1) return FALSE;
  return flag[0] != 0;
}

int ResolveOutputPaper(const ModelCapabilityRecord* cap, int paperId) {
  if (!cap) return paperId;
  if (paperId > USER_PAPER_FIRST_ID) paperId = PAPER_ID_CUSTOM;
  int row = ListRowOfPaper(cap, paperId);
  // The renderer knows no user papers: an unknown id counts as one.
  if (row < 0 && paperId != 0 && IsRenderer()) row = ListRowOfPaper(cap, paperId = PAPER_ID_CUSTOM);
  int defaultId = GetPaperIdAt(cap, -1);
  if (row < 0) return defaultId;
  // A listed paper is kept only when its mask has OPTION_MASK_DUPLEX; otherwise the default paper
  // replaces it.
  return (GetPaperSourceMask(cap, row) & OPTION_MASK_DUPLEX) ? paperId : defaultId;
}

// Returns 1 for the sheets as they are or 2 for turned sheets, whichever lets the poster grow
// larger.
int ChoosePosterDirection(const DEVMODEW* dm, const ModelCapabilityRecord* cap) {
  if (!dm || !cap || dm->dmSize < sizeof(DEVMODEW) || size_t(dm->dmSize) + dm->dmDriverExtra < kPrivateEnd)
    return 1;
  DWORD posterFlags = Field<DWORD>(dm, kPosterFlags);
  // With bit 0 clear there is nothing to compute: bit 1 alone decides.
  if (!(posterFlags & 1)) return (posterFlags & 2) ? 1 : 2;
  int w = 0, l = 0;
  SheetDots(dm, cap, dm->dmPaperSize, &w, &l);
  // Must be taken before the next call, which may overwrite w and l with the size of the output
  // sheet.
  int64_t a = dm->dmOrientation == 1 ? w : l;
  int64_t b = dm->dmOrientation == 1 ? l : w;
  if (Field<DWORD>(dm, kFitFlags) & 1) SheetDots(dm, cap, Field<LONG>(dm, kOutputPaper), &w, &l);
  // A sheet without size has no direction to choose.
  if (a <= 0 || b <= 0) return 1;
  int64_t c = Field<LONG>(dm, kCstmX), r = Field<LONG>(dm, kCstmY);
  int64_t o = ToDots(Field<LONG>(dm, kOverlapWidth));
  // Overlapping sheets cover n * size - (n - 1) * overlap. Each value is that span as a percentage
  // of the page; p1 and p2 are for upright sheets, p3 and p4 for turned ones.
  int64_t p1 = (r * l - (r - 1) * o) * 100 / b;
  int64_t p2 = (c * w - (c - 1) * o) * 100 / a;
  int64_t p3 = (r * w - (r - 1) * o) * 100 / b;
  int64_t p4 = (c * l - (c - 1) * o) * 100 / a;
  int64_t m12 = p1 < p2 ? p1 : p2;
  int64_t m34 = p3 < p4 ? p3 : p4;
  // The smaller percentage limits each layout, and a tie keeps 1. With a 2400 x 3000 page and
  // sheet, one column, two rows and no overlap, upright gives min(200, 100) and turned min(160,
  // 125), so the result is 2.
  return m12 < m34 ? 2 : 1;
}

LONG ComputePrinterMemory(const ModelCapabilityRecord* cap, int memoryTier, int dpi) {
  static const LONG kBase[4] = {3316, 11408, 19600, 35984};
  // A tier outside 0 to 3 counts as tier 0.
  LONG memory = (memoryTier >= 0 && memoryTier <= 3) ? kBase[memoryTier] : 3316;
  memory -= dpi == 300 ? 160 : (dpi == 600 ? 320 : 480);
  // Without a record the model counts as having no resident font. Tier 1 at 600 dpi then gives
  // 11408 - 320 + 180 = 11268.
  if (!cap || !(cap->dwCapabilities & CAP_RESIDENT_FONT)) memory += 180;
  return memory;
}
