// The model data files (DefaultFile, CustomFile overriding it) and their
// value grammars, read into a ModelRecord.
#pragma once

#include "driverdata/model_record.h"
#include "driverdata/user_default_offsets.h"
#include "platform/windows.h"

// Fills the record (all but its first 16 bytes) from the model's data files
// named in its section of the driver data file. FALSE when the model has no
// DefaultFile.
BOOL ParseModelData(LPCWSTR modelName, ModelRecord* record);

void ReadPrinterInfo(ModelCapabilityRecord* cap, LPCWSTR modelName, LPCWSTR defaultFile, LPCWSTR customFile);
DWORD ReadCapabilityFlags(LPCWSTR defaultFile, LPCWSTR customFile);
// pass 0: from the built-in defaults; pass 1: over the previous values.
void ReadUserDefaults(ModelRecord* record, LPCWSTR modelName, LPCWSTR file, const ModelUserDefaults* previous,
                      int pass);
void ReadCustomSizeLimits(ModelRecord* record, LPCWSTR defaultFile, LPCWSTR customFile);
// Returns the count read into the list (at most maxCount).
int ReadPaperSizeList(LONG* list, int maxCount, LPCWSTR key, LPCWSTR defaultFile, LPCWSTR customFile);

// Unless the model is Japanese, copies the inch or the metric list (by the
// user's country) over the paper list, its count and PaperOrder.
void InstallCountryPaperList(ModelCapabilityRecord* cap);

// Value grammars.
// 0 for No, 1 for Yes (any case), 2 for anything else (keep the default).
int ParseYesNo(LPCWSTR text);
DWORD ParseOptionMask(LPCWSTR text);
SHORT ParseFinisherMask(LPCWSTR text);

// Typed access to a UD value of the defaults by its offset.
SHORT UserDefaultShort(const ModelUserDefaults* ud, int offset);
LONG UserDefaultLong(const ModelUserDefaults* ud, int offset);
// Offset and size of a UD key (section ignored), -1 when unknown.
int UserDefaultOffset(LPCWSTR key, int* pSize);
