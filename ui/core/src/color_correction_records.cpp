// The colour-correction records put into the DEVMODE when a document sheet
// is applied, from the model's CCM data file or the CCM INI file.
#include "ui_core/color_correction_records.h"

#include <cstring>

#include "driverdata/capability_file.h"
#include "driverdata/devmode.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/numbers.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"

namespace {

constexpr WCHAR kDefaultCcmFile[] = u"ZBCCM072.BIN";
// Record numbers beyond this would not address a byte of a 2 GB file.
constexpr int kMaxRecordNumber = 0x7FFFFF;

// pPrivate wins over pdmWorking when set. It points just behind the public part, so stepping back
// by that size gives the DEVMODE's first byte, from which the DM_OFFSET_ values count.
BYTE* DevmodeBytes(PropertySheetContext* ctx) {
  if (ctx->pPrivate) return static_cast<BYTE*>(ctx->pPrivate) - DRIVER_DEVMODE_PUBLIC;
  return reinterpret_cast<BYTE*>(ctx->pdmWorking);
}

SHORT ReadShort(const BYTE* dm, size_t offset) {
  SHORT v;
  std::memcpy(&v, dm + offset, sizeof v);
  return v;
}

void WriteShort(BYTE* dm, size_t offset, SHORT v) {
  std::memcpy(dm + offset, &v, sizeof v);
}

// Stores n data bytes and their check byte as one record.
void StoreRecord(BYTE* dm, size_t recordOffset, size_t lengthOffset, const BYTE* data, int n) {
  // The length leaves out the check byte: for n = 3 the data fills bytes 0 to 2, the check byte is
  // byte 3 and the stored length is 3. The record must have room for n + 1 bytes.
  std::memcpy(dm + recordOffset, data, size_t(n));
  dm[recordOffset + size_t(n)] = CcmCheckByte(data, n);
  WriteShort(dm, lengthOffset, SHORT(n));
}

// Empties both records even when only B failed, so a new A never stands beside an old B. The 0 is
// the loaders' failure result.
int Fail(BYTE* dm) {
  WriteShort(dm, DM_OFFSET_CCM_RECORD_A_LENGTH, 0);
  WriteShort(dm, DM_OFFSET_CCM_RECORD_B_LENGTH, 0);
  return 0;
}

// ---- CCM data file ----

void CcmDataFilePath(const PropertySheetContext* ctx, LPWSTR path, DWORD cchPath) {
  WCHAR name[DRIVER_DATA_VALUE_CCH] = {};
  if (LookupModuleFile(MODULE_CCM_FILE, nullptr, ctx->modelCaps.szModelName, name, DRIVER_DATA_VALUE_CCH) ==
      0)
    CopyBoundedText(name, kDefaultCcmFile, DRIVER_DATA_VALUE_CCH);
  // Starts as an empty string, since its length is taken next whatever the folder call returned.
  // The name is then appended with no separator put between.
  path[0] = 0;
  GetDriverFolderOf(hDriverModule, path, cchPath);
  int n = lstrlenW(path);
  CopyBoundedText(path + n, name, cchPath - DWORD(n));
}

// The whole 256 bytes of record k; FALSE for a short read.
BOOL ReadRecord(HANDLE hFile, int k, BYTE record[CCM_RECORD_BYTES]) {
  // Turns away the -1 that the indexes start with. The upper limit keeps the file offset within a
  // LONG: 0x7FFFFF * 256 = 0x7FFFFF00.
  if (k < 0 || k > kMaxRecordNumber) return FALSE;
  if (SetFilePointer(hFile, LONG(k) * CCM_RECORD_BYTES, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    return FALSE;
  DWORD read = 0;
  // ReadFile also succeeds at the end of the file with fewer bytes, so the count is checked too.
  return ReadFile(hFile, record, CCM_RECORD_BYTES, &read, nullptr) && read == CCM_RECORD_BYTES;
}

BOOL CopyRecordFromFile(HANDLE hFile, int k, BYTE* dm, size_t recordOffset, size_t lengthOffset) {
  BYTE record[CCM_RECORD_BYTES];
  if (!ReadRecord(hFile, k, record)) return FALSE;
  // Byte 0 of the record is the data length, at most 255, so the data always ends within the 256
  // bytes read.
  StoreRecord(dm, recordOffset, lengthOffset, record + 1, record[0]);
  return TRUE;
}

// ---- CCM INI file ----

BOOL CopyRecordFromIni(LPCWSTR path, LPCWSTR section, LPCWSTR keyBase, int id, BYTE* dm, size_t recordOffset,
                       size_t lengthOffset) {
  WCHAR key[32];
  CopyBoundedText(key, keyBase, 32);
  int n = lstrlenW(key);
  IntToDecimalText(id, key + n, DWORD(32 - n));
  WCHAR value[CCM_INI_VALUE_CCH + 1] = {};
  // A missing key yields an empty value, which the parser refuses, so it fails the load like a
  // malformed one.
  GetPrivateProfileStringW(section, key, u"", value, CCM_INI_VALUE_CCH + 1, path);
  BYTE data[CCM_RECORD_DATA_MAX];
  int count = ParseCcmHexRecord(value, data);
  if (count < 0) return FALSE;
  StoreRecord(dm, recordOffset, lengthOffset, data, count);
  return TRUE;
}

}  // namespace

// Two digits make one byte: "0A1F" gives 10 and 31 and returns 2. NULL, empty, odd-length or
// overlong text gives -1; after a bad digit, out may be partly written.
int ParseCcmHexRecord(LPCWSTR text, BYTE out[CCM_RECORD_DATA_MAX]) {
  int cch = text ? lstrlenW(text) : 0;
  if (cch == 0 || cch % 2 != 0 || cch / 2 > CCM_RECORD_DATA_MAX) return -1;
  for (int i = 0; i < cch / 2; ++i) {
    int hi = HexDigitValue(text[2 * i]), lo = HexDigitValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return -1;
    out[i] = BYTE(hi << 4 | lo);
  }
  return cch / 2;
}

// Data and check byte together sum to 0x55 modulo 256: for 0x10 and 0x20 the sum is 0x30 and the
// check byte 0x25.
BYTE CcmCheckByte(const BYTE* data, int n) {
  unsigned sum = 0;
  for (int i = 0; i < n; ++i) sum += data[i];
  return BYTE(0x55 - sum);
}

int LoadCcmRecordsFromBinFile(PropertySheetContext* ctx) {
  BYTE* dm = DevmodeBytes(ctx);
  const auto* driverDm = reinterpret_cast<const DriverDevmode*>(dm);
  int first = -1, second = -1;
  GetColorMatchingIndexes(driverDm->szModelName, driverDm->UDcoloradjustOpt, &first, &second);
  WCHAR path[MAX_PATH + DRIVER_DATA_VALUE_CCH];
  CcmDataFilePath(ctx, path, MAX_PATH + DRIVER_DATA_VALUE_CCH);
  HANDLE hFile = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return Fail(dm);
  BOOL ok = CopyRecordFromFile(hFile, first, dm, DM_OFFSET_CCM_RECORD_A, DM_OFFSET_CCM_RECORD_A_LENGTH) &&
            CopyRecordFromFile(hFile, second, dm, DM_OFFSET_CCM_RECORD_B, DM_OFFSET_CCM_RECORD_B_LENGTH);
  CloseHandle(hFile);
  return ok ? 1 : Fail(dm);
}

int LoadCcmRecordsFromIni(PropertySheetContext* ctx) {
  BYTE* dm = DevmodeBytes(ctx);
  const auto* driverDm = reinterpret_cast<const DriverDevmode*>(dm);
  WCHAR path[MAX_PATH + DRIVER_DATA_VALUE_CCH] = {};
  GetCcmInfoFilePath(ctx->hPrinter, driverDm->szModelName, path, MAX_PATH + DRIVER_DATA_VALUE_CCH);
  LPCWSTR section = ReadShort(dm, DM_OFFSET_CCM_SETTING_KIND) == 1 ? u"Gamma" : u"Color";
  int id = ReadShort(dm, DM_OFFSET_CCM_SETTING_ID);
  BOOL ok = CopyRecordFromIni(path, section, u"CCMNT", id, dm, DM_OFFSET_CCM_RECORD_A,
                              DM_OFFSET_CCM_RECORD_A_LENGTH) &&
            CopyRecordFromIni(path, section, u"CCMNV", id, dm, DM_OFFSET_CCM_RECORD_B,
                              DM_OFFSET_CCM_RECORD_B_LENGTH);
  return ok ? 1 : Fail(dm);
}

// Other kinds leave the records as they are. The loaders' results are dropped here, as a failed
// load shows in the zeroed lengths.
void LoadColorCorrectionRecords(PropertySheetContext* ctx, int kind) {
  if (!ctx) return;
  if (kind == CCM_ROAD_DATA_FILE)
    LoadCcmRecordsFromBinFile(ctx);
  else if (kind == CCM_ROAD_INI_FILE)
    LoadCcmRecordsFromIni(ctx);
}
