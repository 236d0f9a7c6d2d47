// Shared inside the model data and cache code of the library.
#pragma once

#include "driverdata/model_record.h"

// Brings counts, list entries and orders of a parsed record within their
// tables, so that the record passes ValidateModelRecord.
void RepairModelRecord(ModelRecord* record);
// Points the gray-table slots of a record at this process's tables by their
// ids (a cache holds no pointers).
void BindGrayTables(ModelCapabilityRecord* cap);
