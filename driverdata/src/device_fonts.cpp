/*
 * Turns the font resource of the driver's data file into a table that the caller owns and releases
 * with FreeDeviceFontTable. The loader maps the file as data, passes the resource bytes to the
 * parser and unmaps the file, so the parser copies the records and names it keeps. The
 * substitution pointers are the exception: they point into the model record, which must outlive
 * the table.
 */
#include "driverdata/device_fonts.h"

#include <cstring>
#include <vector>

#include "driverdata/spooler_info.h"
#include "wstr.h"

namespace {

constexpr int kCodePageJapanese = 932;

// A name may fill its 64 characters without a NUL, so its length is counted up to that bound.
// Empty entries are skipped and the first match wins.
const FontSubstEntry* FindSubst(const ModelRecord* model, std::u16string_view name) {
  if (!model || name.empty()) return nullptr;
  for (const FontSubstEntry& e : model->aFontSubst) {
    size_t n = 0;
    while (n < 64 && e.szDeviceFont[n]) ++n;
    if (n && dd::EqualNoCase(std::u16string_view(e.szDeviceFont, n), name)) return &e;
  }
  return nullptr;
}

// The NUL-terminated UTF-16 name at `offset` of the records, which must lie
// wholly inside them.
bool NameAt(const BYTE* records, DWORD size, uint64_t offset, std::u16string& name) {
  // Testing the offset here keeps the address computed below inside the records. With size 6 and
  // offset 2 the loop reads at 2 and 4; if neither is NUL, the name is rejected.
  if (offset >= size || offset % 2) return false;
  name.clear();
  for (uint64_t at = offset; at + 1 < size; at += 2) {
    WCHAR c;
    std::memcpy(&c, records + at, 2);
    if (!c) return true;
    name += c;
  }
  return false;
}

}  // namespace

// The names share the records' block and go with it; the substitution entries belong to the model
// and are left alone.
void FreeDeviceFontTable(DeviceFontTable* table) {
  if (!table) return;
  if (table->records) GlobalFree(table->records);
  GlobalFree(table);
}

DeviceFontTable* ParseDeviceFontResource(const BYTE* bytes, DWORD size, const ModelRecord* model,
                                         BOOL keepJapanese) {
  if (!bytes || size < 8) return nullptr;
  DWORD count, recordBytes;
  std::memcpy(&count, bytes, 4);
  std::memcpy(&recordBytes, bytes + 4, 4);
  const BYTE* records = bytes + 8;
  // The header must describe exactly the records that follow.
  if (recordBytes != size - 8 || uint64_t(count) * DEVICE_FONT_RECORD_BYTES > recordBytes) return nullptr;
  std::vector<DeviceFontRecord> kept;
  std::vector<std::u16string> names;
  for (DWORD i = 0; i < count; ++i) {
    DeviceFontRecord r;
    std::memcpy(&r, records + size_t(i) * DEVICE_FONT_RECORD_BYTES, sizeof(r));
    // Skipped before its name is checked, so a dropped record cannot make the resource fail; a bad
    // name in a kept one does.
    if (r.wCodePage == kCodePageJapanese && !keepJapanese) continue;
    uint64_t offset;
    // A stored record begins with the 64-bit byte offset of its name, counted from the first
    // record.
    std::memcpy(&offset, records + size_t(i) * DEVICE_FONT_RECORD_BYTES, 8);
    std::u16string name;
    if (!NameAt(records, recordBytes, offset, name)) return nullptr;
    kept.push_back(r);
    names.push_back(name);
  }
  // Records, then their names, in one block that outlives the module.
  size_t nameChars = 0;
  // Room for the names with their NULs: "AB" and "C" take 3 + 2 = 5 characters, 10 bytes. The 2
  // bytes added at allocation keep the request above zero when no record is kept.
  for (const auto& n : names) nameChars += n.size() + 1;
  size_t recordsSize = kept.size() * sizeof(DeviceFontRecord);
  auto* table = static_cast<DeviceFontTable*>(GlobalAlloc(GPTR, sizeof(DeviceFontTable)));
  BYTE* block = table ? static_cast<BYTE*>(GlobalAlloc(GPTR, recordsSize + nameChars * 2 + 2)) : nullptr;
  if (!block) {
    if (table) GlobalFree(table);
    return nullptr;
  }
  auto* out = reinterpret_cast<DeviceFontRecord*>(block);
  auto* text = reinterpret_cast<WCHAR*>(block + recordsSize);
  for (size_t i = 0; i < kept.size(); ++i) {
    // The whole record is copied first, because the pointers set below must replace what the
    // resource held there.
    out[i] = kept[i];
    std::memcpy(text, names[i].data(), names[i].size() * 2);
    text[names[i].size()] = 0;
    out[i].pszName = text;
    out[i].pSubst = FindSubst(model, names[i]);
    text += names[i].size() + 1;
  }
  table->count = DWORD(kept.size());
  table->records = out;
  return table;
}

DeviceFontTable* LoadDeviceFontTable(HANDLE hPrinter, const ModelRecord* model) {
  WCHAR path[MAX_PATH * 2];
  if (!GetDriverDataFilePath(hPrinter, path, MAX_PATH * 2)) return nullptr;
  HMODULE hModule = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!hModule) return nullptr;

  HRSRC res = FindResourceW(hModule, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(DEVICE_FONT_RESOURCE_TYPE));
  DWORD size = res ? SizeofResource(hModule, res) : 0;
  HGLOBAL loaded = res ? LoadResource(hModule, res) : nullptr;
  const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  // Must run before FreeLibrary, as bytes points into the mapped file. A missing resource arrives
  // as NULL and gives no table.
  DeviceFontTable* table = ParseDeviceFontResource(bytes, size, model, GetACP() == kCodePageJapanese);
  FreeLibrary(hModule);
  return table;
}
