// Tables shared by every model: the common paper table (InitDataFile2), the
// 18 gray tables (InitDataFile1) and the built-in source, paper-type,
// resolution, media and paper-string tables, with their display names.
#pragma once

#include <cstddef>

#include "driverdata/model_record.h"
#include "platform/windows.h"

#define PAPER_TABLE_SIZE 64
#define GRAY_TABLE_COUNT 18
#define GRAY_TABLE_BYTES 1284
#define GRAY_TABLE_RESOURCE_TYPE 263
#define SOURCE_TABLE_ROWS 32
#define SOURCE_TABLE_DEFINED 8
#define PAPER_TYPE_ROWS 9
#define RESOLUTION_ROWS 8
#define MEDIA_ROWS 21
#define PAPER_STRING_ROWS 54
#define PAPER_NAME_CCH 64
#define PAPER_CODE_MAX 8

// Paper flags.
#define PAPER_FLAG_SIZE_FORMAT 0x0001  // the name is a size format

// String ids of the unit texts.
#define IDS_METRIC_UNIT 700
#define IDS_UNIT_MM 2902
#define IDS_UNIT_INCH 2903

#pragma pack(push, 2)
struct PaperRecord {
  SHORT wPaperId;
  SHORT wStringId;
  WCHAR szName[PAPER_NAME_CCH];
  SHORT wSecondStringId;
  WORD wFlags;
  LONG lValue;
  SHORT width;   // 300-dpi dots
  SHORT length;
  SHORT portWidth;  // portrait printable area
  SHORT portLength;
  SHORT portLeft;
  SHORT portTop;
  SHORT portCodeLength;
  BYTE portCode[PAPER_CODE_MAX];
  SHORT landWidth;
  SHORT landLength;
  SHORT landLeft;
  SHORT landTop;
  SHORT landCodeLength;
  BYTE landCode[PAPER_CODE_MAX];
  SHORT widthTenthMm;  // 0: derive from the dots
  SHORT lengthTenthMm;
};
#pragma pack(pop)
static_assert(sizeof(PaperRecord) == 184);
static_assert(offsetof(PaperRecord, szName) == 4);
static_assert(offsetof(PaperRecord, wSecondStringId) == 132);
static_assert(offsetof(PaperRecord, wFlags) == 134);
static_assert(offsetof(PaperRecord, lValue) == 136);
static_assert(offsetof(PaperRecord, width) == 140);
static_assert(offsetof(PaperRecord, portWidth) == 144);
static_assert(offsetof(PaperRecord, portCodeLength) == 152);
static_assert(offsetof(PaperRecord, portCode) == 154);
static_assert(offsetof(PaperRecord, landWidth) == 162);
static_assert(offsetof(PaperRecord, landCodeLength) == 170);
static_assert(offsetof(PaperRecord, landCode) == 172);
static_assert(offsetof(PaperRecord, widthTenthMm) == 180);

struct PaperTable {
  PaperRecord records[PAPER_TABLE_SIZE];
  int count;  // 64 until the first load, then the records read
};

typedef BYTE GrayTable[GRAY_TABLE_BYTES];

struct SourceEntry {
  SHORT wId;
  SHORT wStringId;
  WCHAR szName[30];
};
static_assert(sizeof(SourceEntry) == 64);
typedef SourceEntry PaperTypeEntry;

struct ResolutionEntry {
  SHORT dpi;
  SHORT flags;
  SHORT zero;
};

struct MediaRow {
  SHORT wMediaId;
  SHORT wStringId;
};

struct PaperStringRow {
  SHORT wPaperId;
  SHORT wStringId;
  SHORT wSecondStringId;
};

// The process-wide tables of the carrying DLL.
extern PaperTable g_PaperTable;
extern GrayTable g_GrayTables[GRAY_TABLE_COUNT];  // by resource id - 1
extern SourceEntry g_SourceTable[SOURCE_TABLE_ROWS];
extern PaperTypeEntry g_PaperTypeTable[PAPER_TYPE_ROWS];
extern WCHAR g_szMetricUnit[32];
extern const ResolutionEntry g_ResolutionTable[RESOLUTION_ROWS];
extern const MediaRow g_MediaRows[MEDIA_ROWS];
extern const PaperStringRow g_PaperStringTable[PAPER_STRING_ROWS];

// The gray tables, the paper table and the user papers of InitDataFile3
// merged into the settings file (printer interface DLL only).
void LoadCommonTables();
// Copies gray table resId (type 263) of the module into table, then frees
// the module. FALSE, and the table unchanged, when the resource is missing
// or shorter than a table.
BOOL LoadGrayTable(GrayTable table, int resId, HMODULE hModule);
// Reads [AllPaper] of the common INI file into the paper table (emptied
// first); returns the number of records read.
int LoadAllPaperTable(LPCWSTR path);

// Display names from the current string resource module.
void LoadPaperNames();
void LoadSourceNames();
void LoadPaperTypeNames();

// The paper record at a row of the model's paper list (an invalid row
// takes PaperOrder); NULL when the list names no valid record.
const PaperRecord* PaperRecordAtRow(const ModelCapabilityRecord* cap, int row);

// Display name of the paper at a row; a size-format name is filled with
// the width and length (tenths of a millimetre) in millimetres (fInch 0)
// or inches and the unit text appended. cbOut is in bytes. Returns the
// paper id (0 and an empty output for no paper).
int FormatPaperName(const ModelCapabilityRecord* cap, int row, LPWSTR out, DWORD cbOut, int width, int length,
                    BOOL fInch, HMODULE hStringModule);
// Second name of the paper at a row (at most 63 characters, cut to
// cbOut / 2 with the NUL). Returns the paper id.
int LoadPaperNameString(HMODULE hStringModule, const ModelCapabilityRecord* cap, int row, LPWSTR out, DWORD cbOut);
