/*
 * Fills a model record from the DefaultFile and CustomFile named for the model, with built-in
 * values where neither has a key. ParseModelData runs the steps in a fixed order: printer data and
 * the country's paper list first, then option masks and the repair, then the user defaults, and
 * after them the values computed from the finished lists. Numbers and quoted names are taken from
 * text by field parsers that move a cursor through a local copy. Loading from a cache skips the
 * parsing but shares BindGrayTables.
 */
#include "driverdata/model_data.h"

#include <cstring>
#include <string>

#include "driverdata/common_tables.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/model_lookups.h"
#include "driverdata/value_fields.h"
#include "model_internal.h"
#include "wstr.h"

namespace {

constexpr LPCWSTR kInfo = u"PRINTERINFO";
constexpr WCHAR kDefaultMask[] = u"TRAY.12345AMPD_ + STK.UD + FIN.UD + EJS23L23PS";
// Bits 1, 2 and 11 (0x002 + 0x004 + 0x800), which are ResidentFont, Japan and FontSubstitution in
// kFlagKeys.
constexpr DWORD kBuiltInCapabilities = 0x806;
constexpr DWORD kHeiseFontBit = 0x80;

std::u16string Text(LPCWSTR section, LPCWSTR key, LPCWSTR file) {
  if (!file || !file[0]) return std::u16string();
  return dd::ProfileString(section, key, u"", file);
}

// The CustomFile's value, else the DefaultFile's, else the built-in text.
std::u16string Value(LPCWSTR section, LPCWSTR key, LPCWSTR defaultFile, LPCWSTR customFile, LPCWSTR builtIn) {
  std::u16string v = Text(section, key, customFile);
  // A key that is present but empty counts as absent, so the CustomFile cannot blank out a value
  // of the DefaultFile.
  if (v.empty()) v = Text(section, key, defaultFile);
  if (v.empty() && builtIn) v = builtIn;
  return v;
}

// Integer key of the DefaultFile, then of the CustomFile over it.
LONG IntValue(LPCWSTR section, LPCWSTR key, LPCWSTR defaultFile, LPCWSTR customFile, LONG builtIn) {
  LONG v = builtIn;
  if (defaultFile && defaultFile[0]) v = LONG(GetPrivateProfileIntW(section, key, v, defaultFile));
  // The DefaultFile's answer is passed on as the default of this read. With 18 built in, 24 in the
  // DefaultFile and no key in the CustomFile, the result is 24.
  if (customFile && customFile[0]) v = LONG(GetPrivateProfileIntW(section, key, v, customFile));
  return v;
}

// Reads comma-separated numbers; at least one field is read.
int ReadList(std::u16string text, LONG* list, int maxCount) {
  // The text is passed by value, so the parser gets a writable buffer and the caller's string is
  // not touched.
  LPWSTR cursor = text.data();
  int n = 0;
  // The loop runs before it tests, so empty text still gives a count of 1, and maxCount must be at
  // least 1. A caller that wants an empty list has to test for it, as ReadPrinterInfo does for
  // PaperType.
  do {
    list[n++] = ParseSignedField(&cursor);
  } while (*cursor && n < maxCount);
  return n;
}

struct FlagKey {
  int bit;
  LPCWSTR key;
};
// Bits 8, 19, 22, 25 and 31 have no key, so ReadCapabilityFlags leaves them clear.
constexpr FlagKey kFlagKeys[] = {
    {0, u"True1200"},
    {1, u"ResidentFont"},
    {2, u"Japan"},
    {3, u"A3Printer"},
    {4, u"NoWatermark"},
    {5, u"Duplex"},
    {6, u"DirectRaster"},
    {7, u"HeiseFont"},
    {9, u"EnvRotate"},
    {10, u"Collate"},
    {11, u"FontSubstitution"},
    {12, u"DuplexOption"},
    {13, u"Fast600"},
    {14, u"OnlyFast600"},
    {15, u"Monochrome"},
    {16, u"ReversePortrait"},
    {17, u"MKK"},
    {18, u"GL2"},
    {20, u"MTP_ShortFeed"},
    {21, u"Finisher"},
    {23, u"WideUserDefinePaper"},
    {24, u"MPT_Duplex"},
    {26, u"OptionTray"},
    {27, u"OperationPanel"},
    {28, u"FastMonoPrint"},
    {29, u"OfficeDocument"},
    {30, u"PermanentOverlay"},
};

// The Japanese system: USER.EXE of the system folder is translated 1041/932.
bool IsJapaneseSystem() {
  WCHAR path[MAX_PATH];
  // The 10 characters held back are for \USER.EXE and its terminator, which keeps the full name
  // within MAX_PATH.
  UINT n = GetSystemDirectoryW(path, MAX_PATH - 10);
  if (n == 0 || n >= MAX_PATH - 10) return false;
  std::u16string file = std::u16string(path, n) + u"\\USER.EXE";
  DWORD handle = 0;
  DWORD cb = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (cb == 0) return false;
  // The size is in bytes and the buffer in 2-byte characters; the extra one covers an odd size.
  std::u16string buffer(cb / 2 + 1, 0);
  if (!GetFileVersionInfoW(file.c_str(), 0, cb, buffer.data())) return false;
  LPVOID value = nullptr;
  UINT len = 0;
  // One translation is a language and a code page of 2 bytes each, so fewer than 4 bytes hold
  // none. Where the file lists several, the first one decides.
  if (!VerQueryValueW(buffer.data(), u"\\VarFileInfo\\Translation", &value, &len) || len < 4) return false;
  WORD pair[2];
  memcpy(pair, value, 4);
  return pair[0] == 1041 && pair[1] == 932;
}

constexpr LPCWSTR kSizeLimitKeys[SIZE_LIMIT_KINDS] = {
    u"UDDPIChange_Portrait", u"UDDPIChange_Landscape",   u"UDFreeSize_Portrait",
    u"UDFreeSize_Landscape", u"UDFinisherSize_Portrait", u"UDFinisherSize_Landscape",
};
// Entry k belongs to key k above, so the two arrays must keep the same order. In each landscape
// row the numbers of every pair are those of the portrait row, swapped.
constexpr LPCWSTR kSizeLimitDefaults[SIZE_LIMIT_KINDS] = {
    u" 2159,  2970,  2550,  3507,    900, 1480,  1062,  1748",
    u" 2970,  2159,  3507,  2550,   1480,  900,  1748,  1062",
    u" 2159,  2970,  2550,  3507,    900, 1480,  1062,  1748",
    u" 2970,  2159,  3507,  2550,   1480,  900,  1748,  1062",
    u" 2970, 12000,  3508, 14173,  1000,  1480,  1181,  1748",
    u"12000,  2970, 14173,  3508,  1480,  1000,  1748,  1181",
};

// Copies at most cch - 1 characters and fills the rest of the slot with zeros. The name is thus
// terminated, and nothing of a longer earlier name is left behind it.
void CopyName(WCHAR* slot, size_t cch, std::u16string_view text) {
  for (size_t i = 0; i < cch; ++i) slot[i] = i < text.size() && i + 1 < cch ? text[i] : 0;
}

void ReadFontSubstitutions(ModelRecord* record, LPCWSTR defaultFile) {
  // This is the number of slots, not of entries read.
  record->nFontSubstSlots = FONT_SUBST_SLOTS;
  for (int n = 1; n <= FONT_SUBST_SLOTS; ++n) {
    std::u16string key = u"";
    for (char c : std::to_string(n)) key += char16_t(c);
    std::u16string text = Text(u"SUBSTTABLE", key.c_str(), defaultFile);
    // The first missing number ends the table: with keys 1, 2 and 4 the last one is not read.
    if (text.empty()) break;
    FontSubstEntry& e = record->aFontSubst[n - 1];
    LPWSTR cursor = text.data();
    int cch = 0;
    // The parser hands back a pointer and a length that lie in text, so the name is copied out
    // while text still exists.
    LPWSTR face = ParseQuotedField(&cursor, &cch);
    CopyName(e.szTrueTypeFace, 64, std::u16string_view(face, size_t(cch)));
    LPWSTR device = ParseQuotedField(&cursor, &cch);
    CopyName(e.szDeviceFont, 64, std::u16string_view(device, size_t(cch)));
    e.sFlag = SHORT(ParseSignedField(&cursor));
  }
}

// Keys count from 1 and arrays from 0, so key 1 sets adwPaperMasks[0]. A number that neither file
// has gets the mask of kDefaultMask.
void ReadMasks(ModelRecord* record, LPCWSTR defaultFile, LPCWSTR customFile) {
  for (int n = 1; n <= PAPER_TABLE_SIZE; ++n) {
    std::u16string key;
    for (char c : std::to_string(n)) key += char16_t(c);
    std::u16string v = Value(u"PaperSourceType", key.c_str(), defaultFile, customFile, kDefaultMask);
    record->adwPaperMasks[n - 1] = ParseOptionMask(v.c_str());
  }
  for (int n = 1; n <= MEDIA_ROWS; ++n) {
    std::u16string key;
    for (char c : std::to_string(n)) key += char16_t(c);
    std::u16string v = Value(u"AllMediatype", key.c_str(), defaultFile, customFile, kDefaultMask);
    MediaTypeEntry& e = record->aMediaTypes[n - 1];
    // The ids come from the shared media rows and are the same for any model; just the option mask
    // is read from the model's files.
    e.wMediaId = g_MediaRows[n - 1].wMediaId;
    e.wStringId = g_MediaRows[n - 1].wStringId;
    e.dwOptionMask = ParseOptionMask(v.c_str());
  }
  record->nMediaTypes = MEDIA_ROWS;
}

// The offset is in bytes from the start of the defaults, and copying with memcpy works at an odd
// offset too.
void StoreShort(ModelUserDefaults* ud, int offset, SHORT v) {
  memcpy(reinterpret_cast<BYTE*>(ud) + offset, &v, 2);
}

// Relies on the paper and source lists and on the defaults already read, so it runs after both
// ReadUserDefaults calls. A row that leads to no paper or source stores zeros.
void ComputeDefaultsFromLists(ModelRecord* record) {
  ModelUserDefaults* ud = &record->defaults;
  const ModelCapabilityRecord* cap = &record->cap;
  LONG paperId = 0;
  SHORT width = 0, length = 0;
  if (const PaperRecord* paper = PaperRecordAtRow(cap, cap->PaperOrder)) {
    paperId = paper->wPaperId;
    // The factor 127/150 turns 1/300 inch into 0.1 mm, and adding 75, half the divisor, rounds to
    // the nearest: 2480 gives 315035 / 150 = 2100.
    width = SHORT((paper->width * 127 + 75) / 150);
    length = SHORT((paper->length * 127 + 75) / 150);
  }
  memcpy(reinterpret_cast<BYTE*>(ud) + UD_DefaultPaperId, &paperId, 4);
  StoreShort(ud, UD_DefaultPaperWidth, width);
  StoreShort(ud, UD_DefaultPaperLength, length);
  int row = UserDefaultShort(ud, 270);
  SHORT source = 0;
  // The row comes from the user defaults, so it is checked against both the list's count and the
  // array's size before use.
  if (row >= 0 && row < cap->nSources && row < MODEL_LIST_MAX) {
    LONG index = cap->aSourceList[row];
    if (index >= 0 && index < SOURCE_TABLE_ROWS) source = g_SourceTable[index].wId;
  }
  StoreShort(ud, UD_CoverSourceId, source);
}

}  // namespace

void BindGrayTables(ModelCapabilityRecord* cap) {
  for (int i = 0; i < MODEL_LIST_MAX; ++i) {
    BYTE mesh = cap->abGrayMeshIds[i];
    BYTE line = cap->abGrayLineIds[i];
    const BYTE* meshTable = mesh == 0 ? nullptr : (mesh <= 9 ? g_GrayTables[mesh - 1] : g_GrayTables[5]);
    const BYTE* lineTable =
        line == 0 ? nullptr : ((line >= 10 && line <= 18) ? g_GrayTables[line - 1] : g_GrayTables[14]);
    memcpy(cap->apGrayMesh[i], &meshTable, sizeof(meshTable));
    memcpy(cap->apGrayLine[i], &lineTable, sizeof(lineTable));
  }
}

// Only the PaperSize key has a built-in list; for another key missing from both files, empty text
// goes to ReadList.
int ReadPaperSizeList(LONG* list, int maxCount, LPCWSTR key, LPCWSTR defaultFile, LPCWSTR customFile) {
  if (!list || maxCount <= 0) return 0;
  LPCWSTR builtIn = u"";
  if (dd::EqualNoCase(dd::View(key), u"PaperSize"))
    builtIn = u"0, 1, 2, 3, 5, 6, 7, 8, 9,10,11,12,13,14,15,16,20,17,18,33,34,19";
  return ReadList(Value(kInfo, key, defaultFile, customFile, builtIn), list, maxCount);
}

// Each bit is settled by the CustomFile, else by the DefaultFile, else by kBuiltInCapabilities.
// The value 2 stands for no answer yet.
DWORD ReadCapabilityFlags(LPCWSTR defaultFile, LPCWSTR customFile) {
  DWORD flags = 0;
  bool japanese = IsJapaneseSystem();
  for (const FlagKey& f : kFlagKeys) {
    DWORD bit = 1u << f.bit;
    int yes = 2;
    // HeiseFont is looked up only on a Japanese system. Elsewhere it takes the built-in value,
    // which is off because 0x806 does not contain 0x80.
    if (bit != kHeiseFontBit || japanese) {
      yes = ParseYesNo(Text(kInfo, f.key, customFile).c_str());
      if (yes == 2) yes = ParseYesNo(Text(kInfo, f.key, defaultFile).c_str());
    }
    if (yes == 2) yes = (kBuiltInCapabilities & bit) ? 1 : 0;
    if (yes) flags |= bit;
  }
  return flags;
}

void ReadPrinterInfo(ModelCapabilityRecord* cap, LPCWSTR modelName, LPCWSTR defaultFile, LPCWSTR customFile) {
  if (!cap) return;
  CopyName(cap->szModelName, 65, dd::View(modelName).substr(0, 64));
  cap->InfoType = SHORT(IntValue(kInfo, u"InfoType", defaultFile, customFile, 0));
  cap->iLogoBmpID = IntValue(kInfo, u"iLogoBmpID", defaultFile, customFile, 1);
  cap->PaperOrder = IntValue(kInfo, u"PaperOrder", defaultFile, customFile, 1);
  cap->PaperOrderInch = IntValue(kInfo, u"PaperOrder_inch", defaultFile, customFile, 0);
  cap->PaperOrderMm = IntValue(kInfo, u"PaperOrder_mm", defaultFile, customFile, 0);
  cap->SourceOrder = IntValue(kInfo, u"SourceOrder", defaultFile, customFile, 0);
  cap->PaperTypeOrder = IntValue(kInfo, u"PaperTypeOrder", defaultFile, customFile, 0);
  cap->MediatypeOrder = IntValue(kInfo, u"MediatypeOrder", defaultFile, customFile, 0);
  cap->wPPM = WORD(IntValue(kInfo, u"wPPM", defaultFile, customFile, 18));
  cap->wModelID = WORD(IntValue(kInfo, u"wModelID", defaultFile, customFile, 32));
  cap->UiResHighOnly = SHORT(IntValue(kInfo, u"UiResHighOnly", defaultFile, customFile, 0));
  cap->AnotoFontFontSize = SHORT(IntValue(kInfo, u"AnotoFontFontSize", defaultFile, customFile, 0));
  cap->AnotoFontSizeUnit = SHORT(IntValue(kInfo, u"AnotoFontSizeUnit", defaultFile, customFile, 0));

  cap->nPapers =
      SHORT(ReadPaperSizeList(cap->aPaperList, MODEL_PAPER_LIST_MAX, u"PaperSize", defaultFile, customFile));
  cap->nPapersInch = SHORT(ReadPaperSizeList(cap->aPaperListInch, MODEL_PAPER_LIST_MAX, u"PaperSize_inch",
                                             defaultFile, customFile));
  cap->nPapersMm = SHORT(
      ReadPaperSizeList(cap->aPaperListMm, MODEL_PAPER_LIST_MAX, u"PaperSize_mm", defaultFile, customFile));
  cap->nSources = SHORT(ReadList(Value(kInfo, u"Source", defaultFile, customFile, u"0,7,1,2,6"),
                                 cap->aSourceList, MODEL_LIST_MAX));
  std::u16string types = Value(kInfo, u"PaperType", defaultFile, customFile, u"0,5,1,4,6,7,3,2");
  // An empty (blank) value lists no paper types.
  bool blank = types.find_first_not_of(u" \t") == std::u16string::npos;
  // ReadList would count one entry even in a blank text, so that case is settled here.
  cap->nPaperTypes = blank ? 0 : SHORT(ReadList(types, cap->aPaperTypeList, MODEL_LIST_MAX));
  cap->nMedia = SHORT(ReadList(Value(kInfo, u"MediaType", defaultFile, customFile, u"0,1,2,3,4,5,9,10,7"),
                               cap->aMediaList, MODEL_LIST_MAX));
  LONG quality[4];
  int nQuality = ReadList(Value(kInfo, u"QualityType", defaultFile, customFile, u"3,2,1,0"), quality, 4);
  // Goes through a LONG list because the field is made of SHORTs. Positions the text does not give
  // keep what they held.
  for (int i = 0; i < nQuality; ++i) cap->aQualityType[i] = SHORT(quality[i]);

  std::u16string memory = Value(kInfo, u"dwDefAvlMemory", defaultFile, customFile, u"3696");
  LPWSTR cursor = memory.data();
  cap->dwDefAvlMemory = ParseUnsignedField(&cursor);
  cap->wFinisherType = ParseFinisherMask(
      Value(kInfo, u"wFinisherType", defaultFile, customFile, u"PUNCH.2__ + TRAY._2_45").c_str());
  std::u16string anoto = Value(kInfo, u"AnotoFontName", defaultFile, customFile, u"");
  CopyName(cap->szAnotoFontName, 64, anoto);

  LONG ids[MODEL_LIST_MAX];
  int nMesh =
      ReadList(Value(u"DITHER", u"UDlpgrayEntryMesh", defaultFile, customFile, u" 1, 2, 3, 4, 5, 6, 7, 8, 9"),
               ids, MODEL_LIST_MAX);
  // Entries past the end of the list keep their value, which is 0 in a new record and becomes a
  // null table in BindGrayTables.
  for (int i = 0; i < nMesh; ++i) cap->abGrayMeshIds[i] = BYTE(ids[i]);
  int nLine =
      ReadList(Value(u"DITHER", u"UDlpgrayEntryLine", defaultFile, customFile, u"10,11,12,13,14,15,16,17,18"),
               ids, MODEL_LIST_MAX);
  for (int i = 0; i < nLine; ++i) cap->abGrayLineIds[i] = BYTE(ids[i]);
  // Must follow both id loops, as the pointers are chosen from the ids.
  BindGrayTables(cap);

  cap->dwCapabilities = ReadCapabilityFlags(defaultFile, customFile);
}

// A model with CAP_JAPAN keeps the list read from PaperSize; for others it is replaced by the inch
// or mm list. Those source lists stay unchanged, so the function can run again, as
// GetModelCapabilities does, when the country setting is different.
void InstallCountryPaperList(ModelCapabilityRecord* cap) {
  if (!cap || (cap->dwCapabilities & CAP_JAPAN)) return;
  bool inch = UsesInchPaperList();
  const LONG* list = inch ? cap->aPaperListInch : cap->aPaperListMm;
  int count = inch ? cap->nPapersInch : cap->nPapersMm;
  // The count is stored in the record, so it is clamped to keep the copy within the array.
  if (count < 0) count = 0;
  if (count > MODEL_PAPER_LIST_MAX) count = MODEL_PAPER_LIST_MAX;
  memmove(cap->aPaperList, list, size_t(count) * sizeof(LONG));
  cap->nPapers = SHORT(count);
  // The order value goes with the list, since it is a row in it.
  cap->PaperOrder = inch ? cap->PaperOrderInch : cap->PaperOrderMm;
}

void ReadCustomSizeLimits(ModelRecord* record, LPCWSTR defaultFile, LPCWSTR customFile) {
  if (!record) return;
  for (int k = 0; k < SIZE_LIMIT_KINDS; ++k) {
    std::u16string v =
        Value(u"USERFREESIZE", kSizeLimitKeys[k], defaultFile, customFile, kSizeLimitDefaults[k]);
    LPWSTR cursor = v.data();
    SHORT values[8];
    // Takes exactly eight numbers per key, in the order of the text, and the copy below lays them
    // over the entry as they are.
    for (SHORT& s : values) s = SHORT(ParseUnsignedField(&cursor));
    memcpy(&record->aSizeLimits[k], values, sizeof(values));
  }
}

BOOL ParseModelData(LPCWSTR modelName, ModelRecord* record) {
  if (!record) return FALSE;
  WCHAR defaultFile[DRIVER_DATA_VALUE_CCH + MAX_PATH];
  WCHAR customFile[DRIVER_DATA_VALUE_CCH + MAX_PATH];
  // The result tells only whether a DefaultFile is named. Parsing goes on without one, since the
  // failed read leaves an empty name and the built-in values fill in.
  BOOL found =
      ReadDriverDataFileKey(modelName, u"DefaultFile", defaultFile, DRIVER_DATA_VALUE_CCH + MAX_PATH, TRUE);
  ReadDriverDataFileKey(modelName, u"CustomFile", customFile, DRIVER_DATA_VALUE_CCH + MAX_PATH, TRUE);

  ReadPrinterInfo(&record->cap, modelName, defaultFile, customFile);
  // Depends on the capability flags and the inch and mm lists that ReadPrinterInfo has just
  // stored.
  InstallCountryPaperList(&record->cap);
  ReadMasks(record, defaultFile, customFile);
  RepairModelRecord(record);
  ReadUserDefaults(record, modelName, defaultFile, nullptr, 0);
  // Runs after the DefaultFile, in the same order of precedence as IntValue, with the CustomFile
  // last.
  ReadUserDefaults(record, modelName, customFile, nullptr, 1);
  ComputeDefaultsFromLists(record);
  ReadFontSubstitutions(record, defaultFile);
  ReadCustomSizeLimits(record, defaultFile, customFile);
  return found ? TRUE : FALSE;
}
