/*
 * Fills g_GrayTables from the resources of one data file and g_PaperTable from the numbered keys
 * of another, then starts the import of user-defined papers. LoadCommonTables gets both paths from
 * ReadDriverDataFileKey, and a missing path skips only its own table. Values are read field by
 * field with a cursor that each parse call moves on, so the order of those calls is the file
 * format and must not be changed.
 */
#include <cstring>
#include <string>

#include "driverdata/common_tables.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/host.h"
#include "driverdata/numbers.h"
#include "driverdata/settings_imports.h"
#include "driverdata/value_fields.h"
#include "wstr.h"

namespace {

std::u16string Key(LPCWSTR prefix, int n) {
  WCHAR number[16];
  IntToDecimalText(n, number, 16);
  return std::u16string(dd::View(prefix)) + number;
}

// Printable width, length, left, top, code length and quoted code.
struct Printable {
  SHORT width, length, left, top;
};

// The stated code length is limited to 0 through PAPER_CODE_MAX and kept even if the quoted code
// is shorter: length 5 with 3 decoded characters stores 3 bytes, 2 zeros and a length of 5.
void ReadPrintable(LPWSTR cursor, Printable* area, SHORT* codeLength, BYTE* code) {
  area->width = SHORT(ParseSignedField(&cursor));
  area->length = SHORT(ParseSignedField(&cursor));
  area->left = SHORT(ParseSignedField(&cursor));
  area->top = SHORT(ParseSignedField(&cursor));
  LONG length = ParseSignedField(&cursor);
  if (length < 0) length = 0;
  if (length > PAPER_CODE_MAX) length = PAPER_CODE_MAX;
  int decoded = 0;
  LPWSTR text = ParseQuotedField(&cursor, &decoded);
  std::memset(code, 0, PAPER_CODE_MAX);
  for (int i = 0; i < length && i < decoded; ++i) code[i] = BYTE(text[i]);
  *codeLength = SHORT(length);
}

}  // namespace

// Takes over hModule and frees it on success and failure alike, so the caller must not use it
// afterwards.
BOOL LoadGrayTable(GrayTable table, int resId, HMODULE hModule) {
  if (!hModule) return FALSE;
  BOOL ok = FALSE;
  HRSRC res = FindResourceW(hModule, MAKEINTRESOURCEW(resId), MAKEINTRESOURCEW(GRAY_TABLE_RESOURCE_TYPE));
  // A shorter resource is refused, since the copy below takes a fixed number of bytes.
  if (res && SizeofResource(hModule, res) >= GRAY_TABLE_BYTES) {
    HGLOBAL loaded = LoadResource(hModule, res);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes) {
      // Copied, because the resource memory is no longer valid once the module is freed.
      std::memcpy(table, bytes, GRAY_TABLE_BYTES);
      ok = TRUE;
    }
  }
  FreeLibrary(hModule);
  return ok;
}

int LoadAllPaperTable(LPCWSTR path) {
  // Every load starts from an empty table, so a shorter file leaves nothing
  // of an earlier one behind.
  std::memset(g_PaperTable.records, 0, sizeof(g_PaperTable.records));
  // Serves as the loop limit for now; the real count is set at the end.
  g_PaperTable.count = PAPER_TABLE_SIZE;
  int n = 1;
  for (; n <= g_PaperTable.count; ++n) {
    std::u16string value = dd::ProfileString(u"AllPaper", Key(u"AllPaper", n).c_str(), u"", path);
    // The first gap ends the table: with keys 1, 2 and 4 only two papers are loaded.
    if (value.empty()) break;
    PaperRecord& r = g_PaperTable.records[n - 1];
    LPWSTR cursor = value.data();
    r.wPaperId = SHORT(ParseSignedField(&cursor));
    dd::CopyCut(r.szName, PAPER_NAME_CCH, dd::View(ParseQuotedField(&cursor, nullptr)));
    r.wFlags = WORD(ParseUnsignedField(&cursor));
    r.lValue = LONG(ParseUnsignedField(&cursor));
    r.width = SHORT(ParseSignedField(&cursor));
    r.length = SHORT(ParseSignedField(&cursor));

    // Row 0 supplies the string ids when no match is found. The search begins at the paper's own
    // position and only goes forward, so the string table must list an id no earlier than the
    // paper file does.
    const PaperStringRow* row = &g_PaperStringTable[0];
    if (n - 1 <= PAPER_STRING_ROWS - 1) {
      for (int i = n - 1; i < PAPER_STRING_ROWS; ++i) {
        if (g_PaperStringTable[i].wPaperId == r.wPaperId) {
          row = &g_PaperStringTable[i];
          break;
        }
      }
    }
    r.wStringId = row->wStringId;
    r.wSecondStringId = row->wSecondStringId;

    std::u16string port = dd::ProfileString(u"AllPaper", Key(u"AllPaper_port", n).c_str(), u"", path);
    // Without this key the portrait fields keep the zeros from the clearing above.
    if (!port.empty()) {
      Printable a;
      ReadPrintable(port.data(), &a, &r.portCodeLength, r.portCode);
      r.portWidth = a.width, r.portLength = a.length, r.portLeft = a.left, r.portTop = a.top;
    }
    std::u16string land = dd::ProfileString(u"AllPaper", Key(u"AllPaper_land", n).c_str(), u"", path);
    if (!land.empty()) {
      Printable a;
      ReadPrintable(land.data(), &a, &r.landCodeLength, r.landCode);
      r.landWidth = a.width, r.landLength = a.length, r.landLeft = a.left, r.landTop = a.top;
    }
    std::u16string mm = dd::ProfileString(u"AllPaper", Key(u"AllPaper_mmSize", n).c_str(), u"", path);
    r.widthTenthMm = r.lengthTenthMm = 0;
    if (!mm.empty()) {
      LPWSTR c = mm.data();
      r.widthTenthMm = SHORT(ParseSignedField(&c));
      r.lengthTenthMm = SHORT(ParseSignedField(&c));
    }
  }
  // After a gap or a full table alike, n is one past the last paper loaded.
  g_PaperTable.count = n - 1;
  return g_PaperTable.count;
}

void LoadCommonTables() {
  WCHAR path[DRIVER_DATA_VALUE_CCH + MAX_PATH];
  if (ReadDriverDataFileKey(u"Common", u"InitDataFile1", path, DRIVER_DATA_VALUE_CCH + MAX_PATH, TRUE)) {
    for (int id = 1; id <= GRAY_TABLE_COUNT; ++id) {
      // Loaded anew for each table, because LoadGrayTable frees the module.
      HMODULE hModule = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
      if (!hModule) break;
      LoadGrayTable(g_GrayTables[id - 1], id, hModule);
    }
  }
  if (ReadDriverDataFileKey(u"Common", u"InitDataFile2", path, DRIVER_DATA_VALUE_CCH + MAX_PATH, TRUE))
    LoadAllPaperTable(path);
  // Runs even if neither file was found.
  ImportUserDefPapers();
}
