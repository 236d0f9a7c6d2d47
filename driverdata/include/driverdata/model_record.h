// The per-model record as the model data files fill it and the cache files
// store it, byte for byte (little-endian, UTF-16 strings).
#pragma once

#include <cstddef>

#include "platform/windows.h"

// Array capacities, and so part of the stored layout: raising one moves each later field, trips
// the offset checks at the end and makes existing cache files unreadable.
#define MODEL_PAPER_LIST_MAX 64
#define MODEL_LIST_MAX 32
#define FONT_SUBST_SLOTS 32

// Capability flag bits of [PRINTERINFO].
#define CAP_RESIDENT_FONT 0x00000002
#define CAP_JAPAN 0x00000004
#define CAP_A3_PRINTER 0x00000008
#define CAP_DUPLEX 0x00000020
#define CAP_FONT_SUBSTITUTION 0x00000800
#define CAP_MONOCHROME 0x00008000
#define CAP_REVERSE_PORTRAIT 0x00010000
#define CAP_MKK 0x00020000
#define CAP_WIDE_USER_DEFINE_PAPER 0x00800000

// Bit 15 of wFinisherType: a finisher is installed.
#define FINISHER_INSTALLED 0x8000

#pragma pack(push, 2)
// Holds three paper lists of the same shape, of which the first is the working one. The other
// lists (sources, paper types, media) follow a pattern too: fixed array, count, then an Order
// value giving the default row.
struct ModelCapabilityRecord {
  SHORT InfoType;
  // Room for 64 characters and the NUL, which is why FindModelRecord compares longer names only by
  // their first 64.
  WCHAR szModelName[65];
  DWORD dwCapabilities;
  LONG iLogoBmpID;
  // Entries are not paper ids; an id comes from following the entry into the common table. Rows at
  // or beyond nPapers carry no paper.
  LONG aPaperList[MODEL_PAPER_LIST_MAX];  // rows of the common paper table
  SHORT nPapers;
  SHORT _pad0;
  // Normally a row of aPaperList, but from 356 up it is the id of a user-defined paper, so check
  // it before using it as an index.
  LONG PaperOrder;
  SHORT _zero1;
  SHORT _pad1;
  // InstallCountryPaperList copies this list or the metric one, with count and order, over the
  // working list. Each of the three blocks takes 268 bytes: 256 of rows, 2 of count, 2 of padding,
  // 4 of order and 4 of filler.
  LONG aPaperListInch[MODEL_PAPER_LIST_MAX];
  SHORT nPapersInch;
  SHORT _pad2;
  LONG PaperOrderInch;
  SHORT _zero2;
  SHORT _pad3;
  LONG aPaperListMm[MODEL_PAPER_LIST_MAX];
  SHORT nPapersMm;
  SHORT _pad4;
  LONG PaperOrderMm;
  SHORT _zero3;
  SHORT _pad5;
  BYTE _zero4[8];
  LONG aSourceList[MODEL_LIST_MAX];
  SHORT nSources;
  SHORT _pad6;
  LONG SourceOrder;
  LONG _pad7;
  LONG aPaperTypeList[MODEL_LIST_MAX];
  SHORT nPaperTypes;
  SHORT _pad8;
  LONG PaperTypeOrder;
  LONG _pad9;
  LONG aMediaList[MODEL_LIST_MAX];
  SHORT nMedia;
  SHORT _pad10;
  LONG MediatypeOrder;
  BYTE _zero5[8];
  // Eight bytes per slot whatever the pointer width, so 32-bit and 64-bit builds share one layout.
  // An address stored by another process means nothing here.
  BYTE apGrayMesh[MODEL_LIST_MAX][8];  // process-only table pointers
  BYTE apGrayLine[MODEL_LIST_MAX][8];
  DWORD dwDefAvlMemory;
  WORD wPPM;
  WORD wModelID;
  // Signed, so with bit 15 set the value is negative: test it with a mask, since comparing it with
  // 0x8000 for equality fails.
  SHORT wFinisherType;
  BYTE abGrayMeshIds[32];
  BYTE abGrayLineIds[32];
  SHORT aQualityType[4];
  BYTE _zero6[6];
  SHORT UiResHighOnly;
  WCHAR szAnotoFontName[64];
  SHORT AnotoFontFontSize;
  SHORT AnotoFontSizeUnit;
  SHORT _zero7;
};

// Custom size limits, tenths of a millimetre and 300-dpi dots.
struct SizeLimitRecord {
  // The dot fields overflow before the millimetre ones: 32767 dots at 300 dpi is about 27743
  // tenths of a millimetre. A width of 2100 tenths is about 2480 dots.
  SHORT maxWidth;
  SHORT maxLength;
  SHORT maxWidthDots;
  SHORT maxLengthDots;
  SHORT minWidth;
  SHORT minLength;
  SHORT minWidthDots;
  SHORT minLengthDots;
};

// Positions in aSizeLimits, stored in that order in the cache, so renumbering changes the meaning
// of existing files. Each landscape kind is its portrait kind plus one.
enum SizeLimitKind {
  SIZE_LIMIT_DPI_CHANGE_PORTRAIT = 0,
  SIZE_LIMIT_DPI_CHANGE_LANDSCAPE = 1,
  SIZE_LIMIT_FREE_SIZE_PORTRAIT = 2,
  SIZE_LIMIT_FREE_SIZE_LANDSCAPE = 3,
  SIZE_LIMIT_FINISHER_PORTRAIT = 4,
  SIZE_LIMIT_FINISHER_LANDSCAPE = 5,
  SIZE_LIMIT_KINDS = 6,
};

// Each face holds at most 63 characters, because validation requires a terminated string.
struct FontSubstEntry {
  WCHAR szTrueTypeFace[64];
  WCHAR szDeviceFont[64];
  SHORT sFlag;
};

struct MediaTypeEntry {
  SHORT wMediaId;
  SHORT wStringId;
  DWORD dwOptionMask;
  SHORT _zero0;
  SHORT _zero1;
  BYTE _zero2[8];
};

struct ModelUserDefaults {
  // Wider than the capability record's name field, so a long name can be whole here and cut there.
  WCHAR szModelName[128];
  BYTE values[2412 - 256];  // the UD* values at their fixed places
};

// The first 16 bytes (loaded flag, versions, filler) are bookkeeping that ParseModelData leaves
// alone; it fills everything from cap on.
struct ModelRecord {
  LONG fLoaded;
  // Compared with the first four words of a caller's stamp to tell whether the record is out of
  // date.
  SHORT awVersions[4];
  SHORT _zero0[2];
  ModelCapabilityRecord cap;
  ModelUserDefaults defaults;
  FontSubstEntry aFontSubst[FONT_SUBST_SLOTS];
  SHORT nFontSubstSlots;
  SizeLimitRecord aSizeLimits[SIZE_LIMIT_KINDS];
  SHORT _zero1;
  // Option masks, where bit 0x100 allows duplex on the paper.
  DWORD adwPaperMasks[64];
  MediaTypeEntry aMediaTypes[MODEL_LIST_MAX];
  // Counts aMediaTypes only; cap.nMedia is the separate count of cap.aMediaList.
  SHORT nMediaTypes;
  // Fills the record up to 18328 bytes (13794 + 4534). A field added before it must be taken out
  // of this space.
  BYTE _zero2[4534];
};
#pragma pack(pop)

// Compile-time guard on the stored layout: a moved field stops the build instead of misreading
// cache files.
static_assert(sizeof(ModelCapabilityRecord) == 2112);
static_assert(offsetof(ModelCapabilityRecord, szModelName) == 2);
static_assert(offsetof(ModelCapabilityRecord, dwCapabilities) == 132);
static_assert(offsetof(ModelCapabilityRecord, iLogoBmpID) == 136);
static_assert(offsetof(ModelCapabilityRecord, aPaperList) == 140);
static_assert(offsetof(ModelCapabilityRecord, nPapers) == 396);
static_assert(offsetof(ModelCapabilityRecord, PaperOrder) == 400);
static_assert(offsetof(ModelCapabilityRecord, aPaperListInch) == 408);
static_assert(offsetof(ModelCapabilityRecord, nPapersInch) == 664);
static_assert(offsetof(ModelCapabilityRecord, PaperOrderInch) == 668);
static_assert(offsetof(ModelCapabilityRecord, aPaperListMm) == 676);
static_assert(offsetof(ModelCapabilityRecord, nPapersMm) == 932);
static_assert(offsetof(ModelCapabilityRecord, PaperOrderMm) == 936);
static_assert(offsetof(ModelCapabilityRecord, aSourceList) == 952);
static_assert(offsetof(ModelCapabilityRecord, nSources) == 1080);
static_assert(offsetof(ModelCapabilityRecord, SourceOrder) == 1084);
static_assert(offsetof(ModelCapabilityRecord, aPaperTypeList) == 1092);
static_assert(offsetof(ModelCapabilityRecord, nPaperTypes) == 1220);
static_assert(offsetof(ModelCapabilityRecord, PaperTypeOrder) == 1224);
static_assert(offsetof(ModelCapabilityRecord, aMediaList) == 1232);
static_assert(offsetof(ModelCapabilityRecord, nMedia) == 1360);
static_assert(offsetof(ModelCapabilityRecord, MediatypeOrder) == 1364);
static_assert(offsetof(ModelCapabilityRecord, apGrayMesh) == 1376);
static_assert(offsetof(ModelCapabilityRecord, apGrayLine) == 1632);
static_assert(offsetof(ModelCapabilityRecord, dwDefAvlMemory) == 1888);
static_assert(offsetof(ModelCapabilityRecord, wPPM) == 1892);
static_assert(offsetof(ModelCapabilityRecord, wModelID) == 1894);
static_assert(offsetof(ModelCapabilityRecord, wFinisherType) == 1896);
static_assert(offsetof(ModelCapabilityRecord, abGrayMeshIds) == 1898);
static_assert(offsetof(ModelCapabilityRecord, abGrayLineIds) == 1930);
static_assert(offsetof(ModelCapabilityRecord, aQualityType) == 1962);
static_assert(offsetof(ModelCapabilityRecord, UiResHighOnly) == 1976);
static_assert(offsetof(ModelCapabilityRecord, szAnotoFontName) == 1978);
static_assert(offsetof(ModelCapabilityRecord, AnotoFontFontSize) == 2106);
static_assert(offsetof(ModelCapabilityRecord, AnotoFontSizeUnit) == 2108);
static_assert(sizeof(SizeLimitRecord) == 16);
static_assert(sizeof(FontSubstEntry) == 258);
static_assert(sizeof(MediaTypeEntry) == 20);
static_assert(sizeof(ModelUserDefaults) == 2412);
// MODEL_CACHE_SIZE is this plus 4, the room for the size value that opens the file.
static_assert(sizeof(ModelRecord) == 18328);
static_assert(offsetof(ModelRecord, awVersions) == 4);
static_assert(offsetof(ModelRecord, cap) == 16);
static_assert(offsetof(ModelRecord, defaults) == 2128);
static_assert(offsetof(ModelRecord, aFontSubst) == 4540);
static_assert(offsetof(ModelRecord, nFontSubstSlots) == 12796);
static_assert(offsetof(ModelRecord, aSizeLimits) == 12798);
static_assert(offsetof(ModelRecord, adwPaperMasks) == 12896);
static_assert(offsetof(ModelRecord, aMediaTypes) == 13152);
static_assert(offsetof(ModelRecord, nMediaTypes) == 13792);

// The limits of custom and user-defined papers are GetCustomSizeLimits of
// model_lookups.h.
// TRUE when a size in tenths of a millimetre lies within the limits.
BOOL SizeFitsLimits(const SizeLimitRecord* limits, int width, int length);
