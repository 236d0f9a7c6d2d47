// Paper records of a job.
#include "render_core/paper_records.h"

#include <cstring>

#include "driverdata/model_cache.h"

namespace {

// The fields the renderer uses, at their offsets in the 184-byte record;
// names and code bytes other than these words stay as they were.
void CopyUsedFields(const PaperRecord& src, PaperRecord* dst) {
  static const size_t kWords[] = {0,   2,   134, 140, 142, 144, 146, 148, 150,
                                  152, 160, 162, 164, 166, 168, 170, 178};
  const BYTE* s = reinterpret_cast<const BYTE*>(&src);
  BYTE* d = reinterpret_cast<BYTE*>(dst);
  // Copying two bytes at a time leaves everything between the listed offsets as the caller had it;
  // lValue is copied apart from the list.
  for (size_t off : kWords) memcpy(d + off, s + off, 2);
  dst->lValue = src.lValue;
}

void RepeatPortraitInLandscape(PaperRecord* rec) {
  rec->landWidth = rec->portWidth;
  rec->landLength = rec->portLength;
  rec->landLeft = rec->portLeft;
  rec->landTop = rec->portTop;
}

const SizeLimitRecord* CustomLimit(LPCWSTR modelName, const ModelCapabilityRecord* cap) {
  // The model that owns the capability record comes first; the name is only a fallback.
  const ModelRecord* model = ModelRecordOfCapability(cap);
  if (model == nullptr && modelName != nullptr) model = FindModelRecord(modelName);
  if (model == nullptr) return nullptr;
  bool finisher =
      (cap->dwCapabilities & CAP_A3_PRINTER) != 0 && (cap->wFinisherType & FINISHER_INSTALLED) != 0;
  return &model->aSizeLimits[finisher ? SIZE_LIMIT_FINISHER_PORTRAIT : SIZE_LIMIT_FREE_SIZE_PORTRAIT];
}

}  // namespace

// Without a limit the copied dimensions stay and only id and flags are set.
void SetCustomPaperFromLimit(const SizeLimitRecord* limit, int askedId, PaperRecord* rec) {
  if (limit != nullptr) {
    rec->width = limit->maxWidthDots;
    rec->length = limit->maxLengthDots;
    // The left margin is taken off both sides: a width of 3000 with a margin of 50 leaves 2900.
    rec->portWidth = SHORT(rec->width - 2 * rec->portLeft);
    rec->portLength = SHORT(rec->length - 2 * rec->portTop);
    RepeatPortraitInLandscape(rec);
  }
  if (askedId == PAPER_CUSTOM_FIXED_ID) {
    rec->wPaperId = PAPER_CUSTOM_FIXED_ID;
    rec->wFlags = 0x0001;
  } else {
    rec->wPaperId = PAPER_CUSTOM_USER_ID;
    rec->wFlags = 0x0007;
  }
}

// The result is TRUE even when no capabilities or no matching row are found. Then out and size
// stay untouched, so the caller must give them usable values beforehand.
BOOL GetPaperRecordForJob(LPCWSTR modelName, const ModelCapabilityRecord* cap, int paperId, PaperRecord* out,
                          PaperSizeRecord* size) {
  if (cap == nullptr && modelName != nullptr) cap = GetModelCapabilities(modelName);
  if (cap == nullptr) return TRUE;
  // Both custom ids share one table row, found under PAPER_CUSTOM_ID; the asked id is put back
  // after the copy.
  int lookId =
      (paperId == PAPER_CUSTOM_FIXED_ID || paperId == PAPER_CUSTOM_USER_ID) ? PAPER_CUSTOM_ID : paperId;
  for (int row = 0; row < cap->nPapers && row < MODEL_PAPER_LIST_MAX; ++row) {
    const PaperRecord* rec = PaperRecordAtRow(cap, row);
    if (rec == nullptr || rec->wPaperId != lookId) continue;
    CopyUsedFields(*rec, out);
    // The limit goes in before the size is worked out, because the size is derived from the
    // printable area just set.
    if (lookId == PAPER_CUSTOM_ID) SetCustomPaperFromLimit(CustomLimit(modelName, cap), paperId, out);
    size->id = out->wPaperId;
    size->width = DotsToHundredthsMm(out->portWidth);
    size->height = DotsToHundredthsMm(out->portLength);
    return TRUE;
  }
  return TRUE;
}

void ApplyCustomPaperSize(const DriverPdev* pdev, PaperRecord* rec, PaperSizeRecord* size) {
  if ((rec->wFlags & PAPER_FLAG_CUSTOM) == 0) return;
  // Tenths of a millimetre become dots at 300 dpi, rounded down: 2100 * 300 / 254 gives 2480.
  rec->width = SHORT(pdev->devmode.dm.dmPaperWidth * 300 / 254);
  rec->length = SHORT(pdev->devmode.dm.dmPaperLength * 300 / 254);
  rec->portWidth = SHORT(rec->width - 2 * rec->portLeft);
  rec->portLength = SHORT(rec->length - 2 * rec->portTop);
  RepeatPortraitInLandscape(rec);
  // The reported size is the printable area, not the sheet; size->id is left alone.
  size->width = DotsToHundredthsMm(rec->portWidth);
  size->height = DotsToHundredthsMm(rec->portLength);
}
