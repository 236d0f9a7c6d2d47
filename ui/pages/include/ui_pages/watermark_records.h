// Watermarks of the machine: the record a sheet's list holds, its line in
// the settings file's watermark section, and the copy of the chosen one
// into the working DEVMODE.
#pragma once

#include <cstddef>

#include "driverdata/devmode.h"
#include "platform/windows.h"
#include "ui_pages/handle_list.h"

struct PropertySheetContext;

#define WATERMARK_KEY_CCH 64
#define WATERMARK_FACE_CCH 32
#define WATERMARK_TEXT_CCH 64
// Ordinary watermarks read from the section (the job-information one is
// not counted); the list dialog adds none to a list of 17.
#define WATERMARK_MAX_KEYS 16
#define WATERMARK_VALUE_CCH 256
#define WATERMARK_FIELD_CCH 256
// jobInfoFlags bit of the model's job-information watermark.
#define WATERMARK_JOB_INFO 0x1000
// Job-information items 0, 1 and 2 and the job-information bit.
#define WATERMARK_JOB_INFO_DEFAULT 0x1007
#define WATERMARK_JOB_INFO_SIZE 50
// String of the job-information watermark's text.
#define IDS_JOB_INFO_WATERMARK 1706
// Character set of a face no installed font has.
#define WATERMARK_UNKNOWN_CHARSET DEFAULT_CHARSET

struct WatermarkRecord {
  WORD size;     // points, 1..600
  SHORT angle;   // degrees, -180..180
  DWORD color;   // COLORREF, at most 0xFFFFFF
  LONG offsetX;  // -1000..1000
  LONG offsetY;
  WCHAR key[WATERMARK_KEY_CCH];  // "W" and seven digits; empty: no watermark
  WCHAR faceName[WATERMARK_FACE_CCH];
  WCHAR text[WATERMARK_TEXT_CCH];
  LONG weight;
  BYTE italic;
  BYTE charSet;
  SHORT basePos;  // 0..7
  SHORT trim;     // 0..3
  WORD jobInfoFlags;
};
static_assert(offsetof(WatermarkRecord, key) == 16);
static_assert(offsetof(WatermarkRecord, weight) == 336);
static_assert(offsetof(WatermarkRecord, jobInfoFlags) == 346);
static_assert(sizeof(WatermarkRecord) == 348);

// One list element: links, then the record.
struct WatermarkElement {
  HandleListLinks links;
  WatermarkRecord record;
};

// DEVMODE offsets of the chosen watermark (read by the rendering driver).
enum WatermarkDevmodeOffset : size_t {
  WMDM_FLAGS = 472,
  WMDM_KEY = 474,   // WCHAR[20]
  WMDM_TEXT = 514,  // WCHAR[64]
  WMDM_FACE = 642,  // WCHAR[32]
  WMDM_CLEARED = 706,
  WMDM_SIZE = 770,
  WMDM_ANGLE = 772,
  WMDM_COLOR = 776,
  WMDM_OFFSET_X = 780,
  WMDM_OFFSET_Y = 782,
  WMDM_ITALIC = 784,
  WMDM_WEIGHT = 788,
  WMDM_CHARSET = 792,
  WMDM_BASE_POS = 794,
  WMDM_TRIM = 796,
  WMDM_JOB_INFO_FLAGS = 1720,
};
#define WMDM_KEY_CCH 20
// watermarkFlags bits.
#define WATERMARK_CHOSEN 0x1
#define WATERMARK_OPTION 0x2

// The value of a record in the settings file (no more than cchOut - 1
// characters); returns its length.
int FormatWatermarkValue(const WatermarkRecord* record, LPWSTR out, int cchOut);
// Reads a value into a zeroed record, clamping every number to its range.
// The face name ends at a comma; a comma inside the text does not move the
// fields behind it.
void ParseWatermarkValue(LPCWSTR value, WatermarkRecord* record);
// Copies characters up to the next comma or the end (at most 256) into
// field (WATERMARK_FIELD_CCH + 1 characters) and moves *cursor past the
// comma.
LPWSTR NextCommaField(LPCWSTR* cursor, LPWSTR field);

// The key of a new record: the sum of the text's code units as "W%07lu",
// raised by one while the list has it.
void MakeWatermarkKey(const HandleList* list, const WatermarkRecord* record, LPWSTR key);
// Stores an edited record (by key) or a new one (empty key: a key is made
// and the record added at the end); 1 when the list changed.
int StoreWatermarkRecord(PropertySheetContext* ctx, const WatermarkRecord* record);

// TRUE when the capability file names a job-information watermark add-on
// of the model and the file opens.
BOOL JobInfoAddOnPresent(const PropertySheetContext* ctx);
void SetWatermarkDefaults(HWND hwnd, const PropertySheetContext* ctx, WatermarkRecord* record);
void BuildJobInfoWatermark(const PropertySheetContext* ctx, WatermarkRecord* record);
// 0 when loaded, 1 when a buffer or an element could not be had.
int LoadWatermarkList(PropertySheetContext* ctx);
void SaveWatermarkList(PropertySheetContext* ctx);
// Copies a record into the DEVMODE's watermark fields (flags untouched).
void CopyWatermarkToDevmode(const WatermarkRecord* record, DriverDevmode* pdm);
// The same from the context's working record.
void ApplyWatermarkToDevmode(PropertySheetContext* ctx);
// The element of the list with the key, locked (NULL when none); unlock
// with GlobalUnlock of *phElement.
WatermarkElement* FindWatermarkByKey(const HandleList* list, LPCWSTR key, HGLOBAL* phElement);
