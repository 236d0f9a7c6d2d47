// The font substitution table: the settings file's section (key = face,
// value = printer font index), the model's default substitutions added on
// every load, and the list operations of the dialog.
#include "ui_pages/font_subst.h"

#include <cstring>

#include "driverdata/device_fonts.h"
#include "driverdata/numbers.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/setting_groups.h"

namespace {

// The key names come back in one buffer of 8192 characters, terminators included, while a value
// has its own buffer of 256 that is reused for each key.
constexpr DWORD kKeyListCch = 8192;
constexpr DWORD kValueCch = 256;
constexpr int kNumberCch = 32;

// links has to stay the first member, because the list functions take the start of a block for its
// HandleListLinks.
struct FontSubstElement {
  HandleListLinks links;
  FontSubstRow row;
};
// The list allocates FONT_SUBST_ELEMENT_SIZE bytes per block, not sizeof this struct, so a row
// that grows past that size must fail the build rather than write beyond its block.
static_assert(sizeof(FontSubstElement) <= FONT_SUBST_ELEMENT_SIZE);

// Gives null for a missing table, a negative index, an index past the end and a record without the
// substitution flag alike, so callers can pass an unchecked index and test just the result.
const DeviceFontRecord* SubstitutingFont(const PropertySheetContext* ctx, LONG index) {
  const DeviceFontTable* t = ctx->pDeviceFontTable;
  if (!t || index < 0 || DWORD(index) >= t->count) return nullptr;
  const DeviceFontRecord* f = &t->records[index];
  return (f->dwFlags & DEVICE_FONT_SUBSTITUTES) ? f : nullptr;
}

// The face as a row holds it: at most 31 characters.
void CopyFace(LPWSTR out, LPCWSTR face) {
  lstrcpynW(out, face, FONT_FACE_CCH);
}

// Both names are cut to row length before the comparison, because a row stores its face already
// cut: a longer name from the settings file or the model table still finds its row. Two faces that
// differ only after the 31st character therefore count as one. The comparison is case-sensitive.
bool SameFace(LPCWSTR a, LPCWSTR b) {
  WCHAR x[FONT_FACE_CCH], y[FONT_FACE_CCH];
  CopyFace(x, a);
  CopyFace(y, b);
  return lstrcmpW(x, y) == 0;
}

// Walks the list to the row of the face; the walk stays open on it (the
// caller closes it). NULL (walk closed) when there is none.
FontSubstElement* OpenRowOf(HandleList* list, LPCWSTR face) {
  if (!list || !PushHandleListCursor(list)) return nullptr;
  while (void* e = NextHandleListElement(list)) {
    auto* el = static_cast<FontSubstElement*>(e);
    if (SameFace(el->row.faceName, face)) return el;
  }
  // NextHandleListElement has already removed the cursor when it returned null, so popping here
  // would close the walk of an outer caller.
  return nullptr;
}

// An index read from the shared file must name a substituting printer
// font of this model; else a model-default face keeps its row switched
// off and any other row is dropped.
bool CheckedDeviceFont(const PropertySheetContext* ctx, LPCWSTR face, LONG* index) {
  // The "no device font" value is accepted as it is, so a substitution the user switched off
  // survives a reload.
  if (*index == FONT_SUBST_NO_DEVICE_FONT || SubstitutingFont(ctx, *index)) return true;
  // False makes ReadSection skip this key; it does not fail the load.
  if (!IsModelDefaultFace(ctx, face)) return false;
  *index = FONT_SUBST_NO_DEVICE_FONT;
  return true;
}

// Adds a row for each usable key of the section. The result is false when a buffer or a row could
// not be allocated, and rows added before that stay in the list. A missing or empty section is a
// success with no rows.
bool ReadSection(PropertySheetContext* ctx, LPCWSTR section) {
  // GPTR memory is zeroed, so the key list reads as empty even before the first call fills it. The
  // buffers are freed at the end on both the good and the failed path, which is why the loop
  // leaves through ok instead of returning.
  auto* keys = static_cast<LPWSTR>(GlobalAlloc(GPTR, kKeyListCch * sizeof(WCHAR)));
  auto* value = static_cast<LPWSTR>(GlobalAlloc(GPTR, kValueCch * sizeof(WCHAR)));
  bool ok = keys && value;
  if (ok) {
    // With a null key name the call returns the names of the section's keys, one null-terminated
    // string after another, closed by an empty string.
    GetPrivateProfileStringW(section, nullptr, u"", keys, kKeyListCch, SettingsFilePath);
    int n = 0;
    // The step passes one name and its terminator: for "Arial" it moves 5 + 1 = 6 characters to
    // the next name. The continue below still runs this step, so skipped keys count towards
    // FONT_SUBST_KEYS_MAX as well.
    for (LPCWSTR key = keys; *key && n < FONT_SUBST_KEYS_MAX && ok; key += lstrlenW(key) + 1, ++n) {
      GetPrivateProfileStringW(section, key, u"", value, kValueCch, SettingsFilePath);
      WCHAR number[kNumberCch] = {};
      // A longer value is cut to 31 characters to fit the number buffer.
      lstrcpynW(number, value, kNumberCch);
      LONG index = DecimalTextToInt(number);
      if (!CheckedDeviceFont(ctx, key, &index)) continue;
      ok = AddFontSubstRow(ctx, key, index);
    }
  }
  if (keys) GlobalFree(keys);
  if (value) GlobalFree(value);
  return ok;
}

// Runs after ReadSection so that saved rows win over the model's defaults. It reads the table
// without a null check; LoadFontSubstitutionTable has tested it.
bool AddModelDefaults(PropertySheetContext* ctx) {
  const DeviceFontTable* t = ctx->pDeviceFontTable;
  for (DWORD i = 0; i < t->count; ++i) {
    const DeviceFontRecord& f = t->records[i];
    if (!(f.dwFlags & DEVICE_FONT_SUBSTITUTES) || !f.pSubst) continue;
    WCHAR face[FONT_FACE_CCH];
    CopyFace(face, f.pSubst->szTrueTypeFace);
    FontSubstRow existing;
    // A saved row that is switched off also counts as existing and keeps the default from coming
    // back. If two records name the same face, the first one in the table supplies the row.
    if (FindFontSubstRow(ctx, face, &existing)) continue;
    if (!AddFontSubstRow(ctx, face, LONG(i))) return false;
  }
  return true;
}

}  // namespace

// Load and save both take the section name from here and so agree on it for a given model. The
// name depends on the capability bits: CAP_HEISEI_FONT matters only together with CAP_JAPAN.
LPWSTR FontSubstSectionName(const PropertySheetContext* ctx, LPWSTR out, int cchOut) {
  DWORD caps = ctx->modelCaps.dwCapabilities;
  UINT id = IDS_FONT_SUBST_SECTION_OTHER;
  LPCWSTR fallback = u"TrueType Substitutions QX";
  if (caps & CAP_JAPAN) {
    bool heisei = (caps & CAP_HEISEI_FONT) != 0;
    id = heisei ? IDS_FONT_SUBST_SECTION_HEISEI : IDS_FONT_SUBST_SECTION_JAPAN;
    fallback = heisei ? u"TrueType Substitutions Heisei" : u"TrueType Substitutions";
  }
  // The built-in name is used when there is no driver module or the string cannot be loaded, so
  // out receives a section name in either case.
  if (!ctx->hDriverModule || LoadStringW(ctx->hDriverModule, id, out, cchOut) <= 0)
    lstrcpynW(out, fallback, cchOut);
  return out;
}

// Rebuilds the list from the settings file and then the model defaults, dropping unsaved edits;
// the dialog's Cancel relies on that. Returns 0 on success and 1 when memory ran out.
int LoadFontSubstitutionTable(PropertySheetContext* ctx) {
  // Without printer fonts there is nothing to substitute; the sheet still
  // opens, and the section is neither read nor rewritten.
  if (!ctx->pDeviceFontTable) return 0;
  if (!ctx->fontSubstList) ctx->fontSubstList = &ctx->fontSubstListHeader;
  HandleList* list = ctx->fontSubstList;
  // The old blocks are freed first, because InitHandleList merely resets the header and would lose
  // them.
  if (list->count) ClearHandleList(list);
  InitHandleList(list, FONT_SUBST_ELEMENT_SIZE);
  WCHAR section[64];
  FontSubstSectionName(ctx, section, 64);
  if (!ReadSection(ctx, section)) return 1;
  return AddModelDefaults(ctx) ? 0 : 1;
}

// Replaces the whole section with the rows of the list. Returns FALSE without touching the file
// when the model has no printer font table, and also when a row could not be written.
BOOL SaveFontSubstitutionTable(PropertySheetContext* ctx) {
  if (!ctx->pDeviceFontTable) return FALSE;
  WCHAR section[64];
  FontSubstSectionName(ctx, section, 64);
  // A null key deletes the section with all its keys. Without this step, rows removed from the
  // list would stay in the file and return at the next load.
  WritePrivateProfileStringW(section, nullptr, nullptr, SettingsFilePath);
  HandleList* list = ctx->fontSubstList;
  if (!list || !PushHandleListCursor(list)) return TRUE;
  BOOL ok = TRUE;
  WCHAR value[kValueCch];
  // The walk runs to its end and closes itself there, so no pop follows.
  while (void* e = NextHandleListElement(list)) {
    const FontSubstRow& row = static_cast<FontSubstElement*>(e)->row;
    wsprintfW(value, u"%ld", row.deviceFont);
    // A failed write is remembered in the result, but the remaining rows are still written.
    ok &= WritePrivateProfileStringW(section, row.faceName, value, SettingsFilePath) ? TRUE : FALSE;
  }
  return ok;
}

// The row is copied out while the walk still holds its block locked, and the walk is closed
// afterwards. When the face has no row, out is left untouched.
BOOL FindFontSubstRow(PropertySheetContext* ctx, LPCWSTR face, FontSubstRow* out) {
  FontSubstElement* e = OpenRowOf(ctx->fontSubstList, face);
  if (!e) return FALSE;
  *out = e->row;
  PopHandleListCursor(ctx->fontSubstList);
  return TRUE;
}

// Appends a row without looking for an existing one of the same face. Callers that must not create
// a duplicate ask FindFontSubstRow first, since lookups stop at the first match.
BOOL AddFontSubstRow(PropertySheetContext* ctx, LPCWSTR face, LONG deviceFont) {
  HandleList* list = ctx->fontSubstList;
  HGLOBAL h = list ? AddHandleListElement(list) : nullptr;
  auto* e = h ? static_cast<FontSubstElement*>(GlobalLock(h)) : nullptr;
  if (!e) {
    // The block is already linked and counted at this point, so it has to leave through the list;
    // a plain GlobalFree would leave a dangling link.
    if (h) DeleteHandleListElement(list, h);
    return FALSE;
  }
  CopyFace(e->row.faceName, face);
  e->row.deviceFont = deviceFont;
  GlobalUnlock(h);
  return TRUE;
}

BOOL SetFontSubstDeviceFont(PropertySheetContext* ctx, LPCWSTR face, LONG deviceFont) {
  FontSubstElement* e = OpenRowOf(ctx->fontSubstList, face);
  if (!e) return FALSE;
  e->row.deviceFont = deviceFont;
  PopHandleListCursor(ctx->fontSubstList);
  return TRUE;
}

BOOL RemoveFontSubstRow(PropertySheetContext* ctx, LPCWSTR face) {
  FontSubstElement* e = OpenRowOf(ctx->fontSubstList, face);
  if (!e) return FALSE;
  // The list deletes by handle, and the walk gives out a pointer, so the handle is recovered while
  // the block is still held.
  HGLOBAL h = GlobalHandle(e);
  // The walk is closed before the row goes.
  PopHandleListCursor(ctx->fontSubstList);
  return DeleteHandleListElement(ctx->fontSubstList, h);
}

// which selects the answer: 1 asks for a proportional font, 2 for one of the high character set
// type. Another value, or a name that leads to no substituting font, gives 0.
int DeviceFontAttribute(const PropertySheetContext* ctx, LPCWSTR name, int which) {
  const DeviceFontRecord* f = SubstitutingFont(ctx, FindSubstitutingDeviceFont(ctx, name));
  if (!f) return 0;
  if (which == 1) return (f->dwFlags & DEVICE_FONT_PROPORTIONAL) ? 1 : 0;
  if (which == 2) return f->wType == DEVICE_FONT_TYPE_HIGH_CHARSET ? 1 : 0;
  return 0;
}

// Returns the table index of the first substituting font whose name matches exactly, case
// included. A null name or a missing table gives the "no device font" value.
LONG FindSubstitutingDeviceFont(const PropertySheetContext* ctx, LPCWSTR name) {
  const DeviceFontTable* t = ctx->pDeviceFontTable;
  for (DWORD i = 0; t && name && i < t->count; ++i) {
    const DeviceFontRecord& f = t->records[i];
    if ((f.dwFlags & DEVICE_FONT_SUBSTITUTES) && f.pszName && lstrcmpW(f.pszName, name) == 0) return LONG(i);
  }
  return FONT_SUBST_NO_DEVICE_FONT;
}

BOOL IsModelDefaultFace(const PropertySheetContext* ctx, LPCWSTR face) {
  const DeviceFontTable* t = ctx->pDeviceFontTable;
  for (DWORD i = 0; t && i < t->count; ++i) {
    const DeviceFontRecord& f = t->records[i];
    if ((f.dwFlags & DEVICE_FONT_SUBSTITUTES) && f.pSubst && SameFace(f.pSubst->szTrueTypeFace, face))
      return TRUE;
  }
  return FALSE;
}

// Turns a table index into a list box position, where 0 is the "none" entry that
// FillDeviceFontList adds first. If records 0 and 2 substitute and record 1 does not, index 2
// starts at 1, gains one for record 0 and gives position 2.
int DeviceFontListPosition(const PropertySheetContext* ctx, LONG deviceFont) {
  if (!SubstitutingFont(ctx, deviceFont)) return 0;
  int position = 1;
  for (LONG i = 0; i < deviceFont; ++i)
    if (SubstitutingFont(ctx, i)) ++position;
  return position;
}

// Picking a font sets the face's row or adds one. Picking none removes the row, except for a model
// default: its row must remain as switched off, or AddModelDefaults would add the default again at
// the next load.
void ApplyDeviceFontChoice(PropertySheetContext* ctx, LPCWSTR face, BOOL noneChosen, LPCWSTR deviceFontName) {
  LONG index = noneChosen ? FONT_SUBST_NO_DEVICE_FONT : FindSubstitutingDeviceFont(ctx, deviceFontName);
  FontSubstRow row;
  // The copy in row is not used; the call just tells whether the face has a row.
  if (FindFontSubstRow(ctx, face, &row)) {
    if (!noneChosen)
      SetFontSubstDeviceFont(ctx, face, index);
    else if (IsModelDefaultFace(ctx, face))
      SetFontSubstDeviceFont(ctx, face, FONT_SUBST_NO_DEVICE_FONT);  // the default stays switched off
    else
      RemoveFontSubstRow(ctx, face);
  } else if (!noneChosen) {
    // Choosing none for a face without a row leaves the list as it is.
    AddFontSubstRow(ctx, face, index);
  }
}
