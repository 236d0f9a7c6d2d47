// The printer's device fonts, from resource 272/1 of the driver's data file.
#pragma once

#include <cstddef>

#include "driverdata/model_record.h"
#include "platform/windows.h"

#define DEVICE_FONT_RESOURCE_TYPE 272
#define DEVICE_FONT_RECORD_BYTES 72

struct DeviceFontRecord {
  LPCWSTR pszName;  // in the resource: offset of the name from the records
  BYTE _b8[2];
  SHORT wType;      // 12: for TrueType faces of character sets 128 and above
  BYTE _b12[2];
  SHORT wCodePage;
  BYTE _b16[4];
  DWORD dwFlags;    // 0x100 proportional, 0x800 takes part in substitution
  const FontSubstEntry* pSubst;  // the model's row for this font, or NULL
  BYTE _b32[40];
};
static_assert(sizeof(DeviceFontRecord) == DEVICE_FONT_RECORD_BYTES);
static_assert(offsetof(DeviceFontRecord, wType) == 10);
static_assert(offsetof(DeviceFontRecord, wCodePage) == 14);
static_assert(offsetof(DeviceFontRecord, dwFlags) == 20);
static_assert(offsetof(DeviceFontRecord, pSubst) == 24);

struct DeviceFontTable {
  DWORD count;
  DeviceFontRecord* records;
};
static_assert(sizeof(DeviceFontTable) == 16);

// The device font table in fixed global memory, or NULL. The caller frees
// the records block, then the table (FreeDeviceFontTable does both). Names
// are copied behind the records, so they outlive the data file's module.
DeviceFontTable* LoadDeviceFontTable(HANDLE hPrinter, const ModelRecord* model);
// The table from the bytes of the data file's device-font resource: NULL
// unless the header describes exactly the records that follow and every
// name lies terminated inside them. Japanese fonts only when keepJapanese.
DeviceFontTable* ParseDeviceFontResource(const BYTE* bytes, DWORD size, const ModelRecord* model,
                                         BOOL keepJapanese);
void FreeDeviceFontTable(DeviceFontTable* table);
