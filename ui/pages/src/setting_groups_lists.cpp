// The watermark and font groups, which rebuild the sheet's lists too, and
// the reset of every group.
#include <cstring>

#include "driverdata/driver_data_file.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_data.h"
#include "driverdata/settings_imports.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/watermark_records.h"

using namespace settings;

namespace {

struct FontSubstElement {
  HandleListLinks links;
  WCHAR faceName[32];
  LONG deviceFont;
};
// InitHandleList is given the constant, not the struct, so the two sizes must agree or the rows
// would be written past their blocks.
static_assert(sizeof(FontSubstElement) == FONT_SUBST_ELEMENT_SIZE);

// InitDataFile3's watermarks go into the settings file's section.
void ImportDataFileWatermarks() {
  WCHAR path[DRIVER_DATA_VALUE_CCH + MAX_PATH] = {};
  if (!ReadDriverDataFileKey(u"Common", u"InitDataFile3", path, DRIVER_DATA_VALUE_CCH + MAX_PATH, TRUE))
    return;
  // A missing list or a count of 0 imports nothing.
  int count = int(GetPrivateProfileIntW(u"WatermarkList", u"numDefine", 0, path));
  if (count != 0) ImportWatermarkList(path, count);
}

// The key is copied as raw characters at its full fixed length and may fill the field with no
// terminator.
void SetBuiltInWatermark(DriverDevmode* dm, const ModelUserDefaults* ud) {
  SetI16(dm, WMDM_FLAGS, UserDefaultShort(ud, UD_WatermarkFlags));
  std::memcpy(reinterpret_cast<BYTE*>(dm) + WMDM_KEY, reinterpret_cast<const BYTE*>(ud) + UD_WatermarkKey,
              WMDM_KEY_CCH * sizeof(WCHAR));
}

void AddFontSubstRow(HandleList* list, LPCWSTR face, LONG index) {
  HGLOBAL h = AddHandleListElement(list);
  auto* e = h ? static_cast<FontSubstElement*>(GlobalLock(h)) : nullptr;
  if (!e) {
    // A row that can't be locked is taken out again, so the list never keeps an element without a
    // name.
    if (h) DeleteHandleListElement(list, h);
    return;
  }
  // At most 31 characters are copied, which leaves the last place of faceName for the terminator.
  for (int i = 0; i < 31 && face[i]; ++i) e->faceName[i] = face[i];
  e->deviceFont = index;
  GlobalUnlock(h);
}

}  // namespace

// The import goes before LoadWatermarkList, so a chosen watermark that comes from the data file
// can be found in the list.
void ResetWatermarkGroup(PropertySheetContext* ctx, int fromStored) {
  SettingSource src;
  if (!GetSettingSource(ctx, fromStored, &src)) return;
  DriverDevmode* dm = ctx->pdmWorking;
  std::memset(reinterpret_cast<BYTE*>(dm) + WMDM_KEY, 0, WMDM_KEY_CCH * sizeof(WCHAR));
  SetI16(dm, WMDM_FLAGS, GetI16(dm, WMDM_FLAGS) & ~(WATERMARK_CHOSEN | WATERMARK_OPTION));
  ImportDataFileWatermarks();
  SetBuiltInWatermark(dm, src.ud);
  // With no watermark chosen, the sheet's list and work record stay as they are.
  if (!(GetI16(dm, WMDM_FLAGS) & WATERMARK_CHOSEN)) return;
  LoadWatermarkList(ctx);
  // One character longer than the field, so the zeroed end terminates a key that fills it.
  WCHAR key[WMDM_KEY_CCH + 1] = {};
  std::memcpy(key, reinterpret_cast<const BYTE*>(dm) + WMDM_KEY, WMDM_KEY_CCH * sizeof(WCHAR));
  HGLOBAL h = nullptr;
  if (WatermarkElement* e = FindWatermarkByKey(ctx->watermarkList, key, &h)) {
    // The element comes back locked; its record is copied out before the unlock, and
    // ApplyWatermarkToDevmode then works from the copy. A key not in the list leaves the work
    // record alone.
    ctx->watermarkWork.record = e->record;
    GlobalUnlock(h);
    ApplyWatermarkToDevmode(ctx);
  }
}

void ResetFontGroup(PropertySheetContext* ctx, int fromStored) {
  SettingSource src;
  if (!GetSettingSource(ctx, fromStored, &src)) return;
  DriverDevmode* dm = ctx->pdmWorking;
  // In DEVMODE terms 2 is DMTT_DOWNLOAD and 4 is DMTT_DOWNLOAD_OUTLINE.
  dm->dm.dmTTOption = UserDefaultShort(src.ud, UD_OUTorBIT) ? 2 : 4;
  SetI16(dm, OFF_FONT_SUBST_ON, HasCap(src.caps, CAP_FONT_SUBSTITUTION) ? 1 : 0);
  // The first use points the list at the header inside the context, so the header itself needs no
  // allocation.
  if (!ctx->fontSubstList) ctx->fontSubstList = &ctx->fontSubstListHeader;
  HandleList* list = ctx->fontSubstList;
  // Old rows are released before the header is set up afresh, as their handles are reached through
  // it.
  if (list->count) ClearHandleList(list);
  InitHandleList(list, FONT_SUBST_ELEMENT_SIZE);
  const DeviceFontTable* table = ctx->pDeviceFontTable;
  // A missing font table leaves an empty list. Fonts without flag 0x800 or without a name are
  // skipped, so each row stores its table index, which can differ from its position in the list.
  for (DWORD i = 0; table && i < table->count; ++i) {
    const DeviceFontRecord& font = table->records[i];
    if ((font.dwFlags & 0x800) && font.pszName && font.pszName[0])
      AddFontSubstRow(list, font.pszName, LONG(i));
  }
}

// The order matters: colour reads the job group's font mode, and detail reads the print mode and
// finish bits from before it. The source is checked first, so a model without defaults changes
// nothing.
void ResetSettingGroups(PropertySheetContext* ctx) {
  SettingSource src;
  if (!GetSettingSource(ctx, 0, &src)) return;
  ResetPaperGroup(ctx, 0);
  ResetPaperOptionsGroup(ctx, 0);
  ResetJobGroup(ctx, 0);
  ResetColorGroup(ctx, 0);
  ResetDetailGroup(ctx, 0);
  ResetWatermarkGroup(ctx, 0);
  if (HasCap(&ctx->modelCaps, CAP_RESIDENT_FONT)) ResetFontGroup(ctx, 0);
  // The overlay mode is the low word; the word behind it is not the
  // overlay's.
  SetI16(ctx->pdmWorking, OFF_OVERLAY_MODE, UserDefaultLong(src.ud, UD_OverlayMode));
}
