// The process-wide model record table, the common and model cache files
// (".cah" in the driver data folder) and the version stamps.
#pragma once

#include "driverdata/model_record.h"
#include "platform/windows.h"

#define COMMON_CACHE_SIZE 34896
#define MODEL_CACHE_SIZE 18332
#define DATA_STAMP_WORDS 6

// The table holds a pointer per model; each ModelRecord is its own fixed
// block and never moves, so a record pointer stays valid while the process
// runs, whatever other models are loaded later.
struct ModelRecordTable {
  LONG fCommonLoaded;
  SHORT awCommonVersions[2];  // InitDataFile2, InitDataFile3 of the last rebuild
  SHORT nRecords;
  SHORT _zero[3];
  ModelRecord* apRecords[1];  // nRecords entries
};

// The table of this process (NULL before the first load). Loading a new
// model replaces the pointer array; the replaced arrays stay allocated until
// FreeModelRecordTable, so a reader that holds one never reads freed memory.
extern ModelRecordTable* g_pModelRecordTable;
// The current table, read safely while another thread may grow it.
ModelRecordTable* CurrentModelRecordTable();

// Loads or refreshes the common tables and the model's record. With a stamp
// (six words) the result is TRUE when its first four words differed from the
// record's versions, and the stamp receives them. fForce rebuilds
// everything. In the rendering driver this is LoadModelData and returns
// FALSE.
BOOL LoadDriverData(LPCWSTR modelName, SHORT* pStamp, BOOL fForce);
// The rendering driver's read-only loader: caches only, never written.
// TRUE when the model's record is loaded and sound; FALSE when its cache is
// missing, damaged, forged or of another model (the device cannot enable).
BOOL LoadModelData(LPCWSTR modelName);
// Frees the table, every record and the replaced arrays (process detach,
// printer upgrade).
void FreeModelRecordTable();

// The model's record (name compared without regard to the case of a..z,
// and as far as the record's name field holds it: a name of more than 64
// characters is compared by its first 64); NULL for an empty name or an
// unknown model. Takes the lock of the model data.
ModelRecord* FindModelRecord(LPCWSTR modelName);
// The ModelRecord of a capability record: the table's own record when the
// pointer is one of the table's, else the loaded model of the record's name
// (callers may hold a copy, which has no record around it); NULL when the
// model is not loaded. Takes the lock of the model data.
const ModelRecord* ModelRecordOfCapability(const ModelCapabilityRecord* cap);
// The same on the user defaults' model name (127 characters).
ModelUserDefaults* FindModelUserDefaults(LPCWSTR modelName);
// The capability record of a loaded model with bit 0 of InfoType cleared and
// (unless the model is Japanese) the inch or metric paper list installed.
ModelCapabilityRecord* GetModelCapabilities(LPCWSTR modelName);

// 0 when the strings are equal after folding a..z to upper case.
int CompareNoCase(LPCWSTR a, LPCWSTR b);
// Cache path: the driver data folder, a backslash, the file value cut at its
// first period, ".cah". FALSE when the value has no period within its first
// 256 characters or the path does not fit.
BOOL BuildCachePath(LPWSTR out, DWORD cchOut, LPCWSTR fileValue);
// Reads exactly cb bytes of a file whose first u32 is cb into a new movable
// zeroed block. Returns the open handle, or INVALID_HANDLE_VALUE (no block).
HANDLE ReadExactSizeFile(LPCWSTR path, DWORD cb, HGLOBAL* phBlock);
void CloseDataFile(HANDLE hFile, HGLOBAL hBlock);

// Rebuild steps (printer interface DLL).
void RefreshCommonTables(SHORT init2Version, SHORT init3Version, BOOL fForce);
void RefreshModelRecord(LPCWSTR modelName, ModelRecord* record, const SHORT* stamp, BOOL fForce);
void WriteCommonCache();
void WriteModelCache(LPCWSTR modelName, const ModelRecord* record);

// Soundness of data that came from a cache or the data files: every count,
// order value and list index within its table, every string terminated.
BOOL ValidateModelRecord(const ModelRecord* record);
BOOL ValidateCommonCache(const BYTE* cache, DWORD cb);
