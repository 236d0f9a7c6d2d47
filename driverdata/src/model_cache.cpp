/*
 * Holds the model records in memory and backs them with cache files, one for the common paper and
 * gray tables and one per model. LoadDriverData compares the versions of the data files with the
 * stamp in the record; on a difference it takes a cache with the right versions, or else parses
 * the data files and rewrites the cache. LoadModelData, which also serves the renderer, reads
 * caches but does not parse. Both work under the host's lock, obtain the record first, and bring
 * the common tables up to date before the model.
 */
#include "driverdata/model_cache.h"

#include <cstring>
#include <string>

#include "driverdata/common_tables.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/host.h"
#include "driverdata/model_data.h"
#include "model_internal.h"
#include "wstr.h"

ModelRecordTable* g_pModelRecordTable = nullptr;

namespace {

// Position in the cache file to table number, counted from 1: the fifth block holds table 7, which
// is g_GrayTables[6]. Reader and writer share this order, so changing it would mix up the tables
// of cache files already on disk.
constexpr int kGrayCacheOrder[GRAY_TABLE_COUNT] = {1,  2,  3,  4,  7,  5,  8,  6,  9,
                                                   10, 11, 12, 13, 16, 14, 17, 15, 18};
// The first 8 bytes are the size word and the two common versions, 4 bytes each part.
constexpr size_t kCommonPaperOffset = 8;
constexpr size_t kCommonGrayOffset = kCommonPaperOffset + PAPER_TABLE_SIZE * sizeof(PaperRecord);
// Pins the file layout: 11784 less the 8 header bytes leaves 11776 bytes of paper records. A
// change in the size of PaperRecord stops the build here instead of shifting the gray tables.
static_assert(kCommonGrayOffset == 11784);
static_assert(kCommonGrayOffset + GRAY_TABLE_COUNT * GRAY_TABLE_BYTES == COMMON_CACHE_SIZE);
constexpr DWORD kPathCch = DRIVER_DATA_VALUE_CCH + MAX_PATH;

bool IsRenderer() {
  return GetDriverDataHost().variant == DriverVariantRenderer;
}

// Counts from the offset of the pointer array, so the size holds whatever length the struct
// declares for that array.
size_t TableBytes(int records) {
  return offsetof(ModelRecordTable, apRecords) + size_t(records) * sizeof(ModelRecord*);
}

// [VERSION] Ver of a data file named in the driver data file.
SHORT DataFileVersion(LPCWSTR section, LPCWSTR key) {
  WCHAR path[kPathCch];
  // A file that is not named has version 0, just like one without a Ver key, so a model without a
  // CustomFile compares equal from one load to the next.
  if (!ReadDriverDataFileKey(section, key, path, kPathCch, TRUE)) return 0;
  return SHORT(GetPrivateProfileIntW(u"VERSION", u"Ver", 0, path));
}

// A name field keeps cch - 1 characters: a longer name is compared as the
// field holds it, so a model with a long name is found again.
bool NameIs(const WCHAR* stored, size_t cch, LPCWSTR name) {
  size_t n = 0;
  while (n < cch && stored[n]) ++n;
  // A field with no terminator within its cch characters matches nothing.
  if (n == cch) return false;
  std::u16string_view given = dd::View(name);
  if (given.size() > cch - 1) given = given.substr(0, cch - 1);
  return dd::EqualNoCase(std::u16string_view(stored, n), given);
}

// The same with case: the field holds the name as it was last given.
bool StoredNameEquals(const WCHAR* stored, size_t cch, LPCWSTR name) {
  std::u16string_view given = dd::View(name);
  if (given.size() > cch - 1) given = given.substr(0, cch - 1);
  size_t n = 0;
  while (n < cch && stored[n]) ++n;
  return n < cch && std::u16string_view(stored, n) == given;
}

// The record's names are both the model's.
bool RecordIsModel(const ModelRecord* r, LPCWSTR modelName) {
  // The fields differ in length. Two long names that agree in their first 64 characters both pass
  // the first test, and the second, which compares up to 127, tells them apart.
  return NameIs(r->cap.szModelName, 65, modelName) && NameIs(r->defaults.szModelName, 128, modelName);
}

// Pointer arrays replaced by a grown one. A reader that took the old array
// just before it was replaced may still walk it, so they are freed only with
// the table.
struct RetiredArray {
  RetiredArray* next;
  ModelRecordTable* table;
};
RetiredArray* g_pRetired = nullptr;

// Takes over the replaced table. Call it after the grown one has been published, so that no new
// reader can pick up the old array.
void Retire(ModelRecordTable* t) {
  auto* node = static_cast<RetiredArray*>(GlobalAlloc(GMEM_FIXED, sizeof(RetiredArray)));
  if (!node) return;  // kept for good rather than freed under a reader
  node->next = g_pRetired;
  node->table = t;
  g_pRetired = node;
}

void FreeRetired() {
  while (RetiredArray* node = g_pRetired) {
    g_pRetired = node->next;
    // Only the array is freed. Its records also stand in the table that replaced it, and
    // FreeModelRecordTable frees them from there.
    GlobalFree(node->table);
    GlobalFree(node);
  }
}

ModelRecord* NewRecord() {
  // The zero fill matters: a clear fLoaded and an empty name are what mark a record as unused in
  // FindOrAddRecord.
  return static_cast<ModelRecord*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(ModelRecord)));
}

// The model's record, an unused one, or a new one at the end of the table.
ModelRecord* FindOrAddRecord(LPCWSTR modelName, bool* pFound) {
  *pFound = false;
  if (ModelRecord* r = FindModelRecord(modelName)) {
    *pFound = true;
    return r;
  }
  ModelRecordTable* t = g_pModelRecordTable;
  if (t) {
    for (int i = 0; i < t->nRecords; ++i) {
      ModelRecord* r = t->apRecords[i];
      // A load whose cache was missing or refused leaves its new record without a name. Such a
      // record is taken again here, so repeated failures do not make the table grow.
      if (!r->fLoaded && r->cap.szModelName[0] == 0) return r;
    }
  }
  ModelRecord* r = NewRecord();
  if (!r) return nullptr;
  int count = t ? t->nRecords : 0;
  // nRecords is a SHORT, and 0x7FFF is the largest count it can hold.
  if (count >= 0x7FFF) {
    GlobalFree(r);
    return nullptr;
  }
  auto* grown =
      static_cast<ModelRecordTable*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, TableBytes(count + 1)));
  if (!grown) {
    GlobalFree(r);
    return nullptr;
  }
  // Only the pointer array moves; the records stay where they are.
  if (t) memcpy(grown, t, TableBytes(count));
  grown->apRecords[count] = r;
  grown->nRecords = SHORT(count + 1);
  // Pairs with the acquire load in CurrentModelRecordTable: a reader that sees the new table also
  // sees its pointers and count. The store must therefore stay behind the lines that fill them.
  __atomic_store_n(&g_pModelRecordTable, grown, __ATOMIC_RELEASE);
  if (t) Retire(t);
  return r;
}

// Reads the value without the folder prefix, because BuildCachePath needs just the file name and
// puts the cache in the data folder.
bool CachePathOf(LPCWSTR section, LPCWSTR key, WCHAR* out, DWORD cch) {
  WCHAR value[kPathCch];
  if (!ReadDriverDataFileKey(section, key, value, kPathCch, FALSE)) return false;
  return BuildCachePath(out, cch, value) != FALSE;
}

// Copies the paper and gray tables out of a sound common cache.
bool ReadCommonCache(bool checkVersions, SHORT v2, SHORT v3) {
  WCHAR path[kPathCch];
  if (!CachePathOf(u"Common", u"InitDataFile1", path, kPathCch)) return false;
  HGLOBAL hBlock = nullptr;
  HANDLE hFile = ReadExactSizeFile(path, COMMON_CACHE_SIZE, &hBlock);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(hBlock));
  bool used = false;
  if (p && ValidateCommonCache(p, COMMON_CACHE_SIZE)) {
    SHORT stored[2];
    memcpy(stored, p + 4, 4);
    // Without checkVersions a valid cache of any version is taken, which is how LoadModelLocked
    // uses this function.
    if (!checkVersions || (stored[0] == v2 && stored[1] == v3)) {
      memcpy(g_PaperTable.records, p + kCommonPaperOffset, sizeof(g_PaperTable.records));
      g_PaperTable.count = PAPER_TABLE_SIZE;
      for (int i = 0; i < GRAY_TABLE_COUNT; ++i)
        memcpy(g_GrayTables[kGrayCacheOrder[i] - 1], p + kCommonGrayOffset + size_t(i) * GRAY_TABLE_BYTES,
               GRAY_TABLE_BYTES);
      used = true;
    }
  }
  if (p) GlobalUnlock(hBlock);
  CloseDataFile(hFile, hBlock);
  return used;
}

// Reads the model's cache into a scratch record; the caller's record is
// touched only when the cache is sound and is this model's.
bool ReadModelCache(LPCWSTR modelName, ModelRecord* record, const SHORT* stamp) {
  WCHAR path[kPathCch];
  if (!CachePathOf(modelName, u"DefaultFile", path, kPathCch)) return false;
  HGLOBAL hBlock = nullptr;
  HANDLE hFile = ReadExactSizeFile(path, MODEL_CACHE_SIZE, &hBlock);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(hBlock));
  bool used = false;
  if (p) {
    ModelRecord* scratch = NewRecord();
    if (scratch) {
      memcpy(scratch, p + 4, sizeof(ModelRecord));
      // The four words are the two common versions and the versions of the model's DefaultFile and
      // CustomFile. A null stamp accepts any versions.
      bool versionsOk = !stamp || memcmp(scratch->awVersions, stamp, 4 * sizeof(SHORT)) == 0;
      if (versionsOk && ValidateModelRecord(scratch) && RecordIsModel(scratch, modelName)) {
        memcpy(record, scratch, sizeof(ModelRecord));
        // The file holds no table pointers, so they are set again from the gray ids to the tables
        // of this process.
        BindGrayTables(&record->cap);
        record->fLoaded = 1;
        used = true;
      }
      GlobalFree(scratch);
    }
    GlobalUnlock(hBlock);
  }
  CloseDataFile(hFile, hBlock);
  return used;
}

HANDLE CreateCacheFile(LPCWSTR path) {
  WCHAR folder[kPathCch];
  if (GetDriverDataFolder(folder, kPathCch) && GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES)
    SHCreateDirectoryExW(nullptr, folder, nullptr);
  return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Failure is not reported, as the data files can be parsed again. After a short write the file has
// fewer bytes than its first word says, and ReadExactSizeFile refuses it.
void WriteWhole(LPCWSTR path, const BYTE* data, DWORD cb) {
  HANDLE h = CreateCacheFile(path);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, data, cb, &written, nullptr);
  CloseHandle(h);
}

// Needs the host's lock and a table that exists, which FindOrAddRecord has ensured. The versions
// decide here only whether a cache is read again, not whether it is accepted, so data from an
// older cache can still make the load succeed.
void LoadModelLocked(LPCWSTR modelName, SHORT* pVersions, ModelRecord* record, bool* pOk) {
  ModelRecordTable* t = g_pModelRecordTable;
  bool commonStale =
      !t->fCommonLoaded || record->awVersions[0] != pVersions[0] || record->awVersions[1] != pVersions[1];
  if (commonStale) {
    // A failed read does not clear fCommonLoaded: common tables loaded earlier remain in use.
    if (ReadCommonCache(false, 0, 0)) t->fCommonLoaded = 1;
  }
  bool modelStale = !record->fLoaded || memcmp(record->awVersions, pVersions, 4 * sizeof(SHORT)) != 0;
  if (modelStale) {
    // A cache that fails leaves the record as it was (empty for a new one:
    // the device cannot enable).
    ReadModelCache(modelName, record, nullptr);
  }
  *pOk = record->fLoaded != 0 && t->fCommonLoaded;
}

}  // namespace

ModelRecordTable* CurrentModelRecordTable() {
  return __atomic_load_n(&g_pModelRecordTable, __ATOMIC_ACQUIRE);
}

int CompareNoCase(LPCWSTR a, LPCWSTR b) {
  // Two nulls are equal. One null gives 1 whichever side it is on, so the result is no sort order
  // in that case.
  if (!a || !b) return a == b ? 0 : 1;
  for (;; ++a, ++b) {
    WCHAR x = dd::Upper(*a), y = dd::Upper(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// The cache takes the file's name up to its first dot: C:\x\AB.C.DAT becomes AB.cah in the data
// folder. A name without a dot, with a dot in front, or with 256 or more characters before it
// gives FALSE and an empty out.
BOOL BuildCachePath(LPWSTR out, DWORD cchOut, LPCWSTR fileValue) {
  if (out && cchOut) out[0] = 0;
  if (!out || !fileValue) return FALSE;
  std::u16string_view value = dd::View(fileValue);
  // Only the file's own name counts: a folder in the value never leads the
  // cache out of the data folder.
  size_t slash = value.find_last_of(u"\\/:");
  if (slash != std::u16string_view::npos) value = value.substr(slash + 1);
  size_t dot = value.find(u'.');
  if (dot == std::u16string_view::npos || dot >= 256 || dot == 0) return FALSE;
  WCHAR folder[kPathCch];
  if (!GetDriverDataFolder(folder, kPathCch)) return FALSE;
  std::u16string path(dd::View(folder));
  if (path.empty() || path.back() != u'\\') path += u'\\';
  path.append(value.substr(0, dot));
  path += u".cah";
  return dd::CopyOut(out, cchOut, path) ? TRUE : FALSE;
}

// On success the caller owns both the open handle and the block, and gives them back through
// CloseDataFile. On failure both are already released, *phBlock is null and the result is
// INVALID_HANDLE_VALUE.
HANDLE ReadExactSizeFile(LPCWSTR path, DWORD cb, HGLOBAL* phBlock) {
  if (phBlock) *phBlock = nullptr;
  if (!path || !phBlock || cb < 4) return INVALID_HANDLE_VALUE;
  // Write access is not shared, so this open fails while WriteWhole has the file open. A cache
  // that is still being written thus counts as absent instead of being read half done.
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb);
  BYTE* p = hBlock ? static_cast<BYTE*>(GlobalLock(hBlock)) : nullptr;
  bool ok = false;
  if (p) {
    DWORD read = 0;
    DWORD first = 0;
    if (ReadFile(h, p, cb, &read, nullptr) && read == cb) {
      // Cache files begin with their own size, so a first word other than cb shows that the file
      // has another layout.
      memcpy(&first, p, 4);
      ok = first == cb;
    }
    GlobalUnlock(hBlock);
  }
  if (!ok) {
    if (hBlock) GlobalFree(hBlock);
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  *phBlock = hBlock;
  return h;
}

void CloseDataFile(HANDLE hFile, HGLOBAL hBlock) {
  if (hFile != INVALID_HANDLE_VALUE && hFile) CloseHandle(hFile);
  if (hBlock) GlobalFree(hBlock);
}

ModelRecord* FindModelRecord(LPCWSTR modelName) {
  if (!modelName || !modelName[0]) return nullptr;
  // LoadDriverData and others call this with the lock already held; a critical section lets the
  // thread that owns it enter again.
  DriverDataLock lock;
  ModelRecordTable* t = CurrentModelRecordTable();
  if (!t) return nullptr;
  for (int i = 0; i < t->nRecords; ++i)
    if (NameIs(t->apRecords[i]->cap.szModelName, 65, modelName)) return t->apRecords[i];
  return nullptr;
}

// Recognises a capability block inside the table by its address, and looks up any other by name.
// The result can be null when no record has that name.
const ModelRecord* ModelRecordOfCapability(const ModelCapabilityRecord* cap) {
  if (!cap) return nullptr;
  DriverDataLock lock;
  if (const ModelRecordTable* t = CurrentModelRecordTable()) {
    for (int i = 0; i < t->nRecords; ++i)
      if (&t->apRecords[i]->cap == cap) return t->apRecords[i];
  }
  // A copy: only its name is read, never what lies around it.
  WCHAR name[65];
  memcpy(name, cap->szModelName, sizeof(name));
  // The copied name may lack a terminator, so one is forced before the name is searched.
  name[64] = 0;
  return FindModelRecord(name);
}

// Searches by the name in the defaults, which keeps up to 127 characters where the capability name
// keeps 64. The pointer leads into the record itself, which stays in place when the table grows
// and is valid until FreeModelRecordTable.
ModelUserDefaults* FindModelUserDefaults(LPCWSTR modelName) {
  if (!modelName || !modelName[0]) return nullptr;
  DriverDataLock lock;
  ModelRecordTable* t = CurrentModelRecordTable();
  if (!t) return nullptr;
  for (int i = 0; i < t->nRecords; ++i)
    if (NameIs(t->apRecords[i]->defaults.szModelName, 128, modelName)) return &t->apRecords[i]->defaults;
  return nullptr;
}

// This is more than a lookup: it clears bit 0 of InfoType, installs the paper list for the current
// country and repairs the record, all in the shared record. The caller gets a pointer to that
// record, not a copy.
ModelCapabilityRecord* GetModelCapabilities(LPCWSTR modelName) {
  DriverDataLock lock;
  ModelRecord* r = FindModelRecord(modelName);
  if (!r) return nullptr;
  r->cap.InfoType = SHORT(r->cap.InfoType & ~1);
  // The list goes in before the repair, as in ParseModelData, so that the repair works on the list
  // that will be used.
  InstallCountryPaperList(&r->cap);
  RepairModelRecord(r);
  return &r->cap;
}

void WriteCommonCache() {
  WCHAR path[kPathCch];
  if (!CachePathOf(u"Common", u"InitDataFile1", path, kPathCch)) return;
  HGLOBAL hBuffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, COMMON_CACHE_SIZE);
  BYTE* p = hBuffer ? static_cast<BYTE*>(GlobalLock(hBuffer)) : nullptr;
  if (p) {
    DWORD size = COMMON_CACHE_SIZE;
    memcpy(p, &size, 4);
    // Takes the versions from the table, so RefreshCommonTables has to store the new ones before
    // it calls this function.
    if (g_pModelRecordTable) memcpy(p + 4, g_pModelRecordTable->awCommonVersions, 4);
    memcpy(p + kCommonPaperOffset, g_PaperTable.records, sizeof(g_PaperTable.records));
    for (int i = 0; i < GRAY_TABLE_COUNT; ++i)
      memcpy(p + kCommonGrayOffset + size_t(i) * GRAY_TABLE_BYTES, g_GrayTables[kGrayCacheOrder[i] - 1],
             GRAY_TABLE_BYTES);
    WriteWhole(path, p, COMMON_CACHE_SIZE);
    GlobalUnlock(hBuffer);
  }
  if (hBuffer) GlobalFree(hBuffer);
}

void WriteModelCache(LPCWSTR modelName, const ModelRecord* record) {
  if (!record) return;
  WCHAR path[kPathCch];
  if (!CachePathOf(modelName, u"DefaultFile", path, kPathCch)) return;
  HGLOBAL hBuffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, MODEL_CACHE_SIZE);
  BYTE* p = hBuffer ? static_cast<BYTE*>(GlobalLock(hBuffer)) : nullptr;
  if (p) {
    DWORD size = MODEL_CACHE_SIZE;
    memcpy(p, &size, 4);
    memcpy(p + 4, record, sizeof(ModelRecord));
    // Table pointers mean nothing outside this process: none are written.
    ModelCapabilityRecord* cap = reinterpret_cast<ModelCapabilityRecord*>(p + 4 + offsetof(ModelRecord, cap));
    memset(cap->apGrayMesh, 0, sizeof(cap->apGrayMesh));
    memset(cap->apGrayLine, 0, sizeof(cap->apGrayLine));
    WriteWhole(path, p, MODEL_CACHE_SIZE);
    GlobalUnlock(hBuffer);
  }
  if (hBuffer) GlobalFree(hBuffer);
}

void RefreshCommonTables(SHORT init2Version, SHORT init3Version, BOOL fForce) {
  ModelRecordTable* t = g_pModelRecordTable;
  if (!t) return;
  // With versions 3 and 5 this succeeds only for a cache whose header holds 3 and 5. A forced
  // refresh does not look at the cache at all.
  if (!fForce && ReadCommonCache(true, init2Version, init3Version)) {
    t->awCommonVersions[0] = init2Version;
    t->awCommonVersions[1] = init3Version;
    t->fCommonLoaded = 1;
    return;
  }
  t->awCommonVersions[0] = init2Version;
  t->awCommonVersions[1] = init3Version;
  LoadCommonTables();
  WriteCommonCache();
  t->fCommonLoaded = 1;
}

// Needs common tables that are up to date, so LoadDriverData calls RefreshCommonTables first. A
// cache with the same four versions ends the work early; otherwise the record is parsed in place.
void RefreshModelRecord(LPCWSTR modelName, ModelRecord* record, const SHORT* stamp, BOOL fForce) {
  if (!record || !stamp) return;
  if (!fForce && ReadModelCache(modelName, record, stamp)) return;
  // The stamp must be in the record before WriteModelCache copies it. Otherwise the next load
  // would find old versions in the file and parse again.
  memcpy(record->awVersions, stamp, 4 * sizeof(SHORT));
  record->_zero0[0] = record->_zero0[1] = 0;
  ParseModelData(modelName, record);
  // The record counts as loaded whatever ParseModelData returns. A model without a DefaultFile
  // gets no cache file, since the cache is named after that key.
  record->fLoaded = 1;
  WriteModelCache(modelName, record);
}

// The result says whether the caller's stamp was out of date, not whether loading worked. With
// pStamp 1,2,3,0 and current versions 1,2,4,0 it returns TRUE and updates the stamp, so the same
// call made again returns FALSE. A null pStamp, a failure and the renderer also give FALSE.
BOOL LoadDriverData(LPCWSTR modelName, SHORT* pStamp, BOOL fForce) {
  if (IsRenderer()) {
    LoadModelData(modelName);
    return FALSE;
  }
  if (!modelName || !modelName[0]) return FALSE;
  DriverDataLock lock;
  bool found = false;
  ModelRecord* record = FindOrAddRecord(modelName, &found);
  if (!record) return FALSE;
  // The lookup ignores case, so a name given in another case finds the same record. The forced
  // parse then stores the name as it was given now.
  if (found && !StoredNameEquals(record->defaults.szModelName, 128, modelName)) fForce = TRUE;

  SHORT versions[DATA_STAMP_WORDS] = {DataFileVersion(u"Common", u"InitDataFile2"),
                                      DataFileVersion(u"Common", u"InitDataFile3"),
                                      DataFileVersion(modelName, u"DefaultFile"),
                                      DataFileVersion(modelName, u"CustomFile"),
                                      0,
                                      0};
  // Read after FindOrAddRecord, which may have created or replaced the table.
  ModelRecordTable* t = g_pModelRecordTable;
  if (!t->fCommonLoaded || record->awVersions[0] != versions[0] || record->awVersions[1] != versions[1] ||
      fForce)
    RefreshCommonTables(versions[0], versions[1], fForce);
  // The common versions count too: the record holds papers of the common table.
  if (!record->fLoaded || memcmp(record->awVersions, versions, 4 * sizeof(SHORT)) != 0 || fForce)
    RefreshModelRecord(modelName, record, versions, fForce);

  if (!pStamp) return FALSE;
  BOOL changed = memcmp(pStamp, record->awVersions, 4 * sizeof(SHORT)) != 0;
  memcpy(pStamp, record->awVersions, 4 * sizeof(SHORT));
  pStamp[4] = pStamp[5] = 0;
  return changed;
}

// TRUE needs both a loaded record and loaded common tables. As no data file is parsed here, a
// model without a usable cache gives FALSE unless its record was loaded before.
BOOL LoadModelData(LPCWSTR modelName) {
  if (!modelName || !modelName[0]) return FALSE;
  DriverDataLock lock;
  bool found = false;
  ModelRecord* record = FindOrAddRecord(modelName, &found);
  if (!record) return FALSE;
  SHORT versions[DATA_STAMP_WORDS] = {DataFileVersion(u"Common", u"InitDataFile2"),
                                      DataFileVersion(u"Common", u"InitDataFile3"),
                                      DataFileVersion(modelName, u"DefaultFile"),
                                      DataFileVersion(modelName, u"CustomFile"),
                                      0,
                                      0};
  bool ok = false;
  LoadModelLocked(modelName, versions, record, &ok);
  return ok ? TRUE : FALSE;
}

// Pointers handed out by the lookups dangle after this call, and walks through the table without
// the lock must have ended. Retired arrays go last, once the records they share with the table are
// gone.
void FreeModelRecordTable() {
  DriverDataLock lock;
  ModelRecordTable* t = g_pModelRecordTable;
  if (!t) return;
  for (int i = 0; i < t->nRecords; ++i) GlobalFree(t->apRecords[i]);
  GlobalFree(t);
  g_pModelRecordTable = nullptr;
  FreeRetired();
}
