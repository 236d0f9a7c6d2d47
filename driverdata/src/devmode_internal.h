// Shared by the DEVMODE builder, merge and conversion: a few helpers over
// the capability record.
#pragma once

#include <cstring>

#include "driverdata/devmode.h"
#include "driverdata/host.h"
#include "driverdata/model_data.h"
#include "driverdata/model_record.h"
#include "driverdata/user_default_offsets.h"

namespace devmode {


inline bool HasCap(const ModelCapabilityRecord* cap, DWORD flag) {
  return (cap->dwCapabilities & flag) != 0;
}

// The loaded ModelRecord of a capability record: the table's own record, or
// the model of that name when the caller holds a copy of the capability
// record. NULL when the model is not loaded.
const ModelRecord* RecordOfCap(const ModelCapabilityRecord* cap);

inline bool IsRenderer() {
  return GetDriverDataHost().variant == DriverVariantRenderer;
}

inline bool IsCustomPaperId(int id) {
  return id == 256 || id == 263 || id == 264;
}

inline bool FitsLimits(const SizeLimitRecord* limits, int width, int length) {
  return limits && width >= limits->minWidth && width <= limits->maxWidth && length >= limits->minLength &&
         length <= limits->maxLength;
}

// The width and length of a user-defined paper (tenths of a millimetre)
// from the shared list; FALSE when the list does not give them. The caller
// has checked the size limits (with its own finisher state).
bool UserPaperSize(const ModelCapabilityRecord* cap, int paperId, SHORT* pWidth, SHORT* pLength);
// The size of the default paper (GetDefaultPaperId): a user-defined one from
// the list, else the listed paper's.
void DefaultPaperSize(const ModelCapabilityRecord* cap, int defaultPaper, SHORT* pWidth, SHORT* pLength);
// The envelope flag of a user-defined paper; 0 when the list does not know
// the id.
int UserPaperEnvelope(const ModelCapabilityRecord* cap, int paperId);

// Copies a name into a fixed field, cut to cch - 1 characters, rest zero.
void CopyNameField(WCHAR* field, size_t cch, LPCWSTR name);

}  // namespace devmode
