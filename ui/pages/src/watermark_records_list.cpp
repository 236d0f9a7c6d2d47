// The sheet's watermark list: loaded from and saved to the settings file's
// watermark section, its model-default entries, and the copy of the chosen
// watermark into the DEVMODE.
#include <cstring>

#include "driverdata/capability_file.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_data.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/watermark_records.h"

namespace {

// Room in characters for all key names of the section together, each with its own terminator.
constexpr DWORD kKeyNamesCch = 8192;
constexpr int kSectionCch = 32;
constexpr int kUdFontCch = 33;

// The name is emptied first so that a failed load leaves a valid string. The buffer must hold
// kSectionCch characters.
void LoadSectionName(LPWSTR section) {
  section[0] = 0;
  LoadStringW(hDriverModule, IDS_WATERMARK_SECTION, section, kSectionCch);
}

// NULL when there is no context or working DEVMODE; the callers take that as a model without
// defaults.
const ModelUserDefaults* ModelDefaults(const PropertySheetContext* ctx) {
  return ctx && ctx->pdmWorking ? FindModelUserDefaults(ctx->pdmWorking->szModelName) : nullptr;
}

int CALLBACK KeepCharSetProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM lParam) {
  *reinterpret_cast<BYTE*>(lParam) = lf->lfCharSet;
  return 1;  // the last font of the face wins
}

BYTE FaceCharSet(HDC hdc, LPCWSTR face) {
  // This value stays when there is no device context, the face is empty, or the enumeration finds
  // no such font.
  BYTE charSet = WATERMARK_UNKNOWN_CHARSET;
  if (!hdc || !face[0]) return charSet;
  LOGFONTW lf{};
  // With DEFAULT_CHARSET and a face name the enumeration reports the face in each character set it
  // has.
  lf.lfCharSet = DEFAULT_CHARSET;
  for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i) lf.lfFaceName[i] = face[i];
  EnumFontFamiliesExW(hdc, &lf, KeepCharSetProc, reinterpret_cast<LPARAM>(&charSet), 0);
  return charSet;
}

// Everything of the model defaults but the character set.
void FillFromModelDefaults(const ModelUserDefaults* ud, WatermarkRecord* r) {
  // Clears key, text and flags too. Without model defaults the record stays all zero.
  std::memset(r, 0, sizeof *r);
  if (!ud) return;
  WCHAR font[kUdFontCch];
  // Copied out of its byte offset before use. The loop below is bound by both lengths, so neither
  // an unterminated source nor a long name can overrun, and the last character of faceName stays
  // zero.
  std::memcpy(font, reinterpret_cast<const BYTE*>(ud) + UD_szFont, sizeof font);
  for (int i = 0; i < WATERMARK_FACE_CCH - 1 && i < kUdFontCch && font[i]; ++i) r->faceName[i] = font[i];
  r->size = WORD(UserDefaultShort(ud, UD_wFontSize));
  r->angle = UserDefaultShort(ud, UD_wAngle);
  r->color = DWORD(UserDefaultLong(ud, UD_dwColor));
  r->offsetX = UserDefaultLong(ud, UD_xOffset);
  r->offsetY = UserDefaultLong(ud, UD_yOffset);
  r->basePos = UserDefaultShort(ud, UD_BasePos);
  r->trim = UserDefaultShort(ud, UD_Trim);
  r->weight = UserDefaultLong(ud, UD_lfWeight);
  r->italic = reinterpret_cast<const BYTE*>(ud)[UD_lfItalic];
}

bool ModelHasJobInfo(const PropertySheetContext* ctx) {
  const ModelUserDefaults* ud = ModelDefaults(ctx);
  return ud && UserDefaultShort(ud, UD_JobInfo) != 0;
}

// Reads one key's record into a new element at the end; NULL when no
// element could be had.
HGLOBAL AddRecordOfKey(HandleList* list, LPCWSTR section, LPCWSTR key, LPWSTR value) {
  // The buffer is shared by all keys of one load, so the previous key's value is cleared first.
  value[0] = 0;
  GetPrivateProfileStringW(section, key, u"", value, WATERMARK_VALUE_CCH, SettingsFilePath);
  HGLOBAL h = AddHandleListElement(list);
  auto* e = h ? static_cast<WatermarkElement*>(GlobalLock(h)) : nullptr;
  if (!e) {
    if (h) DeleteHandleListElement(list, h);
    return nullptr;
  }
  ParseWatermarkValue(value, &e->record);
  // Must come after the parse, which zeroes the whole record. That zeroing also supplies the
  // terminator when the key fills its field.
  for (int i = 0; i < WATERMARK_KEY_CCH - 1 && key[i]; ++i) e->record.key[i] = key[i];
  GlobalUnlock(h);
  return h;
}

// An element that cannot be locked reads as 0 and so counts as an ordinary watermark.
WORD JobInfoFlagsOf(HGLOBAL h) {
  auto* e = static_cast<WatermarkElement*>(GlobalLock(h));
  WORD flags = e ? e->record.jobInfoFlags : 0;
  if (e) GlobalUnlock(h);
  return flags;
}

// Steps 2 and 3: the section's records; sets *jobInfoFound.
int LoadSectionRecords(PropertySheetContext* ctx, bool addOn, bool* jobInfoFound) {
  HandleList* list = ctx->watermarkList;
  WCHAR section[kSectionCch];
  LoadSectionName(section);
  HGLOBAL hKeys = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kKeyNamesCch * sizeof(WCHAR));
  HGLOBAL hValue = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, WATERMARK_VALUE_CCH * sizeof(WCHAR));
  auto* keys = hKeys ? static_cast<LPWSTR>(GlobalLock(hKeys)) : nullptr;
  auto* value = hValue ? static_cast<LPWSTR>(GlobalLock(hValue)) : nullptr;
  int result = keys && value ? 0 : 1;
  // A null key name asks for all key names of the section, each terminated and the last followed
  // by an empty string. A missing or empty section returns 0 characters and is no error.
  if (result == 0 && GetPrivateProfileStringW(section, nullptr, u"", keys, kKeyNamesCch, SettingsFilePath)) {
    // A saved job-information record is kept only if the model has the feature and the add-on is
    // not there.
    const bool keepJobInfo = !addOn && ModelHasJobInfo(ctx);
    // The limit counts the user's watermarks only: the model's
    // job-information record, saved among them, pushes none of them out.
    int ordinary = 0;
    // Steps over a name and its terminator to the next one; the empty string at the end stops it.
    for (LPCWSTR key = keys; *key && ordinary < WATERMARK_MAX_KEYS; key += lstrlenW(key) + 1) {
      HGLOBAL h = AddRecordOfKey(list, section, key, value);
      if (!h) {
        result = 1;
        break;
      }
      if (!JobInfoFlagsOf(h)) {
        ++ordinary;
        continue;
      }
      if (keepJobInfo) {
        MoveHandleListElementToFront(list, h);
        *jobInfoFound = true;
      } else {
        // Safe for the walk, which runs over the key names and not over the list.
        DeleteHandleListElement(list, h);
      }
    }
  }
  // A handle may exist without having been locked, so unlocking goes by the pointers and freeing
  // by the handles.
  if (value) GlobalUnlock(hValue);
  if (keys) GlobalUnlock(hKeys);
  if (hValue) GlobalFree(hValue);
  if (hKeys) GlobalFree(hKeys);
  return result;
}

// Step 5: the entry that stands for no watermark, in front.
int AddNoWatermarkEntry(PropertySheetContext* ctx) {
  HandleList* list = ctx->watermarkList;
  HGLOBAL h = AddHandleListElement(list);
  auto* e = h ? static_cast<WatermarkElement*>(GlobalLock(h)) : nullptr;
  if (!e) {
    if (h) DeleteHandleListElement(list, h);
    return 1;
  }
  // The defaults leave the key empty, and SaveWatermarkList skips such entries, so this one is
  // never written to the settings file.
  SetWatermarkDefaults(nullptr, ctx, &e->record);
  GlobalUnlock(h);
  MoveHandleListElementToFront(list, h);
  return 0;
}

// Copies bytes, since the offset need not suit a direct WORD access.
void PutWord(DriverDevmode* pdm, size_t offset, WORD v) {
  std::memcpy(reinterpret_cast<BYTE*>(pdm) + offset, &v, sizeof v);
}

// The whole field is cleared first, so no tail of a longer earlier text remains. At most cch - 1
// characters follow, which leaves a terminator; srcCch guards against a source without one.
void PutText(DriverDevmode* pdm, size_t offset, size_t cch, LPCWSTR text, size_t srcCch) {
  WCHAR* field = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(pdm) + offset);
  std::memset(field, 0, cch * sizeof(WCHAR));
  for (size_t i = 0; i + 1 < cch && i < srcCch && text[i]; ++i) field[i] = text[i];
}

}  // namespace

// A missing context, an unknown path and a missing file all give FALSE.
BOOL JobInfoAddOnPresent(const PropertySheetContext* ctx) {
  if (!ctx || !ctx->pdmWorking) return FALSE;
  WCHAR path[MAX_PATH] = {};
  if (!GetJobInfoWmkPath(ctx->hPrinter, ctx->pdmWorking->szModelName, path, MAX_PATH)) return FALSE;
  return FileExists(path);
}

void SetWatermarkDefaults(HWND hwnd, const PropertySheetContext* ctx, WatermarkRecord* record) {
  FillFromModelDefaults(ModelDefaults(ctx), record);
  HDC hdc = GetDC(hwnd);
  // Needs the face name, so the model defaults must be filled in before. A null window means the
  // screen's device context.
  record->charSet = FaceCharSet(hdc, record->faceName);
  if (hdc) ReleaseDC(hwnd, hdc);
}

// Starts from the model defaults and sets its own size, flags and text. The key stays empty, so
// StoreWatermarkRecord treats the record as new. The context must not be NULL.
void BuildJobInfoWatermark(const PropertySheetContext* ctx, WatermarkRecord* record) {
  FillFromModelDefaults(ModelDefaults(ctx), record);
  record->size = WATERMARK_JOB_INFO_SIZE;
  record->jobInfoFlags = WATERMARK_JOB_INFO_DEFAULT;
  WCHAR text[32] = {};
  LoadLocalizedString(ctx->hStringModule, IDS_JOB_INFO_WATERMARK, text, 32);
  // Stops at 31 characters; the record was zeroed before, so the text stays terminated.
  for (int i = 0; i < 31 && text[i]; ++i) record->text[i] = text[i];
  HDC screen = GetDC(nullptr);
  record->charSet = FaceCharSet(screen, record->faceName);
  if (screen) ReleaseDC(nullptr, screen);
}

// Rebuilds the list from the settings file and returns 0 on success, 1 on failure. The finished
// order is the entry for no watermark, then the job-information record if there is one, then the
// user's watermarks in file order.
int LoadWatermarkList(PropertySheetContext* ctx) {
  if (!ctx) return 1;
  if (!ctx->watermarkList) ctx->watermarkList = &ctx->watermarkListHeader;
  HandleList* list = ctx->watermarkList;
  const bool addOn = JobInfoAddOnPresent(ctx) != FALSE;
  // Old elements are released before the header is set up anew; the other way round their handles
  // would be lost.
  if (list->count) ClearHandleList(list);
  InitHandleList(list, sizeof(WatermarkElement));

  bool jobInfoFound = false;
  if (LoadSectionRecords(ctx, addOn, &jobInfoFound)) return 1;
  // The model has the feature but the section held no record for it, so one is built here.
  if (!jobInfoFound && !addOn && ModelHasJobInfo(ctx)) {
    WatermarkRecord jobInfo;
    BuildJobInfoWatermark(ctx, &jobInfo);
    // A new element is added at the end, so list->last is the record just stored.
    if (StoreWatermarkRecord(ctx, &jobInfo)) MoveHandleListElementToFront(list, list->last);
  }
  // Comes last so that its entry lands in front of the job-information record.
  return AddNoWatermarkEntry(ctx);
}

void SaveWatermarkList(PropertySheetContext* ctx) {
  if (!ctx || !ctx->watermarkList) return;
  WCHAR section[kSectionCch];
  LoadSectionName(section);
  // A null key removes the whole section, so watermarks deleted from the list do not live on in
  // the file.
  WritePrivateProfileStringW(section, nullptr, nullptr, SettingsFilePath);
  WCHAR value[WATERMARK_VALUE_CCH];
  for (HGLOBAL h = ctx->watermarkList->first; h;) {
    auto* e = static_cast<WatermarkElement*>(GlobalLock(h));
    if (!e) break;
    if (e->record.key[0]) {
      FormatWatermarkValue(&e->record, value, WATERMARK_VALUE_CCH);
      // A bounded, zero-filled copy, so the key passed on is terminated even if the record's field
      // is full.
      WCHAR key[WATERMARK_KEY_CCH] = {};
      for (int i = 0; i < WATERMARK_KEY_CCH - 1 && e->record.key[i]; ++i) key[i] = e->record.key[i];
      WritePrivateProfileStringW(section, key, value, SettingsFilePath);
    }
    HGLOBAL next = e->links.next;
    GlobalUnlock(h);
    h = next;
  }
}

// Copies field by field to fixed offsets, because the DEVMODE stores several values in other
// widths than the record.
void CopyWatermarkToDevmode(const WatermarkRecord* r, DriverDevmode* pdm) {
  if (!r || !pdm) return;
  PutText(pdm, WMDM_KEY, WMDM_KEY_CCH, r->key, WATERMARK_KEY_CCH);
  PutText(pdm, WMDM_TEXT, WATERMARK_TEXT_CCH, r->text, WATERMARK_TEXT_CCH);
  PutText(pdm, WMDM_FACE, WATERMARK_FACE_CCH, r->faceName, WATERMARK_FACE_CCH);
  PutWord(pdm, WMDM_CLEARED, 0);
  PutWord(pdm, WMDM_SIZE, r->size);
  PutWord(pdm, WMDM_ANGLE, WORD(r->angle));
  std::memcpy(reinterpret_cast<BYTE*>(pdm) + WMDM_COLOR, &r->color, 4);
  // Offsets are cut to 16 bits. Parsed ones lie within -1000..1000 and fit; -1000 is stored as
  // 0xFC18.
  PutWord(pdm, WMDM_OFFSET_X, WORD(r->offsetX));
  PutWord(pdm, WMDM_OFFSET_Y, WORD(r->offsetY));
  PutWord(pdm, WMDM_ITALIC, r->italic);
  // Keeps the low 16 bits and extends their sign: 400 stays 400, 70000 becomes 4464.
  LONG weight = SHORT(WORD(r->weight));
  std::memcpy(reinterpret_cast<BYTE*>(pdm) + WMDM_WEIGHT, &weight, 4);
  PutWord(pdm, WMDM_CHARSET, r->charSet);
  PutWord(pdm, WMDM_BASE_POS, WORD(r->basePos));
  PutWord(pdm, WMDM_TRIM, WORD(r->trim));
  PutWord(pdm, WMDM_JOB_INFO_FLAGS, r->jobInfoFlags);
}

// Takes the record being edited, not one from the list. CopyWatermarkToDevmode does nothing if
// there is no working DEVMODE.
void ApplyWatermarkToDevmode(PropertySheetContext* ctx) {
  if (ctx) CopyWatermarkToDevmode(&ctx->watermarkWork.record, ctx->pdmWorking);
}
